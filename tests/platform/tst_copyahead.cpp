#include "platform/CopyAhead.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>

using velorin::platform::CopyAhead;

class tst_CopyAhead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCopyIsTakenOnceForWhatItCopies();
    void aCopyNotBegunIsLeftToTheEdit();
    void aDroppedCopyIsNotTaken();
};

namespace {

QString sampleText()
{
    QString text;
    for (int i = 0; i < 100'000; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

} // namespace

void tst_CopyAhead::aCopyIsTakenOnceForWhatItCopies()
{
    const QString text = sampleText();
    CopyAhead ahead;
    ahead.start(text, 1000, 50'000);
    ahead.waitUntilDone();
    // Another stretch, or another text with the same characters, is not
    // what was copied: the copy stays for the edit it was made for.
    QVERIFY(!ahead.take(text, 1000, 49'999));
    QVERIFY(!ahead.take(QString(text.constData(), text.size()), 1000, 50'000));
    QVERIFY(ahead.isPending());
    std::optional<QString> copy = ahead.take(text, 1000, 50'000);
    QVERIFY(copy);
    QCOMPARE(*copy, QStringView(text).sliced(1000, 50'000));
    // Its own characters, with room for the keys typed into it.
    QVERIFY(copy->isDetached());
    QVERIFY(copy->constData() != text.constData() + 1000);
    QVERIFY(copy->capacity() > copy->size());
    QVERIFY(!ahead.isPending());
    QVERIFY(!ahead.take(text, 1000, 50'000));
}

void tst_CopyAhead::aCopyNotBegunIsLeftToTheEdit()
{
    // Every thread of the pool is held, so the copy cannot begin: the edit
    // must not wait for it, but copy the characters itself.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore hold;
    std::atomic<int> holding = 0;
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&] {
            ++holding;
            hold.acquire();
        });
    }
    QTRY_COMPARE(holding.load(), pool->maxThreadCount());
    // Lets the pool go should the take wait after all, so that the fault
    // shows as a failure rather than a test that never ends.
    std::atomic<bool> rescued = false;
    std::atomic<bool> taken = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !taken; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!taken) {
            rescued = true;
            hold.release(pool->maxThreadCount());
        }
    });
    const QString text = sampleText();
    CopyAhead ahead;
    ahead.start(text, 0, text.size());
    const std::optional<QString> copy = ahead.take(text, 0, text.size());
    taken = true;
    watchdog.join();
    QVERIFY(!rescued);
    QVERIFY(!copy);
    QVERIFY(!ahead.isPending());
    if (!rescued)
        hold.release(pool->maxThreadCount());
    pool->waitForDone();
}

void tst_CopyAhead::aDroppedCopyIsNotTaken()
{
    const QString text = sampleText();
    CopyAhead ahead;
    ahead.start(text, 0, text.size());
    ahead.drop();
    QVERIFY(!ahead.isPending());
    QVERIFY(!ahead.take(text, 0, text.size()));
    // Asking for another copy drops the one before.
    ahead.start(text, 0, 10);
    ahead.start(text, 10, 10);
    ahead.waitUntilDone();
    QVERIFY(!ahead.take(text, 0, 10));
    QCOMPARE(ahead.take(text, 10, 10).value_or(QString()), QStringView(text).sliced(10, 10));
    QThreadPool::globalInstance()->waitForDone();
}

QTEST_GUILESS_MAIN(tst_CopyAhead)
#include "tst_copyahead.moc"
