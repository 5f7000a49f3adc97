#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace velorin::canvas {

// The canvas's own view state: everything the editor area remembers besides
// the model, the workspace's selection and the tab. One record per window;
// it carries over when another file is selected (identifiers left from the
// previous file then match nothing) and starts afresh, with the values
// below, when no file is selected.
//
// Rulesets and declarations are named by id only; every user looks them up
// again in the shown file's rulesets.
struct CanvasState
{
    // The new-ruleset sheet and its fields.
    bool showNewRulesetSheet = false;
    QString newSelectorText;
    QString newRulesetMediaQuery;
    // The ruleset after which the sheet's ruleset goes ("Add Related
    // Ruleset…"); none: the end of the file.
    std::optional<model::RulesetId> newRulesetSourceId;

    // The card the column scrolls to the top; every change to an id scrolls.
    std::optional<model::RulesetId> scrollToId;

    // The filter fields of the nodes and variables tabs; the focus flags are
    // plain state that the toolbar fields follow and write.
    QString searchText;
    bool searchFocused = false;
    QString variableSearchText;
    bool variableSearchFocused = false;

    // The new-variable sheet and its fields.
    bool showNewVariableSheet = false;
    QString newVariableName = QStringLiteral("--");
    QString newVariableValue;
    QString newVariableSelector;
    // The ruleset last picked from the sheet's list; it receives the
    // variable while the selector field still names it.
    std::optional<model::RulesetId> newVariableRulesetId;

    // Rulesets whose groups the variables tab shows collapsed; kept here so
    // that it survives leaving the tab.
    QSet<model::RulesetId> collapsedGroups;

    // The inline selector edit on a card: at most one is open.
    std::optional<model::RulesetId> editingRulesetId;
    QString editingRulesetText;

    // The last plain click on a card, for double clicks. No time stands for
    // the distant past, so a first click is never a second one.
    std::optional<std::chrono::steady_clock::time_point> lastTapTime;
    std::optional<model::RulesetId> lastTapRulesetId;

    // Where the code tab puts its caret when entered from the variables tab.
    std::optional<model::RulesetId> codeJumpRulesetId;
    std::optional<model::DeclarationId> codeJumpPropertyId;

    // The custom property the variables tab scrolls to; it clears this once
    // it has scrolled.
    std::optional<model::DeclarationId> variableScrollToPropertyId;

    // Drag reordering: the dragged card and the slot in the shown list
    // before which it would land (the list's length for the end).
    std::optional<model::RulesetId> draggingRulesetId;
    std::optional<qsizetype> dropTargetIndex;

    // The empty ruleset a click below the cards made, until it is named.
    std::optional<model::RulesetId> pendingNewRulesetId;

    // The media-query sheet: its text and the ruleset it acts on.
    bool showMediaQuerySheet = false;
    QString mediaQueryText;
    std::optional<model::RulesetId> mediaQueryTargetId;

    friend bool operator==(const CanvasState &, const CanvasState &) = default;
};

} // namespace velorin::canvas
