/*
 * Kills a child process while it saves a guest round, then checks what the journal holds and that
 * saving the same round again pays only once. crashChild() starts the child, waits for its last
 * line and its death, and returns the guest store as this process now sees it. Both processes work
 * on the same device files, so a seeded journal is flushed before the child starts and the
 * preferences are reloaded after it ends.
 */
#include "arcade_journal_support.h"
#include "arcade_practice_rounds.h"
#include "crash_child.h"
#include "test_environment.h"

#include <QTemporaryDir>
#include <QTest>

using arcade_journal::Device;

class ArcadeJournalCrashTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    QTemporaryDir m_databases;

    // Runs the child until it is killed and returns the guest journal it left.
    ArcadePlatformStore crashChild(const QString &mode, const QString &lastLine)
    {
        CrashChild child(CrashChild::programBeside(QStringLiteral("arcade_journal_child")), m_databases.path(), {mode});
        const bool said = child.waitForLine(lastLine);
        const CrashChild::End end = child.waitForEnd();
        if (!said || !end.crashed)
            qWarning() << "child lines:" << child.lines();
        // QVERIFY returns without a value when it fails, which a function returning a store cannot
        // do. Inside the lambda it only leaves the lambda: the failure is recorded and the store
        // is still returned.
        [&] {
            QVERIFY(said);
            QVERIFY(end.crashed);
        }();
        // The child changed the file from outside, so values this process read earlier are out of
        // date.
        Preferences::instance().reload();
        return Device::open(QStringLiteral("arcade_guest"));
    }

    // Built the same way as the round the child saves, so saving it here counts as a retry and not
    // as a second round.
    static ArcadeGameSession guestRound()
    {
        return practice_rounds::Round().player(QStringLiteral("arcade_guest"));
    }

private Q_SLOTS:
    void init()
    {
        m_device = std::make_unique<Device>();
        m_device->signOut();
    }

    void cleanup() { m_device.reset(); }

    void crashBeforeTheWriteLeavesNothing()
    {
        const ArcadePlatformStore store = crashChild(QStringLiteral("before"), QStringLiteral("writing"));
        QVERIFY(Device::stored(store.key()).isEmpty());
        const ArcadePlatformSnapshot retried = awaitTask(store.saveSession(guestRound()));
        QCOMPARE(retried.sessions().size(), 1);
        QCOMPARE(retried.practiceXp(), 19);
        QCOMPARE(awaitTask(store.saveSession(guestRound())).practiceXp(), 19);
    }

    void crashAfterTheWriteKeepsTheRoundOnce()
    {
        const ArcadePlatformStore store = crashChild(QStringLiteral("after"), QStringLiteral("saved"));
        const ArcadePlatformSnapshot kept = awaitTask(store.load());
        QCOMPARE(kept.sessions().size(), 1);
        QCOMPARE(kept.practiceXp(), 19);
        const QString text = Device::stored(store.key());
        const ArcadePlatformSnapshot again = awaitTask(store.saveSession(guestRound()));
        QCOMPARE(again.sessions().size(), 1);
        QCOMPARE(again.practiceXp(), 19);
        // The stored text is compared as a whole: a repeated save must leave the journal
        // unchanged, not merely keep its total at 19.
        QCOMPARE(Device::stored(store.key()), text);
    }

    void crashWhileSavingALargeJournal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<bool>("inlineForm");
        QTest::addColumn<bool>("stored");
        // Adds three rows for each form of the journal, one per moment of the kill. Only a kill
        // after the write leaves the round stored; a file already written but not yet named by its
        // entry counts as nothing saved.
        const auto rows = [](const char *form, bool inlineForm) {
            QTest::addRow("%s, before the write", form) << QStringLiteral("before") << QStringLiteral("writing") << inlineForm << false;
            QTest::addRow("%s, between the file and its entry", form) << QStringLiteral("between") << QStringLiteral("between") << inlineForm << false;
            QTest::addRow("%s, after the write", form) << QStringLiteral("after") << QStringLiteral("saved") << inlineForm << true;
        };
        rows("inside the preferences file", true);
        rows("in a file of its own", false);
    }

    // The round is stored once or not at all, and its retry pays once.
    void crashWhileSavingALargeJournal()
    {
        QFETCH(bool, inlineForm);
        const ArcadePlatformStore seeded = Device::open(QStringLiteral("arcade_guest"));
        const QString seed = Device::largeJournal(QStringLiteral("arcade_guest"));
        if (inlineForm)
            Device::storeInline(seeded.key(), seed);
        else
            Preferences::instance().setString(seeded.key(), seed);
        // The child reads the file.
        Preferences::instance().flush();
        QCOMPARE(awaitTask(seeded.load()).sessions().size(), 150);

        QFETCH(QString, mode);
        QFETCH(QString, lastLine);
        const ArcadePlatformStore store = crashChild(mode, lastLine);
        QFETCH(bool, stored);
        const ArcadePlatformSnapshot kept = awaitTask(store.load());
        // The seed holds 150 rounds worth 1000 XP and the new round pays 19, so a stored round
        // gives 151 and 1019.
        QCOMPARE(kept.sessions().size(), stored ? 151 : 150);
        QCOMPARE(kept.practiceXp(), stored ? 1019 : 1000);
        if (!stored)
            QCOMPARE(Device::stored(store.key()), seed);

        const ArcadePlatformSnapshot retried = awaitTask(store.saveSession(guestRound()));
        QCOMPARE(retried.sessions().size(), 151);
        QCOMPARE(retried.practiceXp(), 1019);
        const QString text = Device::stored(store.key());
        QCOMPARE(awaitTask(store.saveSession(guestRound())).practiceXp(), 1019);
        QCOMPARE(Device::stored(store.key()), text);
        // Even a journal that began inside the preferences file has moved to a file of its own
        // once the retry is saved.
        QVERIFY(!Device::preferencesFileHolds(QStringLiteral("seed-149")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeJournalCrashTest)
#include "arcade_journal_crash_test.moc"
