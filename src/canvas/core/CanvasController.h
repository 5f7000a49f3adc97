#pragma once

#include "CanvasState.h"
#include "tabs/CodeCursorBridge.h"
#include "DisplayOrder.h"
#include "EditResult.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"
#include "ShownRulesetCache.h"
#include "VariableCommands.h"

#include "model/CSSFile.h"
#include "model/FileHold.h"
#include "workspace/CanvasTab.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::canvas {

// The canvas without its pixels: the view state of a window's editor area,
// the lists it shows, and every ruleset command with its undo step, for the
// card view, the toolbar, the sheets and the menus to call. Main thread only.
//
// The controller shows the workspace's selected file. Its state (state())
// carries over when another file is selected and starts afresh when none
// is. It writes the focused ruleset and the multi-selection of the
// workspace, and answers the workspace's requests to open the new-ruleset
// sheet, to focus a filter field and to delete the selected rulesets (the
// request to add a variable is the variable commands' own): it reacts when
// a request is raised while a file is shown, lowers it and acts; a request
// found raised when a file comes into view is lowered without acting.
//
// Invariants it keeps on the shown file, also after an undo, a revert or an
// edit in the code tab:
//  - the focused ruleset is in the file (or is the pending ruleset, below),
//    else there is none; the multi-selection names only rulesets of the
//    file; commands that remove the focused ruleset move the focus to a
//    ruleset that has a card, never onto a raw at-rule block (the deletes:
//    to the next card on screen);
//  - an inline edit is open only on a ruleset of the file (or the pending
//    one), so the keyboard handling is not left switched off.
//
// A click below the cards makes an empty "pending" ruleset for inline
// naming. It is held here, shown as the last card, focused and selected,
// but it joins the file only when it is named; an edit that ends without a
// name or moves elsewhere drops it. So it is never saved, auto-saved or
// left behind.
//
// Undo steps target the file they change, not "the file shown now"; see
// RulesetEdits.
//
// While an inline selector edit or a sheet is open, the shown file has
// unfinished input (InputHold): another program's version of it is not
// read meanwhile.
//
// The definitions are split by concern: CanvasController.cpp (the reactions
// that keep the invariants, tabs, the derived lists), CanvasControllerSheets
// (the new-ruleset and media-query sheets), CanvasControllerEditing (inline
// selector editing), CanvasControllerCards (clicks and drags on cards) and
// CanvasControllerRulesets (duplicating, deleting, moving).
class CanvasController : public QObject
{
    Q_OBJECT

public:
    // workspace is not owned and must outlive the controller; undoManager is
    // not owned and may be null (then commands change the model without undo
    // steps, and moves do nothing).
    CanvasController(workspace::Workspace *workspace, platform::UndoManager *undoManager, QObject *parent = nullptr);
    ~CanvasController() override;

    workspace::Workspace *workspace() const { return m_workspace; }
    platform::UndoManager *undoManager() const { return m_undoManager; }
    // The file shown: the workspace's selected file, or null.
    const model::CSSFilePtr &file() const;

    const CanvasState &state() const { return m_state; }
    // Changes the view state (for the fields the views write themselves:
    // filter texts and focus, sheet fields, drag state, collapsed groups)
    // and announces stateChanged() once.
    template<typename Modify>
    void modifyState(Modify &&modify)
    {
        modify(m_state);
        Q_EMIT stateChanged();
    }

    // The derived lists (see RulesetFilter.h and DisplayOrder.h), as
    // computed afresh on each call (the cards from what earlier calls kept,
    // see ShownRulesetCache). The pending ruleset comes last in the first
    // three when it passes the filter.
    model::CSSRulesetList visibleRulesets() const;
    model::CSSRulesetList filteredRulesets() const;
    // The cards: filteredRulesets() in display order.
    DisplayOrder shownRulesets() const;
    QStringList existingMediaQueries() const;

    // The ruleset with id in the shown file, or the pending ruleset; null
    // when there is none.
    model::CSSRulesetPtr ruleset(const model::RulesetId &id) const;
    // The empty ruleset being named inline, or null.
    const model::CSSRulesetPtr &pendingRuleset() const { return m_pendingRuleset; }

    // The canvas's link to the code tab's caret; each code tab links itself
    // to it while it is shown.
    tabs::CodeCursorBridge &codeCursorBridge() { return m_codeCursorBridge; }

    // The tab buttons: shows tab. "Code" first takes the caret target from
    // the tab being left (also when the code tab is shown already, which
    // then only clears it). Setting the workspace's tab directly (the menu
    // commands) runs the same hand-over, without that first capture.
    void showTab(workspace::CanvasTab tab);
    // Where the code tab puts its caret when it is entered from tab from:
    // on the variables tab's selected variable, else (no jump ids) on the
    // focused ruleset.
    void captureCodeJump(workspace::CanvasTab from);
    // Selects on tab to what the code tab's caret stands on: the ruleset
    // becomes the focused one (nodes), a custom property the selected
    // variable, scrolled to (variables). Anything else changes nothing.
    void reverseCodeJump(workspace::CanvasTab to);

