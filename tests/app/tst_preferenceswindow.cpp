/*
 * Tests the settings window against a settings file of its own, new for each test. Stored values
 * go through UserDefaults to AppPreferences and on to the check boxes, and a click takes the same
 * path back. The tests build these objects in that order, as each refers to the one before. The
 * later tests deal with the window itself: closing by key, its place over the calling window, and
 * the focus it shows on opening.
 */
#include "AppFixture.h"

#include "PreferencesWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QMainWindow>
#include <QScreen>
#include <QStyleOptionButton>

using namespace velorin;
using app::PreferencesWindow;
using model::AppPreferences;
using platform::UserDefaults;

// The settings window: what it shows, and that a flip is stored at once.
class tst_PreferencesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The directory is new, so the settings file does not exist yet and each test starts as a
    // first launch would.
    void init();
    void cleanup();

    void firstLaunchShowsTheDefaults();
    void flipIsStoredAtOnce_data();
    void flipIsStoredAtOnce();
    void followsChangesMadeElsewhere();
    void closesFromTheKeyboard_data();
    void closesFromTheKeyboard();
    void opensOverItsWindow_data();
    void opensOverItsWindow();
    void opensWithTheFocusShown();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its file lies inside m_dir, so it is declared after it: members are destroyed in reverse
    // order, and cleanup() keeps to that order too.
    std::unique_ptr<UserDefaults> m_defaults;
};

void tst_PreferencesWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("settings.conf")));
}

void tst_PreferencesWindow::cleanup()
{
    m_defaults.reset();
    m_dir.reset();
}

void tst_PreferencesWindow::firstLaunchShowsTheDefaults()
{
    AppPreferences preferences(*m_defaults);
    PreferencesWindow window(preferences);
    QCOMPARE(window.restoreSessionBox()->text(), u"Restore last session on launch"_qs);
    QVERIFY(window.restoreSessionBox()->isChecked());
    QCOMPARE(window.autoSaveBox()->text(), u"Auto-save on change"_qs);
    // Auto-save is the one setting that starts off, which is why it is also the one that
    // flipIsStoredAtOnce() expects to be stored as true.
    QVERIFY(!window.autoSaveBox()->isChecked());
    QCOMPARE(window.showNodeStylingBox()->text(), u"Show ruleset node styling"_qs);
    QVERIFY(window.showNodeStylingBox()->isChecked());
    QCOMPARE(window.showColorSwatchesBox()->text(), u"Show color swatches"_qs);
    QVERIFY(window.showColorSwatchesBox()->isChecked());
}

void tst_PreferencesWindow::flipIsStoredAtOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored"); // after one click on a box at its default

    QTest::newRow("restore session") << u"pref.restoreSession"_qs << false;
    QTest::newRow("auto-save") << u"pref.autoSave"_qs << true;
    QTest::newRow("node styling") << u"pref.showNodeStyling"_qs << false;
    QTest::newRow("color swatches") << u"pref.showColorSwatches"_qs << false;
}

void tst_PreferencesWindow::flipIsStoredAtOnce()
{
    QFETCH(QString, key);
    QFETCH(bool, stored);

    {
        // The block ends the first window and its preferences before the second reading.
        // m_defaults stays alive, so the value must be readable from the path without waiting for
        // its destruction.
        AppPreferences preferences(*m_defaults);
        PreferencesWindow window(preferences);
        window.show();
        const QHash<QString, QCheckBox *> boxes = {
            {u"pref.restoreSession"_qs, window.restoreSessionBox()},
            {u"pref.autoSave"_qs, window.autoSaveBox()},
            {u"pref.showNodeStyling"_qs, window.showNodeStylingBox()},
            {u"pref.showColorSwatches"_qs, window.showColorSwatchesBox()},
        };
        boxes.value(key)->click();
        QCOMPARE(boxes.value(key)->isChecked(), stored);
        // Compared as an optional, because an empty one is not equal to a stored false: a key that
        // was never written fails in the three rows expecting false.
        QCOMPARE(m_defaults->boolValue(key), std::optional<bool>(stored));
    }
    // As at the next launch: a fresh object reads the stored value.
    UserDefaults relaunched(m_dir->filePath(QStringLiteral("settings.conf")));
    AppPreferences preferences(relaunched);
    PreferencesWindow window(preferences);
    const bool shown = key == u"pref.restoreSession" ? window.restoreSessionBox()->isChecked()
        : key == u"pref.autoSave"                    ? window.autoSaveBox()->isChecked()
        : key == u"pref.showNodeStyling"             ? window.showNodeStylingBox()->isChecked()
                                                     : window.showColorSwatchesBox()->isChecked();
    QCOMPARE(shown, stored);
}

