#pragma once

#include "PropertyEditorController.h"
#include "ValueEditorHooks.h"

#include "model/CSSRuleset.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

namespace velorin::workspace {
class Workspace;
}

namespace velorin::properties {

class AddPropertyRow;
class MediaQueryRow;
class PropertyRowView;

// The panel's scrolling list: the media row (single selection only), one row
// per listed declaration, the add row while a declaration is being added,
// and an empty area at the end whose double click opens the add row.
//
// Declaration rows are recycled: only the rows in view (and the row being
// edited or dragged) have a widget, rebound to another declaration as the
// list scrolls, so a ruleset of hundreds of declarations shows at once. A
// focus request for a row out of view scrolls it into view and is served
// there.
//
// Every row is positioned by arithmetic: rows are rowStride pixels apart
// (the row and a one-pixel divider). The list follows the controller at
// once and the model one turn of the event loop later (coalesced), or at
// once when the controller next changes.
//
// When an edit is committed from the keyboard, the keyboard stays in the
// panel: a row committed by Return or Tab keeps it on itself (the row, its
// fields closed), and a row that goes while holding it (scrolled away, the
// add row closed by its commit) hands it to the list, where the next row or
// add row to open takes it. Escape and clicks elsewhere release it.
//
// The keyboard moves through the list in the order it shows: the media row,
// then each row (the row itself, or its two fields while it is edited,
// then its tool buttons), then the add row; Tab and Shift+Tab step along,
// scrolling rows into view, and leave the list at its ends. The window's
// own order sees the list as one stop (it is a focus scope): Tab into it
// lands on its first stop, Shift+Tab on its last. Shift+Tab in a row's name
// field commits the edit and opens the row before it on its value (before
// the first row: the media row). Delete or Backspace on a row, as its ×,
// deletes the declaration and leaves the keyboard on the row now there.
//
// A mouse press anywhere in the list ends the edit in progress as a click
// elsewhere does (commitCurrentEdit()), before the press reaches the control
// under it, except inside the row being edited and inside the add row,
// where a click is meant for their own fields and buttons.
class PropertyListView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int rowStride = 41;
    static constexpr int minimumEmptyAreaHeight = 60;

    // controller, workspace: not owned; both outlive the list.
    PropertyListView(PropertyEditorController *controller, workspace::Workspace *workspace, QWidget *parent = nullptr);
    ~PropertyListView() override;

    void setValueEditorHooks(const ValueEditorHooks &hooks);

    // The widget showing declaration id, or null while it has none.
    PropertyRowView *rowFor(const DeclarationId &id) const;
    // How many declaration row widgets exist (shown or kept for reuse).
    int rowWidgetCount() const { return int(m_rows.size()); }
    MediaQueryRow *mediaQueryRow() const { return m_mediaRow; }
    AddPropertyRow *addRow() const;
    // In the coordinates of widget(); the list's content.
    QRect rowRect(qsizetype position) const;
    QRect emptyAreaRect() const;
    // The drop marker while one is shown, else null.
    QWidget *dropMarker() const;

    // Applies what is waiting for the next turn of the event loop now.
    void refreshNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    class Content;
    friend class Content;

    void scheduleRefresh();
    void syncState();
    void syncOnce();
    void takeSnapshot();
    bool selectionChangedSinceSnapshot() const;
    void layoutContent();
    void bindRows();
    PropertyRowView *acquireRow();
    void releaseRow(PropertyRowView *row);
    void syncAddRow();
    void syncDropMarker();
    void serveFocusRequest();
    void keepKeyboardOnRow(const DeclarationId &id);
    void keepKeyboardInList();
    bool isMixed(const QString &name);
    // The name column the rows share: as wide as the widest listed name
    // wants, up to the column's limit.
    int measureNameColumn();
    int rowsTop() const;
    int addRowTop() const;
    int emptyAreaTop() const;
    void emptyAreaDoubleClicked();
    bool exemptFromClickElsewhere(QWidget *widget) const;

    // The keyboard inside the list: the media row, a row or the add row
    // holding widget; its stops; the unit shown before or after it (a row
    // out of view is scrolled into view and given its widget).
    QWidget *unitOf(const QWidget *widget) const;
    QList<QWidget *> stopsOf(QWidget *unit) const;
    QWidget *adjacentUnit(QWidget *unit, bool next);
    QWidget *firstUnit(bool next);
    void focusStop(QWidget *stop, bool next);
    // Focuses the list's first stop (forward false: its last); false when
    // it has none.
    bool focusFirstStop(bool forward);
    // Moves the keyboard out of the list, past its last (or before its
    // first) stop, in the window's own order.
    bool leaveList(bool next);
    void deleteRow(PropertyRowView *row);
    void focusBeforeRows();
    void focusAddRow();

    PropertyEditorController *m_controller; // not owned
    QPointer<workspace::Workspace> m_workspace;
    ValueEditorHooks m_hooks;

    // What the list shows, as last taken from the controller and the model.
    QList<model::CSSProperty> m_shown;
    QHash<DeclarationId, qsizetype> m_positionById;
    QHash<QString, bool> m_mixedByName;
    model::CSSVariables m_variables;
    int m_nameColumnWidth = 0;        // measured at each snapshot, before any row is bound
    QHash<QString, int> m_nameWidths; // by name, in m_measuredFont
    QFont m_measuredFont;
    bool m_multiSelect = false;
    std::weak_ptr<model::CSSFile> m_snapshotFile;
    std::weak_ptr<model::CSSRuleset> m_snapshotRuleset;
    QSet<model::RulesetId> m_snapshotSelection;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_refreshPending = false;
    bool m_syncing = false;
    bool m_syncAgain = false;

    Content *m_content = nullptr; // owned (the scroll area's widget), as are the rows
    MediaQueryRow *m_mediaRow = nullptr;
    QList<PropertyRowView *> m_rows; // every row widget made
    QHash<DeclarationId, PropertyRowView *> m_bound;
    QList<PropertyRowView *> m_free;
    QPointer<AddPropertyRow> m_addRow;
    QWidget *m_dropMarker = nullptr;

    // The press last seen by the filter: it passes through the filter once
    // per widget it propagates to.
    const QEvent *m_lastPress = nullptr;
    quint64 m_lastPressTimestamp = 0;
};

} // namespace velorin::properties
