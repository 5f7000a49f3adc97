/*
 * Checks the value a window is opened for: its identity, its JSON form and its hash. The encoding
 * rows go out through toJson() and back through fromJson(), while the decoding rows feed
 * hand-written JSON to fromJson() alone and expect either a full value or an empty optional. The
 * rows build their values with config(), which pins the id, so two of them differ only in the
 * fields a row sets.
 */
#include "WindowConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using velorin::app::WindowConfig;

Q_DECLARE_METATYPE(std::optional<WindowConfig>)

namespace {

const QUuid fixedId = QUuid::fromString(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));

// Default construction gives each value its own id, as everyRequestIsNew() shows, so the id is
// overwritten here to make equality depend on the three arguments.
WindowConfig config(bool startEmpty, std::optional<QString> folder, std::optional<QString> file)
{
    WindowConfig value;
    value.id = fixedId;
    value.startEmpty = startEmpty;
    value.folderUrlPath = std::move(folder);
    value.selectedFilePath = std::move(file);
    return value;
}

} // namespace

// The value a window is opened for, and its JSON form.
class tst_WindowConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRequestIsNew();
    void encodingWritesPathsOnlyWhenSet_data();
    void encodingWritesPathsOnlyWhenSet();
    void decoding_data();
    void decoding();
    void startEmptyTellsValuesApart();
};

// Both values get the same folder and nothing else, so the inequality has to come from what each
// construction makes for itself.
void tst_WindowConfig::everyRequestIsNew()
{
    WindowConfig first;
    first.folderUrlPath = QStringLiteral("/site");
    WindowConfig second;
    second.folderUrlPath = QStringLiteral("/site");
    QVERIFY(first != second);
    QVERIFY(!first.startEmpty);
    QVERIFY(!first.selectedFilePath);
}

void tst_WindowConfig::encodingWritesPathsOnlyWhenSet_data()
{
    QTest::addColumn<WindowConfig>("value");
    QTest::addColumn<QStringList>("keys");

    const QStringList always = {QStringLiteral("id"), QStringLiteral("startEmpty")};
    QTest::newRow("no paths") << config(false, {}, {}) << always;
    QTest::newRow("folder") << config(false, QStringLiteral("/a"), {})
                            << (always + QStringList{QStringLiteral("folderURLPath")});
    QTest::newRow("folder and file")
        << config(true, QStringLiteral("/a"), QStringLiteral("/a/x.css"))
        << (always + QStringList{QStringLiteral("folderURLPath"), QStringLiteral("selectedFilePath")});
}

void tst_WindowConfig::encodingWritesPathsOnlyWhenSet()
{
    QFETCH(WindowConfig, value);
    QFETCH(QStringList, keys);

    const QByteArray json = value.toJson();
    QStringList written = QJsonDocument::fromJson(json).object().keys();
    // Both lists are sorted because the rows name keys in reading order: id, startEmpty,
    // folderURLPath becomes folderURLPath, id, startEmpty.
    written.sort();
    keys.sort();
    QCOMPARE(written, keys);
    QCOMPARE(WindowConfig::fromJson(json), std::optional<WindowConfig>(value));
}

void tst_WindowConfig::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<WindowConfig>>("expected");

    const std::optional<WindowConfig> unreadable;
    // toString() adds braces by default; the rows use the bare form of the id.
    const QByteArray id = fixedId.toString(QUuid::WithoutBraces).toLatin1();
    // A null path counts as no path, but a path of the wrong type, as in "folder a number", makes
    // the whole value unreadable.
    QTest::newRow("null paths read as absent")
        << QByteArray(R"({"id":")" + id + R"(","startEmpty":false,"folderURLPath":null,"selectedFilePath":null})")
        << std::optional<WindowConfig>(config(false, {}, {}));
    QTest::newRow("paths")
        << QByteArray(R"({"id":")" + id + R"(","startEmpty":true,"folderURLPath":"/a","selectedFilePath":"/a/b.css"})")
        << std::optional<WindowConfig>(config(true, QStringLiteral("/a"), QStringLiteral("/a/b.css")));
    // Both paths are good here, so the missing startEmpty alone causes the refusal.
    QTest::newRow("no startEmpty") << QByteArray(R"({"id":")" + id
                                                 + R"(","folderURLPath":"/a","selectedFilePath":"/a/b.css"})")
                                   << unreadable;
    QTest::newRow("no id") << QByteArray(R"({"startEmpty":false})") << unreadable;
    QTest::newRow("id not a UUID") << QByteArray(R"({"id":"x","startEmpty":false})") << unreadable;
    QTest::newRow("startEmpty a text") << QByteArray(R"({"id":")" + id + R"(","startEmpty":"false"})") << unreadable;
    QTest::newRow("folder a number") << QByteArray(R"({"id":")" + id + R"(","startEmpty":false,"folderURLPath":1})")
                                     << unreadable;
    // This is well-formed JSON whose top level is not an object.
    QTest::newRow("an array") << QByteArray("[]") << unreadable;
}

void tst_WindowConfig::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<WindowConfig>, expected);

    QCOMPARE(WindowConfig::fromJson(json), expected);
}

void tst_WindowConfig::startEmptyTellsValuesApart()
{
    const WindowConfig plain = config(false, QStringLiteral("/a"), {});
    const WindowConfig empty = config(true, QStringLiteral("/a"), {});
    QVERIFY(plain != empty);
    // Only equal values are compared by hash, since unequal ones may collide.
    QCOMPARE(velorin::app::qHash(plain), velorin::app::qHash(config(false, QStringLiteral("/a"), {})));
}

// No test here touches a widget, so a core application is enough.
QTEST_GUILESS_MAIN(tst_WindowConfig)
#include "tst_windowconfig.moc"
