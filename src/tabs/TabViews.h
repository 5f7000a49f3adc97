#pragma once

#include "CodeCursorBridge.h"

#include "model/CSSFile.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::tabs {

// What the canvas frame hands the code tab when it shows it and again on
// every later change of these values while it is shown.
struct CodeTabInputs
{
    // The file shown; every edit typed afterwards goes into this file only.
    model::CSSFilePtr file;
    // The focused ruleset, or null.
    model::CSSRulesetPtr selectedRuleset;
    // The variable to put the caret on when the tab was entered from the
    // variables tab; absent otherwise.
    std::optional<model::RulesetId> variableJumpRulesetId;
    std::optional<model::DeclarationId> variableJumpPropertyId;
    // The canvas's own; never null.
    CodeCursorBridge *cursorBridge = nullptr;
    // The window's, on which a visit's edits become one undo step; may be
    // null.
    platform::UndoManager *undoManager = nullptr;
};

// The code tab as the frame sees it. A new one is made for every visit to
// the tab and destroyed when the tab is left.
class CodeTabView : public QWidget
{
public:
    using QWidget::QWidget;
    ~CodeTabView() override;
    virtual void setInputs(const CodeTabInputs &inputs) = 0;
};

// How the canvas frame makes the code tab's view; the code tab lives in a
// library above the canvas.
using CodeTabFactory = std::function<CodeTabView *(QWidget *parent)>;

} // namespace velorin::tabs