    // Whether Return, Tab and Delete belong to the canvas: on the Rulesets tab,
    // with a focused ruleset, while no inline edit is open and the filter
    // field does not have the keyboard focus.
    bool isKeyHandlingActive() const;

    // The new-ruleset sheet. openNewRulesetSheet() opens it with empty
    // fields and no source; beginAddRelatedRuleset() with the card's
    // selector and a space, its media condition, and the card as source.
    void openNewRulesetSheet();
    void beginAddRelatedRuleset(const model::RulesetId &id);
    EditResult commitNewRulesetSheet();
    void cancelNewRulesetSheet();
    // "New Ruleset": adds a ruleset with the selector (trimmed) and the
    // canonical form of mediaQuery, at the end of the file or after the
    // source (see RulesetEdits::insertionIndex()); focuses it, scrolls to
    // it, shows the Rulesets tab, closes the sheet and, 150 ms later, asks the
    // property panel to begin its first declaration. A blank selector only
    // closes the sheet.
    EditResult addRuleset(const QString &selector, const QString &mediaQuery,
                          const std::optional<model::RulesetId> &after);

    // Inline selector editing. beginRenameRuleset() opens the edit on a
    // ruleset with its selector; an edit open elsewhere is dropped, and a
    // pending ruleset with it. (For the card menu's "Rename", call this
    // before focusing the card, so that the focus change finds the edit
    // already there and commits nothing.) beginInlineNewRuleset(): a click
    // below the cards; it commits an open edit and stops, or else makes the
    // pending ruleset and opens its edit.
    void beginRenameRuleset(const model::RulesetId &id);
    void beginInlineNewRuleset();
    // Ends the edit on ruleset id with editingRulesetText: "Rename Ruleset"
    // for a changed, non-blank text; for the pending ruleset, "New Ruleset"
    // (it joins the file at its end; 150 ms later the property panel is
    // asked to begin its first declaration) or, for a blank text, it goes.
    // A commit or cancel for a ruleset whose edit is no longer open (the
    // edit moved to another card) changes nothing.
    EditResult commitRenameRuleset(const model::RulesetId &id);
    void cancelRulesetEdit(const model::RulesetId &id);

    // A primary click on the card of ruleset id; shown is the list of cards
    // in the order shown, and now the time of the click. Shift selects the
    // cards from the focused one (which stays focused) through this one;
    // without a focused card in shown it counts as not held. Ctrl adds the
    // card to the selection and focuses it, or takes it out (the focus then
    // goes to the first selected card shown, or none). A plain click selects
    // and focuses the card alone and takes the focus from the filter field;
    // a second plain click on the same card less than 350 ms after the
    // first opens its inline edit. Only plain clicks count towards a second
    // click.
    void clickCard(const model::RulesetId &id, const model::CSSRulesetList &shown, Qt::KeyboardModifiers modifiers,
                   std::chrono::steady_clock::time_point now);
    // The keyboard's move onto the card of ruleset id: selects and focuses
    // it alone, as a plain click does, but is no click: it opens no edit and
    // leaves the memory of the last plain click as it was.
    void selectCard(const model::RulesetId &id);
    // The card menu's "Rename": opens the edit on ruleset id and focuses it.
    void renameFromCardMenu(const model::RulesetId &id);

    // Dragging the card of ruleset id dy pixels down (negative: up) from
    // where the drag began, in the cards shown: the first card moved claims
    // the drag, and the gap it would land in follows the pointer: of the
    // gaps the drop can reach (see placeForDrop()), the one nearest to
    // look::dropTarget() at pitch (ties as look::dropSlot() rounds), else
    // the card's own. pitch is the distance from one card's top to the
    // next as the column lays them out (it follows the fonts), so the gap
    // stays under the pointer however long the list. Nothing happens while
    // the filter field holds any text.
    void dragCard(const model::RulesetId &id, const DisplayOrder &shown, double dy, double pitch);
    // Releasing that card: moves it, or the whole selection as one block
    // when it is part of a selection of two or more, with the cards shown
    // under them, to where they show in the gap the drag reached. The drag
    // state is cleared in every case.
    void endCardDrag(const model::RulesetId &id, const DisplayOrder &shown);
    // Ends a card drag without moving anything (Escape while dragging).
    void cancelCardDrag();

