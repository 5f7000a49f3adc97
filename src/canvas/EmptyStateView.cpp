/*
 * Builds a centred column of mark, file name, subtitle, two feature rows and two buttons, once, in
 * the constructor. After that showState() changes only texts and visibility, so the pointers the
 * accessors hand out stay the same. The symbols and buttons read the palette each time they paint,
 * whereas the subtitle and the detail labels hold a colour derived from it, which applyLook() has
 * to set again when the palette changes.
 */
#include "EmptyStateView.h"

#include "CanvasLook.h"
#include "CardSymbols.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velorin::canvas {

namespace {

constexpr int sideMargin = 60;
constexpr int featureListWidth = 380;

// Without a colour group, setColor() covers active, inactive and disabled alike. Once set on the
// label, the role no longer follows the parent's palette, which is why applyLook() must run again
// after a palette change.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A symbol of the set, in the accent colour.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(CardSymbol symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(28, 19);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Centred across the fixed width of 28, the box runs from x = 5 to 23; downwards it runs
        // from y = 1 to 19, the bottom edge.
        const QRectF box(width() / 2.0 - 9, 1, 18, 18);
        paintSymbol(painter, m_symbol, box, palette().color(QPalette::Active, QPalette::Highlight), 1.2);
    }

private:
    CardSymbol m_symbol;
};

