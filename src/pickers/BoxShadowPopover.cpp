/*
 * Turns a shadow value into editable layers and back into text. The constructor parses the value
 * once into m_shadows, or leaves that list empty and the popover read-only when the reading is not
 * exact. Buttons, menu actions and rows then lead to handlers that change m_shadows first, rebuild
 * the body when layers come or go, and end in commit(), which refreshes the preview and reports
 * the whole list as text. Rows and layers are matched by id, not by position, and m_selectedId is
 * null while there are no layers.
 */
#include "BoxShadowPopover.h"

#include "BoxShadowParser.h"
#include "BoxShadowPresets.h"
#include "PickerIcons.h"
#include "PickerLook.h"
#include "PickerProperties.h"
#include "ShadowPreview.h"
#include "ShadowRow.h"
#include "look/Contrast.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velorin::pickers {

namespace {

constexpr int popoverWidth = 210;

// Says what in the value the editor cannot keep, and what to do instead.
QString unreadableNote(const std::optional<ShadowReading::Obstacle> &obstacle, bool supportsSpread)
{
    using Kind = ShadowReading::Obstacle::Kind;
    // A free function has no translation context of its own, so the strings are looked up in that
    // of BoxShadowPopover.
    const auto tr = [](const char *text) { return BoxShadowPopover::tr(text); };
    // This general reason stands when the reading was inexact but named no obstacle.
    QString reason = tr("This value holds parts the shadow editor can't read.");
    if (obstacle) {
        const QString &part = obstacle->part;
        switch (obstacle->kind) {
        case Kind::Priority:
            reason = tr("This value is marked %1, which the shadow editor would drop.").arg(part);
            break;
        case Kind::Function:
            reason = tr("This value holds %1, a function the shadow editor can't read.").arg(part);
            break;
        case Kind::Comment:
            reason = tr("This value holds a comment, which the shadow editor would drop.");
            break;
        case Kind::Parentheses:
            reason = tr("This value's parentheses are not balanced.");
            break;
        case Kind::UnknownLength:
            reason = tr("This value holds %1, which the shadow editor can't read as a length or a colour.").arg(part);
            break;
        case Kind::Keyword:
            reason = tr("This value is the keyword %1, not a shadow the editor can change.").arg(part);
            break;
        case Kind::LengthCount:
            // The upper limit follows the property: offset x, offset y and blur make three
            // lengths, and spread is the fourth where it is supported.
            reason = supportsSpread ? tr("A shadow of this value, %1, doesn't have two to four lengths.").arg(part)
                                    : tr("A shadow of this value, %1, doesn't have two or three lengths.").arg(part);
            break;
        case Kind::SecondColor:
            reason = tr("A shadow of this value has a second colour, %1.").arg(part);
            break;
        case Kind::InsetTwice:
            reason = tr("A shadow of this value says inset twice.");
            break;
        case Kind::NoInset:
            reason = tr("This property takes no inset shadows.");
            break;
        case Kind::NoSpread:
            reason = tr("This property takes no spread length.");
            break;
        }
    }
    return reason + u' ' + tr("It is left as it is: edit it as text.");
}

// A one-pixel line in the separator colour.
class Divider : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), velorin::look::separatorColor(palette()));
    }
};

// The size hint is one pixel each way; the fixed height and expanding width policy stretch it into
// a full-width line that takes no spare vertical room.
QWidget *divider(QWidget *parent)
{
    auto *line = new Divider(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// The "Add Shadow" button of the empty state: a field-like menu button.
class MenuField : public QToolButton
{
    Q_OBJECT

public:
    using QToolButton::QToolButton;

protected:
    // Paints the whole button itself, without the base class, so a pressed or focused state shows
    // through the accent-coloured, thicker border alone.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colors = palette();
        const bool active = isDown() || hasFocus();
        pickerLook::paintField(painter, QRectF(rect()), 5, velorin::look::controlBackgroundColor(colors),
                               active ? velorin::look::accentColor(colors) : velorin::look::separatorColor(colors),
                               active ? 1.0 : 0.5);
        painter.setPen(colors.color(QPalette::ButtonText));
        painter.setFont(font());
        // The right margin keeps the text clear of the chevron. At the 110 pixel width set in
        // rebuildBody(), the text area ends at x = 96, while the chevron is centred on 99.5 and
        // spans 96.5 to 102.5.
        const QRect textArea = rect().adjusted(6, 0, -14, 0);
        painter.drawText(textArea, Qt::AlignCenter, text());
        // The menu's chevron.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(velorin::look::secondaryTextColor(colors), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF centre(width() - 10.5, height() / 2.0);
        painter.drawPolyline(
            QPolygonF{centre + QPointF(-3, -1.5), centre + QPointF(0, 1.5), centre + QPointF(3, -1.5)});
    }
};

// Preset lists are shared by every popover, so their layers are duplicated rather than copied as
// they are: rows, selection and removal all find a layer by its id.
QList<ShadowSpec> freshCopies(const QList<ShadowSpec> &layers)
{
    QList<ShadowSpec> copies;
    copies.reserve(layers.size());
    for (const ShadowSpec &layer : layers)
        copies.append(layer.duplicate());
    return copies;
}

} // namespace

