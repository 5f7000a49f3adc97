/*
 * Paints a scrolling column of ruleset cards and turns mouse, keyboard and menu input into calls
 * on the controller. Changes come back as signals from the model, controller, workspace,
 * preferences and images, and end in a repaint. Between events a card is remembered by its ruleset
 * id, because rows shift when the model updates. A press is kept in m_press until the release,
 * which decides between a click, a button and the end of a drag. The selection itself belongs to
 * the workspace; the view adds the far end of a keyboard or Shift range.
 */
#include "CardColumnView.h"

#include "CanvasController.h"
#include "CanvasLook.h"
#include "CardColumnAccessible.h"
#include "CardHoverFade.h"
#include "CardListModel.h"
#include "CardMenu.h"
#include "CardSelectionFade.h"

#include "look/Accessibility.h"
#include "model/AppPreferences.h"
#include "model/ModelRevision.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <chrono>
#include <cmath>

namespace velorin::canvas {

namespace {

// How far, in pixels, a pressed card must be moved before the press becomes a drag.
constexpr qreal dragThreshold = 8;
constexpr qreal fadedOpacity = 0.4;
// The rim of background around the drop line, each side.
constexpr qreal dropLineRim = 1.5;
constexpr int scrollStep = 20;
// The no-match screen.
constexpr qreal noMatchTop = 60;
constexpr qreal noMatchSymbol = 28;
constexpr qreal noMatchSpacing = 10;

CardStyling stylingOf(const model::AppPreferences &preferences)
{
    return preferences.showNodeStyling() ? CardStyling::Preview : CardStyling::Plain;
}

// The row a navigation key moves the keyboard to, before clamping to the
// rows there are; none for a key that is not for moving. current is -1
// when there is no card to start from.
std::optional<int> keyTarget(int key, int current, int count, int page)
{
    switch (key) {
    case Qt::Key_Up:
        // With no current card the upward keys enter at the last row and the downward keys at the
        // first. Results may lie outside the rows: Down on row 4 of 5 gives 5, which the caller
        // clamps back to 4.
        return current < 0 ? count - 1 : current - 1;
    case Qt::Key_Down:
        return current < 0 ? 0 : current + 1;
    case Qt::Key_PageUp:
        return current < 0 ? count - 1 : current - page;
    case Qt::Key_PageDown:
        return current < 0 ? 0 : current + page;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return std::nullopt;
    }
}

} // namespace

// The controller, model and preferences are used in the body without a null check, so they must
// exist before the view does.
CardColumnView::CardColumnView(CanvasController *controller, CardListModel *model, ImageCache *images,
                               model::AppPreferences *preferences, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller)
    , m_model(model)
    , m_images(images)
    , m_preferences(preferences)
    , m_renameField(controller, this)
{
    // Before anything that may ask for the column's interface (a name set
    // while a screen reader listens does): Qt keeps the first one it makes.
    CardColumnAccessible::install();
    setObjectName(u"cardColumn"_qs);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Rulesets"));
    // Without tracking, move events would come only while a button is held, and no card would show
    // as hovered.
    viewport()->setMouseTracking(true);
    // Qt then does not clear the viewport before painting, so paintEvent has to fill the exposed
    // area itself before anything else.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(scrollStep);
    m_palette = CardPalette::fromPalette(palette());
    // Has to precede updateScrollRange() below, which reads the card height from the painter.
    m_painter.setStyling(stylingOf(*m_preferences));
    m_hover = new CardHoverFade(viewport(), this);
    m_selectionFade = new CardSelectionFade(viewport(), this);

    // A request already standing in the state counts as seen, so the first unrelated state change
    // does not scroll to it.
    m_lastScrollToId = m_controller->state().scrollToId;
    connect(m_model, &CardListModel::updated, this, &CardColumnView::modelUpdated);
    connect(m_controller, &CanvasController::stateChanged, this, &CardColumnView::stateChanged);
    connect(m_controller->workspace(), &workspace::Workspace::changed, this, &CardColumnView::workspaceChanged);
    // Called once by hand to record the selection as it is now. It needs m_selectionFade, made
    // above, and since the view is not visible yet the record is made without animation.
    workspaceChanged();
    connect(m_preferences, &model::AppPreferences::changed, this, &CardColumnView::preferencesChanged);
    connect(m_images, &ImageCache::imageChanged, viewport(), qOverload<>(&QWidget::update));
    updateScrollRange();
}

// Layout

CardColumnLayout CardColumnView::columnLayout() const
{
    // Built anew for each question rather than kept, so it cannot lag behind a scroll, a resize or
    // a change of rows.
    return CardColumnLayout(m_painter.cardHeight(), m_model->rowCount(), viewport()->size(),
                            verticalScrollBar()->value());
}

qreal CardColumnView::contentHeight() const
{
    // The no-match screen is exactly as tall as the viewport, which makes the scroll range zero.
    if (showsNoMatch())
        return viewport()->height();
    return columnLayout().contentHeight();
}

QRectF CardColumnView::rowRect(int row) const
{
    return columnLayout().rowRect(row);
}

int CardColumnView::rowAt(const QPointF &point) const
{
    return columnLayout().rowAt(point);
}

bool CardColumnView::showsNoMatch() const
{
    // An empty column without search text is no failed search, and shows the plain background
    // instead.
    return m_model->rowCount() == 0 && !m_controller->state().searchText.isEmpty();
}

QString CardColumnView::noMatchText() const
{
    if (!showsNoMatch())
        return {};
    return tr("No rulesets match ") + u'"' + m_controller->state().searchText + u'"';
}

std::optional<model::RulesetId> CardColumnView::cardAt(const QPoint &position) const
{
    const int row = rowAt(position);
    if (row < 0)
        return std::nullopt;
    return m_model->rulesets()[row]->id();
}

QRect CardColumnView::cardRect(const model::RulesetId &id) const
{
    const int row = m_model->rowOf(id);
    // Rounds outwards, so the whole-pixel rectangle covers a card that lies at fractional
    // coordinates.
    return row < 0 ? QRect() : rowRect(row).toAlignedRect();
}

QRect CardColumnView::cardBodyRect(const model::RulesetId &id) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    // The state goes into the layout along with the row's rectangle because it carries a
    // follower's extra indent.
    return m_painter.layout(appearance(row), rowRect(row), cardState(row)).body.toAlignedRect();
}

