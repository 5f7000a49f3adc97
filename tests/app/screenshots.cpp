// Renders Velorin's window in the states the README shows and writes each one
// as a PNG file:
//   screenshots OUTPUT_FOLDER REAL_STYLESHEET
// REAL_STYLESHEET is a framework's stylesheet; it is shown beside a small
// theme written here, in a temporary folder. Run by scripts/screenshots
// under a virtual X server; any platform works (the popovers are painted
// into the window's picture at their place on the screen).

#include "DarkPalette.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CardColumnView.h"
#include "canvas/NodeCanvasView.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "pickers/BoxShadowPickerButton.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"
#include "platform/UserDefaults.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <type_traits>

using namespace velorin;
using app::MainWindow;

namespace {

// A hand-written theme whose cards show what the previews draw.
const char themeCss[] = R"(:root {
    --brand: #2f7cf6;
    --brand-dark: #1d4fa8;
    --accent: #f6a623;
    --surface: #ffffff;
    --ink: #1f2933;
    --radius: 12px;
    --shadow: 0 4px 12px rgba(0, 0, 0, 0.15);
}

.button {
    color: #ffffff;
    background-color: var(--brand);
    border-radius: var(--radius);
    font-weight: 600;
    box-shadow: var(--shadow);
}

.button-secondary {
    color: var(--brand);
    background-color: #e8f0fe;
    border: 1px solid var(--brand);
    border-radius: var(--radius);
}

.badge {
    color: var(--ink);
    background-color: var(--accent);
    border-radius: 999px;
    font-weight: 700;
}

.card {
    background: linear-gradient(135deg, #fdfbfb, #ebedee);
    border: 1px dashed #9aa5b1;
    border-radius: 8px;
    box-shadow: 0 1px 3px rgba(0, 0, 0, 0.1);
}

.hero {
    color: #ffffff;
    background: linear-gradient(120deg, var(--brand), var(--brand-dark));
    display: flex;
    justify-content: space-between;
}

@media (max-width: 600px) {
    .hero {
        display: block;
    }
}
)";

// Lets the window settle: layouts, deferred refreshes and animations.
void settle(int milliseconds = 400)
{
    // Waits by running the event loop for the whole time rather than sleeping, so timers, layout
    // requests and repaints are handled meanwhile. It is a fixed wait, not tied to any condition.
    QTest::qWait(milliseconds);
}

// Takes the pictures and writes them into one folder. A failed write is reported and returned as
// false rather than ending the run, so the caller can go on with the other pictures.
class Shooter
{
public:
    explicit Shooter(QString output)
        : m_output(std::move(output))
    {
    }

    // The window's picture with every shown popover painted below its
    // opener (where a window manager would have put it).
    bool shoot(QWidget *window, const QString &name, QWidget *opener = nullptr)
    {
        // Callers change the selection or tab, or click a button, right before this call, so the
        // result has to be laid out before it is grabbed.
        settle();
        // A grab renders the window and its child widgets only. A popover is a top-level widget of
        // its own, so it has to be painted in afterwards.
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *popover = qobject_cast<pickers::Popover *>(widget);
            // The application's list also holds hidden widgets and other kinds of window; only
            // popovers still open belong in the picture.
            if (!popover || !popover->isVisible() || popover->hasClosed())
                continue;
            const QPixmap content = popover->grab();
            // Without an opener the popover keeps its place on the screen, taken relative to the
            // window: at (500, 300) with the window at (100, 50), it is drawn at (400, 250).
            QPoint at = popover->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint());
            if (opener) {
                // Centred under the opener with a gap of 4 pixels. For an opener 20 wide and a
                // popover 260 wide, the left edge is 10 - 130 = -120 from the opener's own.
                at = opener->mapTo(window, QPoint(opener->width() / 2 - content.width() / 2, opener->height() + 4));
                // Keeps a margin of 8 at both sides: in a picture 1280 wide, a popover 260 wide
                // starts between 8 and 1012. The clamp needs its lower bound not to exceed the
                // upper one, so the popover must be at least 16 narrower than the picture.
                at.setX(std::clamp(at.x(), 8, picture.width() - content.width() - 8));
            }
            painter.drawPixmap(at, content);
        }
        // Painting has to be finished before the pixmap is saved; the painter would otherwise stay
        // active on it until the function returns.
        painter.end();
        const QString file = QDir(m_output).filePath(name + QStringLiteral(".png"));
        if (!picture.save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return false;
        }
        std::printf("wrote %s\n", qPrintable(file));
        return true;
    }

