/*
 * Tests the limits of ZoriPresentationCache on size, number, age and session, and those of the
 * smaller ZoriFamilySelection. Most cache rules are written as short scripts in cache_data(),
 * which cache() passes line by line to step(). Both stores are static and outlive a test, so
 * init() empties them before each row. Time comes from m_now, which the scripts move forward, so
 * no test waits for an entry to expire.
 */
#include "test_environment.h"

#include "kit/zori/zori_presentation_cache.h"
#include "backend/session/session_scope_changes.h"

#include <QTest>

using Micros = ZoriPresentationCache::Micros;

namespace {

// A map whose JSON text and key together take exactly `bytes` bytes ({"v":"…"} is 8 + n).
QVariantMap sized(const QString &key, qint64 bytes)
{
    // The frame {"v":""} takes 8 bytes and the key its UTF-8 length. For key "a" and 262144 bytes
    // that leaves 262135 letters. `bytes` must be at least the key's length plus 8, or the size
    // comes out larger than asked.
    return QVariantMap{{QStringLiteral("v"), QString(int(bytes - key.toUtf8().size() - 8), QLatin1Char('x'))}};
}

} // namespace

class ZoriPresentationCacheTest : public QObject
{
    Q_OBJECT

    Micros m_now{1'700'000'000'000'000};

    // Runs one line of a cache script; see cache_data() for the commands.
    void step(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString &command = words.at(0);
        if (command == QLatin1String("store")) {
            ZoriPresentationCache::remember(words.at(1), sized(words.at(1), words.at(2).toLongLong()));
        } else if (command == QLatin1String("fill")) {
            // Keys k0 … k<n-1>, small.
            for (int i = 0; i < words.at(1).toInt(); ++i)
                ZoriPresentationCache::remember(QStringLiteral("k%1").arg(i), QVariantMap{{QStringLiteral("i"), i}});
        } else if (command == QLatin1String("has") || command == QLatin1String("gone")) {
            // Both commands do a real read, which marks a key as recently used and removes an
            // expired entry. Adding one in the middle of a script can therefore change what later
            // lines find.
            const bool present = ZoriPresentationCache::read(words.at(1)).has_value();
            QVERIFY2(present == (command == QLatin1String("has")), qPrintable(line));
        } else if (command == QLatin1String("advance")) {
            // Scripts give time in microseconds: 900000000 is 15 minutes.
            m_now += Micros(words.at(1).toLongLong());
        } else if (command == QLatin1String("count")) {
            QCOMPARE(ZoriPresentationCache::entryCount(), words.at(1).toInt());
        } else if (command == QLatin1String("credential")) {
            if (words.at(1) == QLatin1String("begin"))
                SessionScopeChanges::beginCredentialChange();
            else
                SessionScopeChanges::endCredentialChange();
        } else {
            // QFAIL leaves step() alone, not the test that called it.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + line));
        }
    }

private Q_SLOTS:
    void init()
    {
        // Also clears a credential change or a pending protected return left by the test before,
        // either of which would make the cache refuse everything.
        SessionScopeChanges::resetForTesting();
        ZoriPresentationCache::resetForTesting();
        ZoriFamilySelection::resetForTesting();
        // The clock reads m_now at each call, so an advance counts at once. m_now is not set back
        // between rows, which does no harm because the entries are cleared.
        ZoriPresentationCache::setClock([this] { return m_now; });
    }

    // The clock holds a pointer to this object and must not outlive it.
    void cleanup() { ZoriPresentationCache::setClock({}); }

    void cache_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::newRow("256 KiB is kept") << QStringList{"store a 262144", "has a", "count 1"};
        // The refused store still removes the 10-byte value: an old value under the same key would
        // be out of date.
        QTest::newRow("one byte more is refused and drops the older value")
            << QStringList{"store a 10", "store a 262145", "gone a", "count 0"};
        // Keys k0 to k32 are stored, and the limit of 32 pushes out k0.
        QTest::newRow("the 33rd key evicts the least recently used")
            << QStringList{"fill 33", "gone k0", "has k1", "has k32", "count 32"};
        // The read makes k0 the most recently used, so k1 is now the oldest and goes when the 33rd
        // key arrives.
        QTest::newRow("a read protects a key from the next eviction")
            << QStringList{"fill 32", "has k0", "store extra 20", "has k0", "gone k1"};
        QTest::newRow("read at exactly 15 minutes returns, one microsecond later removes")
            << QStringList{"store a 20", "advance 900000000", "has a", "advance 1", "gone a", "count 0"};
        // At the last line the entry is 600000000 + 300000001 = 900000001 microseconds old, one
        // too many, though it was read only about five minutes before.
        QTest::newRow("a read does not renew the lifetime")
            << QStringList{"store a 20", "advance 600000000", "has a", "advance 300000001", "gone a"};
        // The count comes before any read, so a and b must have been removed by the store of c.
        QTest::newRow("storing one key prunes every expired entry")
            << QStringList{"store a 20", "store b 20", "advance 900000001", "store c 20", "count 1", "has c"};
        // Both keys are still gone after the change ends, so a was dropped and not just hidden,
        // and b was not held back for later.
        QTest::newRow("during a credential change nothing is stored or returned")
            << QStringList{"store a 20", "credential begin", "gone a", "store b 20", "gone b", "credential end",
                           "gone a", "gone b", "count 0", "store c 20", "has c"};
        // Four entries of 262144 bytes make exactly 1048576, which still fits. The 20 bytes of e
        // go over, so a is evicted, and b, c, d and e remain.
        QTest::newRow("1 MiB in all evicts from the front")
            << QStringList{"store a 262144", "store b 262144", "store c 262144", "store d 262144", "count 4",
                           "store e 20", "gone a", "has b", "has e", "count 4"};
    }

