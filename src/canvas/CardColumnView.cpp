#include "CardColumnView.h"

#include "CanvasController.h"
#include "CanvasLook.h"
#include "CardColumnAccessible.h"
#include "CardListModel.h"

#include "model/AppPreferences.h"
#include "model/ModelRevision.h"
#include "platform/FocusReasons.h"
#include "workspace/Workspace.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <chrono>
#include <cmath>

namespace velorin::canvas {

namespace {

// The column's layout, in logical pixels.
constexpr qreal columnInset = 16;
constexpr qreal cardSpacing = 6;
constexpr qreal fillerMinimumHeight = 40;
constexpr qreal dragThreshold = 8;
constexpr qreal dropLineInset = 8;
constexpr qreal dropLineHeight = 2;
constexpr qreal dropLineRaise = 4;
constexpr qreal fadedOpacity = 0.4;
constexpr int hoverAnimationMs = 120;
constexpr int selectionAnimationMs = 120;
constexpr int scrollStep = 20;
// The appearances remembered at most; more are dropped all at once.
constexpr qsizetype appearanceCacheLimit = 4096;
// The no-match screen.
constexpr qreal noMatchTop = 60;
constexpr qreal noMatchSymbol = 28;
constexpr qreal noMatchSpacing = 10;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

CardStyling stylingOf(const model::AppPreferences &preferences)
{
    return preferences.showNodeStyling() ? CardStyling::Preview : CardStyling::Plain;
}

} // namespace

CardColumnView::CardColumnView(CanvasController *controller, CardListModel *model, ImageCache *images,
                               model::AppPreferences *preferences, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_controller(controller)
    , m_model(model)
    , m_images(images)
    , m_preferences(preferences)
{
    setObjectName(u"cardColumn"_qs);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Rulesets"));
    CardColumnAccessible::install();
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(scrollStep);
    m_palette = CardPalette::fromPalette(palette());
    m_delegate.setStyling(stylingOf(*m_preferences));

    m_hoverIn = new QVariantAnimation(this);
    m_hoverIn->setStartValue(0.0);
    m_hoverIn->setEndValue(1.0);
    m_hoverIn->setDuration(hoverAnimationMs);
    m_hoverIn->setEasingCurve(QEasingCurve::InOutQuad);
    m_hoverOut = new QVariantAnimation(this);
    m_hoverOut->setStartValue(1.0);
    m_hoverOut->setEndValue(0.0);
    m_hoverOut->setDuration(hoverAnimationMs);
    m_hoverOut->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverIn, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_hoverOut, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_hoverOut, &QVariantAnimation::finished, this, [this] { m_leavingHoverId.reset(); });

    m_selectionFade = new QVariantAnimation(this);
    m_selectionFade->setStartValue(0.0);
    m_selectionFade->setEndValue(1.0);
    m_selectionFade->setDuration(selectionAnimationMs);
    m_selectionFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_selectionFade, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));

    m_lastScrollToId = m_controller->state().scrollToId;
    connect(m_model, &CardListModel::updated, this, &CardColumnView::modelUpdated);
    connect(m_controller, &CanvasController::stateChanged, this, &CardColumnView::stateChanged);
    connect(m_controller->workspace(), &workspace::Workspace::changed, this, &CardColumnView::workspaceChanged);
    workspaceChanged();
    connect(m_preferences, &model::AppPreferences::changed, this, &CardColumnView::preferencesChanged);
    connect(m_images, &ImageCache::imageChanged, viewport(), qOverload<>(&QWidget::update));
    updateScrollRange();
}

CardColumnView::~CardColumnView()
{
    // Its focus-out must not reach a view that is going.
    if (m_editor)
        m_editor->removeEventFilter(this);
}

// Layout

qreal CardColumnView::pitch() const
{
    return m_delegate.cardHeight() + cardSpacing;
}

qreal CardColumnView::cardsBottom() const
{
    const int count = m_model->rowCount();
    return columnInset + count * pitch() - (count > 0 ? cardSpacing : 0);
}

qreal CardColumnView::contentHeight() const
{
    if (showsNoMatch())
        return viewport()->height();
    return std::max<qreal>(viewport()->height(), cardsBottom() + columnInset + fillerMinimumHeight);
}