private:
    QString m_output;
};

// The caller owns the window and deletes it. An empty folder leaves the configuration without one,
// which gives the welcome screen.
MainWindow *openWindow(const QString &folder)
{
    app::WindowConfig config;
    if (!folder.isEmpty())
        config.folderUrlPath = folder;
    auto *window = new app::MainWindow(config);
    window->resize(1280, 800);
    window->show();
    (void)QTest::qWaitFor([window] { return !window->workspace()->hasScanPending(); }, 30000);
    settle();
    return window;
}

// Compares the bare file name, not the path; the first match wins, and null means there is none.
model::CSSFilePtr fileNamed(const workspace::Workspace &workspace, const QString &name)
{
    for (const model::CSSFilePtr &file : workspace.files()) {
        if (file->name() == name)
            return file;
    }
    return nullptr;
}

// Rules inside a media query are passed over: the theme has .hero twice, and only the top-level
// one would be found. The selector must match exactly.
model::CSSRulesetPtr rulesetNamed(const model::CSSFile &file, const QString &selector)
{
    for (const model::CSSRulesetPtr &ruleset : file.rulesets()) {
        if (ruleset->selector() == selector && !ruleset->mediaQuery())
            return ruleset;
    }
    return nullptr;
}

// Sets both the whole selection and the one focused rule, which is the first of the list. The list
// must hold at least one rule and no null.
void select(workspace::Workspace &workspace, const QList<model::CSSRulesetPtr> &rulesets)
{
    // Takes the container type from the getter, stripped of reference and const so that it can be
    // filled here.
    std::remove_cvref_t<decltype(workspace.selectedRulesetIds())> ids;
    for (const model::CSSRulesetPtr &ruleset : rulesets)
        ids.insert(ruleset->id());
    workspace.setSelectedRulesetIds(ids);
    workspace.setSelectedRuleset(rulesets.first());
}