BoxShadowPopover::BoxShadowPopover(const QString &propertyName, const QString &initialValue,
                                   std::function<void(const QString &)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_propertyName(propertyName)
    , m_onChange(std::move(onChange))
    , m_supportsSpread(boxShadowSupportsSpread(propertyName))
    , m_supportsInset(boxShadowSupportsInset(propertyName))
{
    setWindowTitle(tr("Box Shadow"));
    setFixedWidth(popoverWidth);
    ShadowReading reading = BoxShadowParser::read(initialValue, m_supportsSpread, m_supportsInset);
    // Layers are taken over only from an exact reading, so a read-only popover has an empty list,
    // a null selection and an empty preview.
    m_readOnly = !reading.isExact;
    m_obstacle = reading.obstacle;
    if (!m_readOnly)
        m_shadows = std::move(reading.layers);
    if (!m_shadows.isEmpty())
        m_selectedId = m_shadows.first().id;

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 8);
    auto *title = new QLabel(propertyName, this);
    // Keeps the name from being interpreted as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(velorin::look::monospaceFont(11, QFont::DemiBold));
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(titleColors));
    title->setPalette(titleColors);
    header->addWidget(title, 1);

    m_addButton = new QToolButton(this);
    m_addButton->setObjectName(QStringLiteral("addShadowButton"));
    m_addButton->setAutoRaise(true);
    m_addButton->setIcon(makeIcon(
        PickerIcon::Plus, velorin::look::accentInk(palette(), QPalette::Window, velorin::look::glyphContrast), 12));
    m_addButton->setIconSize(QSize(12, 12));
    m_addButton->setToolTip(tr("Add Shadow"));
    m_addButton->setAccessibleName(tr("Add Shadow"));
    m_addButton->setEnabled(!m_readOnly);
    connect(m_addButton, &QToolButton::clicked, this, &BoxShadowPopover::addShadow);
    header->addWidget(m_addButton);
    m_layout->addLayout(header);

    m_layout->addWidget(divider(this));
    m_preview = new ShadowPreview(m_supportsInset, propertyName == u"text-shadow", this);
    m_preview->setShadows(m_shadows);
    m_layout->addWidget(m_preview);
    m_layout->addWidget(divider(this));

    // Comes last because the body is appended to m_layout and has to land below the second
    // divider. It does not call commit(), so opening reports nothing.
    rebuildBody();
}