QRectF CardColumnView::rowRect(int row) const
{
    return QRectF(columnInset, columnInset + row * pitch() - verticalScrollBar()->value(),
                  std::max<qreal>(0, viewport()->width() - 2 * columnInset), m_delegate.cardHeight());
}

int CardColumnView::rowAt(const QPointF &point) const
{
    if (showsNoMatch() || point.x() < columnInset || point.x() >= viewport()->width() - columnInset)
        return -1;
    const qreal y = point.y() + verticalScrollBar()->value() - columnInset;
    if (y < 0)
        return -1;
    const int row = int(y / pitch());
    if (row >= m_model->rowCount() || y - row * pitch() >= m_delegate.cardHeight())
        return -1;
    return row;
}

bool CardColumnView::showsNoMatch() const
{
    return m_model->rowCount() == 0 && !m_controller->state().searchText.isEmpty();
}

QString CardColumnView::noMatchText() const
{
    if (!showsNoMatch())
        return {};
    return tr("No rulesets match ") + u'"' + m_controller->state().searchText + u'"';
}

std::optional<RulesetId> CardColumnView::cardAt(const QPoint &position) const
{
    const int row = rowAt(position);
    if (row < 0)
        return std::nullopt;
    return m_model->rulesets()[row]->id();
}

QRect CardColumnView::cardRect(const RulesetId &id) const
{
    const int row = m_model->rowOf(id);
    return row < 0 ? QRect() : rowRect(row).toAlignedRect();
}

QRect CardColumnView::cardBodyRect(const RulesetId &id) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    return m_delegate.layout(appearance(row), rowRect(row), cardState(row)).body.toAlignedRect();
}

QRect CardColumnView::buttonRect(const RulesetId &id, CardButton button) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    const CardDelegate::Geometry g = m_delegate.layout(appearance(row), rowRect(row), cardState(row));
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
    if (showsNoMatch() || m_model->rowCount() == 0)
        return {};
    const qreal top = cardsBottom() + columnInset;
    return QRectF(0, top - verticalScrollBar()->value(), viewport()->width(), contentHeight() - top).toAlignedRect();
}

void CardColumnView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
}

// What each card shows

bool CardColumnView::isSelected(const RulesetId &id) const
{
    const workspace::Workspace *workspace = m_controller->workspace();
    if (!workspace->selectedRulesetIds().isEmpty())
        return workspace->selectedRulesetIds().contains(id);
    const model::CSSRulesetPtr &focused = workspace->selectedRuleset();
    return focused && focused->id() == id;
}

int CardColumnView::currentRow() const
{
    if (m_rangeEndId) {
        if (const int row = m_model->rowOf(*m_rangeEndId); row >= 0)
            return row;
    }
    const model::CSSRulesetPtr &focused = m_controller->workspace()->selectedRuleset();
    return focused ? m_model->rowOf(focused->id()) : -1;
}

std::optional<RulesetId> CardColumnView::currentId() const
{
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    return m_model->rulesets()[row]->id();
}

CardAppearance CardColumnView::appearance(int row) const
{
    const model::CSSRuleset &ruleset = *m_model->rulesets()[row];
    const RulesetId id = ruleset.id();
    const bool selected = isSelected(id);
    const quint64 revision = model::modelRevision();
    const CardStyling styling = m_delegate.styling();
    if (const auto found = m_appearances.constFind(id); found != m_appearances.cend()) {
        const CachedAppearance &cached = found.value();
        if (cached.revision == revision && cached.paletteGeneration == m_paletteGeneration && cached.styling == styling
            && cached.selected == selected) {
            return cached.appearance;
        }
    }
    if (m_appearances.size() >= appearanceCacheLimit)
        m_appearances.clear();
    const model::CSSFilePtr &file = m_controller->file();
    const model::CSSVariables variables = file ? file->variables() : model::CSSVariables();
    const std::optional<QUrl> url = file ? std::optional(file->url()) : std::nullopt;
    CachedAppearance &cached = m_appearances[id];
    cached.appearance =
        cardAppearance(ruleset, variables, url, selected ? CardSelection::Selected : CardSelection::Unselected, styling,
                       m_palette, m_images);
    cached.revision = revision;
    cached.paletteGeneration = m_paletteGeneration;
    cached.styling = styling;
    cached.selected = selected;
    return cached.appearance;
}

