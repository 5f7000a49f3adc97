/*
 * Offers four ways to a colour: typing, the palette, a keyword and the colour panel, and passes
 * each on through the callbacks. The model's text is the shared state. An input that changes the
 * text writes it there first, and changed() runs modelChanged(), which brings the field, preview
 * and keyword tints in line; only then does the callback run. The model keeps text as typed, while
 * what the field reports is trimmed of spaces.
 */
#include "ColorPickerPopover.h"

#include "ChoiceButton.h"
#include "ColorPaletteGrid.h"
#include "ColorPickerModel.h"
#include "ColorSwatchView.h"
#include "PickerIcons.h"
#include "PickerLook.h"

#include "model/Color.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "look/TextFields.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace velorin::pickers {

namespace {

// Counted from the first time the popover is shown.
constexpr int autoFocusDelayMs = 150;

// Text that cannot be read as a colour, such as an empty field, gives no value, and the caller
// chooses what to show instead.
std::optional<QColor> colorOf(const QString &text)
{
    if (const std::optional<model::Color> color = model::Color::fromCssString(text))
        return color->toQColor();
    return std::nullopt;
}

// The 36-pixel preview of the field's text.
class PreviewSwatch : public ColorSwatchView
{
    Q_OBJECT

public:
    explicit PreviewSwatch(QWidget *parent)
        : ColorSwatchView(parent)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paint(painter, QRectF(rect()), color(), 6, 0.15);
    }
};

// A keyword as a small rounded button, tinted while the field holds it.
class KeywordButton : public ChoiceButton
{
    Q_OBJECT

public:
    KeywordButton(const QString &keyword, QWidget *parent)
        : ChoiceButton(parent)
    {
        setText(keyword);
        // The tint follows the model's text through setHighlighted(), so a click must not toggle a
        // state of the button's own.
        setCheckable(false);
        setFont(velorin::look::monospaceFont(10));
        setFocusPolicy(Qt::TabFocus);
    }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted)
    {
        // modelChanged() calls this on the keyword buttons at every typed character, so an
        // unchanged state is not repainted.
        if (m_highlighted != highlighted) {
            m_highlighted = highlighted;
            update();
        }
    }

    // Leaves 6 pixels at each side and 3 above and below, as paintEvent() centres the text: text
    // 40 wide and 14 high gives 52 by 20.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 12, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colors = palette();
        const QColor fill = m_highlighted ? velorin::look::withAlpha(velorin::look::accentColor(colors), 0.15)
                                          : velorin::look::controlBackgroundColor(colors);
        // This painting replaces the style's, so keyboard focus has to be made visible here, by
        // the accent colour and 1.0 in place of 0.5.
        pickerLook::paintField(painter, QRectF(rect()), 4, fill,
                               hasFocus() ? velorin::look::accentColor(colors) : velorin::look::separatorColor(colors),
                               hasFocus() ? 1.0 : 0.5);
        painter.setPen(colors.color(QPalette::Text));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_highlighted = false;
};

// The square button that hands over to the colour panel.
class PanelButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PanelButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setToolTip(tr("Open Color Panel"));
        // The button shows an icon and no text, so a screen reader has only this name to read out.
        setAccessibleName(tr("Open Color Panel"));
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colors = palette();
        pickerLook::paintField(painter, QRectF(rect()), 5, velorin::look::controlBackgroundColor(colors),
                               hasFocus() ? velorin::look::accentColor(colors) : velorin::look::separatorColor(colors),
                               hasFocus() ? 1.0 : 0.5);
        paintIcon(painter, PickerIcon::Palette, QRectF(rect()).adjusted(4, 4, -4, -4),
                  velorin::look::secondaryTextColor(colors));
    }
};

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background unless told to. The fill uses the Window role,
    // which is why the separator colour is set on that role.
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    colors.setColor(QPalette::Window, velorin::look::separatorColor(colors));
    line->setPalette(colors);
    return line;
}

} // namespace