QRect CardColumnView::buttonRect(const model::RulesetId &id, CardButton button) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    const CardPainter::Geometry g = m_painter.layout(appearance(row), rowRect(row), cardState(row));
    switch (button) {
    case CardButton::AddRelatedRuleset:
        return g.addButton.toAlignedRect();
    case CardButton::WrapInMediaQuery:
        return g.mediaButton.toAlignedRect();
    case CardButton::None:
        break;
    }
    return {};
}

QRect CardColumnView::fillerRect() const
{
    return columnLayout().fillerRect().toAlignedRect();
}

void CardColumnView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The largest scroll value is what does not fit: content of 204 in a viewport of 150 gives 54.
    // Rounding up keeps a last fraction of a pixel within reach. The bar pulls its value into the
    // new range by itself, so callers place the inline field after this.
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
}

// What each card shows

bool CardColumnView::isSelected(const model::RulesetId &id) const
{
    const workspace::Workspace *workspace = m_controller->workspace();
    // A set of selected ids decides alone as soon as it has one entry: with B and C in it, a
    // focused A is not selected. The focused ruleset counts only while the set is empty.
    if (!workspace->selectedRulesetIds().isEmpty())
        return workspace->selectedRulesetIds().contains(id);
    const model::CSSRulesetPtr &focused = workspace->selectedRuleset();
    return focused && focused->id() == id;
}

int CardColumnView::currentRow() const
{
    // The far end of a range goes before the focused card. If the model no longer shows it, the
    // keyboard falls back to the focused card, and to -1 if that is not shown either.
    if (m_rangeEndId) {
        if (const int row = m_model->rowOf(*m_rangeEndId); row >= 0)
            return row;
    }
    const model::CSSRulesetPtr &focused = m_controller->workspace()->selectedRuleset();
    return focused ? m_model->rowOf(focused->id()) : -1;
}