// A "New …" button: a plus and the title, large, filled with the accent
// (prominent) or bordered.
class EmptyStateButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { Prominent, Bordered };

    EmptyStateButton(Kind kind, const QString &title, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
    {
        setText(title);
        setFont(velorin::look::systemFont(14, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Padding of 20 on each side, the plus, a gap of 8 and the title: a title 90 wide gives 20 +
    // 14 + 8 + 90 + 20 = 152. The symbol size and the gap are repeated in paintEvent() and must
    // change together with it, or the padding comes out uneven. With the Fixed size policy this is
    // the exact size the layout gives the button.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int symbol = 14;
        return QSize(20 + symbol + 8 + metrics.horizontalAdvance(text()) + 20, 10 + metrics.height() + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = palette();
        const QColor accent = colors.color(QPalette::Active, QPalette::Highlight);
        QColor ink;
        // Half a pixel in, so that the border, 1 wide and centred on this line, covers whole
        // pixels and stays inside the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_kind == Kind::Prominent) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? accent.darker(115) : accent);
            ink = colors.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            QColor border = colors.color(QPalette::Active, QPalette::WindowText);
            border.setAlphaF(0.18);
            painter.setPen(QPen(border, 1));
            const QColor button = colors.color(QPalette::Active, QPalette::Button);
            painter.setBrush(isDown() ? button.darker(110) : button);
            ink = colors.color(QPalette::Active, QPalette::ButtonText);
        }
        painter.drawRoundedRect(frame, 8, 8);
        if (hasFocus()) {
            // The ring's line lies 1.5 inside the widget's edge, so its stroke of 2 covers 0.5 to
            // 2.5 and is not clipped. Its radius is 1 smaller than the frame's, as it lies 1
            // further in, which keeps the corners parallel.
            QColor ring = accent;
            ring.setAlphaF(0.5);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 7, 7);
        }
        const QFontMetricsF metrics(font());
        const qreal symbol = 14;
        const qreal contentWidth = symbol + 8 + metrics.horizontalAdvance(text());
        // Plus, gap and title are centred as one block. At the size hint of a title 90 wide, the
        // block is 112 of 152, so it starts at 20.
        const qreal left = (width() - contentWidth) / 2;
        paintSymbol(painter, CardSymbol::Plus, QRectF(left, height() / 2.0 - symbol / 2, symbol, symbol), ink, 1.8);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(left + symbol + 8, 0, width() - left - symbol - 8, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    Kind m_kind;
};

} // namespace

EmptyStateView::EmptyStateView(Leading leading, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    layout->setSpacing(0);
    // The equal stretch at the end of the constructor balances this one and keeps the column
    // centred vertically.
    layout->addStretch(1);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new canvasLook::BracesMark(this), 0, Qt::AlignHCenter);
    m_name = new QLabel(this);
    // QLabel otherwise guesses the format, and a file name that looks like markup would be
    // rendered as such instead of shown as it is.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(velorin::look::systemFont(22, QFont::DemiBold));
    heading->addWidget(m_name, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(velorin::look::systemFont(15));
    heading->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    layout->addLayout(heading);
    layout->addSpacing(48);

    auto *features = new QWidget(this);
    features->setMaximumWidth(featureListWidth);
    features->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *featureLayout = new QVBoxLayout(features);
    featureLayout->setContentsMargins(0, 0, 0, 0);
    featureLayout->setSpacing(20);
    // Returns the whole row, so that showState() can hide symbol and texts together, and adds the
    // detail label to m_details, through which applyLook() finds it.
    const auto addFeature = [&](CardSymbol symbol, const QString &title, const QString &detail) {
        auto *row = new QWidget(features);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(16);
        // Aligned to the top, the symbol stays beside the title when the detail text wraps to
        // several lines.
        rowLayout->addWidget(new SymbolView(symbol, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = new QLabel(title, row);
        titleLabel->setFont(velorin::look::systemFont(13, QFont::DemiBold));
        texts->addWidget(titleLabel);
        auto *detailLabel = new QLabel(detail, row);
        detailLabel->setFont(velorin::look::systemFont(12));
        detailLabel->setWordWrap(true);
        m_details.append(detailLabel);
        texts->addWidget(detailLabel);
        rowLayout->addLayout(texts, 1);
        featureLayout->addWidget(row);
        return row;
    };
    m_rulesetsRow = addFeature(CardSymbol::CurlyBraces, tr("Rulesets"),
                               tr("Group properties under a CSS selector. Each ruleset becomes a node on the canvas."));
    m_variablesRow = addFeature(CardSymbol::Dial, tr("Variables"),
                                tr("Define CSS custom properties that can be reused and resolved live across your "
                                   "stylesheet."));
    // Centred between two stretches rather than by alignment, so that the
    // list takes its full width and its descriptions wrap to their height.
    auto *featureRow = new QHBoxLayout;
    // The list is served first, up to its maximum width, and the side stretches share what is
    // left. In a view 700 wide, the margins leave 580, the list takes 380 and each side gets 100.
    featureRow->addStretch(0);
    featureRow->addWidget(features, 1);
    featureRow->addStretch(0);
    layout->addLayout(featureRow);
    layout->addSpacing(44);

    const auto kind = [leading](Leading button) {
        return button == leading ? EmptyStateButton::Kind::Prominent : EmptyStateButton::Kind::Bordered;
    };
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_newRuleset = new EmptyStateButton(kind(Leading::NewRuleset), tr("New Ruleset"), this);
    m_newRuleset->setObjectName(u"newRulesetButton"_qs);
    buttons->addWidget(m_newRuleset);
    m_newVariable = new EmptyStateButton(kind(Leading::NewVariable), tr("New Variable"), this);
    m_newVariable->setObjectName(u"newVariableButton"_qs);
    buttons->addWidget(m_newVariable);
    layout->addLayout(buttons);
    // Keeps the buttons together at their own width in the middle; when one is hidden, the other
    // is centred alone.
    layout->setAlignment(buttons, Qt::AlignHCenter);
    layout->addStretch(1);
    applyLook();
}

// Hidden widgets take no room in their layouts, so the column closes up and centres itself again.
void EmptyStateView::showState(const QString &fileName, const QString &subtitle, bool offerRulesets,
                               bool offerVariables)
{
    if (m_name->text() != fileName)
        m_name->setText(fileName);
    m_subtitle->setText(subtitle);
    m_rulesetsRow->setVisible(offerRulesets);
    m_newRuleset->setVisible(offerRulesets);
    m_variablesRow->setVisible(offerVariables);
    m_newVariable->setVisible(offerVariables);
}

// m_subtitle is null until the constructor has made it, so an earlier palette change is passed
// over; the applyLook() that ends the constructor makes up for it.
void EmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette changes come while the children are still being made, too.
    if (event->type() == QEvent::PaletteChange && m_subtitle)
        applyLook();
}

// Setting a label's palette sends PaletteChange to that label and not to this view, so calling
// this from changeEvent() does not loop.
void EmptyStateView::applyLook()
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    setTextColor(m_subtitle, secondary);
    for (QLabel *detail : std::as_const(m_details))
        setTextColor(detail, secondary);
}

} // namespace velorin::canvas

#include "EmptyStateView.moc"