ColorPickerPopover::ColorPickerPopover(ColorPickerModel *model, bool autoFocusHex, Callbacks callbacks,
                                       const QList<ColorList> &lists, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_autoFocusHex(autoFocusHex)
    , m_callbacks(std::move(callbacks))
{
    setWindowTitle(tr("Color"));
    setFixedWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_preview = new PreviewSwatch(this);
    top->addWidget(m_preview, 0, Qt::AlignBottom);

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(2);
    auto *caption = new QLabel(tr("Hex / CSS value"), this);
    caption->setFont(velorin::look::systemFont(10));
    QPalette captionColors = caption->palette();
    captionColors.setColor(QPalette::WindowText, velorin::look::secondaryTextColor(captionColors));
    caption->setPalette(captionColors);
    fieldColumn->addWidget(caption);
    m_field = new QLineEdit(this);
    velorin::look::holdWholeText(m_field);
    m_field->setAccessibleName(caption->text());
    m_field->setPlaceholderText(tr("e.g. #3b82f6"));
    m_field->setFont(velorin::look::monospaceFont(12));
    fieldColumn->addWidget(m_field);
    top->addLayout(fieldColumn, 1);

    m_panelButton = new PanelButton(this);
    top->addWidget(m_panelButton, 0, Qt::AlignBottom);
    layout->addLayout(top);

    layout->addWidget(divider(this));
    m_palette = new ColorPaletteGrid(
        model, lists,
        [this](const QString &text) {
            if (m_model)
                m_model->setHexInput(text);
            if (m_callbacks.onPick)
                m_callbacks.onPick(text);
        },
        this);
    layout->addWidget(m_palette);
    layout->addWidget(divider(this));

    auto *keywords = new QHBoxLayout;
    keywords->setSpacing(6);
    for (const QString &keyword :
         {QStringLiteral("transparent"), QStringLiteral("inherit"), QStringLiteral("currentColor")}) {
        auto *button = new KeywordButton(keyword, this);
        // The keyword is captured by value, because the loop's list is gone by the time the button
        // is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, keyword] {
            if (m_model)
                m_model->setHexInput(keyword);
            if (m_callbacks.onPick)
                m_callbacks.onPick(keyword);
        });
        keywords->addWidget(button);
        m_keywords.append(button);
    }
    keywords->addStretch();
    layout->addLayout(keywords);

    // textEdited and not textChanged: it stays silent when modelChanged() calls setText(), so a
    // pick is not taken for typing and written back to the model.
    connect(m_field, &QLineEdit::textEdited, this, &ColorPickerPopover::fieldEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &ColorPickerPopover::submit);
    connect(m_panelButton, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onOpenPanel)
            m_callbacks.onOpenPanel();
    });
    if (m_model)
        connect(m_model, &ColorPickerModel::changed, this, &ColorPickerPopover::modelChanged);
    // Shows the text the model already holds, for which no changed() will come.
    modelChanged();
}

void ColorPickerPopover::modelChanged()
{
    const QString text = m_model ? m_model->hexInput() : QString();
    // Only a change from elsewhere (a pick, the panel): rewriting the text
    // being typed would move the caret.
    if (m_field->text() != text)
        m_field->setText(text);
    // Unreadable text clears the preview to transparent, so the last valid colour does not linger
    // beside text that no longer means it.
    m_preview->setColor(colorOf(text).value_or(QColor(Qt::transparent)));
    // The match is exact, in case and spaces: "Inherit" tints no button. The cast relies on
    // m_keywords being filled with KeywordButtons alone.
    for (QAbstractButton *button : std::as_const(m_keywords))
        static_cast<KeywordButton *>(button)->setHighlighted(button->text() == text);
}

// The model gets the untrimmed text on purpose. With a trimmed one, modelChanged() would find it
// different from the field, rewrite the field and move the caret as soon as a space is typed at
// the end.
void ColorPickerPopover::fieldEdited(const QString &text)
{
    if (m_model)
        m_model->setHexInput(text);
    const QStringView trimmed = platform::trimmedSpaces(text);
    // Half-typed text that is no colour yet stays in the model and the preview but is not
    // reported.
    if (m_callbacks.onHexLive && model::Color::fromCssString(trimmed))
        m_callbacks.onHexLive(trimmed.toString());
}

// Unlike the live report, this does not ask whether the text is a colour: anything left after
// trimming is handed on, and what to do with it is up to the callback. An empty field, or one with
// only spaces, submits nothing.
void ColorPickerPopover::submit()
{
    const QString text = m_model ? m_model->hexInput() : m_field->text();
    const QStringView trimmed = platform::trimmedSpaces(text);
    if (trimmed.isEmpty() || !m_callbacks.onHexSubmit)
        return;
    m_callbacks.onHexSubmit(trimmed.toString());
}

void ColorPickerPopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is never reset, so hiding and showing the same popover again does not pull the
    // focus back to the field.
    if (m_autoFocusHex && !m_focusScheduled) {
        m_focusScheduled = true;
        platform::postToMain(this, autoFocusDelayMs, [this] { m_field->setFocus(Qt::OtherFocusReason); });
    }
}

void ColorPickerPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // As a child widget the popover would otherwise let its parent show through between the
    // controls.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace velorin::pickers

#include "ColorPickerPopover.moc"