std::optional<model::RulesetId> CardColumnView::currentId() const
{
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    return m_model->rulesets()[row]->id();
}

std::optional<model::RulesetId> CardColumnView::hoveredId() const
{
    return m_hover->hoveredId();
}

CardAppearance CardColumnView::appearance(int row) const
{
    const model::CSSRuleset &ruleset = *m_model->rulesets()[row];
    const model::RulesetId id = ruleset.id();
    // Together with the id, these are what a stored look is found under. Something new that
    // changes how a card looks must be added here or clear the cache, or cards would keep their
    // former look.
    const CardAppearanceCache::Inputs inputs{model::modelRevision(), m_paletteGeneration, m_painter.styling(),
                                             isSelected(id)};
    // The look is returned as a copy, so callers hold nothing inside the cache while later calls
    // store more.
    if (const CardAppearance *cached = m_appearances.find(id, inputs))
        return *cached;
    const model::CSSFilePtr &file = m_controller->file();
    // A ruleset that refers to no variable looks like this with any table:
    // the file's is made only for one that does.
    const model::CSSVariables variables = file && ruleset.usesVariables() ? file->variables() : model::CSSVariables();
    // Without a file there is no address to pass on, and an image named by a relative path has no
    // folder to be looked for in.
    const std::optional<QUrl> url = file ? std::optional(file->url()) : std::nullopt;
    return m_appearances.store(id, inputs,
                               cardAppearance(ruleset, variables, url,
                                              inputs.selected ? CardSelection::Selected : CardSelection::Unselected,
                                              inputs.styling, m_palette, m_images));
}

CardPainter::State CardColumnView::cardState(int row) const
{
    const model::RulesetId id = m_model->rulesets()[row]->id();
    const CanvasState &canvas = m_controller->state();
    CardPainter::State state;
    state.extraIndent = m_model->isFollower(row) ? 1 : 0;
    state.editing = m_renameField.isEditing(id);
    if (const std::optional<model::RulesetId> &dragging = canvas.draggingRulesetId) {
        const QSet<model::RulesetId> &selected = m_controller->workspace()->selectedRulesetIds();
        // Dragging a card of the multiple selection moves the whole selection; dragging one
        // outside it moves that card alone. With A and C selected, dragging A fades both, while
        // dragging B fades just B.
        const auto moves = [&](const model::RulesetId &card) {
            return *dragging == card || (selected.contains(*dragging) && selected.contains(card));
        };
        // The @media and nested rulesets shown under a dragged base move with
        // it, and look it.
        int base = row;
        // Followers stand directly below their base, so walking up past them finds it: with rows 1
        // and 2 following row 0, row 2 leads to 0. The bound stops the walk at the first row.
        while (base > 0 && m_model->isFollower(base))
            --base;
        if (moves(id) || (base != row && moves(m_model->rulesets()[base]->id())))
            state.opacity = fadedOpacity;
    }
    state.hover = m_hover->shown(id);
    // A press beside the cards has no id and so equals no card here.
    if (m_press && m_press->id == id)
        state.pressed = m_press->button;
    if (hasFocus() && row == currentRow())
        state.focusRing = m_palette.accent;
    if (const std::optional<qreal> progress = m_selectionFade->progress()) {
        // During the fade, only cards whose selected state differs from before get a second
        // outline. It is the one they had, handed over with the progress so that the painter can
        // blend it with the new one.
        const bool was = m_selectionFade->wasSelected(id);
        if (was != isSelected(id)) {
            // This call is no loop: cardState() asks appearance(), but appearance() does not ask
            // cardState().
            const CardAppearance look = appearance(row);
            state.fadingOutline = cardOutline(look.style, was ? CardSelection::Selected : CardSelection::Unselected,
                                              m_painter.styling(), m_palette);
            state.outlineProgress = *progress;
        }
    }
    return state;
}

