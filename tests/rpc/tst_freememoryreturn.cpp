// Memory that a thread's heap freed goes back to the system when asked, the
// allocator's setting that turns the thread caches off, and the periodic
// return stops at once when told.

#include "rpc/FreeMemoryReturn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELTA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTA_OWN_ALLOCATOR 1
#endif
#endif

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

} // namespace

class TstFreeMemoryReturn : public QObject {
    Q_OBJECT

private slots:
    // A thread fills its heap with 64 MiB of small blocks, keeps one block
    // above them and frees the rest: the freed memory sits inside the heap,
    // where freeing alone does not give it back; returning it does.
    void freedMemoryInsideAHeapGoesBack()
    {
#ifdef ZELTA_OWN_ALLOCATOR
        QSKIP("the address sanitizer's allocator keeps its own free memory");
#endif
        constexpr std::size_t kBlock = 512;
        constexpr std::size_t kBlocks = (64u << 20) / kBlock;
        void *pin = nullptr;
        qint64 filled = 0, freed = 0;
        std::thread worker([&] {
            std::vector<void *> blocks(kBlocks);
            for (void *&b : blocks) {
                b = std::malloc(kBlock);
                std::memset(b, 1, kBlock);
            }
            pin = std::malloc(kBlock);
            filled = residentBytes();
            for (void *b : blocks)
                std::free(b);
            freed = residentBytes();
        });
        worker.join();
        QVERIFY2(freed > filled - (16 << 20), "freeing alone gave the memory back: nothing left to show");
        returnFreeMemory();
        const qint64 returned = residentBytes();
        QVERIFY2(returned < freed - (48 << 20),
                 qPrintable(QStringLiteral("%1 MiB resident after freeing, %2 MiB after returning")
                                .arg(freed >> 20)
                                .arg(returned >> 20)));
        std::free(pin);
    }

    void tunablesTurnTheThreadCachesOff_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("wanted");   // empty: no restart
        QTest::newRow("none set") << QByteArray() << QByteArray("glibc.malloc.tcache_count=0");
        QTest::newRow("others kept") << QByteArray("glibc.malloc.arena_max=4")
                                     << QByteArray("glibc.malloc.arena_max=4:glibc.malloc.tcache_count=0");
        QTest::newRow("off already") << QByteArray("glibc.malloc.tcache_count=0") << QByteArray();
        QTest::newRow("a size the administrator chose")
            << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.tcache_count=3") << QByteArray();
    }
    void tunablesTurnTheThreadCachesOff()
    {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, wanted);
        QCOMPARE(tunablesWithoutThreadCaches(current), wanted);
    }

    void stopDoesNotWaitForTheInterval()
    {
        FreeMemoryReturn periodic(std::chrono::hours(1));
        periodic.start();
        QElapsedTimer timer;
        timer.start();
        periodic.stop();
        QVERIFY(timer.elapsed() < 1000);
        periodic.stop();
    }
};

QTEST_GUILESS_MAIN(TstFreeMemoryReturn)
#include "tst_freememoryreturn.moc"
