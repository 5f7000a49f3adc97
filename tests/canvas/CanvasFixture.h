#pragma once

#include "EventLoop.h"
#include "ScanWaiting.h"
#include "canvas/CanvasController.h"
#include "canvas/CardColumnView.h"
#include "canvas/ImageCache.h"
#include "canvas/NodeCanvasView.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "variables/VariablesController.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The canvas of one window, without widgets, on a folder of stylesheets.
namespace velorin::test {

// A ruleset as "selector", "selector@media" or "selector{name:value;...}",
// rulesets joined by spaces; raw at-rule blocks as "[raw]".
inline QString describe(const model::CSSRulesetList &rulesets)
{
    QStringList out;
    for (const model::CSSRulesetPtr &ruleset : rulesets) {
        if (ruleset->rawBlock()) {
            out.append(QStringLiteral("[raw]"));
            continue;
        }
        QString text = ruleset->selector();
        if (ruleset->mediaQuery())
            text += u'@' + *ruleset->mediaQuery();
        if (!ruleset->properties().isEmpty()) {
            text += u'{';
            for (const model::CSSProperty &property : ruleset->properties())
                text += property.name + u':' + property.value + u';';
            text += u'}';
        }
        out.append(text);
    }
    return out.join(u' ');
}

class CanvasFixture
{
    QTemporaryDir m_dir; // first, so that it goes last
    bool m_ok = false;

public:
    enum class Undo { Available, Absent };

    // Writes each of files (name, text) into a new folder, opens it in a
    // workspace and selects the first file. Check ok() before use.
    explicit CanvasFixture(const QList<std::pair<QString, QByteArray>> &files, Undo undo = Undo::Available)
    {
        if (!m_dir.isValid())
            return;
        for (const auto &[name, text] : files) {
            QFile out(m_dir.filePath(name));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
                return;
        }
        controller =
            std::make_unique<canvas::CanvasController>(&workspace, undo == Undo::Available ? &undoManager : nullptr);
        variables = std::make_unique<variables::VariablesController>(controller.get());
        workspace.openFolder(QUrl::fromLocalFile(m_dir.path()));
        m_ok = velorin::test::waitForScans(workspace) && workspace.selectedFile() != nullptr;
    }
    explicit CanvasFixture(const QByteArray &css, Undo undo = Undo::Available)
        : CanvasFixture({{QStringLiteral("site.css"), css}}, undo)
    {
    }

    bool ok() const { return m_ok; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    const model::CSSFilePtr &file() const { return workspace.selectedFile(); }
    QString describe() const { return test::describe(file()->rulesets()); }

    // The first ruleset of the selected file with the selector, or null.
    model::CSSRulesetPtr named(QStringView selector) const
    {
        for (const model::CSSRulesetPtr &ruleset : file()->rulesets()) {
            if (ruleset->selector() == selector)
                return ruleset;
        }
        return nullptr;
    }
    model::RulesetId idOf(QStringView selector) const { return named(selector)->id(); }

    // Focuses the ruleset (null for none), as a click on its card does.
    void focus(QStringView selector) { workspace.setSelectedRuleset(selector.isNull() ? nullptr : named(selector)); }
    // Sets the multi-selection to the rulesets with these selectors.
    void select(const QStringList &selectors)
    {
        QSet<model::RulesetId> ids;
        for (const QString &selector : selectors)
            ids.insert(idOf(selector));
        workspace.setSelectedRulesetIds(ids);
    }
    // The selectors of the multi-selection, sorted.
    QStringList selection() const
    {
        QStringList selectors;
        for (const model::CSSRulesetPtr &ruleset : file()->rulesets()) {
            if (workspace.selectedRulesetIds().contains(ruleset->id()))
                selectors.append(ruleset->selector());
        }
        if (selectors.size() != workspace.selectedRulesetIds().size())
            selectors.append(QStringLiteral("<not in the file>"));
        selectors.sort();
        return selectors;
    }
    // The focused ruleset's selector; a null text for none.
    QString focused() const
    {
        const model::CSSRulesetPtr &ruleset = workspace.selectedRuleset();
        return ruleset ? ruleset->selector() : QString();
    }

    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    std::unique_ptr<canvas::CanvasController> controller;
    // "Add Variable" and its sheet, which the canvas forwards to.
    std::unique_ptr<variables::VariablesController> variables;
};

// A window's Rulesets tab on a fixture's canvas, to be driven with the mouse.
struct CardsOnScreen
{
    explicit CardsOnScreen(CanvasFixture &fixture, QSize size = QSize(600, 400))
        : view(fixture.controller.get(), nullptr, &images)
    {
        view.resize(size);
        view.show();
        view.activateWindow();
    }
    // Shown, active, and laid out.
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(&view))
            return false;
        return letOneTurnPass();
    }

    canvas::CardColumnView *column() const { return view.cardColumn(); }
    QWidget *viewport() const { return view.cardColumn()->viewport(); }
    // Sends a move with the left button held.
    void dragTo(const QPoint &position)
    {
        QMouseEvent move(QEvent::MouseMove, position, viewport()->mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }

    canvas::ImageCache images;
    canvas::NodeCanvasView view;
};

} // namespace velorin::test