CardButton CardColumnView::buttonAt(int row, const QPointF &point) const
{
    // Buttons answer only on the hovered card, so the hover has to be kept up to date for presses
    // and tool tips to find them. A row of -1, as rowAt() gives for no card, is accepted and means
    // no button.
    if (row < 0 || m_hover->hoveredId() != m_model->rulesets()[row]->id())
        return CardButton::None;
    return m_painter.buttonAt(appearance(row), rowRect(row), cardState(row), point);
}

// Painting

void CardColumnView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Naming the Active group keeps the background the same colour while the window is inactive.
    painter.fillRect(event->rect(), palette().color(QPalette::Active, QPalette::Window));
    if (showsNoMatch()) {
        paintNoMatch(painter);
    } else if (m_model->rowCount() > 0) {
        // rowsIn() needs at least one card, which the condition above ensures. The drop line is
        // painted after the cards so that it lies over their outlines.
        paintCards(painter, event->rect());
        paintDropLine(painter);
    }
    if (hasFocus() && currentRow() < 0) {
        // No card is chosen to carry the keyboard's ring: the column shows
        // that it has the keyboard.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_palette.accent, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 pixel to either side of its path, so moving the path in by 2
        // keeps the ring whole at the viewport's edge.
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
}

void CardColumnView::paintNoMatch(QPainter &painter)
{
    const QColor secondary = velorin::look::secondaryTextColor(palette());
    const qreal width = viewport()->width();
    const QRectF symbol(width / 2 - noMatchSymbol / 2, noMatchTop, noMatchSymbol, noMatchSymbol);
    paintSymbol(painter, CardSymbol::MagnifyingGlass, symbol, secondary, 1.4);
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(secondary);
    const qreal inset = CardColumnLayout::inset;
    // The rectangle is as tall as the viewport so that a long search text can wrap over as many
    // lines as it needs from the top.
    const QRectF text(inset, symbol.bottom() + noMatchSpacing, std::max<qreal>(0, width - 2 * inset),
                      viewport()->height());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, noMatchText());
}

void CardColumnView::paintCards(QPainter &painter, const QRect &exposed)
{
    // One layout serves the whole loop, so the rows are placed by the same scroll value and size.
    const CardColumnLayout layout = columnLayout();
    const auto [first, last] = layout.rowsIn(exposed);
    for (int row = first; row <= last; ++row)
        m_painter.paint(painter, layout.rowRect(row), appearance(row), cardState(row));
}

// Where a dragged card would land.
void CardColumnView::paintDropLine(QPainter &painter)
{
    const QRectF line = dropLine();
    if (line.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A selected or focused card's ring, in the same accent, reaches into
    // the gap: a rim of the column's background keeps the line apart from
    // it.
    const QRectF rim = line.adjusted(-dropLineRim, -dropLineRim, dropLineRim, dropLineRim);
    painter.setBrush(palette().color(QPalette::Active, QPalette::Window));
    painter.drawRoundedRect(rim, rim.height() / 2, rim.height() / 2);
    painter.setBrush(m_palette.accent);
    painter.drawRoundedRect(line, line.height() / 2, line.height() / 2);
}

QRectF CardColumnView::dropLine() const
{
    const CanvasState &canvas = m_controller->state();
    const int count = m_model->rowCount();
    // The slot may equal the row count, meaning after the last card, so the lookup of a card below
    // is guarded separately.
    if (!canvas.dropTargetIndex || count == 0)
        return {};
    const qsizetype slot = *canvas.dropTargetIndex;
    // No line in the dragged card's own gap: dropping there moves nothing.
    if (slot >= 0 && slot < count && m_model->rulesets()[slot]->id() == canvas.draggingRulesetId)
        return {};
    return columnLayout().dropLine(slot);
}

QRect CardColumnView::dropLineRect() const
{
    return dropLine().toAlignedRect();
}

// The result is a snapshot. It is taken at the press and handed to the controller for that whole
// press, so a drag is measured against the order the user took hold of, even if the model updates
// meanwhile.
DisplayOrder CardColumnView::shownOrder() const
{
    DisplayOrder order;
    order.list = m_model->rulesets();
    for (int row = 0; row < order.list.size(); ++row) {
        if (m_model->isFollower(row))
            order.mediaChildIds.insert(order.list[row]->id());
    }
    return order;
}

void CardColumnView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Comes before placing the field, because a new range can change the scroll value, and the
    // field's position depends on it.
    updateScrollRange();
    placeEditor();
}

