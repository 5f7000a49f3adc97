/*
 * Shows the controller's declarations as a scrolled column, with row widgets only for those in
 * view, being edited or being dragged. Changes enter through syncState(), which takes a new
 * snapshot if the model or the selection moved, then places the rows, the add row and the drop
 * marker and serves a waiting focus request. Places are computed from a fixed stride, so scrolling
 * merely rebinds pooled widgets. Rows report back to the controller under the declaration they
 * show. The list also orders its own keyboard stops, since pooled widgets are created in an order
 * unrelated to their places.
 */
#include "PropertyListView.h"

#include "AddPropertyRow.h"
#include "AutocompleteField.h"
#include "GlyphButton.h"
#include "LongValueField.h"
#include "MediaQueryRow.h"
#include "PanelAccessibility.h"
#include "PanelLook.h"
#include "PropertyRowView.h"
#include "RowTools.h"

#include "model/CSSRulesetNotifier.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"
#include "look/Fonts.h"
#include "look/Palette.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <limits>

namespace velorin::properties {

namespace {

constexpr int dividerInset = 12;
constexpr int dropMarkerInset = 12;

// The accent-coloured capsule that shows where a dragged row would land.
class DropMarker : public QWidget
{
public:
    explicit DropMarker(QWidget *parent)
        : QWidget(parent)
    {
        // The marker lies on top of the rows, so mouse events have to pass through it to what is
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(velorin::look::accentColor(palette()));
        // A radius of half the height makes the ends half circles: syncDropMarker() gives a height
        // of 2, hence a radius of 1.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

// The list's content: the rows stand on it at computed places; it draws
// the dividers between them and takes the double click on the empty area.
class PropertyListView::Content : public QWidget
{
    Q_OBJECT

public:
    // Made without a parent, because setWidget() puts it on the viewport and gives the scroll area
    // its ownership.
    explicit Content(PropertyListView *list)
        : QWidget(nullptr)
        , m_list(list)
    {
        setObjectName(QStringLiteral("propertyListContent"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setPen(velorin::look::withAlpha(palette().color(QPalette::WindowText), 0.1));
        const QRect exposed = event->rect();
        const auto divider = [&](int y) {
            if (y >= exposed.top() && y <= exposed.bottom())
                painter.drawLine(dividerInset, y, width(), y);
        };
        if (!m_list->m_multiSelect)
            divider(PropertyRowView::rowHeight);
        const qsizetype count = m_list->m_shown.size();
        const int top = m_list->rowsTop();
        // Only rows touching the exposed strip are visited, so painting does not slow down with
        // the number of declarations. If the stride were 30 and the rows began at 30, a strip from
        // 95 to 130 would give rows 2 to 3. With no declarations last is at most -1 and the loop
        // does not run.
        const qsizetype first = std::max<qsizetype>(0, (exposed.top() - top) / rowStride);
        const qsizetype last = std::min<qsizetype>(count - 1, (exposed.bottom() - top) / rowStride);
        for (qsizetype i = first; i <= last; ++i)
            divider(top + int(i) * rowStride + PropertyRowView::rowHeight);
        if (m_list->m_addRow)
            divider(m_list->addRowTop() + PropertyRowView::rowHeight);
    }

    // A plain QWidget ignores a press, which then travels up to its parents; accepting it ends it
    // here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && event->position().y() >= m_list->emptyAreaTop())
            m_list->emptyAreaDoubleClicked();
    }

private:
    PropertyListView *m_list; // not owned (the scroll area that shows this)
};

PropertyListView::PropertyListView(PropertyEditorController *controller, workspace::Workspace *workspace,
                                   QWidget *parent)
    : QScrollArea(parent)
    , m_controller(controller)
    , m_workspace(workspace)
{
    accessibility::install();
    setObjectName(QStringLiteral("propertyList"));
    setAccessibleName(tr("Properties"));
    // The window's keyboard order sees the list as one stop; the list orders
    // its own rows (focusNextPrevChild()).
    setProperty("focusScope", true);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutContent() sizes the content by hand; a resizable one would be sized by the scroll area
    // instead.
    setWidgetResizable(false);
    m_content = new Content(this);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches auto-fill on for the widget it is given. With it
    // off, the panel's background shows through.
    m_content->setAutoFillBackground(false);

    m_mediaRow = new MediaQueryRow(m_content);
    m_mediaRow->hide();
    m_dropMarker = new DropMarker(m_content);

    connect(m_mediaRow, &MediaQueryRow::editRequested, m_controller, &PropertyEditorController::promptMediaQuery);
    connect(m_controller, &PropertyEditorController::changed, this, &PropertyListView::syncState);
    connect(m_controller, &PropertyEditorController::rowCommitted, this, &PropertyListView::keepKeyboardOnRow);
    connect(m_controller, &PropertyEditorController::addRowFocusRequested, this, &PropertyListView::focusAddRow);
    connect(m_controller, &PropertyEditorController::firstRowFocusRequested, this, [this] {
        // The rows of a selection made this turn are not bound yet.
        refreshNow();
        // With no row to stand on (rulesets that share no declaration),
        // the keyboard goes to the row that adds one, where it shows.
        if (!focusFirstStop(true))
            m_controller->beginAddingProperty();
    });
    connect(m_controller, &PropertyEditorController::firstRowLeftBackwards, this, &PropertyListView::focusBeforeRows);
    // Scrolling changes no data, so it rebinds rows without taking a snapshot.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PropertyListView::bindRows);
    // The filter is on the whole application because a press inside a row goes to the row's child
    // widgets, and the list would not see it; eventFilter() narrows it down to the content.
    qApp->installEventFilter(this);
    syncState();
}

PropertyListView::~PropertyListView()
{
    // Taken off while the members still exist, so that no press reaches a list that is partly
    // destroyed.
    qApp->removeEventFilter(this);
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
}

// The hooks are kept for rows made later. m_rows holds the pooled rows as well as the bound ones,
// so a row that is out of use now gets them too.
void PropertyListView::setValueEditorHooks(const ValueEditorHooks &hooks)
{
    m_hooks = hooks;
    for (PropertyRowView *row : std::as_const(m_rows))
        row->setValueEditorHooks(hooks);
    if (m_addRow)
        m_addRow->setValueEditorHooks(hooks);
}

// Null also for a listed declaration that has no widget because it is scrolled out of view.
PropertyRowView *PropertyListView::rowFor(const DeclarationId &id) const
{
    return m_bound.value(id);
}

AddPropertyRow *PropertyListView::addRow() const
{
    return m_addRow;
}

// Computed from the position, in the content's coordinates, so it holds for rows without a widget
// too. The position is not checked against the number of rows.
QRect PropertyListView::rowRect(qsizetype position) const
{
    return {0, rowsTop() + int(position) * rowStride, m_content->width(), PropertyRowView::rowHeight};
}

QRect PropertyListView::emptyAreaRect() const
{
    const int top = emptyAreaTop();
    return {0, top, m_content->width(), std::max(m_content->height() - top, minimumEmptyAreaHeight)};
}

QWidget *PropertyListView::dropMarker() const
{
    return m_dropMarker->isVisible() ? m_dropMarker : nullptr;
}

// In a single selection the first stride belongs to the media-query row; with several rulesets
// selected the declarations start at the very top.
int PropertyListView::rowsTop() const
{
    return m_multiSelect ? 0 : rowStride;
}

// With a single selection and 3 declarations the add row stands at 4 strides: one for the
// media-query row and three for the rows. The empty area then starts at 5 strides while the add
// row is open, and at 4 otherwise.
int PropertyListView::addRowTop() const
{
    return rowsTop() + int(m_shown.size()) * rowStride;
}

int PropertyListView::emptyAreaTop() const
{
    return addRowTop() + (m_addRow ? rowStride : 0);
}

// Following the controller and the model

void PropertyListView::scheduleRefresh()
{
    // Several notifications in one turn become one sync: the first posts it and the others return
    // here.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // If a sync has run in the meantime, its snapshot cleared the flag and the posted call does
    // nothing.
    platform::postToMain(this, [this] {
        if (m_refreshPending)
            syncState();
    });
}

// Brings a posted sync forward for a caller that needs the current rows within this turn.
void PropertyListView::refreshNow()
{
    if (m_refreshPending)
        syncState();
}

// A nested pass would change m_bound while bindRows() is still walking through it. An inner call
// therefore only leaves its mark, and the outer loop runs again with the newer state.
void PropertyListView::syncState()
{
    if (m_syncing) {
        // A change announced while the list follows the last one: taken up
        // before the list returns.
        m_syncAgain = true;
        return;
    }
    QScopedValueRollback<bool> guard(m_syncing, true);
    do {
        m_syncAgain = false;
        syncOnce();
    } while (m_syncAgain);
}

// The order matters. The rows need the snapshot's positions, the add row and the marker are placed
// by the number of rows, and a focus request may start an edit, so the rest has to stand before it
// is served. A signal that changes only the edit or drag state gets by without a snapshot.
void PropertyListView::syncOnce()
{
    if (m_refreshPending || selectionChangedSinceSnapshot())
        takeSnapshot();
    bindRows();
    syncAddRow();
    syncDropMarker();
    serveFocusRequest();
}

// An object that has been destroyed locks to null and so counts as changed unless nothing is shown
// now. The ids are compared as well, because the selection can grow or shrink while the
// controller's ruleset stays the same.
bool PropertyListView::selectionChangedSinceSnapshot() const
{
    if (m_controller->file() != m_snapshotFile.lock() || m_controller->ruleset() != m_snapshotRuleset.lock())
        return true;
    return m_workspace && m_workspace->selectedRulesetIds() != m_snapshotSelection;
}

void PropertyListView::takeSnapshot()
{
    // Cleared first, so that a change announced during the snapshot posts a new sync instead of
    // being swallowed.
    m_refreshPending = false;
    // The connections are built anew each time. Old ones would keep the list listening to rulesets
    // no longer selected and would double those that still are.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();

    const model::CSSFilePtr &file = m_controller->file();
    const model::CSSRulesetPtr &ruleset = m_controller->ruleset();
    // Compared before m_snapshotRuleset is overwritten just below; the answer decides about the
    // scroll position at the end.
    const bool otherRuleset = ruleset != m_snapshotRuleset.lock();
    m_snapshotFile = file;
    m_snapshotRuleset = ruleset;
    m_snapshotSelection = m_workspace ? m_workspace->selectedRulesetIds() : QSet<model::RulesetId>();
    m_multiSelect = m_controller->isMultiSelect();
    m_shown = m_controller->displayProperties();
    m_positionById.clear();
    m_positionById.reserve(m_shown.size());
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_positionById.insert(m_shown[i].id, i);
    // These answers hold for one snapshot only; isMixed() fills them in again on demand.
    m_mixedByName.clear();
    m_variables = file ? file->variables() : model::CSSVariables();
    m_nameColumnWidth = measureNameColumn();

    if (file) {
        // Any write in the file, announced on the turn after it by the
        // file's unsaved-changes flag, may change its variables.
        m_modelConnections.append(
            connect(file.get(), &model::CSSFile::changed, this, &PropertyListView::scheduleRefresh));
    }
    if (m_multiSelect) {
        for (const model::CSSRulesetPtr &selected : m_controller->allSelectedRulesets())
            m_modelConnections.append(connect(selected->notifier(), &model::CSSRulesetNotifier::changed, this,
                                              &PropertyListView::scheduleRefresh));
    }
    // In a multiple selection the controller's ruleset may already be connected by the loop above;
    // the test avoids a second connection to it.
    if (ruleset && (!m_multiSelect || !m_controller->allSelectedRulesets().contains(ruleset)))
        m_modelConnections.append(connect(ruleset->notifier(), &model::CSSRulesetNotifier::changed, this,
                                          &PropertyListView::scheduleRefresh));

    m_mediaRow->setRuleset(m_multiSelect ? nullptr : ruleset);
    m_mediaRow->setVisible(!m_multiSelect && ruleset);
    layoutContent();
    // Another ruleset starts at the top, while a change within the same one keeps the scroll
    // position. A moved scroll bar calls bindRows() at once, so this has to wait until the
    // positions and the content's size are up to date.
    if (otherRuleset)
        verticalScrollBar()->setValue(0);
    m_content->update();
}

int PropertyListView::measureNameColumn()
{
    // A ruleset of thousands of declarations repeats its names, and the
    // list is measured again at every change: each name is measured once.
    const QFont font = velorin::look::monospaceFont();
    // The remembered widths belong to one font and are worthless with another.
    if (font != m_measuredFont) {
        m_nameWidths.clear();
        m_measuredFont = font;
    }
    // The limit is what the function gives for the largest possible text. Once a name reaches it,
    // longer names cannot widen the column further, and the loop stops.
    const int limit = sharedNameColumnWidth(std::numeric_limits<int>::max());
    int widest = 0;
    for (const model::CSSProperty &property : std::as_const(m_shown)) {
        auto known = m_nameWidths.constFind(property.name);
        if (known == m_nameWidths.cend())
            known = m_nameWidths.insert(property.name, nameTextWidth(property.name));
        widest = std::max(widest, *known);
        if (sharedNameColumnWidth(widest) >= limit)
            break;
    }
    return sharedNameColumnWidth(widest);
}

// bindRows() runs at every scroll step and asks for each row it binds, so the controller is asked
// once per name and the answer is kept until the next snapshot.
bool PropertyListView::isMixed(const QString &name)
{
    if (!m_multiSelect)
        return false;
    const auto found = m_mixedByName.constFind(name);
    if (found != m_mixedByName.cend())
        return *found;
    const bool mixed = m_controller->isMixedValue(name);
    m_mixedByName.insert(name, mixed);
    return mixed;
}

// Geometry and rows

void PropertyListView::layoutContent()
{
    const int width = viewport()->width();
    // At least the height of the viewport, so that the space below a short list belongs to the
    // content and takes the double click.
    const int height = std::max(emptyAreaTop() + minimumEmptyAreaHeight, viewport()->height());
    if (m_content->size() != QSize(width, height))
        m_content->resize(width, height);
    m_mediaRow->setGeometry(0, 0, width, PropertyRowView::rowHeight);
    if (m_addRow)
        m_addRow->setGeometry(0, addRowTop(), width, PropertyRowView::rowHeight);
}

// A taller view can bring in more rows, and a new width changes the geometry of each, but the data
// is the same, so no snapshot is needed.
void PropertyListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutContent();
    bindRows();
    syncDropMarker();
}

PropertyRowView *PropertyListView::acquireRow()
{
    // A pooled row was wired when it was made; connecting it again would report each of its edits
    // twice.
    if (!m_free.isEmpty())
        return m_free.takeLast();
    auto *row = new PropertyRowView(m_content);
    m_rows.append(row);
    row->setValueEditorHooks(m_hooks);
    // Each report names the declaration the row shows at that moment.
    connect(row, &PropertyRowView::editStarted, this, [this, row] { m_controller->beginEdit(row->declarationId()); });
    connect(row, &PropertyRowView::liveChanged, this, [this, row](const QString &name, const QString &value) {
        m_controller->liveEdit(row->declarationId(), name, value);
    });
    connect(row, &PropertyRowView::commitRequested, this,
            [this, row] { m_controller->commitEdit(row->declarationId()); });
    connect(row, &PropertyRowView::tabCommitRequested, this, [this, row] {
        m_controller->commitAndMove(row->declarationId(), PropertyEditorController::Move::Forward);
    });
    connect(row, &PropertyRowView::cancelRequested, this,
            [this, row] { m_controller->cancelEdit(row->declarationId()); });
    connect(row, &PropertyRowView::pickerChanged, this, [this, row](const QString &value, PickerKind kind) {
        m_controller->pickerLiveChange(row->declarationId(), value, kind);
    });
    connect(row, &PropertyRowView::pickerCommitted, this, [this, row](const QString &value, PickerKind kind) {
        m_controller->commitPickerChange(row->declarationId(), value, kind);
    });
    // Goes through deleteRow() instead of straight to the controller, so that the keyboard is
    // given a new place.
    connect(row, &PropertyRowView::deleteRequested, this, [this, row] { deleteRow(row); });
    connect(row, &PropertyRowView::dragMoved, this,
            [this, row](double translationY) { m_controller->updateDrag(row->declarationId(), translationY); });
    connect(row, &PropertyRowView::dragFinished, this, [this, row] { m_controller->endDrag(row->declarationId()); });
    return row;
}

// Puts the widget back into the pool but leaves its entry in m_bound, which the caller has to
// erase.
void PropertyListView::releaseRow(PropertyRowView *row)
{
    // The focus is moved before the row is hidden, because Qt would otherwise hand it to the next
    // widget in its own Tab order.
    if (row->hasFocus() || row->isAncestorOf(QApplication::focusWidget()))
        keepKeyboardInList();
    row->hide();
    row->release();
    m_free.append(row);
}

// Brings the bound widgets in line with the declarations that need one. Rows are released before
// any are acquired, so the widgets given up at one end of a scroll serve the other end in the same
// pass.
void PropertyListView::bindRows()
{
    const qsizetype count = m_shown.size();
    const std::optional<DeclarationId> editing = m_controller->editingPropertyId();
    const std::optional<DeclarationId> dragging = m_controller->draggingPropertyId();

    // The rows in view, and those that keep a widget out of view: the one
    // being edited and the one being dragged.
    QList<qsizetype> needed;
    // Both edges are measured from the first declaration, so top is negative while the media-query
    // row is in view.
    const int top = verticalScrollBar()->value() - rowsTop();
    const int bottom = top + viewport()->height();
    if (count > 0 && bottom >= 0) {
        // If the stride were 30, a top of 65 and a bottom of 215 among 10 rows would give rows 2
        // to 7. Clamping turns a negative top into row 0 and a bottom past the end into the last
        // row.
        const qsizetype first = std::clamp<qsizetype>(top / rowStride, 0, count - 1);
        const qsizetype last = std::clamp<qsizetype>(bottom / rowStride, 0, count - 1);
        for (qsizetype i = first; i <= last; ++i)
            needed.append(i);
    }
    // A pinned declaration that is no longer listed gives -1 and is skipped; one that is already
    // in view is not added a second time.
    for (const std::optional<DeclarationId> &pinned : {editing, dragging}) {
        if (!pinned)
            continue;
        const qsizetype position = m_positionById.value(*pinned, -1);
        if (position >= 0 && !needed.contains(position))
            needed.append(position);
    }

    QSet<DeclarationId> neededIds;
    neededIds.reserve(needed.size());
    for (qsizetype position : std::as_const(needed))
        neededIds.insert(m_shown[position].id);
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (neededIds.contains(it.key())) {
            ++it;
            continue;
        }
        releaseRow(it.value());
        it = m_bound.erase(it);
    }

    const int width = m_content->width();
    for (qsizetype position : std::as_const(needed)) {
        const model::CSSProperty &property = m_shown[position];
        PropertyRowView *row = m_bound.value(property.id);
        if (row) {
            // The edit mode first: a row that starts or ends its edit keeps
            // its typed texts through it (the end reports them), and only
            // then takes the declaration's.
            row->setEditing(editing == property.id);
            row->bind(property, isMixed(property.name), m_variables);
        } else {
            row = acquireRow();
            m_bound.insert(property.id, row);
            // The order is reversed here: a row new to this declaration has no typed text to keep,
            // and needs its contents before its fields open.
            row->bind(property, isMixed(property.name), m_variables);
            row->setEditing(editing == property.id);
        }
        row->setSharedNameColumnWidth(m_nameColumnWidth);
        row->setGeometry(0, rowsTop() + int(position) * rowStride, width, PropertyRowView::rowHeight);
        // An empty optional is unequal to every id, so without a drag each row is set to not
        // dragged.
        row->setDragged(dragging == property.id);
        row->show();
    }
}

void PropertyListView::syncAddRow()
{
    if (!m_controller->isAddingProperty()) {
        if (m_addRow) {
            AddPropertyRow *row = m_addRow;
            // Cleared before the rest, because emptyAreaTop() and layoutContent() take a set
            // member to mean that the add row is open.
            m_addRow = nullptr;
            // A row added next (Return in the add row) takes the keyboard
            // from the list.
            if (row->isAncestorOf(QApplication::focusWidget()))
                keepKeyboardInList();
            // Its own key handler may be what closed it.
            row->hide();
            row->deleteLater();
            layoutContent();
            m_content->update();
        }
        return;
    }
    if (!m_addRow) {
        auto *row = new AddPropertyRow(m_content);
        // Set before layoutContent(), which makes room for the add row and places it only through
        // this member. Without that room ensureVisible() could not scroll to it.
        m_addRow = row;
        row->setValueEditorHooks(m_hooks);
        connect(row, &AddPropertyRow::nameEdited, m_controller, &PropertyEditorController::setNewPropertyName);
        connect(row, &AddPropertyRow::valueEdited, m_controller, &PropertyEditorController::setNewPropertyValue);
        connect(row, &AddPropertyRow::commitRequested, m_controller, &PropertyEditorController::commitNewProperty);
        connect(row, &AddPropertyRow::commitAndContinueRequested, m_controller,
                &PropertyEditorController::commitNewPropertyAndContinue);
        connect(row, &AddPropertyRow::cancelRequested, this, [this, row] {
            // The keyboard stays in the panel, on the last row: the add row
            // is gone, and a keyboard on nothing would be lost.
            const bool hadKeyboard = row->isAncestorOf(QApplication::focusWidget());
            m_controller->cancelNewProperty();
            if (hadKeyboard) {
                // firstUnit(false) gives the last unit, which is the add row itself if it is still
                // open. The first stop of a declaration row is the row rather than one of its
                // buttons; with no stop, value(0) is null and focusStop() does nothing.
                if (QWidget *last = firstUnit(false); last && last != m_addRow)
                    focusStop(stopsOf(last).value(0), false);
                else
                    keepKeyboardInList();
            }
        });
        row->setVariables(m_variables);
        row->setSharedNameColumnWidth(m_nameColumnWidth);
        row->setTexts(m_controller->newPropertyName(), m_controller->newPropertyValue());
        layoutContent();
        m_content->update();
        row->show();
        ensureVisible(0, addRowTop() + PropertyRowView::rowHeight / 2, 0, PropertyRowView::rowHeight);
        return;
    }
    m_addRow->setVariables(m_variables);
    m_addRow->setSharedNameColumnWidth(m_nameColumnWidth);
    m_addRow->setTexts(m_controller->newPropertyName(), m_controller->newPropertyValue());
    m_addRow->setGeometry(0, addRowTop(), m_content->width(), PropertyRowView::rowHeight);
}

void PropertyListView::syncDropMarker()
{
    // The target names a gap between rows: with 3 rows, 0 is above the first and 3 below the last.
    // The number of rows is thus a valid target but not a valid index, which is why it is tested
    // before m_shown is read.
    const std::optional<qsizetype> target = m_controller->dropTargetIndex();
    const std::optional<DeclarationId> dragging = m_controller->draggingPropertyId();
    const qsizetype count = m_shown.size();
    // Over the row at the target (never over the dragged row itself), or
    // after the last row.
    const bool shown =
        target && *target >= 0 && *target <= count && (*target == count || m_shown[*target].id != dragging);
    if (!shown) {
        m_dropMarker->hide();
        return;
    }
    // One pixel up centres the marker, 2 pixels high, on the row's top edge.
    const int y = rowsTop() + int(*target) * rowStride - 1;
    m_dropMarker->setGeometry(dropMarkerInset, y, std::max(0, m_content->width() - 2 * dropMarkerInset), 2);
    m_dropMarker->show();
    // Row widgets made since the marker was created are stacked above it, so it is raised each
    // time.
    m_dropMarker->raise();
}

void PropertyListView::serveFocusRequest()
{
    const std::optional<PropertyFocusRequest> request = m_controller->requestedPropertyFocus();
    if (!request)
        return;
    const qsizetype position = m_positionById.value(request->id, -1);
    // A row not listed yet keeps its request until it is.
    if (position < 0)
        return;
    const QRect rect = rowRect(position);
    // The row's centre with a margin of half its height plus one covers the whole row.
    // ensureVisible() rebinds only if the scroll bar moves, so bindRows() is called in any case.
    ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
    bindRows();
    PropertyRowView *row = m_bound.value(request->id);
    if (!row)
        return;
    // Cleared before the edit starts: startEdit() can lead to another sync, which would serve the
    // same request again.
    m_controller->clearRequestedPropertyFocus();
    row->startEdit(request->field);
}

// The keyboard after an edit

void PropertyListView::keepKeyboardOnRow(const DeclarationId &id)
{
    // The row's fields have just closed; the row itself stands for the
    // declaration it shows. A row no longer listed leaves it to the list.
    PropertyRowView *row = m_bound.value(id);
    // A row that is already in a new edit is passed over, since focusing the row would take the
    // keyboard from its fields.
    if (row && !row->isHidden() && !row->isEditing())
        row->setFocus(Qt::OtherFocusReason);
    else
        keepKeyboardInList();
}

// The reason matters: with a Tab reason focusInEvent() would send the keyboard straight on to a
// row.
void PropertyListView::keepKeyboardInList()
{
    setFocus(Qt::OtherFocusReason);
}

// The keyboard's order

QWidget *PropertyListView::unitOf(const QWidget *widget) const
{
    // A unit is a direct child of the content: the media-query row, a declaration's row or the add
    // row. The walk climbs to it from a widget at any depth. The content itself and widgets
    // outside it run out of parents and give null.
    const QWidget *unit = widget;
    while (unit && unit->parentWidget() != m_content)
        unit = unit->parentWidget();
    if (!unit || unit == m_dropMarker)
        return nullptr;
    return const_cast<QWidget *>(unit);
}

// The order of the add() calls is the Tab order within the unit; parts that are absent, hidden or
// disabled drop out. A row being edited offers its fields in place of itself, so the keyboard
// cannot stop on the row around them.
QList<QWidget *> PropertyListView::stopsOf(QWidget *unit) const
{
    QList<QWidget *> stops;
    if (!unit || unit->isHidden())
        return stops;
    const auto add = [&stops, unit](QWidget *widget) {
        // isVisibleTo() asks whether the widget would show if the unit did, so a panel that is not
        // on screen still has its stops.
        if (widget && (widget == unit || widget->isVisibleTo(unit)) && widget->isEnabled())
            stops.append(widget);
    };
    if (unit == m_mediaRow) {
        add(m_mediaRow);
    } else if (auto *row = qobject_cast<PropertyRowView *>(unit)) {
        if (row->isEditing()) {
            add(row->nameField());
            add(row->valueField());
            add(row->longValueField());
        } else {
            add(row);
        }
        add(row->colorSwatch());
        add(row->variableButton());
        add(row->editorButton());
        add(row->deleteButton());
    } else if (unit == m_addRow) {
        add(m_addRow->nameField());
        add(m_addRow->valueField());
        add(m_addRow->colorSwatch());
        add(m_addRow->variableButton());
        add(m_addRow->editorButton());
        add(m_addRow->commitButton());
        add(m_addRow->cancelButton());
    }
    return stops;
}

// Numbers the units in a line: the media-query row is -1, the declarations count from 0, and the
// add row comes after the last. With 3 declarations, next from row 2 gives 3, the add row or null
// if it is closed; back from row 0 gives -1, the media-query row or null if it is hidden. An
// unknown unit is -2 and has no neighbour.
QWidget *PropertyListView::adjacentUnit(QWidget *unit, bool next)
{
    const bool mediaShown = !m_mediaRow->isHidden();
    qsizetype position = -2; // before everything
    if (unit == m_mediaRow)
        position = -1;
    else if (auto *row = qobject_cast<PropertyRowView *>(unit))
        position = m_positionById.value(row->declarationId(), -2);
    else if (unit && unit == m_addRow)
        position = m_shown.size();
    if (position == -2)
        return nullptr;
    const qsizetype target = position + (next ? 1 : -1);
    if (target < -1 || target > m_shown.size())
        return nullptr;
    if (target == -1)
        return mediaShown ? m_mediaRow : nullptr;
    if (target == m_shown.size())
        return m_addRow;
    // The neighbour may have no widget yet, so it is scrolled into view and bound first. That may
    // release the unit the search started from, whose position was read before.
    const QRect rect = rowRect(target);
    ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
    bindRows();
    return m_bound.value(m_shown[target].id);
}

// Gives the first unit for true and the last for false, scrolling to the end row so that it has a
// widget. Null means there is nothing at all to stand on.
QWidget *PropertyListView::firstUnit(bool next)
{
    if (next) {
        if (!m_mediaRow->isHidden())
            return m_mediaRow;
        if (!m_shown.isEmpty()) {
            verticalScrollBar()->setValue(0);
            bindRows();
            return m_bound.value(m_shown.first().id);
        }
        return m_addRow;
    }
    if (m_addRow)
        return m_addRow;
    if (!m_shown.isEmpty()) {
        const QRect rect = rowRect(m_shown.size() - 1);
        ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
        bindRows();
        return m_bound.value(m_shown.last().id);
    }
    return m_mediaRow->isHidden() ? nullptr : m_mediaRow;
}

void PropertyListView::focusStop(QWidget *stop, bool next)
{
    if (!stop)
        return;
    if (QWidget *unit = unitOf(stop)) {
        const QRect shown = unit->geometry();
        ensureVisible(0, shown.center().y(), 0, shown.height() / 2 + 1);
    }
    // The Tab reasons are kept because QLineEdit selects its whole text for them, as it does when
    // Qt moves the focus itself.
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Names QWidget's version outright; an unqualified call would come back to this class's override
// and never leave.
bool PropertyListView::leaveList(bool next)
{
    // The window moves on from the list as from one stop.
    return QWidget::focusNextPrevChild(next);
}

// Qt hands a Tab up from the focused widget through its parents, so the list sees it for all its
// rows. It moves within the unit first, then to the nearest unit that has a stop, and leaves the
// list when none is left.
bool PropertyListView::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == this)
        return focusFirstStop(next) || leaveList(next);
    QWidget *unit = focus && m_content->isAncestorOf(focus) ? unitOf(focus) : nullptr;
    if (!unit)
        return QScrollArea::focusNextPrevChild(next);