CardDelegate::State CardColumnView::cardState(int row) const
{
    const RulesetId id = m_model->rulesets()[row]->id();
    const CanvasState &canvas = m_controller->state();
    CardDelegate::State state;
    state.extraIndent = m_model->isFollower(row) ? 1 : 0;
    state.editing = m_editor && m_editorId == id;
    if (const std::optional<RulesetId> &dragging = canvas.draggingRulesetId) {
        const QSet<RulesetId> &selected = m_controller->workspace()->selectedRulesetIds();
        if (*dragging == id || (selected.contains(*dragging) && selected.contains(id)))
            state.opacity = fadedOpacity;
    }
    const auto progress = [](const QVariantAnimation *animation) {
        const QVariant value = animation->currentValue();
        return value.isValid() ? value.toReal() : animation->endValue().toReal();
    };
    if (m_hoverId == id)
        state.hover = progress(m_hoverIn);
    else if (m_leavingHoverId == id)
        state.hover = progress(m_hoverOut);
    if (m_press && m_press->id == id)
        state.pressed = m_press->button;
    if (hasFocus() && row == currentRow())
        state.focusRing = m_palette.accent;
    if (m_selectionFade->state() == QAbstractAnimation::Running) {
        const bool was = m_fadingFrom.contains(id);
        if (was != isSelected(id)) {
            const CardAppearance look = appearance(row);
            state.fadingOutline = cardOutline(look.style, was ? CardSelection::Selected : CardSelection::Unselected,
                                              m_delegate.styling(), m_palette);
            state.outlineProgress = m_selectionFade->currentValue().toReal();
        }
    }
    return state;
}

CardButton CardColumnView::buttonAt(int row, const QPointF &point) const
{
    if (row < 0 || m_hoverId != m_model->rulesets()[row]->id())
        return CardButton::None;
    return m_delegate.buttonAt(appearance(row), rowRect(row), cardState(row), point);
}

// Painting

void CardColumnView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette &colors = palette();
    painter.fillRect(event->rect(), colors.color(QPalette::Active, QPalette::Window));

    if (showsNoMatch()) {
        const QColor secondary = look::secondaryTextColor(colors);
        const qreal width = viewport()->width();
        const QRectF symbol(width / 2 - noMatchSymbol / 2, noMatchTop, noMatchSymbol, noMatchSymbol);
        paintSymbol(painter, CardSymbol::MagnifyingGlass, symbol, secondary, 1.4);
        QFont font = this->font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(secondary);
        const QRectF text(columnInset, symbol.bottom() + noMatchSpacing, std::max<qreal>(0, width - 2 * columnInset),
                          viewport()->height());
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, noMatchText());
        return;
    }

    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // The selection's glow reaches a few pixels beyond a card.
    const qreal scroll = verticalScrollBar()->value();
    const qreal top = event->rect().top() + scroll - columnInset - cardSpacing;
    const qreal bottom = event->rect().bottom() + scroll - columnInset + cardSpacing;
    const int first = std::clamp(int(std::floor(top / pitch())), 0, count - 1);
    const int last = std::clamp(int(std::floor(bottom / pitch())), 0, count - 1);
    for (int row = first; row <= last; ++row)
        m_delegate.paint(painter, rowRect(row), appearance(row), cardState(row));

    // Where a dragged card would land.
    if (const QRectF line = dropLine(); !line.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.accent);
        painter.drawRoundedRect(line, dropLineHeight / 2, dropLineHeight / 2);
    }
}