void CardColumnView::scrollContentsBy(int dx, int dy)
{
    // Moves what is drawn and the inline field, and paints only what
    // scrolled into view.
    viewport()->scroll(dx, dy);
}

// Following the model and the controller

void CardColumnView::workspaceChanged()
{
    const workspace::Workspace *workspace = m_controller->workspace();
    CardSelectionFade::Selection now;
    now.ids = workspace->selectedRulesetIds();
    if (const model::CSSRulesetPtr &focused = workspace->selectedRuleset())
        now.focused = focused->id();
    const CardSelectionFade::Selection &drawn = m_selectionFade->drawn();
    // A range's far end counts only while the range is still there.
    if (m_rangeEndId && (now.focused != drawn.focused || !now.ids.contains(*m_rangeEndId)))
        m_rangeEndId.reset();
    // Compared before setDrawn() below, which replaces the selection that drawn refers to and
    // takes now away.
    const bool selectionChanged = now != drawn;
    // Only what comes with a new focused card is animated.
    m_selectionFade->setDrawn(std::move(now),
                              isVisible() ? CardSelectionFade::Fade::Animated : CardSelectionFade::Fade::Immediate);
    viewport()->update();
    if (selectionChanged && velorin::look::accessibility::isListening()) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        velorin::look::accessibility::send(&event);
    }
    // Comes after the range's far end was checked, since that decides which card is current.
    announceCurrent(Announce::WhenMoved);
}

void CardColumnView::modelUpdated()
{
    // Another file starts at its top.
    if (m_controller->file().get() != m_shownFile) {
        // Only the address is kept, to tell on the next update whether the file is another one.
        m_shownFile = m_controller->file().get();
        verticalScrollBar()->setValue(0);
    }
    // The range must be right before a scroll request is applied: the scroll bar limits a value to
    // its range, so a card just added at the end could not be reached under the former one. The
    // request also comes after the jump to the top, and so wins over it.
    updateScrollRange();
    syncEditor();
    placeEditor();
    applyScrollRequest();
    viewport()->update();
}

void CardColumnView::stateChanged()
{
    const CanvasState &state = m_controller->state();
    // State changes for other reasons carry the same id along, and comparing with the last one
    // keeps them from scrolling again. Asking for the same card a second time works only if the id
    // was different or empty in between.
    if (state.scrollToId != m_lastScrollToId) {
        m_lastScrollToId = state.scrollToId;
        // The card may be new: the model shows it on its next update, which
        // every state change brings.
        if (state.scrollToId)
            m_pendingScrollId = state.scrollToId;
    }
    syncEditor();
    viewport()->update();
}

void CardColumnView::applyScrollRequest()
{
    if (!m_pendingScrollId)
        return;
    // The request is cleared as it is read, so one for a card that is not shown, a filtered one
    // for example, is dropped instead of scrolling at some later update.
    const int row = m_model->rowOf(*std::exchange(m_pendingScrollId, std::nullopt));
    if (row < 0)
        return;
    verticalScrollBar()->setValue(columnLayout().scrollValueAtTop(row));
}

void CardColumnView::preferencesChanged()
{
    const CardStyling styling = stylingOf(*m_preferences);
    // The signal does not say which preference changed, and nothing but the styling matters here.
    if (styling == m_painter.styling())
        return;
    m_painter.setStyling(styling);
    m_appearances.clear();
    updateScrollRange();
    placeEditor();
    viewport()->update();
}

void CardColumnView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_palette = CardPalette::fromPalette(palette());
        // A new number makes the looks stored under the former palette no longer match, so the
        // cache need not be cleared. The field is placed again because its text colour comes from
        // the card's look.
        ++m_paletteGeneration;
        placeEditor();
        viewport()->update();
    }
}