// Finds a row by way of the focused rule: the property's name gives its id, and the id gives the
// row. If a name is declared twice, the first declaration counts. The panel must have caught up
// with the selection, so callers settle first.
properties::PropertyRowView *rowOf(MainWindow *window, const QString &name)
{
    auto *panel = window->findChild<properties::PropertyEditorView *>();
    const model::CSSRulesetPtr shown = window->workspace()->selectedRuleset();
    if (!panel || !shown)
        return nullptr;
    for (const model::CSSProperty &property : shown->properties()) {
        if (property.name == name)
            return panel->listView()->rowFor(property.id);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    // Fusion draws from the application's palette and looks alike on different desktops, which the
    // light and dark passes below rely on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Qt has already taken out the options it handles itself, such as -platform, so the count is
    // the program's name plus the two folders and files given.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: screenshots OUTPUT_FOLDER REAL_STYLESHEET\n", stderr);
        return 2;
    }
    const QString output = arguments.at(1);
    QDir().mkpath(output);

    QTemporaryDir scratch;
    // Comes before the first use of the preferences, so that the settings below go to the scratch
    // folder instead of the user's own file.
    platform::UserDefaults::setStandardFile(scratch.filePath(QStringLiteral("settings.conf")));
    model::AppPreferences::shared().setAutoSave(false);
    model::AppPreferences::shared().setRestoreSession(false);
    const QString folder = scratch.filePath(QStringLiteral("my-site"));
    QDir().mkpath(folder);
    // The copy gets this fixed name whatever the source is called, because the files are looked up
    // by it later.
    if (!QFile::copy(arguments.at(2), QDir(folder).filePath(QStringLiteral("bootstrap-reboot.css")))) {
        std::fprintf(stderr, "could not copy %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    QFile theme(QDir(folder).filePath(QStringLiteral("theme.css")));
    if (!theme.open(QIODevice::WriteOnly) || theme.write(themeCss) < 0)
        return 1;
    // Closing flushes the buffered text to disk before a window scans the folder.
    theme.close();

    Shooter shooter(output);
    // Combined with &=, which does not short-circuit, so each later picture is still taken after
    // one has failed.
    bool ok = true;
    // Kept before the loop replaces the application's palette.
    const QPalette light = QApplication::palette();

    // The welcome screen.
    {
        MainWindow *window = openWindow(QString());
        ok &= shooter.shoot(window, QStringLiteral("welcome"));
        delete window;
    }

    // The light pass makes six pictures and the dark one three; with the welcome screen that is
    // ten.
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? test::darkPalette() : light);
        MainWindow *window = openWindow(folder);
        workspace::Workspace &workspace = *window->workspace();

        // The cards of the framework's stylesheet, one selected.
        workspace.setSelectedFile(fileNamed(workspace, QStringLiteral("bootstrap-reboot.css")));
        // Gives the cards time to be built for the new file before one is selected.
        settle();
        select(workspace, {rulesetNamed(*workspace.selectedFile(), QStringLiteral("h1"))});
        ok &= shooter.shoot(window, dark ? QStringLiteral("cards-dark") : QStringLiteral("cards-light"));

        // The theme's cards, three selected: the panel shows their shared
        // declarations, "Mixed" where the values differ.
        const model::CSSFilePtr themeFile = fileNamed(workspace, QStringLiteral("theme.css"));
        workspace.setSelectedFile(themeFile);
        settle();
        // All three rules declare color, background-color and border-radius, each with differing
        // values: the radius is var(--radius) twice and 999px in .badge. The box-shadow is in
        // .button alone, so it is not shared.
        select(workspace,
               {rulesetNamed(*themeFile, QStringLiteral(".button")),
                rulesetNamed(*themeFile, QStringLiteral(".button-secondary")),
                rulesetNamed(*themeFile, QStringLiteral(".badge"))});
        ok &= shooter.shoot(window, dark ? QStringLiteral("panel-mixed-dark") : QStringLiteral("panel-mixed"));

        if (!dark) {
            // The colour editor, opened from the swatch of a row.
            select(workspace, {rulesetNamed(*themeFile, QStringLiteral(".button-secondary"))});
            // The row is looked up in the panel, which first has to show the newly selected rule.
            settle();
            if (properties::PropertyRowView *row = rowOf(window, QStringLiteral("background-color"))) {
                QTest::mouseClick(row->colorSwatch(), Qt::LeftButton);
                ok &= shooter.shoot(window, QStringLiteral("color-editor"), row->colorSwatch());
                // The popover has to be gone before the next picture, since each shown one is
                // painted in. The pointer is tested because it may already be empty.
                if (auto *picker = qobject_cast<pickers::CSSColorPicker *>(row->colorSwatch()))
                    if (picker->holder()->popover)
                        picker->holder()->popover->close();
            } else {
                // A missing row skips the picture but still makes the run fail at the end.
                ok = false;
            }

            // The shadow editor, opened from its button.
            select(workspace, {rulesetNamed(*themeFile, QStringLiteral(".card"))});
            settle();
            if (properties::PropertyRowView *row = rowOf(window, QStringLiteral("box-shadow"))) {
                QTest::mouseClick(row->editorButton(), Qt::LeftButton);
                ok &= shooter.shoot(window, QStringLiteral("shadow-editor"), row->editorButton());
                if (auto *button = qobject_cast<pickers::PickerButton *>(row->editorButton()))
                    if (button->holder()->popover)
                        button->holder()->popover->close();
            } else {
                ok = false;
            }

            // The variables tab.
            workspace.setCanvasTab(workspace::CanvasTab::Variables);
            ok &= shooter.shoot(window, QStringLiteral("variables"));

            // Returns to the cards, where the dark pass still is at this point, so both go on from
            // the same tab.
            workspace.setCanvasTab(workspace::CanvasTab::Rulesets);
        }

        // The code tab on the framework's stylesheet, its caret on the rule
        // focused on the cards.
        const model::CSSFilePtr reboot = fileNamed(workspace, QStringLiteral("bootstrap-reboot.css"));
        workspace.setSelectedFile(reboot);
        settle();
        select(workspace, {rulesetNamed(*reboot, QStringLiteral("h1"))});
        workspace.setCanvasTab(workspace::CanvasTab::Code);
        ok &= shooter.shoot(window, dark ? QStringLiteral("code-dark") : QStringLiteral("code"));
        workspace.setCanvasTab(workspace::CanvasTab::Rulesets);
        delete window;
        // Lets events left over from the closed window run before the palette changes and the next
        // one opens.
        settle();
    }
    // Zero means that each picture was written and both editor rows were found.
    return ok ? 0 : 1;
}