QRectF CardColumnView::dropLine() const
{
    const CanvasState &canvas = m_controller->state();
    const int count = m_model->rowCount();
    if (!canvas.dropTargetIndex || count == 0)
        return {};
    const qsizetype slot = *canvas.dropTargetIndex;
    // No line in the dragged card's own gap: dropping there moves nothing.
    if (slot >= 0 && slot < count && m_model->rulesets()[slot]->id() != canvas.draggingRulesetId) {
        const QRectF card = rowRect(int(slot));
        return QRectF(card.left() + dropLineInset, card.top() - dropLineRaise, card.width() - 2 * dropLineInset,
                      dropLineHeight);
    }
    if (slot == count) {
        const QRectF lastCard = rowRect(count - 1);
        return QRectF(lastCard.left() + dropLineInset, lastCard.bottom() + cardSpacing,
                      lastCard.width() - 2 * dropLineInset, dropLineHeight);
    }
    return {};
}

QRect CardColumnView::dropLineRect() const
{
    return dropLine().toAlignedRect();
}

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
    Selection now;
    now.ids = workspace->selectedRulesetIds();
    if (const model::CSSRulesetPtr &focused = workspace->selectedRuleset())
        now.focused = focused->id();
    // Only what comes with a new focused card is animated.
    if (now.focused != m_drawnSelection.focused && isVisible()) {
        m_fadingFrom = m_drawnSelection;
        m_selectionFade->stop();
        m_selectionFade->start();
    }
    // A range's far end counts only while the range is still there.
    if (m_rangeEndId && (now.focused != m_drawnSelection.focused || !now.ids.contains(*m_rangeEndId)))
        m_rangeEndId.reset();
    const bool selectionChanged = now.ids != m_drawnSelection.ids || now.focused != m_drawnSelection.focused;
    m_drawnSelection = std::move(now);
    viewport()->update();
    if (selectionChanged && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
    announceCurrent(Announce::WhenMoved);
}

void CardColumnView::modelUpdated()
{
    // Another file starts at its top.
    if (m_controller->file().get() != m_shownFile) {
        m_shownFile = m_controller->file().get();
        verticalScrollBar()->setValue(0);
    }
    updateScrollRange();
    syncEditor();
    placeEditor();
    applyScrollRequest();
    viewport()->update();
}

void CardColumnView::stateChanged()
{
    const CanvasState &state = m_controller->state();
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
    const int row = m_model->rowOf(*std::exchange(m_pendingScrollId, std::nullopt));
    if (row < 0)
        return;
    verticalScrollBar()->setValue(int(columnInset + row * pitch()));
}

void CardColumnView::preferencesChanged()
{
    const CardStyling styling = stylingOf(*m_preferences);
    if (styling == m_delegate.styling())
        return;
    m_delegate.setStyling(styling);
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
        ++m_paletteGeneration;
        placeEditor();
        viewport()->update();
    }
}

// The inline selector field

void CardColumnView::syncEditor()
{
    const CanvasState &state = m_controller->state();
    const std::optional<RulesetId> wanted = state.editingRulesetId;
    const int row = wanted ? m_model->rowOf(*wanted) : -1;
    if (m_editor && (m_editorId != wanted || row < 0))
        dropEditor();
    if (!wanted || row < 0)
        return;
    if (m_editor) {
        // A change from elsewhere; the field's own edits are already there.
        if (m_editor->text() != state.editingRulesetText)
            m_editor->setText(state.editingRulesetText);
        return;
    }

    const RulesetId id = *wanted;
    auto *editor = new QLineEdit(viewport());
    editor->setObjectName(u"selectorEditor"_qs);
    editor->setFrame(false);
    editor->setTextMargins(0, 0, 0, 0);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setPlaceholderText(tr("selector"));
    editor->setFont(m_delegate.editorFont());
    editor->setText(state.editingRulesetText);
    // Each field writes and commits only its own ruleset's edit, so one
    // that lingers after the edit moved on changes nothing.
    connect(editor, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        if (m_controller->state().editingRulesetId == id)
            m_controller->modifyState([&text](CanvasState &canvas) { canvas.editingRulesetText = text; });
    });
    connect(editor, &QLineEdit::returnPressed, this, [this, id] { m_controller->commitRenameRuleset(id); });
    editor->installEventFilter(this);
    m_editor = editor;
    m_editorId = id;
    placeEditor();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void CardColumnView::placeEditor()
{
    if (!m_editor || !m_editorId)
        return;
    const int row = m_model->rowOf(*m_editorId);
    if (row < 0)
        return;
    const CardAppearance look = appearance(row);
    const CardDelegate::Geometry g = m_delegate.layout(look, rowRect(row), cardState(row));
    m_editor->setGeometry(g.editor.toAlignedRect());
    QPalette colors = m_editor->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, look.style.textColor);
    colors.setColor(QPalette::PlaceholderText, withAlpha(look.style.textColor, 0.45));
    m_editor->setPalette(colors);
}