// The inline selector field

void CardColumnView::syncEditor()
{
    const std::optional<model::RulesetId> &wanted = m_controller->state().editingRulesetId;
    // A card that is not shown has no place for a field, so it is passed on as no card at all.
    const bool shown = wanted && m_model->rowOf(*wanted) >= 0;
    if (m_renameField.sync(shown ? wanted : std::nullopt, m_painter.editorFont())) {
        // Placed before it is opened, so that it comes up on its card.
        placeEditor();
        m_renameField.open();
    }
}

void CardColumnView::placeEditor()
{
    const std::optional<model::RulesetId> &id = m_renameField.rulesetId();
    if (!m_renameField.editor() || !id)
        return;
    const int row = m_model->rowOf(*id);
    // With its card gone from the rows, the field stays where it was; syncEditor() is what deals
    // with that case.
    if (row < 0)
        return;
    const CardAppearance look = appearance(row);
    const CardPainter::Geometry g = m_painter.layout(look, rowRect(row), cardState(row));
    m_renameField.place(g.editor.toAlignedRect(), look.style.textColor);
}

// Pointer

void CardColumnView::setHovered(const std::optional<model::RulesetId> &id)
{
    if (m_hover->setHovered(id))
        viewport()->update();
}

void CardColumnView::handlePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF position = event->position();
    const int row = rowAt(position);
    Press press;
    press.position = position;
    // Remembered so that dragPressed() can count what was scrolled since the press as part of the
    // movement.
    press.scrollValue = verticalScrollBar()->value();
    press.shown = shownOrder();
    // A press beside the cards is stored too, with no id: the release needs its position to tell a
    // click in the filler.
    if (row >= 0) {
        press.id = m_model->rulesets()[row]->id();
        press.button = buttonAt(row, position);
    }
    m_press = std::move(press);
    viewport()->update();
}

void CardColumnView::mousePressEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mousePressEvent(event);
    handlePress(event);
    // The base class leaves the event ignored, so accepting it has to come after that call.
    event->accept();
}

void CardColumnView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click is a click of its own.
    handlePress(event);
    event->accept();
}

void CardColumnView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    // The hover stays as it was while the button is held. The release relies on that, because
    // buttonAt() finds buttons on the hovered card alone.
    if (m_press && event->buttons().testFlag(Qt::LeftButton)) {
        dragPressed(position);
        return;
    }
    const int row = rowAt(position);
    std::optional<model::RulesetId> hovered;
    if (row >= 0) {
        const CardPainter::Geometry g = m_painter.layout(appearance(row), rowRect(row), cardState(row));
        // rowAt() answers for the full width of the column, but only the card's body counts as
        // hovered, not the indent beside a follower.
        if (g.body.contains(position))
            hovered = m_model->rulesets()[row]->id();
    }
    setHovered(hovered);
}

void CardColumnView::dragPressed(const QPointF &position)
{
    // In the card's own terms: scrolling while dragging moves the card.
    const QPointF moved =
        position + QPointF(0, verticalScrollBar()->value() - m_press->scrollValue) - m_press->position;
    // A drag starts from a card but not from one of its buttons. The distance is a straight line:
    // 6 across and 6 down is about 8.5 and starts it, 5 and 6 is about 7.8 and does not. Once
    // started it goes on, even if the pointer returns to where it began.
    if (!m_press->dragging && m_press->id && m_press->button == CardButton::None
        && std::hypot(moved.x(), moved.y()) >= dragThreshold) {
        m_press->dragging = true;
    }
    // Only the vertical distance is passed, with the pitch to measure it by: at a pitch of 46, a
    // movement of 92 is two rows.
    if (m_press->dragging)
        m_controller->dragCard(*m_press->id, m_press->shown, moved.y(), columnLayout().pitch());
}