    void cache()
    {
        QFETCH(QStringList, script);
        for (const QString &line : script) {
            step(line);
            // A failed check inside step() returns from step() alone; without this test the
            // remaining lines would run on a wrong state.
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(ZoriPresentationCache::byteCount() <= ZoriPresentationCache::kMaximumBytes);
    }

    void readGivesAFreshCopy()
    {
        ZoriPresentationCache::remember(QStringLiteral("child:f1"),
                                        QVariantMap{{QStringLiteral("missions"), QVariantList{1, 2}}});
        QVariantMap first = ZoriPresentationCache::read(QStringLiteral("child:f1")).value();
        // Changes one value and adds another in the returned map; the second read must show
        // neither.
        first.insert(QStringLiteral("missions"), QVariantList{});
        first.insert(QStringLiteral("added"), true);
        const QVariantMap second = ZoriPresentationCache::read(QStringLiteral("child:f1")).value();
        QCOMPARE(second.value(QStringLiteral("missions")).toList().size(), 2);
        QVERIFY(!second.contains(QStringLiteral("added")));
    }

    void sessionChangesEmptyTheCache()
    {
        ZoriPresentationCache::remember(QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), 1}});
        ZoriFamilySelection::remember(QStringLiteral("f1"), QStringLiteral("p1"));
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("a")));
        QVERIFY(!ZoriFamilySelection::last(QStringLiteral("f1")));

        // While a protected return is pending, a value just remembered cannot be read back from
        // either store.
        SessionScopeChanges::setProtectedReturnPending(true);
        ZoriPresentationCache::remember(QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), 1}});
        ZoriFamilySelection::remember(QStringLiteral("f1"), QStringLiteral("p1"));
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("a")));
        QVERIFY(!ZoriFamilySelection::last(QStringLiteral("f1")));
    }

    void selectionKeepsTwentyFamiliesInInsertionOrder()
    {
        for (int i = 1; i <= 20; ++i)
            ZoriFamilySelection::remember(QStringLiteral("f%1").arg(i), QStringLiteral("p%1").arg(i));
        // Updating the first family's child keeps its place at the front.
        ZoriFamilySelection::remember(QStringLiteral("f1"), QStringLiteral("later"));
        // Neither the update nor this lookup moves f1 from the front, unlike a read in the cache,
        // so the 21st family pushes out f1 and not f2.
        QCOMPARE(ZoriFamilySelection::last(QStringLiteral("f1")), QStringLiteral("later"));
        ZoriFamilySelection::remember(QStringLiteral("f21"), QStringLiteral("p21"));
        QVERIFY(!ZoriFamilySelection::last(QStringLiteral("f1")));
        QCOMPARE(ZoriFamilySelection::last(QStringLiteral("f2")), QStringLiteral("p2"));
        QCOMPARE(ZoriFamilySelection::last(QStringLiteral("f21")), QStringLiteral("p21"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoriPresentationCacheTest)
#include "zori_presentation_cache_test.moc"