void CardColumnView::dropEditor()
{
    QLineEdit *editor = m_editor;
    m_editor = nullptr;
    m_editorId.reset();
    if (!editor)
        return;
    // Gone from here on: its focus-out, signals and text no longer count.
    editor->removeEventFilter(this);
    editor->disconnect(this);
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor->hide();
    // It may be in the middle of handling the key that ended the edit.
    editor->deleteLater();
    viewport()->update();
}

bool CardColumnView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || !m_editorId)
        return QAbstractScrollArea::eventFilter(watched, event);
    const RulesetId id = *m_editorId;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_controller->cancelRulesetEdit(id);
            return true;
        }
        break;
    case QEvent::FocusOut: {
        // Its own menu, or another window in front, leave the edit open.
        if (platform::leavesField(static_cast<QFocusEvent *>(event)->reason()))
            m_controller->commitRenameRuleset(id);
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Pointer

void CardColumnView::setHovered(const std::optional<RulesetId> &id)
{
    if (id == m_hoverId)
        return;
    if (m_hoverId) {
        m_leavingHoverId = m_hoverId;
        m_hoverOut->stop();
        m_hoverOut->start();
    }
    m_hoverId = id;
    if (m_hoverId) {
        m_hoverIn->stop();
        m_hoverIn->start();
    }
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
    press.scrollValue = verticalScrollBar()->value();
    press.shown = shownOrder();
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
    if (m_press && event->buttons().testFlag(Qt::LeftButton)) {
        // In the card's own terms: scrolling while dragging moves the card.
        const QPointF moved =
            position + QPointF(0, verticalScrollBar()->value() - m_press->scrollValue) - m_press->position;
        if (!m_press->dragging && m_press->id && m_press->button == CardButton::None
            && std::hypot(moved.x(), moved.y()) >= dragThreshold) {
            m_press->dragging = true;
        }
        if (m_press->dragging)
            m_controller->dragCard(*m_press->id, m_press->shown, moved.y());
        return;
    }
    const int row = rowAt(position);
    std::optional<RulesetId> hovered;
    if (row >= 0) {
        const CardDelegate::Geometry g = m_delegate.layout(appearance(row), rowRect(row), cardState(row));
        if (g.body.contains(position))
            hovered = m_model->rulesets()[row]->id();
    }
    setHovered(hovered);
}

void CardColumnView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    const Press press = std::move(*m_press);
    m_press.reset();
    viewport()->update();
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
        if (onPressedCard && buttonAt(row, position) == press.button)
            pressButton(*press.id, press.button);
        return;
    }
    if (press.id) {
        if (onPressedCard) {
            m_controller->clickCard(*press.id, press.shown.list, event->modifiers(), std::chrono::steady_clock::now());
            // A Shift click that made a range from the focused card puts
            // the keyboard on the range's far end.
            const workspace::Workspace *workspace = m_controller->workspace();
            const model::CSSRulesetPtr &focused = workspace->selectedRuleset();
            m_rangeEndId.reset();
            if (event->modifiers().testFlag(Qt::ShiftModifier) && focused && focused->id() != *press.id
                && workspace->selectedRulesetIds().contains(*press.id)) {
                m_rangeEndId = press.id;
            }
            viewport()->update();
            announceCurrent(Announce::WhenMoved);
        }
        return;
    }
    const QRect filler = fillerRect();
    if (filler.contains(position.toPoint()) && filler.contains(press.position.toPoint()))
        m_controller->beginInlineNewRuleset();
}