void CardColumnView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    // Taken out of the member before the controller is called, because its signals can lead back
    // into this view, which must not find the press still under way.
    const Press press = std::move(*m_press);
    m_press.reset();
    viewport()->update();
    // A drag ends here without also counting as a click on the card.
    if (press.dragging) {
        m_controller->endCardDrag(*press.id, press.shown);
        return;
    }

    // Any click in the column takes the focus from the filter field.
    if (m_controller->state().searchFocused)
        m_controller->modifyState([](CanvasState &state) { state.searchFocused = false; });

    const QPointF position = event->position();
    const int row = rowAt(position);
    const bool onPressedCard = row >= 0 && press.id == m_model->rulesets()[row]->id();
    if (press.button != CardButton::None) {
        // The button acts only if the release is on the same button of the same card. Sliding off
        // it cancels the press, and does not turn it into a click on the card.
        if (onPressedCard && buttonAt(row, position) == press.button)
            pressButton(*press.id, press.button);
        return;
    }
    if (press.id) {
        if (onPressedCard)
            clickPressedCard(*press.id, press.shown, event->modifiers());
        return;
    }
    const QRect filler = fillerRect();
    // Press and release must both lie in the filler, so letting go there after pressing in the gap
    // between cards starts no ruleset.
    if (filler.contains(position.toPoint()) && filler.contains(press.position.toPoint()))
        m_controller->beginInlineNewRuleset();
}

void CardColumnView::clickPressedCard(const model::RulesetId &id, const DisplayOrder &shown,
                                      Qt::KeyboardModifiers modifiers)
{
    m_controller->clickCard(id, shown.list, modifiers, std::chrono::steady_clock::now());
    // A Shift click that made a range from the focused card puts the
    // keyboard on the range's far end.
    const workspace::Workspace *workspace = m_controller->workspace();
    const model::CSSRulesetPtr &focused = workspace->selectedRuleset();
    // Cleared for every click and set again only for a range, so a plain click, or a Shift click
    // on the focused card itself, leaves the keyboard on the focused card.
    m_rangeEndId.reset();
    if (modifiers.testFlag(Qt::ShiftModifier) && focused && focused->id() != id
        && workspace->selectedRulesetIds().contains(id)) {
        m_rangeEndId = id;
    }
    viewport()->update();
    announceCurrent(Announce::WhenMoved);
}

void CardColumnView::pressButton(const model::RulesetId &id, CardButton button)
{
    switch (button) {
    case CardButton::AddRelatedRuleset:
        m_controller->beginAddRelatedRuleset(id);
        break;
    case CardButton::WrapInMediaQuery:
        m_controller->promptMediaQuery(id);
        break;
    case CardButton::None:
        break;
    }
}

void CardColumnView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key opens the focused card's menu, under its name.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const model::CSSRulesetPtr &focused = m_controller->workspace()->selectedRuleset();
        const QRect body = focused ? cardBodyRect(focused->id()) : QRect();
        // A card that is not shown or is scrolled out of sight has no place to open a menu at, so
        // the event is left to others.
        if (body.isEmpty() || !viewport()->rect().intersects(body)) {
            event->ignore();
            return;
        }
        event->accept();
        // An eighth of the width in from the left: a body starting at 16 and 320 wide gives 56.
        // The lower bound keeps the menu at the viewport's edge when the card reaches below it.
        const QPoint under(body.left() + body.width() / 8, std::min(body.bottom(), viewport()->rect().bottom()));
        popupCardMenu(m_controller, focused->id(), this, viewport()->mapToGlobal(under), true);
        return;
    }
    const int row = rowAt(event->pos());
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    popupCardMenu(m_controller, m_model->rulesets()[row]->id(), this, event->globalPos());
}

// Keyboard