// Replaces everything below the preview with one of three bodies: the note, the preset menu or the
// rows. Call it after m_shadows and m_selectedId are up to date, since the new rows take their
// content and selection from them.
void BoxShadowPopover::rebuildBody()
{
    // The old body may hold the row or menu whose signal is being handled, so it is deleted later,
    // from the event loop. Hiding it at once keeps it from taking up room in the layout until
    // then.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // These pointers lead into the old body and must not outlast it.
    m_rows.clear();
    m_presetButton = nullptr;
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);

    // Tested before the empty case, because a read-only popover has no layers either and would
    // otherwise offer presets that replace the value it must leave alone.
    if (m_readOnly) {
        layout->setContentsMargins(12, 12, 12, 12);
        auto *note = new QLabel(unreadableNote(m_obstacle, m_supportsSpread), m_body);
        note->setTextFormat(Qt::PlainText);
        note->setObjectName(QStringLiteral("unreadableNote"));
        note->setWordWrap(true);
        note->setFont(velorin::look::systemFont(11));
        QPalette noteColors = note->palette();
        noteColors.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(noteColors));
        note->setPalette(noteColors);
        layout->addWidget(note);
    } else if (m_shadows.isEmpty()) {
        layout->setContentsMargins(0, 18, 0, 18);
        m_presetButton = new MenuField(m_body);
        m_presetButton->setObjectName(QStringLiteral("addShadowMenu"));
        m_presetButton->setText(tr("Add Shadow"));
        m_presetButton->setFont(velorin::look::systemFont(12));
        m_presetButton->setPopupMode(QToolButton::InstantPopup);
        m_presetButton->setFixedSize(110, 22);
        auto *menu = new QMenu(m_presetButton);
        // The action keeps a reference to the preset, not a copy. This holds because the preset
        // functions return static lists; a temporary list passed here would dangle by the time the
        // action is triggered.
        const auto item = [this, menu](const QString &text, const QList<ShadowSpec> &preset) {
            connect(menu->addAction(text), &QAction::triggered, this, [this, &preset] { applyPreset(preset); });
        };
        item(tr("New Shadow"), BoxShadowPresets::empty());
        menu->addSeparator();
        item(tr("Low"), BoxShadowPresets::low());
        item(tr("Soft"), BoxShadowPresets::soft());
        item(tr("Medium"), BoxShadowPresets::medium());
        item(tr("High"), BoxShadowPresets::high());
        item(tr("Floating"), BoxShadowPresets::floating());
        menu->addSeparator();
        item(tr("Hard"), BoxShadowPresets::hard());
        if (m_supportsInset)
            item(tr("Inset"), BoxShadowPresets::inset());
        m_presetButton->setMenu(menu);
        layout->addWidget(m_presetButton, 0, Qt::AlignHCenter);
    } else {
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(6);
        for (const ShadowSpec &shadow : std::as_const(m_shadows)) {
            auto *row = new ShadowRow(shadow, m_supportsSpread, m_supportsInset, m_body);
            row->setSelected(shadow.id == m_selectedId);
            // Copied for the lambdas, since the layer it comes from can move or vanish when the
            // list changes.
            const QUuid id = shadow.id;
            connect(row, &ShadowRow::committed, this, &BoxShadowPopover::commitRow);
            connect(row, &ShadowRow::selectRequested, this, [this, id] { select(id); });
            connect(row, &ShadowRow::removeRequested, this, [this, id] { remove(id); });
            layout->addWidget(row);
            m_rows.append(row);
        }
    }
    m_layout->addWidget(m_body);
}

// The callback runs last, after the preview has been updated, so nothing here touches the popover
// once the caller has taken the value.
void BoxShadowPopover::commit()
{
    m_preview->setShadows(m_shadows);
    if (m_onChange)
        m_onChange(BoxShadowParser::serialize(m_shadows, m_supportsSpread, m_supportsInset));
}

// Appends a duplicate of the selected layer at the end and selects it. With layers A and B and A
// selected, the result is A, B, A' with A' selected. With no layers, the first layer of the soft
// preset is used alone.
void BoxShadowPopover::addShadow()
{
    if (m_readOnly)
        return;
    ShadowSpec added = BoxShadowPresets::soft().first();
    for (const ShadowSpec &shadow : std::as_const(m_shadows)) {
        if (shadow.id == m_selectedId)
            added = shadow.duplicate();
    }
    m_shadows.append(added);
    m_selectedId = added.id;
    rebuildBody();
    commit();
}

// Replaces the whole list instead of adding to it; the menu that leads here exists only while the
// list is empty.
void BoxShadowPopover::applyPreset(const QList<ShadowSpec> &preset)
{
    m_shadows = freshCopies(preset);
    m_selectedId = m_shadows.isEmpty() ? QUuid() : m_shadows.first().id;
    rebuildBody();
    commit();
}

void BoxShadowPopover::remove(const QUuid &id)
{
    m_shadows.removeIf([&id](const ShadowSpec &shadow) { return shadow.id == id; });
    // Removing another layer leaves the selection alone; removing the selected one moves it to the
    // first remaining layer. Removing the last layer clears it, and the rebuild brings back the
    // preset menu.
    if (m_selectedId == id)
        m_selectedId = m_shadows.isEmpty() ? QUuid() : m_shadows.first().id;
    rebuildBody();
    commit();
}

// Updates the existing rows in place without rebuilding or committing, because selection is not
// part of the value.
void BoxShadowPopover::select(const QUuid &id)
{
    m_selectedId = id;
    for (ShadowRow *row : std::as_const(m_rows))
        row->setSelected(row->shadow().id == id);
}

// Stores the edited layer over the one with the same id. The body is not rebuilt, so the row being
// edited stays alive and keeps its state.
void BoxShadowPopover::commitRow(const ShadowSpec &shadow)
{
    for (ShadowSpec &layer : m_shadows) {
        if (layer.id == shadow.id)
            layer = shadow;
    }
    commit();
}

// Fills with the Window colour, the same role the add button's ink is matched against in the
// constructor; the two must change together.
void BoxShadowPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace velorin::pickers

#include "BoxShadowPopover.moc"
