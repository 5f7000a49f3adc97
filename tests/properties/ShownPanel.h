#pragma once

#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "properties/PropertyEditorController.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace velorin::test {

// A stylesheet selected in a workspace, and the property panel on it in a
// window of its own, to be driven with the mouse and the keyboard. The
// caller points the user defaults at a temporary file first.
struct ShownPanel
{
    // css: the stylesheet; selected: positions of the selected rulesets;
    // focused: position of the ruleset the panel shows.
    ShownPanel(const QString &css, const QList<int> &selected, int focused, QSize size = QSize(420, 360))
        : file(model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/shown-panel/site.css")), css))
    {
        workspace.setSelectedFile(file);
        QSet<model::ItemId> ids;
        for (int position : selected)
            ids.insert(file->rulesets().at(position)->id());
        workspace.setSelectedRulesetIds(ids);
        workspace.setSelectedRuleset(file->rulesets().at(focused));
        view = std::make_unique<properties::PropertyEditorView>(&workspace, &undo);
        view->resize(size);
    }

    ~ShownPanel()
    {
        view.reset();
        undo.removeAllActions(file.get());
    }

    bool show()
    {
        view->show();
        QApplication::setActiveWindow(view.get());
        return QTest::qWaitForWindowActive(view.get());
    }

    properties::PropertyListView *list() const { return view->listView(); }
    properties::PropertyEditorController *controller() const { return view->controller(); }

    // The shown ruleset's declaration "name", or "name#2" for the second.
    properties::DeclarationId id(QStringView ref) const
    {
        const qsizetype hash = ref.indexOf(u'#');
        const QStringView name = hash < 0 ? ref : ref.first(hash);
        int wanted = hash < 0 ? 1 : ref.sliced(hash + 1).toInt();
        for (const model::CSSProperty &property : workspace.selectedRuleset()->properties()) {
            if (property.name == name && --wanted == 0)
                return property.id;
        }
        return {};
    }
    properties::PropertyRowView *row(QStringView ref) const { return list()->rowFor(id(ref)); }

    model::CSSFilePtr file;
    workspace::Workspace workspace;
    platform::UndoManager undo;
    std::unique_ptr<properties::PropertyEditorView> view;
};

} // namespace velorin::test
