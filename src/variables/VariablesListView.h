#pragma once

#include "VariableList.h"
#include "VariableRow.h"
#include "VariablesListModel.h"

#include "model/CSSFile.h"
#include "model/FileHold.h"

#include <QHash>
#include <QAbstractItemView>
#include <QPointer>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace velorin::variables {

class VariablesController;
class VariablesListModel;

// The scrolling list of the variables tab: a header per group, which
// collapses and expands it, and a row per shown variable, painted. Only a
// variable whose name or value is being edited (and the one last clicked,
// whose swatch may have a popover open) gets a VariableRow widget, laid
// over its painted row; rows keep their widget while the list shows them.
//
// Taps: on a header, collapse or expand its group (the canvas keeps the
// set); on a variable's name, select it and open its rename field (at most
// one is open); on its value, select it and open its value field; on its
// swatch, open the colour popover. A right click offers "Rename",
// "Duplicate" and "Delete". Selecting writes the workspace's selected
// variable and its ruleset, nothing else.
//
// Dragging a variable row 8 pixels or more while the search text is blank
// reorders: the drop slot follows the pointer at one slot per 43 pixels
// (the flat index plus the distance, rounded half away from zero, clamped
// to the shown variables), marked by a bar; releasing moves the variable
// before the variable in that slot ("Move Variable").
//
// Keyboard: the list takes the focus like a list, on one variable (the
// current one) or on the header of a folded group (an open group's header
// is passed over: its variables stand for it). Coming in by Tab it stands
// on the workspace's selected variable when the list shows it. Up, Down,
// Home, End and the page keys move between those stops and select a
// variable reached as a click does; the view scrolls to keep it visible.
// Left folds the group of the keyboard's row and puts the keyboard on its
// header; Right unfolds a folded header (the keyboard stays on it, Down
// goes on to its first variable); Space or Return on a header folds or
// unfolds it as a tap does. F2 or Return
// renames it as a tap on its name does (or goes back into a rename left
// open); Tab opens its value field with the focus in it. From the value
// field Tab goes on to the widget after the list; Shift+Tab from either
// field goes back to the list. A field that closes while it has the focus
// (Return, Escape) gives it back to the list, on its variable.
// The current variable is outlined only while the focus came by keyboard,
// so a click leaves the look of rows alone.
//
// The rows are laid out by kind, each kind of row having its own height:
// where a row begins follows from the count of headers before it, so that a
// list of hundreds of thousands of rows growing at its end costs nothing to
// lay out again.
//
// The list keeps only what is about widgets (the row widgets, the keyboard's
// current variable, the press under way, the chevrons turning): selection,
// groups, rename and drag state and every edit are the controller's. A new
// list starts the controller's list state afresh.
class VariablesListView : public QAbstractItemView
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the list.
    explicit VariablesListView(VariablesController *controller, QWidget *parent = nullptr);
    ~VariablesListView() override;

    VariablesListModel *listModel() const { return m_model; }
    VariablesController *controller() const { return m_controller; }
    // Shows lists, derived from the controller's file and state; query is
    // the trimmed search text. A partial list is the beginning of the list,
    // whose rest follows with append(); until it is complete, a row widget
    // whose variable it does not show yet stays open.
    void setLists(VariableLists lists, const QString &query,
                  VariablesListModel::Completeness completeness = VariablesListModel::Completeness::Complete);
    // The same with rows made beforehand (see VariablesListModel::setRows()).
    void setRows(VariableRows rows, const QString &query, VariablesListModel::Completeness completeness,
                 bool beginsWithHeld);
    void append(VariableLists part, VariablesListModel::Completeness completeness);
    // Empties the list, letting go of what it showed (see
    // VariablesListModel::release()).
    void release();

    // The most rows the list can show at once: as many of its lowest rows
    // as fit the height of its screen (its size may not be known yet).
    int rowsOnScreen() const;

    // Brings the variable's row to the vertical centre; nothing when the
    // list does not show it.
    void scrollToVariable(const model::DeclarationId &id);

    const std::optional<model::DeclarationId> &renamingId() const;
    const std::optional<model::DeclarationId> &draggingId() const;
    const std::optional<qsizetype> &dropTargetIndex() const;
    // The widget over the variable's row, or null.
    VariableRow *rowWidget(const model::DeclarationId &id) const { return m_rows.value(id); }
    // The variable's row in viewport coordinates; empty when not shown.
    QRect variableRect(const model::DeclarationId &id) const;
    QRect headerRect(const model::RulesetId &id) const;
    // The chevron's turn in degrees: 0 collapsed, 90 expanded, in between
    // while it turns.
    qreal chevronAngle(const model::RulesetId &id) const;

    // The variable the keyboard acts on, or none.
    std::optional<model::DeclarationId> currentVariable() const;
    // The variable outlined as having the keyboard focus, or none.
    std::optional<model::DeclarationId> focusFrameId() const;
    // The group whose header the keyboard stands on, or none; and the one
    // outlined so.
    std::optional<model::RulesetId> currentGroupHeader() const;
    std::optional<model::RulesetId> focusFrameGroup() const;

    // Folds or unfolds the group, as a tap on its header does.
    void toggleGroup(const model::RulesetId &id);

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void reset() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    // Nothing is selected in the list: the selected variable is the
    // workspace's.
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override { }
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    enum class Scroll { Keep, EnsureVisible };

    // The layout, in the list's own coordinates (0 at the top of the first
    // row).
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int contentHeight() const;
    // The row at y, or -1 below the last one.
    int rowAtY(int y) const;
    // The row a page away from row, step +1 down or -1 up, within the list.
    int pagedRow(int row, int step) const;

    const VariableEntry *entryAt(int row) const;
    // The first variable row from row on, stepping by step (+1 or -1); -1
    // when there is none.
    int variableRowFrom(int row, int step) const;
    // Where the keyboard stops: a variable, or the header of a folded group.
    bool isStop(int row) const;
    int stopFrom(int row, int step) const;
    // The header of the group that row belongs to.
    int headerRowOf(int row) const;
    enum class Fold { Close, Open, Toggle };
    // Left, Right, Space and Return on the keyboard's row; false when the
    // key has nothing to fold there.
    bool foldFromKeyboard(Fold fold);
    void setCurrentRow(int row, Scroll scroll);
    // After the model took new rows.
    void followLists();
    // Gives the list a current variable when it has none; Selection first
    // moves it to the workspace's selected variable when the list shows it.
    enum class Prefer { Current, Selection };
    void ensureCurrent(Prefer prefer);
    // After new lists: the same variable, or the one now at its place.
    void restoreCurrent();
    void renameFromKeyboard(const VariableEntry &entry);
    void editValueFromKeyboard(const VariableEntry &entry);
    void takeFocusFrom(VariableRow *row, VariableRow::FocusExit exit);
    void syncFocusFrames();
    VariableRow::Callbacks callbacksFor(const VariableEntry &entry);
    void beginRename(const VariableEntry &entry);
    void endRename(const model::DeclarationId &id);
    // The widget for entry, made when it has none; it becomes the one row
    // kept without an open field, and the previous such row goes.
    VariableRow *openRow(const VariableEntry &entry);
    void rowEditingChanged(VariableRow *row);
    // While a field of row is open, the file the row was made for has
    // unfinished input (InputHold): another program's version of it is not
    // read meanwhile.
    void followRowInput(const VariableRow *row, const model::CSSFilePtr &file);
    void placeRows();
    // Takes a row widget away on the next turn (its field commits on the
    // way out, as on any loss of focus).
    void dropRow(const model::DeclarationId &id);
    void tapVariable(int row, const QPoint &at);
    void endDrag();

    VariablesController *m_controller; // not owned
    VariablesListModel *m_model;       // owned (child)
    const int m_headerHeight;
    const int m_noMatchesHeight;

    QHash<model::DeclarationId, VariableRow *> m_rows; // owned (viewport children)
    std::optional<model::DeclarationId> m_idleRowId;   // the row kept without an open field
    // One per row with an open field; shared only to be held in a QHash.
    QHash<model::DeclarationId, std::shared_ptr<model::InputHold>> m_openInputs;

    // The current variable as it was last set, kept across model resets,
    // and its flat index, where the focus stays when the variable goes.
    std::optional<model::DeclarationId> m_currentId;
    qsizetype m_currentFlatIndex = -1;
    // The group whose header the keyboard stands on, kept across new lists.
    std::optional<model::RulesetId> m_currentGroupId;
    // Whether the focus came by keyboard (outline shown) or by a click.
    bool m_focusVisible = false;

    // The press that may become a tap or a drag.
    std::optional<QPoint> m_pressPos;
    int m_pressRow = -1;

    struct Turn
    {
        QPointer<QVariantAnimation> animation;
        qreal angle = 0;
    };
    QHash<model::RulesetId, Turn> m_turns; // chevrons turning now
};

} // namespace velorin::variables