    // "Duplicate Ruleset" (focuses and scrolls to the copy), "Delete
    // Ruleset" and, for the multi-selection or else the focused ruleset,
    // "Delete Rulesets" (two or more ids). A delete that removes the focused
    // ruleset focuses the card shown next on screen (display order, filtered)
    // after the first card removed, else the one shown before it, else none.
    void duplicateRuleset(const model::RulesetId &id);
    void deleteRuleset(const model::RulesetId &id);
    void deleteSelectedRulesets();

    // "Move Ruleset" and "Move Rulesets" (the multi-selection as one block,
    // in document order): before ruleset before, or the end when none.
    void moveRuleset(const model::RulesetId &source, const std::optional<model::RulesetId> &before);
    void moveSelectedRulesets(const std::optional<model::RulesetId> &before);

    // The media-query sheet, opened on a ruleset with its condition. Its
    // title is "Edit Media Query" when the target has a non-empty condition.
    void promptMediaQuery(const model::RulesetId &id);
    bool isMediaQuerySheetEditing() const;
    // Applies the sheet's text to its target: blank removes the condition,
    // anything else is set in canonical form; closes the sheet.
    EditResult commitMediaQuerySheet();
    void cancelMediaQuerySheet();
    // "Wrap in Media Query" / "Edit Media Query" with mediaQuery as given
    // (the caller normalizes it), and "Remove Media Query".
    EditResult setMediaQuery(const QString &mediaQuery, const model::RulesetId &id);
    void removeMediaQuery(const model::RulesetId &id);

    // The variable commands (see VariableCommands), for the canvas's views
    // and the tests to call: the functions below forward to them, and do
    // nothing (false, no selectors, Accepted) while none are attached.
    // commands is not owned; it detaches itself before it goes.
    void setVariableCommands(VariableCommands *commands) { m_variableCommands = commands; }
    VariableCommands *variableCommands() const { return m_variableCommands; }
    bool hasVariables() const;
    void openNewVariableSheet();
    QList<RulesetChoice> newVariableRulesets() const;
    EditResult commitNewVariableSheet();
    void cancelNewVariableSheet();
    EditResult addVariable(const QString &name, const QString &value);

Q_SIGNALS:
    // After every write of state().
    void stateChanged();
    // After the workspace's tab changed from previous to current and, while
    // a file is shown, the hand-over with the code tab ran: the code tab
    // being left has been read and its typing undo steps dropped, so the
    // view that shows it may go now.
    void tabChanged(workspace::CanvasTab previous, workspace::CanvasTab current);

private:
    // See CanvasCommandScope.h.
    class CommandScope;

    void selectedFileDidChange();
    void focusDidChange();
    void requestsDidChange();
    void tabDidChange(workspace::CanvasTab previous, workspace::CanvasTab current);
    void searchFocusDidChange();
    // Holds the shown file's input while an inline edit or a sheet is open.
    void followOpenInput();
    void lowerRaisedRequests();
    // Restores the invariants above after the shown file's ruleset list
    // changed; held off while a command of ours runs, which ends with it.
    void fileDidChange();
    void repairSelection();
    void dropPendingRuleset();
    void askForFirstProperty();
    std::optional<model::RulesetId> focusedId() const;
    void focus(const model::CSSRulesetPtr &ruleset);
    // The rulesets a drag of the card of ruleset id moves.
    QSet<model::RulesetId> draggedIds(const model::RulesetId &id) const;
    // placeForDrop() for the drag under way, remembered for the drag.
    std::optional<DropPlace> dropPlace(const model::RulesetId &id, const DisplayOrder &shown, qsizetype slot);

    workspace::Workspace *m_workspace;    // not owned
    platform::UndoManager *m_undoManager; // not owned; may be null
    CanvasState m_state;
    // What shownRulesets() keeps from one call to the next.
    mutable ShownRulesetCache m_shownCache;
    tabs::CodeCursorBridge m_codeCursorBridge;
    VariableCommands *m_variableCommands = nullptr; // not owned; may be null

    // The shown file's input while an inline edit or a sheet is open.
    model::InputHold m_openInput;

    model::CSSRulesetPtr m_pendingRuleset; // not in any file
    std::weak_ptr<model::CSSFile> m_pendingFile;

    QMetaObject::Connection m_fileConnection;
    bool m_showsFile = false;
    std::optional<model::RulesetId> m_lastFocusedId;
    int m_commandDepth = 0;
    // The places of the gaps looked at during the drag under way.
    QHash<qsizetype, std::optional<DropPlace>> m_dropPlaces;
    bool m_fileChangedInCommand = false;
    // The request flags as last seen, to act on their rise only.
    bool m_lastShowNewRulesetSheet = false;
    bool m_lastFocusSearch = false;
    bool m_lastDeleteRuleset = false;
    bool m_lastSearchFocused = false;
    workspace::CanvasTab m_lastTab = workspace::CanvasTab::Rulesets;
};

} // namespace velorin::canvas
