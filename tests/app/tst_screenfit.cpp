#include "AppFixture.h"
#include "ScanWaiting.h"
#include "TemporarySettings.h"

#include "ContentView.h"
#include "MainWindow.h"

#include "properties/ElidedLabel.h"
#include "properties/PropertyRowView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

using namespace velorin;
using app::ContentView;
using app::MainWindow;
using test::writeFile;

Q_DECLARE_METATYPE(ContentView::Content)

// A window on a screen smaller than its designed sizes (1600 × 1000 pixels
// at 200 %, as the test is run): it fits the screen, and so do its minimums,
// on every screen the window shows, also in a larger font than the
// platform's; every button stays inside it, and the panel's values keep
// their room before the names do.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void panelValuesKeepTheirRoom();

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
    QVERIFY2(screen->availableGeometry().width() < MainWindow::minimumWindowSize.width(),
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
    QTest::addColumn<int>("fontGrowth");   // points added to the platform's font
    QTest::addColumn<bool>("openedLater"); // the folder opens once the window is up

    for (const int growth : {0, 4}) {
        const QByteArray font = growth ? " in a larger font" : "";
        QTest::newRow("welcome screen" + font) << QString() << ContentView::Content::Welcome << growth << false;
        QTest::newRow("empty folder" + font)
            << QStringLiteral("empty") << ContentView::Content::EmptyFolder << growth << false;
        QTest::newRow("cards, panel and tool bar" + font)
            << QStringLiteral("site") << ContentView::Content::Split << growth << false;
        QTest::newRow("tool bar comes after showing" + font)
            << QStringLiteral("site") << ContentView::Content::Split << growth << true;
    }
}

void tst_ScreenFit::windowFitsTheScreen()
{
    QFETCH(QString, folder);
    QFETCH(ContentView::Content, content);
    QFETCH(int, fontGrowth);
    QFETCH(bool, openedLater);

    const QFont platformFont = QApplication::font();
    const auto restoreFont = qScopeGuard([platformFont] { QApplication::setFont(platformFont); });
    QFont font = platformFont;
    font.setPointSizeF(font.pointSizeF() + fontGrowth);
    QApplication::setFont(font);

    app::WindowConfig config;
    if (!folder.isEmpty() && !openedLater)
        config.folderUrlPath = path(folder);
    auto *window = new MainWindow(config);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (openedLater)
        window->workspace()->openFolder(QUrl::fromLocalFile(path(folder)));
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
    QVERIFY2(window->minimumSize().width() <= available.width() && window->minimumSize().height() <= available.height(),
             qPrintable(QStringLiteral("minimum size %1×%2")
                            .arg(window->minimumSize().width())
                            .arg(window->minimumSize().height())));
    window->resize(minimum);
    QTRY_VERIFY(available.contains(window->frameGeometry()));

    // Every button of the window is inside it (those in a scrolled list
    // may lie out of sight, and are left out).
    const auto outside = [window] {
        QStringList found;
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(window) || button->size().isEmpty())
                continue;
            bool scrolled = false;
            for (const QWidget *up = button->parentWidget(); up && up != window; up = up->parentWidget())
                scrolled = scrolled || qobject_cast<const QAbstractScrollArea *>(up);
            const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
            if (!scrolled && !window->rect().contains(area))
                found.append(QStringLiteral("%1 \"%2\" at %3,%4 %5×%6")
                                 .arg(QString::fromLatin1(button->metaObject()->className()), button->objectName())
                                 .arg(area.x())
                                 .arg(area.y())
                                 .arg(area.width())
                                 .arg(area.height()));
        }
        return found;
    };
    QTRY_COMPARE(outside(), QStringList());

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

void tst_ScreenFit::panelValuesKeepTheirRoom()
{
    // Narrow enough that the names' column and the values cannot both have
    // their width, wide enough for a name's first letters and the values.
    QVERIFY(writeFile(path(QStringLiteral("values/a.css")),
                      ".a { padding: 1.5rem 2rem; margin: 0 auto 1.5rem; border-radius: 8px; }\n"));
    app::WindowConfig config;
    config.folderUrlPath = path(QStringLiteral("values"));
    auto *window = new MainWindow(config);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    test::waitForScans(*window->workspace());
    QTRY_COMPARE(window->contentView()->content(), ContentView::Content::Split);
    window->workspace()->setSelectedRuleset(window->workspace()->selectedFile()->rulesets().first());

    const auto cutValues = [window] {
        QStringList cut;
        const QList<properties::PropertyRowView *> rows = window->findChildren<properties::PropertyRowView *>();
        if (rows.size() != 3)
            return QStringList{QStringLiteral("%1 rows").arg(rows.size())};
        const QStringList values = {QStringLiteral("1.5rem 2rem"), QStringLiteral("0 auto 1.5rem"),
                                    QStringLiteral("8px")};
        for (const properties::PropertyRowView *row : rows) {
            for (const properties::ElidedLabel *label : row->findChildren<properties::ElidedLabel *>()) {
                if (values.contains(label->text()) && (!label->isVisible() || label->isElided()))
                    cut.append(label->text());
            }
        }
        return cut;
    };
    QTRY_COMPARE(cutValues(), QStringList());
}

QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
