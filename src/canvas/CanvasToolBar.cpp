/*
 * Builds the bar's widgets once and from then on keeps them in step with the controller and its
 * workspace. Typing, focus changes and clicks are written to the controller; its stateChanged
 * signal and the workspace's changed signal lead back to refresh(), which sets the checked tab,
 * what is visible and the filter texts. The tab strip lies outside the layout, so placeTabs() has
 * to run whenever the bar's size or its trailing group changes. The classes before the tool bar
 * draw the tab titles, describe them to assistive technology and frame the focused filter.
 */
#include "CanvasToolBar.h"

#include "CanvasController.h"
#include "CanvasLook.h"
#include "CardSymbols.h"
#include "ToolbarTextField.h"

#include "look/Accessibility.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace velorin::canvas {

using workspace::CanvasTab;

namespace {

constexpr int symbolSize = 11;
constexpr int filterFieldWidth = 120;

enum class Glyph { MagnifyingGlass, ClearMark, Plus };

// Paints in logical coordinates on a pixmap with enough device pixels for the screen: size 11 at
// ratio 2 gives 22 by 22 pixels, still addressed as a box of 11 by 11.
QPixmap glyph(Glyph which, const QColor &color, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    switch (which) {
    case Glyph::MagnifyingGlass:
        paintSymbol(painter, CardSymbol::MagnifyingGlass, box, color, 1.3);
        break;
    case Glyph::Plus:
        paintSymbol(painter, CardSymbol::Plus, box, color, 1.6);
        break;
    case Glyph::ClearMark: {
        // A filled disc with a cross cut out of it.
        QPainterPath disc;
        disc.addEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        QPainterPath cross;
        // At size 11 the inset is 3.52, which leaves a cross about 4 wide inside a disc 10 wide.
        const qreal inset = size * 0.32;
        const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
        QPainterPathStroker stroker;
        stroker.setWidth(1.4);
        stroker.setCapStyle(Qt::RoundCap);
        QPainterPath lines;
        lines.moveTo(inner.topLeft());
        lines.lineTo(inner.bottomRight());
        lines.moveTo(inner.topRight());
        lines.lineTo(inner.bottomLeft());
        // Bare lines enclose no area to subtract, so the stroker first turns them into outlines
        // 1.4 wide. What lies behind the mark then shows through the cross, whatever its colour.
        painter.fillPath(disc.subtracted(stroker.createStroke(lines)), color);
        break;
    }
    }
    return pixmap;
}

// How long the tab buttons take to pass the selected look on.
constexpr int tabLookMs = 150;

// A tab's title as plain text: semibold in the text colour when selected,
// regular in the secondary colour otherwise; nothing else marks it. The
// look passes from one button to the next over 0.15 s, ease in and out.
class TabButton : public QAbstractButton
{
public:
    // The look follows the checked state through toggled, so it passes on in the same way whether
    // a click or setChecked() in refresh() changed the state.
    TabButton(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        // Reached by Tab, not taken by a click, which leaves the focus
        // where the user works.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        m_look.setDuration(tabLookMs);
        m_look.setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(&m_look, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_selected = value.toReal();
            update();
        });
        QObject::connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
            // The event is built only while someone listens. It names the state that changed, not
            // its new value, which the listener reads from TabAccessible::state().
            if (velorin::look::accessibility::isListening()) {
                QAccessible::State changed;
                changed.selected = true;
                QAccessibleStateChangeEvent event(this, changed);
                velorin::look::accessibility::send(&event);
            }
            // A pass still running would go on writing m_selected over the value set below.
            m_look.stop();
            // Not on screen: no one to see a change, so none to wait for.
            if (!isVisible()) {
                m_selected = checked ? 1 : 0;
                return;
            }
            // Starting from the look as it stands avoids a jump when the tab changes back halfway:
            // unchecked at 0.4, the button goes from 0.4 to 0. Both ends are floating-point
            // values, since the animation interpolates only between values of one type.
            m_look.setStartValue(m_selected);
            m_look.setEndValue(checked ? 1.0 : 0.0);
            m_look.start();
        });
    }

    // 0: the plain look, 1: the selected one, between while it passes.
    qreal selectedLook() const { return m_selected; }

    // Measured with the semibold font even while the title is drawn in a lighter one; the extra 20
    // and 8 leave 10 at each side and 4 above and below.
    QSize sizeHint() const override
    {
        // As wide as the semibold title, so the row does not shift.
        const QFontMetrics metrics(velorin::look::systemFont(12, QFont::DemiBold));
        return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The weight moves with the look: with Qt 6's 400 for normal and 600 for semibold, an
        // m_selected of 0.5 gives 500.
        const auto weight =
            QFont::Weight(qRound(int(QFont::Normal) + int(QFont::DemiBold - QFont::Normal) * m_selected));
        painter.setFont(velorin::look::systemFont(12, weight));
        painter.setPen(velorin::look::blended(palette().color(QPalette::WindowText),
                                              velorin::look::secondaryTextColor(palette()), m_selected));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    QVariantAnimation m_look;
    // Written by the animation while the button is on screen and directly while it is hidden;
    // painting reads only this, not isChecked().
    qreal m_selected = 0;
};

