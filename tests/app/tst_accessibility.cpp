#include "AppFixture.h"
#include "ScannedWindow.h"
#include "TemporarySettings.h"

#include "Accessibility.h"
#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"
#include "SplitView.h"

#include "canvas/CardColumnView.h"
#include "look/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QTest>

using namespace velorin;
using app::MainWindow;
using test::writeFile;

Q_DECLARE_METATYPE(velorin::workspace::CanvasTab)

namespace {

const QByteArray siteCss =
    ":root {\n    --brand: #336699;\n}\n\n.card {\n    color: var(--brand);\n    margin: 4px;\n}\n\n"
    "@media (max-width: 600px) {\n    .card {\n        padding: 2px;\n    }\n}\n\n.title {\n    font-weight: 700;\n}\n";

// What a screen reader finds under a node, as it walks the tree: the
// shown nodes that say they hold the keyboard, and those of a kind it
// cannot make sense of.
struct Census
{
    QStringList focused;
    QStringList wrong; // role and name of each node of the wrong kind
    int shown = 0;

    static QString describe(QAccessibleInterface *node)
    {
        return QString::number(int(node->role()), 16) + u' ' + node->text(QAccessible::Name);
    }

    void walk(QAccessibleInterface *node, int depth = 0)
    {
        QVERIFY(depth < 64);
        const QAccessible::State state = node->state();
        if (state.invisible)
            return;
        ++shown;
        const QAccessible::Role role = node->role();
        if (state.focused)
            focused.append(describe(node));
        // A filler that takes the keyboard, a grip, a tab switch read as a
        // check box.
        if ((role == QAccessible::Client && (state.focused || state.focusable)) || role == QAccessible::Grip
            || (role == QAccessible::CheckBox && node->parent() && node->parent()->role() != QAccessible::Dialog))
            wrong.append(describe(node));
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            QVERIFY2(child, qPrintable(describe(node) + u" lacks child "_qs + QString::number(i)));
            QCOMPARE(node->indexOfChild(child), i);
            walk(child, depth + 1);
        }
    }
};

} // namespace

// The window as a screen reader walks it: a role for every control, one
// node focused at a time, popups reachable from the application.
class tst_Accessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void oneFocusedNodePerTab_data();
    void oneFocusedNodePerTab();
    void dividersAreSeparators();
    void containersSayFocusedOnlyForThemselves();
    void popupsAreListedByTheApplication();

private:
    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    bool openWindow();

    velorin::test::TemporarySettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
};

void tst_Accessibility::initTestCase()
{
    app::installAccessibility();
    QVERIFY(m_settings.isValid() && m_dir.isValid());
    QVERIFY(QDir().mkpath(path(u"site"_qs)));
    QVERIFY(writeFile(path(u"site/site.css"_qs), siteCss));
    m_application = std::make_unique<app::Application>();
    m_application->setQuitHandler([] {});
}

void tst_Accessibility::init()
{
    test::resetSession();
}

void tst_Accessibility::cleanup()
{
    test::closeEverything();
}

void tst_Accessibility::cleanupTestCase()
{
    m_application.reset();
    test::closeEverything();
}

bool tst_Accessibility::openWindow()
{
    m_window = test::openScannedWindow(*m_application, path(u"site"_qs));
    if (!m_window)
        return false;
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    return QTest::qWaitFor([this] { return workspace().selectedFile() != nullptr; });
}

void tst_Accessibility::oneFocusedNodePerTab_data()
{
    QTest::addColumn<QStringList>("keys"); // after the file is open, to whatever has the focus
    QTest::addColumn<QString>("focused");  // the one node that says so

    QTest::newRow("cards: first card, then a range") << QStringList{"ctrl+1", "down", "shift+down"} << ".card";
    QTest::newRow("variables") << QStringList{"ctrl+2", "down"} << "--brand: #336699";
    QTest::newRow("code") << QStringList{"ctrl+3"} << "Code";
}

void tst_Accessibility::oneFocusedNodePerTab()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, focused);
    QVERIFY(openWindow());
    for (const QString &key : keys) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
        const bool shift = key.startsWith(u"shift+");
        const bool ctrl = key.startsWith(u"ctrl+");
        const QString bare = key.sliced(key.indexOf(u'+') + 1);
        Qt::Key code = bare == u"down" ? Qt::Key_Down : Qt::Key(Qt::Key_0 + bare.toInt());
        Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : ctrl ? Qt::ControlModifier : Qt::NoModifier;
        QTest::keyClick(target, code, modifiers);
        QVERIFY(test::letOneTurnPass());
    }
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != m_window.data());

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window.data());
    Census census;
    census.walk(window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(census.shown > 40, qPrintable(QString::number(census.shown)));
    QCOMPARE(census.wrong, QStringList());
    QCOMPARE(census.focused, QStringList{census.focused.value(0)});
    QVERIFY2(census.focused.first().endsWith(u' ' + focused), qPrintable(census.focused.first()));
}

void tst_Accessibility::dividersAreSeparators()
{
    app::SplitView split(new QWidget, new QWidget, app::SplitView::Pane::First, 100);
    split.resize(400, 200);
    split.show();
    QVERIFY(QTest::qWaitForWindowExposed(&split));
    QAccessibleInterface *divider = QAccessible::queryAccessibleInterface(split.handle(1));
    QVERIFY(divider);
    QCOMPARE(divider->role(), QAccessible::Separator);
    QCOMPARE(divider->text(QAccessible::Name), u"Divider"_qs);

    // A frame drawn as a thin line, as the panels draw their dividers.
    for (const QFrame::Shape shape : {QFrame::HLine, QFrame::VLine}) {
        QFrame line;
        line.setFrameShape(shape);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&line);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Separator);
    }
}

// A scroll area's viewport hands the focus on to the area: only the area
// says it holds it.
void tst_Accessibility::containersSayFocusedOnlyForThemselves()
{
    QScrollArea area;
    area.setFocusPolicy(Qt::StrongFocus);
    area.setWidget(new QWidget);
    area.resize(200, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    area.setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(area.hasFocus());
    QVERIFY(area.viewport()->hasFocus()); // Qt's own answer, through the proxy
    QVERIFY(QAccessible::queryAccessibleInterface(&area)->state().focused);
    QVERIFY(!QAccessible::queryAccessibleInterface(area.viewport())->state().focused);
}

// Qt leaves popups out of the application's children; a screen reader
// must still reach an open one from there, and it names the application as
// its parent.
void tst_Accessibility::popupsAreListedByTheApplication()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    const int before = application->childCount();

    auto *popup = new QFrame(&window, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowTitle(u"Editor"_qs);
    popup->resize(100, 100);
    QPointer<QFrame> shown(popup);
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(popup);
    QCOMPARE(application->childCount(), before + 1);
    QCOMPARE(application->child(before), node);
    QCOMPARE(application->indexOfChild(node), before);
    QCOMPARE(node->parent(), application);
    QCOMPARE(application->focusChild(), node);
    popup->close();
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(application->childCount(), before);
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