void CardColumnView::pressButton(const RulesetId &id, CardButton button)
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
        if (body.isEmpty() || !viewport()->rect().intersects(body)) {
            event->ignore();
            return;
        }
        event->accept();
        const QPoint under(body.left() + body.width() / 8, std::min(body.bottom(), viewport()->rect().bottom()));
        showMenu(focused->id(), viewport()->mapToGlobal(under));
        return;
    }
    const int row = rowAt(event->pos());
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    showMenu(m_model->rulesets()[row]->id(), event->globalPos());
}

void CardColumnView::showMenu(const RulesetId &id, const QPoint &globalPosition)
{
    const model::CSSRulesetPtr ruleset = m_controller->ruleset(id);
    if (!ruleset)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"cardMenu"_qs);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CanvasController *controller = m_controller;
    // Every item acts on this card alone, found again by its id.
    menu->addAction(tr("Rename"), this, [controller, id] { controller->renameFromCardMenu(id); });
    menu->addAction(tr("Duplicate"), this, [controller, id] { controller->duplicateRuleset(id); });
    menu->addSeparator();
    const std::optional<QString> &media = ruleset->mediaQuery();
    if (media && !media->isEmpty()) {
        menu->addAction(tr("Edit Media Query\u2026"), this, [controller, id] { controller->promptMediaQuery(id); });
        menu->addAction(tr("Remove Media Query"), this, [controller, id] { controller->removeMediaQuery(id); });
    } else {
        menu->addAction(tr("Wrap in Media Query\u2026"), this, [controller, id] { controller->promptMediaQuery(id); });
    }
    menu->addSeparator();
    menu->addAction(tr("Delete"), this, [controller, id] { controller->deleteRuleset(id); });
    menu->popup(globalPosition);
}

// Keyboard

void CardColumnView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool extends = modifiers == Qt::ShiftModifier;
    // The inline field has its own keys; other modifiers are not ours.
    if (m_editor || (modifiers != Qt::NoModifier && !extends)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The cards as they are now, not as of the last turn.
    if (m_model->isUpdatePending())
        m_model->update();
    const int count = m_model->rowCount();
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int current = currentRow();
    const int page = std::max(1, int(viewport()->height() / pitch()));
    int target = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        target = current < 0 ? count - 1 : current - 1;
        break;
    case Qt::Key_Down:
        target = current < 0 ? 0 : current + 1;
        break;
    case Qt::Key_PageUp:
        target = current < 0 ? count - 1 : current - page;
        break;
    case Qt::Key_PageDown:
        target = current < 0 ? 0 : current + page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        // Return, Tab and Delete among them: the window's.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    moveCurrent(std::clamp(target, 0, count - 1), extends ? KeyMove::Extend : KeyMove::Select);
}

void CardColumnView::moveCurrent(int row, KeyMove move)
{
    const RulesetId id = m_model->rulesets()[row]->id();
    const model::CSSRulesetPtr &focused = m_controller->workspace()->selectedRuleset();
    if (move == KeyMove::Extend && focused && m_model->rowOf(focused->id()) >= 0) {
        // As a Shift click on that card: the focused card stays the anchor.
        const RulesetId anchor = focused->id();
        m_controller->clickCard(id, m_model->rulesets(), Qt::ShiftModifier, std::chrono::steady_clock::now());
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
    // Just enough to show the whole card with the column's inset around
    // it; a card taller than the view shows its top.
    QScrollBar *bar = verticalScrollBar();
    const qreal cardTop = columnInset + row * pitch(); // content coordinates
    const qreal top = cardTop - columnInset;
    const qreal bottom = cardTop + m_delegate.cardHeight() + columnInset;
    int value = bar->value();
    if (bottom > value + viewport()->height())
        value = int(std::ceil(bottom)) - viewport()->height();
    if (top < value)
        value = int(std::floor(top));
    bar->setValue(value);
}

void CardColumnView::announceCurrent(Announce when)
{
    const std::optional<RulesetId> current = currentId();
    if (when == Announce::WhenMoved && current == m_announcedId)
        return;
    m_announcedId = current;
    if (!current || !hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(m_model->rowOf(*current));
    QAccessible::updateAccessibility(&event);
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
                tip = m_delegate.cutText(appearance(row), rowRect(row), cardState(row));
            break;
        }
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