// The strip that holds the three tab buttons.
class TabStrip : public QWidget
{
public:
    using QWidget::QWidget;
};

// A tab button as assistive technology reads it: a page tab, selected while
// its tab is shown, pressed to show it (not a check box, which its checked
// look would make of it).
class TabAccessible : public QAccessibleWidget
{
public:
    explicit TabAccessible(TabButton *button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    {
    }

    // Only the name is answered here, from the title; the other kinds of text are left to the base
    // class.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    // Selected comes from isChecked(), not from the animated look, so it is right from the first
    // moment of a pass.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    // click() takes the same way as a click with the mouse: the button toggles and emits clicked,
    // and the tool bar's handler shows the tab.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a TabButton.
    TabButton *button() const { return static_cast<TabButton *>(widget()); }
};

// Both classes lack Q_OBJECT, so the class name passed in would be that of a Qt base class, and
// qobject_cast could not tell them apart; hence the unused name and the dynamic_cast. Null for any
// other object lets QAccessible go on to its other factories.
QAccessibleInterface *accessibleTabs(const QString &, QObject *object)
{
    if (auto *button = dynamic_cast<TabButton *>(object))
        return new TabAccessible(button);
    if (auto *strip = dynamic_cast<TabStrip *>(object))
        return new QAccessibleWidget(strip, QAccessible::PageTabList, CanvasToolBar::tr("Tabs"));
    return nullptr;
}

// A filter's group: the magnifying glass, the field and its clear button.
// The field draws no frame of its own, so while it has the keyboard the
// group draws the focus frame round all three: a caret alone is easily
// missed.
class FilterFrame : public QWidget
{
public:
    using QWidget::QWidget;

    // To be called once the field exists; until then the group draws no frame.
    void watch(QWidget *field)
    {
        m_field = field;
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both directions need a repaint, one to draw the frame and one to remove it. update()
        // only schedules it, so hasFocus() has its new value by the time paintEvent() asks.
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_field || !m_field->hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        // initFrom() describes the group, which does not have the focus itself, so the state is
        // added by hand. Some styles draw the frame only when the keyboard flag is set too.
        frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        frame.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }

private:
    QWidget *m_field = nullptr; // not owned: a child
};

} // namespace

void CanvasToolBar::installAccessibility()
{
    // The initialiser of a function's static variable runs on the first call only, which keeps the
    // factory from being installed again with each tool bar.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleTabs);
        return true;
    }();
    Q_UNUSED(installed);
}