    auto *row = qobject_cast<PropertyRowView *>(unit);
    if (!next && row && row->isEditing() && focus == row->nameField()) {
        // Back into the row before, as Tab in the value field goes on into
        // the row after; this row's edit ends with its commit.
        // A refused text stays, its reason told by the panel.
        m_controller->commitAndMove(row->declarationId(), PropertyEditorController::Move::Backward);
        return true;
    }
    const QList<QWidget *> stops = stopsOf(unit);
    // The focus may be on a widget inside a stop, and then the stop around it counts. If no stop
    // contains it, the index stays -1 and the move goes on to the next unit.
    qsizetype at = stops.indexOf(focus);
    for (qsizetype i = 0; at < 0 && i < stops.size(); ++i) {
        if (stops[i]->isAncestorOf(focus))
            at = i;
    }
    // With 3 stops, Tab from index 2 gives 3 and Shift+Tab from 0 gives -1. Both are out of range
    // and lead to the neighbouring unit, entered at its first stop going forward and at its last
    // going back.
    const qsizetype target = at + (next ? 1 : -1);
    if (at >= 0 && target >= 0 && target < stops.size()) {
        focusStop(stops[target], next);
        return true;
    }
    for (QWidget *other = adjacentUnit(unit, next); other; other = adjacentUnit(other, next)) {
        const QList<QWidget *> otherStops = stopsOf(other);
        if (!otherStops.isEmpty()) {
            focusStop(next ? otherStops.first() : otherStops.last(), next);
            return true;
        }
    }
    return leaveList(next);
}

void PropertyListView::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // Tab from outside comes to the list as one stop: it goes on to the
    // list's first stop (Shift+Tab: its last). On the next turn: Qt tells
    // assistive technology about the list's focus only after this handler,
    // and a hand-on made here would be announced first, leaving a screen
    // reader on the list while the keyboard is on the row.
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (!forward && event->reason() != Qt::BacktabFocusReason)
        return;
    platform::postToMain(this, [this, forward] {
        // The focus may have moved on before the posted call runs, and is then left where it is.
        if (hasFocus())
            focusFirstStop(forward);
    });
}

// False means that no unit has a stop. Callers then leave the list or open the add row.
bool PropertyListView::focusFirstStop(bool forward)
{
    for (QWidget *unit = firstUnit(forward); unit; unit = adjacentUnit(unit, forward)) {
        const QList<QWidget *> stops = stopsOf(unit);
        if (!stops.isEmpty()) {
            focusStop(forward ? stops.first() : stops.last(), forward);
            return true;
        }
    }
    return false;
}

// The media-query row is the only unit before the declarations; without it the keyboard goes out
// of the list.
void PropertyListView::focusBeforeRows()
{
    if (!m_mediaRow->isHidden())
        focusStop(m_mediaRow, false);
    else
        leaveList(false);
}

void PropertyListView::focusAddRow()
{
    // The request may arrive while no add row is open, and there is nothing to focus then.
    if (!m_addRow)
        return;
    ensureVisible(0, addRowTop() + PropertyRowView::rowHeight / 2, 0, PropertyRowView::rowHeight);
    m_addRow->takeKeyboard();
}

void PropertyListView::deleteRow(PropertyRowView *row)
{
    // The id, the focus and the position are read before the deletion, which may release this
    // widget or bind it to another declaration.
    const DeclarationId id = row->declarationId();
    const bool hadKeyboard = row->hasFocus() || row->isAncestorOf(QApplication::focusWidget());
    const qsizetype position = m_positionById.value(id, -1);
    m_controller->deleteProperty(id);
    if (!hadKeyboard)
        return;
    // The keyboard stays where it was: on the row now at that place, else
    // on the last one, else before the rows.
    syncState();
    if (m_shown.isEmpty() || position < 0) {
        if (!m_mediaRow->isHidden())
            focusStop(m_mediaRow, true);
        else
            keepKeyboardInList();
        return;
    }
    // Of 4 rows, deleting position 1 leaves 3 and stays on 1, now the declaration that followed;
    // deleting position 3 gives min(3, 2), the new last row.
    const qsizetype target = std::min(position, m_shown.size() - 1);
    const QRect rect = rowRect(target);
    ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
    bindRows();
    if (PropertyRowView *now = m_bound.value(m_shown[target].id))
        now->setFocus(Qt::OtherFocusReason);
    else
        keepKeyboardInList();
}

// Clicks

bool PropertyListView::exemptFromClickElsewhere(QWidget *widget) const
{
    // Presses inside the add row, or inside the row being edited, do not end the edit. The first
    // row met on the way up decides, so a press in any other row does end it.
    if (m_addRow && (widget == m_addRow || m_addRow->isAncestorOf(widget)))
        return true;
    for (QWidget *w = widget; w && w != m_content; w = w->parentWidget()) {
        if (auto *row = qobject_cast<PropertyRowView *>(w))
            return row->isEditing();
    }
    return false;
}

// Only watches: it returns false throughout, so the press still reaches its widget, after the open
// edit has been committed.
bool PropertyListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A press that is not accepted can be delivered again to the parents, and the filter sees
    // those deliveries too. The timestamp is compared along with the address, because a later
    // event may be given the same address.
    if (event == m_lastPress && mouse->timestamp() == m_lastPressTimestamp)
        return false;
    m_lastPress = event;
    m_lastPressTimestamp = mouse->timestamp();
    auto *widget = static_cast<QWidget *>(watched);
    // Presses outside the content, on the scroll bar for instance, commit nothing here.
    if (widget != m_content && !m_content->isAncestorOf(widget))
        return false;
    if (!exemptFromClickElsewhere(widget))
        m_controller->commitCurrentEdit();
    return false;
}

void PropertyListView::emptyAreaDoubleClicked()
{
    // The open edit is committed before the add row opens, so the two do not overlap.
    m_controller->commitCurrentEdit();
    m_controller->beginAddingProperty();
}

} // namespace velorin::properties

#include "PropertyListView.moc"
