#pragma once

#include "EventLoop.h"

#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "properties/PropertyEditorController.h"
#include "workspace/Workspace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A stylesheet selected in a workspace, with the property panel's controller
// on it and a real undo manager, driven the way the panel's widgets drive it.
// The caller points the user defaults at a temporary file first (selecting
// a file writes the session).
namespace velorin::test {

class PanelFixture
{
public:
    // css: the stylesheet; selected: positions of the selected rulesets;
    // focused: position of the ruleset the panel shows.
    PanelFixture(const QString &css, const QList<int> &selected, int focused);
    ~PanelFixture();

    workspace::Workspace workspace;
    platform::UndoManager undo;
    model::CSSFilePtr file;
    std::unique_ptr<properties::PropertyEditorController> panel;

    model::CSSRulesetPtr rule(int position) const;
    // The id of a declaration of the shown ruleset: "color" is the first
    // declaration of that name, "color#2" the second.
    properties::DeclarationId id(QStringView ref) const;
    properties::DeclarationId id(int rulePosition, QStringView ref) const;

    // The rulesets as ".a{color:red;margin:0} .b{color:blue}".
    QString rules() const;
    // The shown declarations' names.
    QStringList shownNames() const;

    // Runs a script of the panel's inputs, one per line:
    //   begin REF       the row of REF starts an edit (REF becomes current)
    //   target REF      REF becomes current without an edit (for pickers)
    //   type NAME:VALUE the current row reports its texts (one space after
    //                   the colon is dropped)
    //   return, tab, escape     keys in the current row
    //   elsewhere       a click elsewhere in the panel
    //   pick VALUE, pickend VALUE       the colour picker's live change and commit
    //   flex VALUE, flexend VALUE       the same from the flexbox picker
    //   delete REF      the delete button of REF's row
    //   focus N, select N,M, file none  the canvas changes the selection
    //   turn            the event loop finishes its turn
    //   undo, redo      the Edit menu
    void run(const QStringList &script);

private:
    properties::DeclarationId m_current;
};

} // namespace velorin::test