CanvasToolBar::CanvasToolBar(CanvasController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    installAccessibility();
    setObjectName(QStringLiteral("canvasToolBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    // The trailing group at the end; the tabs are placed by placeTabs(), in
    // the middle of the bar whatever the trailing group holds.
    auto *layout = new QHBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    // Its resizes and layout requests arrive in eventFilter(), which places the tabs again.
    m_content->installEventFilter(this);

    auto *tabs = new TabStrip(m_content);
    m_tabs = tabs;
    tabs->setObjectName(QStringLiteral("canvasTabs"));
    auto *tabLayout = new QHBoxLayout(tabs);
    tabLayout->setContentsMargins(6, 0, 6, 0);
    tabLayout->setSpacing(0);
    // The order must match the values of CanvasTab: tabButton() and refresh() use the tab's number
    // as an index into m_tabButtons.
    const std::pair<QString, CanvasTab> titles[] = {
        {tr("Rulesets"), CanvasTab::Rulesets}, {tr("Variables"), CanvasTab::Variables}, {tr("Code"), CanvasTab::Code}};
    for (const auto &[title, tab] : titles) {
        auto *button = new TabButton(title, tabs);
        tabLayout->addWidget(button);
        m_tabButtons.append(button);
        // The button is checkable, so it has already toggled when clicked arrives. A click on the
        // shown tab has therefore unchecked it, and refresh() checks it again.
        connect(button, &QAbstractButton::clicked, this, [this, button, tab = tab] {
            m_controller->showTab(tab);
            refresh(); // a click on the shown tab changes nothing else
            // Pressed by keys, the button keeps the keyboard on the strip.
            if (!button->hasFocus())
                Q_EMIT keyboardToContent();
        });
    }
    tabs->resize(tabs->sizeHint());

    m_rulesetGroup = makeFilterGroup(tr("Filter rulesets"), tr("Filter Rulesets"));
    m_rulesetFilter = m_rulesetGroup.field;
    m_rulesetFilter->setObjectName(QStringLiteral("rulesetFilter"));
    layout->addWidget(m_rulesetGroup.group);
    m_variableGroup = makeFilterGroup(tr("Filter variables"), tr("Filter Variables"));
    m_variableFilter = m_variableGroup.field;
    m_variableFilter->setObjectName(QStringLiteral("variableFilter"));
    layout->addWidget(m_variableGroup.group);

    m_add = new QToolButton(m_content);
    m_add->setObjectName(QStringLiteral("canvasAddButton"));
    m_add->setAutoRaise(true);
    m_add->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_add);

    // One height whatever is shown, so the window's content area keeps its
    // size when a file comes or the tab changes.
    m_content->setMinimumHeight(
        std::max({tabs->sizeHint().height(), m_rulesetGroup.group->sizeHint().height(), m_add->sizeHint().height()}));
    // Room for the tabs beside the widest trailing group.
    m_content->setMinimumWidth(
        tabs->sizeHint().width() + 2 * layout->spacing()
        + std::max(m_rulesetGroup.group->sizeHint().width(), m_variableGroup.group->sizeHint().width())
        + m_add->sizeHint().width());
    // Without a file refresh() hides the content; retaining its size keeps the bar from collapsing
    // then.
    QSizePolicy policy = m_content->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_content->setSizePolicy(policy);

    // textEdited reports the user's typing but not setText(), so a text put into the field by code
    // is not written back to the state.
    connect(m_rulesetFilter, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->modifyState([&text](CanvasState &state) { state.searchText = text; });
    });
    // A flag that already agrees is left alone, so a focus change that follows from the state does
    // not write to it again.
    connect(m_rulesetFilter, &ToolbarTextField::focusedChanged, this, [this](bool focused) {
        if (m_controller->state().searchFocused != focused)
            m_controller->modifyState([focused](CanvasState &state) { state.searchFocused = focused; });
    });
    // Only the state is emptied here; refresh() then passes the empty text to the field and hides
    // this button.
    connect(m_rulesetGroup.clear, &QToolButton::clicked, this,
            [this] { m_controller->modifyState([](CanvasState &state) { state.searchText.clear(); }); });
    connect(m_variableFilter, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->modifyState([&text](CanvasState &state) { state.variableSearchText = text; });
    });
    connect(m_variableFilter, &ToolbarTextField::focusedChanged, this, [this](bool focused) {
        if (m_controller->state().variableSearchFocused != focused)
            m_controller->modifyState([focused](CanvasState &state) { state.variableSearchFocused = focused; });
    });
    connect(m_variableGroup.clear, &QToolButton::clicked, this,
            [this] { m_controller->modifyState([](CanvasState &state) { state.variableSearchText.clear(); }); });
    // The tab is read at the click, so one connection serves them all. On the code tab refresh()
    // hides the button and there is nothing to add.
    connect(m_add, &QToolButton::clicked, this, [this] {
        switch (m_controller->workspace()->canvasTab()) {
        case CanvasTab::Rulesets:
            m_controller->openNewRulesetSheet();
            break;
        case CanvasTab::Variables:
            m_controller->openNewVariableSheet();
            break;
        case CanvasTab::Code:
            break;
        }
    });

    connect(m_controller, &CanvasController::stateChanged, this, &CanvasToolBar::refresh);
    connect(m_controller->workspace(), &workspace::Workspace::changed, this, &CanvasToolBar::refresh);
    // These two come last because they use the icons, groups, tabs and add button made above.
    applyLook();
    refresh();
}

