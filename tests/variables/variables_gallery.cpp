// Pictures of the variables tab for looking at it by eye: the list of a
// stylesheet's custom properties (the one named on the command line, else a
// small built-in sheet), a search, a collapsed group, a row being edited,
// and the empty state. Writes PNG files into the folder given second
// (default: the temporary folder).
//
// Usage: variables_gallery [STYLESHEET [OUTPUT_FOLDER]]

#include "canvas/CanvasController.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "variables/VariableRow.h"
#include "variables/VariablesController.h"
#include "variables/VariablesListView.h"
#include "variables/VariablesPanel.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace velorin;

namespace {

// A handled event can post more, such as a layout request that leads to a repaint, so the queue is
// emptied several times. The fixed count keeps a widget that goes on posting from holding the
// program here. Nothing is waited for, so a timer that is not yet due stays pending.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Settles first, so callers can change the state and call this straight away. The name becomes
// part of the file name: "list" gives variables-list.png. A failed write is reported on stderr and
// the run goes on to the next picture.
void shoot(QWidget &widget, const QString &folder, const QString &name)
{
    settle();
    const QString path = QDir(folder).filePath(u"variables-"_qs + name + u".png"_qs);
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// An unreadable file and an empty one both give an empty string, and main() answers either with
// the built-in sheet.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Declared ahead of the workspace, controllers and panel, so it is destroyed after them and
    // the settings file's folder lasts as long as they do. The standard file is set before the
    // shared preferences are first asked for.
    QTemporaryDir settings;
    platform::UserDefaults::setStandardFile(settings.filePath(u"settings.conf"_qs));
    model::AppPreferences::shared().setAutoSave(false);

    const QStringList arguments = QCoreApplication::arguments();
    const QString sheet = arguments.size() > 1 ? arguments[1] : QString();
    const QString folder = arguments.size() > 2 ? arguments[2] : QDir::tempPath();
    QString css = sheet.isEmpty() ? QString() : readText(sheet);
    // Two rulesets with custom properties, five in :root and two in .card: enough for the
    // collapsed group and the edited rows, but not for the drag picture, which wants six in the
    // second group.
    if (css.isEmpty()) {
        css = u":root{--brand:#2f7cf6;--brand-dark:color-mix(in srgb, var(--brand) 80%, black);--gap:4px;"
              u"--radius:0.375rem;--font:system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif}"
              u" .card{--card-bg:white;--card-shadow:0 1px 2px rgba(0,0,0,.08);color:var(--brand)}"_qs;
    }
    const QString name = sheet.isEmpty() ? u"site.css"_qs : QFileInfo(sheet).fileName();
    // The text is handed over along with a made-up path, /gallery/site.css for the built-in sheet;
    // a named stylesheet lends only its file name.
    const model::CSSFilePtr file = model::CSSFile::load(QUrl::fromLocalFile(u"/gallery/"_qs + name), css);

    workspace::Workspace workspace;
    platform::UndoManager undoManager;
    canvas::CanvasController controller(&workspace, &undoManager);
    variables::VariablesController variablesController(&controller);
    workspace.setSelectedFile(file);

    variables::VariablesPanel panel(&variablesController);
    panel.resize(640, 720);
    panel.show();
    panel.activateWindow();
    shoot(panel, folder, u"list"_qs);

    // The search text has a space on each side, which the name --font in the built-in sheet does
    // not.
    controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText = u" font "_qs; });
    shoot(panel, folder, u"search"_qs);
    controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText = u"no such thing"_qs; });
    shoot(panel, folder, u"nomatches"_qs);
    // The steps below look up rows by variable, so the search is taken off first. No picture
    // follows here, hence the separate settle().
    controller.modifyState([](canvas::CanvasState &state) { state.variableSearchText.clear(); });
    settle();

    // The first group collapsed, the second one's first variable being
    // renamed and its second one's value edited.
    const model::CSSRulesetList &rulesets = file->rulesets();
    // Rulesets with at least one custom property, in sheet order; the break below keeps one with
    // several from being added twice.
    QList<model::CSSRulesetPtr> withVariables;
    for (const model::CSSRulesetPtr &ruleset : rulesets) {
        for (const model::CSSProperty &property : ruleset->properties()) {
            if (property.name.startsWith(u"--")) {
                withVariables.append(ruleset);
                break;
            }
        }
    }
    // One group is collapsed and another edited, so with fewer than two these pictures are
    // skipped.
    if (withVariables.size() >= 2) {
        const model::RulesetId first = withVariables[0]->id();
        controller.modifyState([&first](canvas::CanvasState &state) { state.collapsedGroups.insert(first); });
        // The row rectangles read below must be those of the list after the collapse.
        settle();
        variables::VariablesListView *list = panel.listView();
        // Plain declarations are left out: for .card this keeps --card-bg and --card-shadow and
        // drops color.
        QList<model::CSSProperty> shown;
        for (const model::CSSProperty &property : withVariables[1]->properties()) {
            if (property.name.startsWith(u"--"))
                shown.append(property);
        }
        if (shown.size() >= 2) {
            // The click goes 40 pixels in from the row's left edge, to hit the name. sendEvent()
            // delivers before it returns, so events on the stack are fine.
            const QRect nameRow = list->variableRect(shown[0].id);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(nameRow.x() + 40, nameRow.center().y()), QPointF(),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, press.position(), QPointF(), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &press);
            QApplication::sendEvent(list->viewport(), &release);
            // Asked for only now, because the first click may have moved the rows. This click
            // lands 30 pixels from the right edge, on the value.
            const QRect valueRow = list->variableRect(shown[1].id);
            QMouseEvent press2(QEvent::MouseButtonPress, QPointF(valueRow.right() - 30, valueRow.center().y()),
                               QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release2(QEvent::MouseButtonRelease, press2.position(), QPointF(), Qt::LeftButton, Qt::NoButton,
                                 Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &press2);
            QApplication::sendEvent(list->viewport(), &release2);
        }
        // Taken even when the second group has a single variable; the picture then shows just the
        // collapsed group.
        shoot(panel, folder, u"editing"_qs);

        // A drag in progress: the fourth row two and a half rows down.
        if (shown.size() >= 6) {
            const QRect dragged = list->variableRect(shown[3].id);
            const QPointF start(dragged.x() + 40, dragged.center().y());
            // 2.5 * 43 is 107.5 pixels, so a press at y = 200 is dragged to y = 307.5.
            const QPointF end = start + QPointF(0, 2.5 * 43);
            QMouseEvent press(QEvent::MouseButtonPress, start, QPointF(), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            // A move names no button as its cause but lists the left one as held, which is what
            // marks it as a drag.
            QMouseEvent move(QEvent::MouseMove, end, QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &press);
            QApplication::sendEvent(list->viewport(), &move);
            shoot(panel, folder, u"drag"_qs);
            // Sent after the picture, since the drag has to be still under way when it is taken;
            // it ends before another file is selected.
            QMouseEvent release(QEvent::MouseButtonRelease, end, QPointF(), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &release);
        }
    }

    // Two different cases: a sheet with no text at all, then one that has a rule but no custom
    // property.
    const model::CSSFilePtr empty = model::CSSFile::load(QUrl::fromLocalFile(u"/gallery/empty.css"_qs), QString());
    workspace.setSelectedFile(empty);
    shoot(panel, folder, u"empty"_qs);
    const model::CSSFilePtr plain =
        model::CSSFile::load(QUrl::fromLocalFile(u"/gallery/plain.css"_qs), u".a{color:red}"_qs);
    workspace.setSelectedFile(plain);
    shoot(panel, folder, u"novariables"_qs);
    return 0;
}
