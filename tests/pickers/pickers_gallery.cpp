// Shows each value editor in its popover over a window and saves pictures
// of them, for looking at the editors by eye (light and dark palettes):
//   pickers_gallery OUTPUT_FOLDER [dark]
// Run it under a display server (xvfb-run works); it is not a test.

#include "DarkPalette.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/ColorPanel.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/FlexPropertyPopover.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velorin::pickers;

namespace {

// The name comes without an ending; ".png" is added here, and QPixmap::save takes the picture
// format from it. Folder "out" and name "flex-wrap-dark" give out/flex-wrap-dark.png, written over
// a picture already there.
void save(const QPixmap &pixmap, const QString &folder, const QString &name)
{
    pixmap.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Exits with 2 when no output folder is given, with 1 as soon as the window or a popover fails to
// appear, and with 0 once it has gone through all the pictures. Pictures saved before a failure
// stay in the folder.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Fusion is drawn by Qt itself and follows the application's palette, so the dark palette set
    // below shows whatever the desktop's own style is.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStringList arguments = QApplication::arguments();
    // The program's own name is the first entry, so the folder is the second and the theme the
    // third.
    if (arguments.size() < 2)
        return 2;
    const QString folder = arguments.at(1);
    QDir().mkpath(folder);
    // Only the exact word "dark" counts; with another word, or none, the pictures are light and
    // named so.
    const bool dark = arguments.size() > 2 && arguments.at(2) == u"dark";
    if (dark)
        QApplication::setPalette(velorin::test::darkPalette());
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

    QMainWindow window;
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *field = new QLineEdit(QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.1)"));
    layout->addWidget(field);
    auto *picker = new CSSColorPicker(QStringLiteral("rgba(59, 130, 246, 0.6)"), {});
    layout->addWidget(picker);
    layout->addStretch();
    window.setCentralWidget(central);
    window.setGeometry(100, 80, 700, 560);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;
    field->setFocus();

    // One editor to show: name begins the file names, property and value are handed to the editor,
    // and flex chooses which of the two editors is built.
    struct Shot
    {
        QString name;
        QString property;
        QString value;
        bool flex;
    };
    const QList<Shot> shots{
        {QStringLiteral("shadow-empty"), QStringLiteral("box-shadow"), QStringLiteral("none"), false},
        {QStringLiteral("shadow-layers"), QStringLiteral("box-shadow"),
         QStringLiteral("0 10px 15px -3px rgba(0,0,0,0.3), inset 0 4px 6px -4px #00000080, -12.25px 4em 50px red"),
         false},
        {QStringLiteral("shadow-text"), QStringLiteral("text-shadow"), QStringLiteral("2px 2px 4px rgba(0,0,0,.5)"),
         false},
        {QStringLiteral("shadow-unreadable"), QStringLiteral("box-shadow"), QStringLiteral("0 1px 2px var(--shade)"),
         false},
        {QStringLiteral("flex-direction"), QStringLiteral("flex-direction"), QStringLiteral("row-reverse"), true},
        {QStringLiteral("flex-wrap"), QStringLiteral("flex-wrap"), QStringLiteral("wrap"), true},
        {QStringLiteral("justify-content"), QStringLiteral("justify-content"), QStringLiteral("space-between"), true},
        {QStringLiteral("align-items"), QStringLiteral("align-items"), QStringLiteral("baseline"), true},
        {QStringLiteral("align-content"), QStringLiteral("align-content"), QStringLiteral("stretch"), true},
    };

    // One holder serves the whole list, so each popover is closed at the end of its turn before
    // the next is opened.
    PopoverHolder holder;
    for (const Shot &shot : shots) {
        Popover *popover = openFromKeyboard(
            holder,
            [&shot](Popover &) -> QWidget * {
                if (shot.flex)
                    return new FlexPropertyPopover(shot.property, shot.value, nullptr);
                return new BoxShadowPopover(shot.property, shot.value, nullptr);
            },
            nullptr);
        if (!popover)
            return 1;
        if (!QTest::qWaitForWindowExposed(popover))
            return 1;
        // Exposed only means that the window is on screen; running the event loop a little longer
        // lets pending layout and painting finish before the grab.
        QTest::qWait(200);
        // Each shot gives the popover alone and then the whole screen, for example
        // flex-wrap-dark.png and flex-wrap-dark-screen.png.
        save(popover->grab(), folder, shot.name + u'-' + theme);
        save(window.screen()->grabWindow(0), folder, shot.name + u'-' + theme + QStringLiteral("-screen"));
        // The cast gives null for the flex editors, so a menu picture is made only for a shadow
        // editor that has a preset button.
        if (auto *editor = qobject_cast<BoxShadowPopover *>(popover->content()); editor && editor->presetMenuButton()) {
            // The preset menu, open over the editor.
            QTimer::singleShot(300, &window, [&window, &folder, &theme, &shot] {
                save(window.screen()->grabWindow(0), folder, shot.name + u'-' + theme + QStringLiteral("-menu"));
                // Closing the menu is what lets showMenu() below return; without it the run would
                // stand still here.
                if (QWidget *menu = QApplication::activePopupWidget())
                    menu->close();
            });
            // showMenu() blocks until the menu is closed, so the timer has to be started before
            // it. The timer fires in the menu's own event loop, and the references it captured are
            // still alive then.
            editor->presetMenuButton()->showMenu();
        }
        popover->close();
        QTest::qWait(100);
    }
    // The colour popover from the keyboard, then the colour panel.
    field->setFocus();
    // This popover belongs to the picker's own holder, not to the one used in the loop, so it is
    // looked up there.
    picker->requestOpenFromKeyboard();
    Popover *popover = picker->holder()->popover;
    if (!popover || !QTest::qWaitForWindowExposed(popover))
        return 1;
    QTest::qWait(400);
    save(popover->grab(), folder, QStringLiteral("color-popover-") + theme);
    save(window.screen()->grabWindow(0), folder, QStringLiteral("color-popover-") + theme + QStringLiteral("-screen"));
    auto *content = qobject_cast<ColorPickerPopover *>(popover->content());
    // The click opens the shared colour panel, whose dialog is then fetched from ColorPanel rather
    // than from the popover.
    content->panelButton()->click();
    QTest::qWait(400);
    QColorDialog *dialog = ColorPanel::instance()->dialog();
    save(dialog->grab(), folder, QStringLiteral("color-panel-") + theme);
    save(window.screen()->grabWindow(0), folder, QStringLiteral("color-panel-") + theme + QStringLiteral("-screen"));
    dialog->close();
    return 0;
}