// Makes one group as children of m_content, which owns it; the returned struct only points to the
// widgets. The icon is also listed in m_icons, so that applyLook() can give it its picture.
// Placing the group in the bar and connecting its field and clear button to the state is left to
// the constructor.
CanvasToolBar::FilterGroup CanvasToolBar::makeFilterGroup(const QString &placeholder, const QString &name)
{
    FilterGroup group;
    auto *frame = new FilterFrame(m_content);
    group.group = frame;
    auto *layout = new QHBoxLayout(group.group);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    auto *icon = new QLabel(group.group);
    icon->setObjectName(QStringLiteral("magnifyingGlass"));
    layout->addWidget(icon);
    m_icons.append(icon);
    group.field = new ToolbarTextField(placeholder, group.group);
    group.field->setFixedWidth(filterFieldWidth);
    group.field->setAccessibleName(name);
    connect(group.field, &ToolbarTextField::escaped, this, &CanvasToolBar::keyboardToContent);
    layout->addWidget(group.field);
    frame->watch(group.field);
    group.clear = new QToolButton(group.group);
    group.clear->setAutoRaise(true);
    group.clear->setFocusPolicy(Qt::NoFocus); // the focus stays where it is
    group.clear->setAccessibleName(tr("Clear Filter"));
    layout->addWidget(group.clear);
    return group;
}

QAbstractButton *CanvasToolBar::tabButton(CanvasTab tab) const
{
    // value() gives null for a number without a button, where operator[] would require a valid
    // index.
    return m_tabButtons.value(int(tab));
}

QAbstractButton *CanvasToolBar::rulesetClearButton() const
{
    return m_rulesetGroup.clear;
}

QAbstractButton *CanvasToolBar::variableClearButton() const
{
    return m_variableGroup.clear;
}

QAbstractButton *CanvasToolBar::addButton() const
{
    return m_add;
}

// Asks isHidden(), not isVisible(), so the answer is right even before the window is shown. Hiding
// the content does not mark its children as hidden, which is why it is tested first.
QStringList CanvasToolBar::trailingItems() const
{
    QStringList items;
    if (!m_content->isHidden()) {
        if (!m_rulesetGroup.group->isHidden() || !m_variableGroup.group->isHidden())
            items.append(QStringLiteral("filter"));
        if (!m_add->isHidden())
            items.append(QStringLiteral("add"));
    }
    return items;
}

void CanvasToolBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_add is made after the icons and clear buttons, so once it is set, applyLook() finds all it
    // needs. A palette change during construction before that is skipped, as the constructor calls
    // applyLook() itself.
    if (event->type() == QEvent::PaletteChange && m_add)
        applyLook();
}