void CardColumnView::keyPressEvent(QKeyEvent *event)
{
    // Escape puts a dragged card back; the release that follows is no drop.
    if (m_press && m_press->dragging && event->key() == Qt::Key_Escape) {
        // Without a press, the release handler returns at once and the following moves go back to
        // hovering.
        m_press.reset();
        m_controller->cancelCardDrag();
        viewport()->update();
        event->accept();
        return;
    }
    // Qt sets the keypad modifier for keypad keys, and on macOS for the arrow keys too; left in,
    // it would make them look modified and be passed on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool extends = modifiers == Qt::ShiftModifier;
    // The inline field has its own keys; other modifiers are not ours.
    if (m_renameField.editor() || (modifiers != Qt::NoModifier && !extends)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The cards as they are now, not as of the last turn.
    if (m_model->isUpdatePending())
        m_model->update();
    // Counted after the update above, so that the target and the clamping use the same rows.
    const int count = m_model->rowCount();
    const std::optional<int> target =
        count == 0 ? std::nullopt : keyTarget(event->key(), currentRow(), count, columnLayout().rowsPerPage());
    if (!target) {
        // Return, Tab and Delete among them: the window's.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // A target exists only when there is a card, so the upper bound is at least 0.
    moveCurrent(std::clamp(*target, 0, count - 1), extends ? KeyMove::Extend : KeyMove::Select);
}

void CardColumnView::moveCurrent(int row, KeyMove move)
{
    const model::RulesetId id = m_model->rulesets()[row]->id();
    const model::CSSRulesetPtr &focused = m_controller->workspace()->selectedRuleset();
    if (move == KeyMove::Extend && focused && m_model->rowOf(focused->id()) >= 0) {
        // As a Shift click on that card: the focused card stays the anchor.
        const model::RulesetId anchor = focused->id();
        m_controller->clickCard(id, m_model->rulesets(), Qt::ShiftModifier, std::chrono::steady_clock::now());
        // When the range shrinks back to its anchor there is no far end left, and the focused card
        // is current again.
        m_rangeEndId.reset();
        if (id != anchor)
            m_rangeEndId = id;
    } else {
        // Without a shown focused card a range has no anchor: select alone.
        m_rangeEndId.reset();
        m_controller->selectCard(id);
    }
    scrollToShow(row);
    viewport()->update();
    announceCurrent(Announce::WhenMoved);
}

void CardColumnView::scrollToShow(int row)
{
    verticalScrollBar()->setValue(columnLayout().scrollValueShowing(row));
}

void CardColumnView::announceCurrent(Announce when)
{
    const std::optional<model::RulesetId> current = currentId();
    // One move can be reported by both the workspace's signal and the method that caused it;
    // comparing with the last id announces it once.
    if (when == Announce::WhenMoved && current == m_announcedId)
        return;
    // Recorded even when nothing is sent below. A move made without the focus is still read out
    // later, because focusInEvent() asks for an announcement whatever was recorded.
    m_announcedId = current;
    if (!current || !hasFocus() || !velorin::look::accessibility::isListening())
        return;
    // The event names the card by its place among the column's children.
    // An interface of another kind (one Qt made before the column's own was
    // installed) has other children or none, so it is told about the column
    // alone.
    QAccessibleEvent event(this, QAccessible::Focus);
    const int row = m_model->rowOf(*current);
    const auto *column = dynamic_cast<CardColumnAccessible *>(QAccessible::queryAccessibleInterface(this));
    if (column && row >= 0 && row < column->childCount())
        event.setChild(row);
    velorin::look::accessibility::send(&event);
}

void CardColumnView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    announceCurrent(Announce::Always);
}

void CardColumnView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool CardColumnView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // Leaving the viewport with a button held keeps the hover, for the same reason as in
        // mouseMoveEvent().
        if (!m_press)
            setHovered(std::nullopt);
        break;
    case QEvent::ToolTip: {
        const QPoint position = static_cast<QHelpEvent *>(event)->pos();
        QString tip;
        switch (buttonAt(rowAt(position), position)) {
        case CardButton::AddRelatedRuleset:
            tip = tr("Add Related Ruleset\u2026");
            break;
        case CardButton::WrapInMediaQuery:
            tip = tr("Wrap in Media Query\u2026");
            break;
        case CardButton::None:
            // A name or media condition cut short is read whole here.
            if (const int row = rowAt(position); row >= 0)
                tip = m_painter.cutText(appearance(row), rowRect(row), cardState(row));
            break;
        }
        // An empty tip also takes down one still showing from the card or button the pointer was
        // on before.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, viewport());
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace velorin::canvas
