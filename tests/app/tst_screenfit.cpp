#include "AppFixture.h"
#include "ScanWaiting.h"
#include "TemporarySettings.h"

#include "ContentView.h"
#include "MainWindow.h"

#include <QScreen>
#include <QWindow>

using namespace velorin;
using app::ContentView;
using app::MainWindow;
using test::writeFile;

Q_DECLARE_METATYPE(ContentView::Content)

// A window on a screen smaller than its designed sizes (1600 × 1000 pixels
// at 200 %, as the test is run): it fits the screen, and so do its minimums,
// on every screen the window shows.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();

private:
    QString path(const QString &relative) const { return QDir(m_dir->path()).filePath(relative); }

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ScreenFit::initTestCase()
{
    QVERIFY(m_settings.isValid());
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The screen the test is meant for; elsewhere it would prove nothing.
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QVERIFY2(screen->availableGeometry().width() < MainWindow::minimumContentSize.width(),
             "run through ctest, which gives the test its small screen");
}

void tst_ScreenFit::init()
{
    test::resetSession();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(path(QStringLiteral("site/a.css")), ".a { color: red; }\n.b { margin: 0; }\n"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
}

void tst_ScreenFit::cleanup()
{
    test::closeEverything();
    m_dir.reset();
}

void tst_ScreenFit::windowFitsTheScreen_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<ContentView::Content>("content");

    QTest::newRow("welcome screen") << QString() << ContentView::Content::Welcome;
    QTest::newRow("empty folder") << QStringLiteral("empty") << ContentView::Content::EmptyFolder;
    QTest::newRow("cards, panel and tool bar") << QStringLiteral("site") << ContentView::Content::Split;
}

void tst_ScreenFit::windowFitsTheScreen()
{
    QFETCH(QString, folder);
    QFETCH(ContentView::Content, content);

    app::WindowConfig config;
    if (!folder.isEmpty())
        config.folderUrlPath = path(folder);
    auto *window = new MainWindow(config);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    test::waitForScans(*window->workspace());
    QTRY_COMPARE(window->contentView()->content(), content);
    if (content == ContentView::Content::Split)
        window->workspace()->setSelectedRuleset(window->workspace()->selectedFile()->rulesets().first());

    const QRect available = window->screen()->availableGeometry();
    // The whole window, frame and all.
    QTRY_VERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("window %1×%2 on a screen of %3×%4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    // Its minimum fits too, and is what the layout asks for: the window can
    // be made that small, and nothing inside wants more.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    QVERIFY2(minimum.width() <= available.width() && minimum.height() <= available.height(),
             qPrintable(QStringLiteral("minimum %1×%2").arg(minimum.width()).arg(minimum.height())));
    window->resize(minimum);
    QTRY_VERIFY(available.contains(window->frameGeometry()));

    // Side by side, none over another and none past the window's edge,
    // once the panel has come in.
    if (content == ContentView::Content::Split) {
        const auto overlaps = [window] {
            QRect previous;
            for (const char *name : {"sidebarColumn", "contentColumn", "detailColumn"}) {
                const auto *column = window->findChild<QWidget *>(QString::fromLatin1(name));
                if (!column || !column->isVisible() || column->width() == 0)
                    return QStringLiteral("%1 not shown").arg(QString::fromLatin1(name));
                const QRect area(column->mapTo(window, QPoint(0, 0)), column->size());
                if (area.left() <= previous.right() || area.right() >= window->width())
                    return QStringLiteral("%1 at %2..%3, after %4, in %5")
                        .arg(QString::fromLatin1(name))
                        .arg(area.left())
                        .arg(area.right())
                        .arg(previous.right())
                        .arg(window->width());
                previous = area;
            }
            return QString();
        };
        QTRY_COMPARE(overlaps(), QString());
    }
}

QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