// The pixmaps have their colours painted in, so a new palette shows only after they are drawn
// again.
void CanvasToolBar::applyLook()
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    const qreal ratio = devicePixelRatioF();
    // makeFilterGroup() puts nothing but labels into m_icons, so the cast holds.
    for (QWidget *icon : std::as_const(m_icons))
        static_cast<QLabel *>(icon)->setPixmap(glyph(Glyph::MagnifyingGlass, secondary, symbolSize, ratio));
    const QIcon clear(glyph(Glyph::ClearMark, secondary, symbolSize, ratio));
    m_rulesetGroup.clear->setIcon(clear);
    m_variableGroup.clear->setIcon(clear);
    m_add->setIcon(QIcon(glyph(Glyph::Plus, palette().color(QPalette::WindowText), 14, ratio)));
}

// A resize is delivered with the new size already set, and a layout request comes when the
// trailing group changes. The event is passed on, as the content's own layout needs it too.
bool CanvasToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeTabs();
    return QWidget::eventFilter(watched, event);
}

void CanvasToolBar::placeTabs()
{
    // In the middle, unless the trailing group reaches that far: then just
    // before it.
    const QSize size = m_tabs->sizeHint();
    // The layout does not contain the tabs, so its hint is the width of the trailing group alone,
    // without the items now hidden.
    const int trailing = m_content->layout()->sizeHint().width();
    const int middle = (m_content->width() - size.width()) / 2;
    const int beforeTrailing = m_content->width() - trailing - m_content->layout()->spacing() - size.width();
    // With tabs 240 wide, a trailing group of 180 and spacing 8, a bar of 800 has its middle at
    // 280 and the limit at 372, so x is 280. At 500 the limit of 72 wins over 130, and at 400 the
    // limit is -28, so x is 0.
    const int x = std::max(0, std::min(middle, beforeTrailing));
    m_tabs->setGeometry(x, (m_content->height() - size.height()) / 2, size.width(), size.height());
}

void CanvasToolBar::showTabNow()
{
    refresh();
    // repaint() paints within this call, whereas update() would wait for the event loop and so for
    // the work that follows.
    if (isVisible())
        repaint();
}

// May be called at any time and any number of times. Without a file it hides the content and
// leaves the rest as it was until a file comes.
void CanvasToolBar::refresh()
{
    const model::CSSFilePtr &file = m_controller->file();
    m_content->setVisible(file != nullptr);
    if (!file)
        return;
    const CanvasTab tab = m_controller->workspace()->canvasTab();
    // The buttons form no exclusive group, so the old tab's button is unchecked here as well.
    // setChecked() emits toggled but not clicked, so this does not ask the controller to show the
    // tab again.
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QAbstractButton *button = m_tabButtons[i];
        if (button->isChecked() != (int(tab) == i))
            button->setChecked(int(tab) == i);
    }

    const CanvasState &state = m_controller->state();
    // The file's own list is tested, not what the filter lets through, so a text without a match
    // does not take its field away.
    m_rulesetGroup.group->setVisible(tab == CanvasTab::Rulesets && !file->rulesets().isEmpty());
    m_variableGroup.group->setVisible(tab == CanvasTab::Variables && m_controller->hasVariables());
    m_add->setVisible(tab != CanvasTab::Code);
    // The button shows a bare plus: its name says what it makes on this tab.
    m_add->setAccessibleName(tab == CanvasTab::Variables ? tr("New Variable") : tr("New Ruleset"));
    m_rulesetGroup.clear->setVisible(!state.searchText.isEmpty());
    m_variableGroup.clear->setVisible(!state.variableSearchText.isEmpty());
    m_rulesetFilter->sync(state.searchText, state.searchFocused);
    m_variableFilter->sync(state.variableSearchText, state.variableSearchFocused);
    // The layout request for the changes above arrives only later through the event loop; placing
    // the tabs now keeps them from being painted at the old spot.
    placeTabs();
}

} // namespace velorin::canvas