void tst_PreferencesWindow::followsChangesMadeElsewhere()
{
    AppPreferences preferences(*m_defaults);
    PreferencesWindow window(preferences);
    // Both new values are the opposite of the defaults, and the boxes are read straight afterwards
    // with no event loop turn, so they must follow the change at once.
    preferences.setAutoSave(true);
    preferences.setShowColorSwatches(false);
    QVERIFY(window.autoSaveBox()->isChecked());
    QVERIFY(!window.showColorSwatchesBox()->isChecked());
    QCOMPARE(m_defaults->boolValue(u"pref.autoSave"), std::optional<bool>(true));
}

void tst_PreferencesWindow::closesFromTheKeyboard_data()
{
    QTest::addColumn<QKeySequence>("keys");

    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
}

void tst_PreferencesWindow::closesFromTheKeyboard()
{
    QFETCH(QKeySequence, keys);

    AppPreferences preferences(*m_defaults);
    PreferencesWindow window(preferences);
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only while its window is active, so without this wait the focus
    // check below could not succeed.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The keys reach the window through the focused box, which has no use
    // for them.
    window.autoSaveBox()->setFocus();
    QTRY_VERIFY(window.autoSaveBox()->hasFocus());

    QTest::keySequence(&window, keys);
    QTRY_VERIFY(!window.isVisible());
    // Shows that the key closed the window without also flipping the focused box.
    QVERIFY(!window.autoSaveBox()->isChecked());
}

// It opens over the window it was called from, whole on that window's
// screen, and a screen reader hears a dialog.
void tst_PreferencesWindow::opensOverItsWindow_data()
{
    QTest::addColumn<QRect>("caller");
    QTest::newRow("in the middle") << QRect(300, 200, 900, 600);
    // This caller reaches from x 1500 to 2400, with its middle at 1950. On a screen 1920 wide, a
    // settings window that was merely centred would lie partly outside.
    QTest::newRow("at the right edge") << QRect(1500, 100, 900, 600);
}

void tst_PreferencesWindow::opensOverItsWindow()
{
    QFETCH(QRect, caller);
    QMainWindow main;
    main.setGeometry(caller);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    AppPreferences preferences(*m_defaults);
    PreferencesWindow window(preferences, &main);
    window.showOver(&main);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect shown = window.geometry();
    const QRect screen = main.screen()->availableGeometry();
    QVERIFY2(screen.contains(shown),
             qPrintable(u"%1,%2 %3x%4"_qs.arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    QVERIFY2(main.frameGeometry().intersects(shown), "not over its window");
    // Centred over its window; under a window manager the frames come a
    // moment after the windows and the window is placed before it has one,
    // so its centre may stand off by its frame's margins.
    if (screen.contains(main.frameGeometry())) {
        // The horizontal and vertical distances between the two frame centres, added together. It
        // is a lambda so that each retry below measures afresh.
        const auto offCentre = [&] {
            return (window.frameGeometry().center() - main.frameGeometry().center()).manhattanLength();
        };
        // The room the frame takes in width plus height. Without a frame it is 0 and the tolerance
        // is 2 pixels; borders of 2 and a title bar with border of 31 give 33, so 35.
        const auto margins = [&] {
            const QRect frame = window.frameGeometry();
            const QRect inside = window.geometry();
            return frame.width() - inside.width() + frame.height() - inside.height();
        };
        QTRY_VERIFY2(offCentre() <= 2 + margins(), qPrintable(QString::number(offCentre())));
    }
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(node);
    QCOMPARE(node->role(), QAccessible::Dialog);
}

// The keyboard is in the first box when the window opens, and the box
// shows it before any key is pressed.
void tst_PreferencesWindow::opensWithTheFocusShown()
{
    QMainWindow main;
    main.setGeometry(200, 200, 900, 600);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    AppPreferences preferences(*m_defaults);
    PreferencesWindow window(preferences, &main);
    window.showOver(&main);
    // The focus check needs an active window, and no key may be sent to get there, since that
    // could itself switch on the focus display.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.restoreSessionBox()->hasFocus());

    QStyleOptionButton option;
    // Fills the option from the box's present state, as a style would get it for drawing. The
    // keyboard flag comes from an attribute of the window, so having focus alone does not set it.
    option.initFrom(window.restoreSessionBox());
    QVERIFY(option.state & QStyle::State_HasFocus);
    QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
}

QTEST_MAIN(tst_PreferencesWindow)
#include "tst_preferenceswindow.moc"
