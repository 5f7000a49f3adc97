#pragma once

#include "EventLoop.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "variables/VariableEdits.h"
#include "workspace/Workspace.h"

#include "canvas/CanvasController.h"
#include "variables/VariablesController.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>

// One window's variables tab without widgets: a file parsed from text (never
// written), its workspace, undo manager, canvas controller and variables
// controller.
namespace velorin::test {

// Keeps the user defaults in a temporary file and auto-save off.
class Settings
{
public:
    Settings() { model::AppPreferences::shared().setAutoSave(false); }

private:
    TemporarySettings m_defaults;
};

// The declarations of every ruleset as "selector{name:value;...}", rulesets
// joined by spaces; raw at-rule blocks as their text.
inline QString describe(const model::CSSRulesetList &rulesets)
{
    QStringList out;
    for (const model::CSSRulesetPtr &ruleset : rulesets) {
        if (ruleset->rawBlock()) {
            out.append(*ruleset->rawBlock());
            continue;
        }
        QString text = ruleset->selector() + u'{';
        for (const model::CSSProperty &property : ruleset->properties())
            text += property.name + u':' + property.value + u';';
        out.append(text + u'}');
    }
    return out.join(u' ');
}

class VariablesFixture
{
public:
    enum class Undo { Available, Absent };

    explicit VariablesFixture(const QString &css, Undo undo = Undo::Available,
                              const QUrl &url = QUrl::fromLocalFile(QStringLiteral("/velorin-test/site.css")))
        : file(model::CSSFile::load(url, css))
        , controller(&workspace, undo == Undo::Available ? &undoManager : nullptr)
        , variables(&controller)
    {
        workspace.setSelectedFile(file);
    }

    QString text() const { return describe(file->rulesets()); }

    // The nth ruleset with selector.
    model::CSSRulesetPtr ruleset(QStringView selector, int nth = 0) const
    {
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            if (ruleset->selector() == selector && nth-- == 0)
                return ruleset;
        }
        qFatal("no such ruleset");
    }

    // The nth declaration named name in the file, and its ruleset.
    struct Declaration
    {
        model::DeclarationId id;
        model::RulesetId rulesetId;
    };
    Declaration declaration(QStringView name, int nth = 0) const
    {
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            for (const model::CSSProperty &property : ruleset->properties()) {
                if (property.name == name && nth-- == 0)
                    return {property.id, ruleset->id()};
            }
        }
        qFatal("no such declaration");
    }

    variables::VariableEdits editor() { return variables::VariableEdits(file, controller.undoManager(), &workspace); }

    Settings settings; // first, so that the workspace writes there
    model::CSSFilePtr file;
    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    canvas::CanvasController controller;
    variables::VariablesController variables;
};

} // namespace velorin::test
