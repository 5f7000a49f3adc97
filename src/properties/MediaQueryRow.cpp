/*
 * Lays out a one-line row of labels, the last of which shows the watched ruleset's media
 * condition. setRuleset() routes the ruleset's change signal to refresh(), which rewrites the text
 * and the accessible name and then has applyLook() choose the colours. Hover and focus change only
 * what paintEvent() draws beneath the labels. A mouse click and the plain keys both end in
 * editRequested(); the row itself edits nothing.
 */
#include "MediaQueryRow.h"

#include "ElidedLabel.h"
#include "PanelAccessibility.h"
#include "PanelLook.h"

#include "model/CSSRulesetNotifier.h"
#include "model/MediaQueryText.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace velorin::properties {

namespace {

// The glyph before "media".
class SplitGlyph : public QWidget
{
public:
    explicit SplitGlyph(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        PanelLook::paintGlyph(painter, PanelLook::Glyph::SplitRectangle, rect(),
                              velorin::look::secondaryTextColor(palette()), 1.1);
    }
};

} // namespace

MediaQueryRow::MediaQueryRow(QWidget *parent)
    : QWidget(parent)
{
    accessibility::install();
    setObjectName(QStringLiteral("mediaQueryRow"));
    setToolTip(tr("Click to edit this ruleset's media query"));
    setAttribute(Qt::WA_Hover);
    // Reached by the keyboard in the panel's list; Return, Space or F2 opens
    // the sheet as a click does.
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    auto *labelGroup = new QWidget(this);
    // Clicks on the glyph and the word reach the row, since the attribute covers the group's
    // children too.
    labelGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The 12 is the left margin set below. Of the other 130, the glyph takes 12 and the gap 6,
    // which leaves 112 for the label.
    labelGroup->setFixedWidth(12 + 130);
    auto *labelLayout = new QHBoxLayout(labelGroup);
    labelLayout->setContentsMargins(12, 0, 0, 0);
    labelLayout->setSpacing(6);
    m_glyph = new SplitGlyph(labelGroup);
    labelLayout->addWidget(m_glyph);
    m_label = new ElidedLabel(labelGroup);
    m_label->setFont(velorin::look::monospaceFont());
    m_label->setText(QStringLiteral("media"));
    labelLayout->addWidget(m_label, 1);
    layout->addWidget(labelGroup);

    m_colon = new ElidedLabel(this);
    m_colon->setFont(velorin::look::monospaceFont());
    m_colon->setText(QStringLiteral(":"));
    m_colon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_colon->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(4);
    layout->addWidget(m_colon);
    layout->addSpacing(4);

    m_query = new ElidedLabel(this);
    m_query->setFont(velorin::look::monospaceFont());
    // A long condition keeps both its start and its end in view.
    m_query->setElideMode(Qt::ElideMiddle);
    layout->addWidget(m_query, 1);
    layout->addSpacing(12);

    applyLook();
    // With no ruleset yet, this shows "none" and sets the first accessible name.
    refresh();
}

void MediaQueryRow::setRuleset(const model::CSSRulesetPtr &ruleset)
{
    if (m_ruleset.lock() == ruleset)
        return;
    // The old ruleset may live on elsewhere, and its changes would go on calling refresh() here.
    disconnect(m_rulesetConnection);
    // Held weakly, so the row does not keep the ruleset alive; refresh() and applyLook() lock it
    // anew and treat an expired one as having no query.
    m_ruleset = ruleset;
    if (ruleset)
        m_rulesetConnection =
            connect(ruleset->notifier(), &model::CSSRulesetNotifier::changed, this, &MediaQueryRow::refresh);
    refresh();
}

QString MediaQueryRow::shownQuery() const
{
    return m_query->shownText();
}

void MediaQueryRow::refresh()
{
    const model::CSSRulesetPtr ruleset = m_ruleset.lock();
    const bool hasQuery = ruleset && ruleset->mediaQuery() && !ruleset->mediaQuery()->isEmpty();
    m_query->setText(hasQuery ? model::stripOuterParens(*ruleset->mediaQuery()) : tr("none"));
    // Read back from the label, so this has to come after setText().
    const QString spoken = tr("Media query: %1").arg(m_query->shownText());
    if (accessibleName() != spoken)
        setAccessibleName(spoken);
    m_query->setItalic(!hasQuery);
    applyLook();
}

void MediaQueryRow::applyLook()
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    m_label->setTextColor(secondary);
    m_colon->setTextColor(secondary);
    const model::CSSRulesetPtr ruleset = m_ruleset.lock();
    const bool hasQuery = ruleset && ruleset->mediaQuery() && !ruleset->mediaQuery()->isEmpty();
    m_query->setTextColor(hasQuery ? palette().color(QPalette::WindowText) : velorin::look::withAlpha(secondary, 0.6));
    // The glyph takes its colour from the palette when it paints, so a repaint is enough.
    m_glyph->update();
}

void MediaQueryRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_query is the last child the constructor makes, so once it is set the other pointers
    // applyLook() uses are set too.
    if (event->type() == QEvent::PaletteChange && m_query)
        applyLook();
}

void MediaQueryRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void MediaQueryRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void MediaQueryRow::mousePressEvent(QMouseEvent *event)
{
    // The row has to accept the left press to be sent the matching release; other buttons are
    // passed on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void MediaQueryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row after dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT editRequested();
}

void MediaQueryRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a modifier here.
    // Control+Return is not plain and goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F2:
        if (plain) {
            event->accept();
            Q_EMIT editRequested();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void MediaQueryRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void MediaQueryRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void MediaQueryRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered && !hasFocus())
        return;
    QPainter painter(this);
    // The tint goes first so that the focus ring is drawn over it.
    if (m_hovered)
        painter.fillRect(rect(), velorin::look::withAlpha(palette().color(QPalette::WindowText), 0.04));
    if (hasFocus()) {
        // Where the keyboard is, drawn as the declaration rows draw theirs.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(velorin::look::accentColor(palette()), 2));
        // The pen is 2 wide and centred on the path, so with an inset of 2 the ring covers 1 to 3
        // from the edge and is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
}

} // namespace velorin::properties
