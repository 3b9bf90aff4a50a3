/*
 * Follows calendar commands from the moment they are saved on the device until the service accepts
 * them, they are rejected and discarded, or a restart sends them again. Tests act through a
 * SharedCalendarStore and compare three views of one command: the store's outbox in memory, the
 * saved "pending" array, and the bodies that reached the fake service. Replies must be scripted
 * before the action or opening that uses them, and settle() has to run before results are read,
 * because sending and reading go on in the background. A restart is played by destroying a store
 * and opening another over the same saved data.
 */
#include "calendar_fixture.h"
#include "crash_child.h"
#include "file_size_limit.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"

#include <QTest>
#include <QSet>
#include <QUuid>

namespace {
// The two player ids differ in JSON type on purpose, a string and a number: states are keyed by
// strings, so player 2 must turn up there as "2".
QJsonObject twoPlayerTask(const QString &id, const QString &day)
{
    return calendarEntry(id, day, QStringLiteral("team"), QStringLiteral("team_task"),
                         {{QStringLiteral("playerIds"), QJsonArray{QStringLiteral("p1"), 2}}});
}
} // namespace

class SharedCalendarOutboxTest : public QObject
{
    Q_OBJECT

    CalendarFixture f;

    // Returns once open() completes, which does not mean that saved commands have been sent or
    // that both calendars are read. Callers that depend on those call settle() next.
    std::unique_ptr<SharedCalendarStore> opened()
    {
        auto store = f.store();
        awaitTask(store->open(CalendarFixture::at(kCalendarFirst), CalendarFixture::at(kCalendarLast)));
        return store;
    }

    // Reads the saved copy, not store.outbox(), so a test can tell a change that was written down
    // from one that is in memory alone.
    static QJsonArray storedOutbox(const SharedCalendarStore &store)
    {
        return CalendarFixture::saved(store).value(QStringLiteral("pending")).toArray();
    }

    // Two saved commands ("done" of t1, then of t2) waiting for the next opening.
    void saveTwoCommands()
    {
        // This store dies at the end of the function, so what the next opened() finds can come
        // only from the saved data.
        auto store = opened();
        // (The HTTP layer re-sends a request once when its connection drops.)
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = QList<FakeReply>(8, FakeReply::dropped());
        for (const QString &id : {QStringLiteral("t1"), QStringLiteral("t2")}) {
            awaitTask(store->action(QStringLiteral("done"), calendarEntry(id, kCalendarFirst), {{QStringLiteral("day"), kCalendarFirst}}));
            // The next action waits until this send has failed, so both commands end up saved with
            // the offline error, which answerRules() relies on.
            QTRY_VERIFY(!store->syncing());
        }
        QCOMPARE(storedOutbox(*store).size(), 2);
        // Forgets the failed sends and the unused drops, so the calling test counts its own
        // requests and scripts its replies from a clean start.
        f.service.commandBodies.clear();
        f.service.commandReplies.clear();
    }

    void settle(SharedCalendarStore &store) { QTRY_VERIFY(!store.syncing() && !store.loadingTeam() && !store.loadingLearning()); }

private slots:
    void init()
    {
        f.start();
        // Later refreshes bring t1 back from here unless a test puts another reply in place.
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({twoPlayerTask(QStringLiteral("t1"), kCalendarFirst)})};
    }
    void cleanup() { f.stop(); }

    void theOutboxHoldsAHundred()
    {
        // A lasting 503 keeps the commands in the outbox, which lets it fill up.
        f.service.failRoute(QStringLiteral("/calendar/commands"), FakeReply::json(QJsonObject{}, 503));
        auto store = opened();
        for (int i = 0; i < SharedCalendarStore::kMaximumCommands; ++i)
            awaitTask(store->action(QStringLiteral("remind"), calendarEntry(QStringLiteral("t%1").arg(i), kCalendarFirst)));
        // The limit counts commands, not items: t1 already has one waiting, yet another for it is
        // refused instead of being merged.
        QCOMPARE(calendarError(store->action(QStringLiteral("remind"), calendarEntry(QStringLiteral("t1"), kCalendarFirst))),
                 SharedCalendarStore::kOutboxFull);
        settle(*store);
        QCOMPARE(store->outbox().size(), SharedCalendarStore::kMaximumCommands);
        QCOMPARE(storedOutbox(*store).size(), SharedCalendarStore::kMaximumCommands);
        // The refused command did not count as a change.
        QCOMPARE(store->changeCount(), SharedCalendarStore::kMaximumCommands);
    }

    void anOfflineCommandIsSentAgainUnchanged()
    {
        // The HTTP layer uses up two drops per send, so four cover two sends by the store.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = QList<FakeReply>(4, FakeReply::dropped());
        auto store = opened();
        // The revision is static and outlives a single store, so the test compares with the value
        // before the action instead of a fixed number.
        const int revision = SharedCalendarStore::calendarRevision();
        awaitTask(store->action(QStringLiteral("done"), twoPlayerTask(QStringLiteral("t1"), kCalendarFirst), {{QStringLiteral("day"), kCalendarFirst}}));
        // Saving the command is enough to raise the revision; no send has succeeded.
        QCOMPARE(SharedCalendarStore::calendarRevision(), revision + 1);
        settle(*store);
        QCOMPARE(store->changeCount(), 1);
        QCOMPARE(store->outbox().size(), 1);
        QCOMPARE(store->outbox().first().value(QStringLiteral("error")).toString(), FamilyRepository::kOffline);
        QCOMPARE(store->message(), std::optional<QString>(FamilyRepository::kOffline));
        // Kept as the reference for what goes out before and after the restart.
        const QJsonObject body = store->outbox().first().value(QStringLiteral("body")).toObject();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("done"));
        QCOMPARE(body.value(QStringLiteral("id")).toString(), QStringLiteral("t1"));
        QCOMPARE(body.value(QStringLiteral("day")).toString(), kCalendarFirst);
        QCOMPARE(QUuid::fromString(body.value(QStringLiteral("requestId")).toString()).version(), QUuid::Random);
        // The number of tries is measured, not assumed, because it includes the re-sends of the
        // HTTP layer.
        const qsizetype attempts = f.service.commandBodies.size();
        QVERIFY(attempts >= 1);

        // A restart: a new store over the same device sends the same body once more.
        f.service.commandReplies.clear();
        // The old store has to go first: with the assignment alone, opened() would run while the
        // old store was still alive.
        store.reset();
        store = opened();
        settle(*store);
        // The comparison covers whole bodies, requestId included. With 2 earlier attempts, for
        // example, it expects 3 equal bodies.
        QCOMPARE(f.service.commandBodies, QList<QJsonObject>(attempts + 1, body));
        QCOMPARE(f.service.appliedRequestIds.size(), 1);
        QVERIFY(store->outbox().isEmpty());
        QVERIFY(storedOutbox(*store).isEmpty());
    }

    void answerRules_data()
    {
        // The rows describe what one reply to t1 does. "kept" says whether t1 stays saved,
        // "review" and "error" what is stored with it, "message" and "closes" what the store
        // shows, and "sent" how many different commands went out: 2 when the loop went on to t2, 1
        // when it stopped at t1.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("sent");
        const QString none;
        // Both commands already carry the offline error from saveTwoCommands(), so this is what
        // remains when a reply leaves the stored error alone.
        const QString unchanged = FamilyRepository::kOffline;
        const QString conflict = QStringLiteral("This calendar item changed or needs review. Refresh before trying again.");
        const QString invalid = QStringLiteral("Check the Player, date, times and reminder, then try again.");
        const QString expired = QStringLiteral("Your session has expired. Please sign in again.");
        const QString missing = QStringLiteral("My Family or this Player is not available yet.");
        const QString down = QStringLiteral("My Family could not refresh. Please try again.");
        // After a rejection the loop goes on; the refresh that follows the accepted second
        // command clears the store's message, the command keeps its own.
        QTest::newRow("200") << FakeReply::json(QJsonObject{{"ok", true}}) << false << false << none << none << false << 2;
        // A 200 status does not accept a command by itself. This body names a request id that is
        // not the command's and says nothing else, so the command stays.
        QTest::newRow("200 with its request id only")
            << FakeReply::json(QJsonObject{{"requestId", "another"}}) << true << false << unchanged << SharedCalendarStore::kWillRetry << false << 1;
        QTest::newRow("200 {}") << FakeReply::json(QJsonObject{}) << true << false << unchanged << SharedCalendarStore::kWillRetry << false << 1;
        QTest::newRow("409") << FakeFamilyService::refusal(409, QStringLiteral("CONFLICT")) << true << true << conflict << none << false << 2;
        QTest::newRow("422") << FakeFamilyService::refusal(422, QStringLiteral("INVALID")) << true << true << invalid << none << false << 2;
        // The expired session is told by the store and closes it; the command is not at fault and
        // keeps its earlier error.
        QTest::newRow("401") << FakeFamilyService::refusal(401, QStringLiteral("AUTH")) << true << false << unchanged << expired << true << 1;
        QTest::newRow("404") << FakeFamilyService::refusal(404, QStringLiteral("GONE")) << true << false << missing << missing << false << 1;
        QTest::newRow("503") << FakeReply::json(QJsonObject{}, 503) << true << false << down << down << false << 1;
        QTest::newRow("dropped") << FakeReply::dropped() << true << false << FamilyRepository::kOffline << FamilyRepository::kOffline << false << 1;
        QTest::newRow("200 unreadable") << FakeReply::raw("accepted") << true << false << unchanged << SharedCalendarStore::kWillRetry << false << 1;
    }

    void answerRules()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, kept);
        QFETCH(bool, review);
        QFETCH(QString, error);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        QFETCH(int, sent);
        saveTwoCommands();
        // One reply is meant for t1, and t2 then meets the fake's usual answer. A dropped
        // connection needs more than one entry, or the automatic re-send would get through.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = QList<FakeReply>(reply.dropConnection ? 4 : 1, reply);
        auto store = opened();
        settle(*store);

        // Distinct request ids are counted, because a re-sent body is still the same command.
        QSet<QString> requests;
        for (const QJsonObject &body : std::as_const(f.service.commandBodies))
            requests.insert(body.value(QStringLiteral("requestId")).toString());
        QCOMPARE(requests.size(), sent);
        QCOMPARE(store->message().value_or(QString()), message);
        QCOMPARE(store->closed(), closes);
        const QJsonArray stored = storedOutbox(*store);
        // The first term is t1, the second is t2 if it was never tried. A 200 gives 0 + 0 = 0, a
        // 409 gives 1 + 0 = 1, and a 503 gives 1 + 1 = 2.
        QCOMPARE(stored.size(), (kept ? 1 : 0) + (sent == 2 ? 0 : 1));
        if (kept) {
            const QJsonObject first = stored.first().toObject();
            QCOMPARE(first.value(QStringLiteral("body")).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("t1"));
            // Comparing with true makes a missing flag count as "no review needed".
            QCOMPARE(first.value(QStringLiteral("needsReview")) == QJsonValue(true), review);
            QCOMPARE(first.value(QStringLiteral("error")).toString(), error);
        }
    }

    void aRejectedCommandWaitsForReview()
    {
        saveTwoCommands();
        // One refusal, for t1. The loop goes on to t2, which is accepted and leaves the outbox.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = {FakeFamilyService::refusal(409, QStringLiteral("CONFLICT"))};
        auto store = opened();
        settle(*store);
        QCOMPARE(store->outbox().size(), 1);
        const QJsonValue rejected = store->outbox().first().value(QStringLiteral("body"));

        // Retry without review leaves it; with review it goes again, unchanged.
        awaitTask(store->retry());
        // Still the two sends from the opening, one for t1 and one for t2.
        QCOMPARE(f.service.commandBodies.size(), 2);
        // Refused again, so the command stays and the discard below has something to work on.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = {FakeFamilyService::refusal(409, QStringLiteral("CONFLICT"))};
        awaitTask(store->retry(true));
        QCOMPARE(f.service.commandBodies.size(), 3);
        QCOMPARE(QJsonValue(f.service.commandBodies.last()), rejected);
        QCOMPARE(store->outbox().first().value(QStringLiteral("needsReview")), QJsonValue(true));

        // The child discards it: only the reviewed command of that item goes, and only once saved.
        const int changes = store->changeCount();
        // No rejected command belongs to t2, so this removes nothing and is no error.
        awaitTask(store->discardRejected(QStringLiteral("t2")));
        QCOMPARE(store->outbox().size(), 1);
        {
            // Writes fail while this object lives. The discard must then leave the outbox and the
            // change count as they were, since a command gone from memory but still saved would
            // come back at the next opening.
            const FileSizeLimit full(8);
            QCOMPARE(calendarError(store->discardRejected(QStringLiteral("t1"))), SharedCalendarStore::kCouldNotSave);
        }
        QCOMPARE(store->outbox().size(), 1);
        QCOMPARE(store->changeCount(), changes);
        awaitTask(store->discardRejected(QStringLiteral("t1")));
        QVERIFY(store->outbox().isEmpty());
        QVERIFY(storedOutbox(*store).isEmpty());
        QCOMPARE(store->changeCount(), changes + 1);
    }

    void anAcceptedCommandShowsAtOnce()
    {
        auto store = opened();
        // A read that started before the acknowledgement drops what it brings.
        f.service.calendarReplies.insert(QStringLiteral("team"),
                                         FakeReply::json(calendarPage({calendarEntry(QStringLiteral("stale"), kCalendarFirst)})).heldUntilReleased());
        // Not awaited here: its reply is held, so the task cannot finish before releaseHeld().
        auto reading = store->refresh();
        // The read must have reached the service before the action starts, or it would not be the
        // older of the two.
        QTRY_COMPARE(f.service.backend().heldCount(), 1);

        f.service.calendarReplies.insert(QStringLiteral("team"),
                                         FakeReply::json(calendarPage({twoPlayerTask(QStringLiteral("t1"), kCalendarFirst)})).heldUntilReleased());
        awaitTask(store->action(QStringLiteral("done"), twoPlayerTask(QStringLiteral("t1"), kCalendarFirst), {{QStringLiteral("day"), kCalendarFirst}}));
        // The forced refresh after the loop is held too: what shows comes from the acknowledgement.
        QTRY_COMPARE(f.service.backend().heldCount(), 2);
        QVERIFY(store->outbox().isEmpty());
        const QList<QJsonObject> shown = store->entries();
        // Keys join the item id and the day of the occurrence.
        QCOMPARE(calendarIds(shown), QStringList{"t1:2026-01-05"});
        // Both players are approved although the service has sent no fresh page; the numeric id 2
        // appears as the key "2".
        QCOMPARE(shown.first().value(QStringLiteral("states")).toObject(),
                 (QJsonObject{{QStringLiteral("p1"), QStringLiteral("APPROVED")}, {QStringLiteral("2"), QStringLiteral("APPROVED")}}));
        // Lets go of the stale page and the fresh one together; the stale entry must not show up
        // even now.
        f.service.backend().releaseHeld();
        awaitTask(std::move(reading));
        settle(*store);
        QVERIFY(!calendarIds(store->entries()).contains(QStringLiteral("stale:2026-01-05")));

        // An accepted "save" takes the next version and the service's timing.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = {FakeReply::json(QJsonObject{
            {QStringLiteral("item"), QJsonObject{{QStringLiteral("timing"), QJsonObject{{QStringLiteral("date"), QStringLiteral("2026-01-07")},
                                                                                         {QStringLiteral("recurrence"), QStringLiteral("daily")},
                                                                                         {QStringLiteral("until"), QStringLiteral("2026-01-08")}}}}}})};
        // Holds the refresh that follows the save, so the entries checked below come from the
        // command and its answer.
        f.service.calendarReplies.insert(QStringLiteral("team"), FakeReply().heldUntilReleased());
        awaitTask(store->action(QStringLiteral("save"), twoPlayerTask(QStringLiteral("t1"), kCalendarFirst),
                                {{QStringLiteral("version"), 3}, {QStringLiteral("entry"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Walk")}}}}));
        QTRY_COMPARE(f.service.backend().heldCount(), 1);
        const QList<QJsonObject> saved = store->entries();
        // Daily from 7 January until 8 January, last day included, makes two entries.
        QCOMPARE(calendarIds(saved), (QStringList{"t1:2026-01-07", "t1:2026-01-08"}));
        // The command named version 3 and the answer names none, so the 4 is 3 + 1.
        QCOMPARE(saved.first().value(QStringLiteral("version")).toInteger(), 4);
        QCOMPARE(saved.first().value(QStringLiteral("title")).toString(), QStringLiteral("Walk"));
        // Occurrences count from 0, so the second day is 1.
        QCOMPARE(saved.last().value(QStringLiteral("occurrence")).toInteger(), 1);
        f.service.backend().releaseHeld();
        settle(*store);
    }

    void anAccountChangeDuringASendKeepsTheCommand()
    {
        auto store = opened();
        // Held so that the account change falls between the send and its answer.
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = {FakeReply::json(QJsonObject{}).heldUntilReleased()};
        awaitTask(store->action(QStringLiteral("done"), twoPlayerTask(QStringLiteral("t1"), kCalendarFirst), {{QStringLiteral("day"), kCalendarFirst}}));
        QTRY_COMPARE(f.service.backend().heldCount(), 1);
        // Setting the flag and clearing it again changes the session scope, although the flag ends
        // as it began.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        f.service.backend().releaseHeld();
        QTRY_VERIFY(!store->syncing());
        // An empty answer alone would leave kWillRetry, as in answerRules(); kReopen shows that
        // the scope change decided.
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kReopen));
        QCOMPARE(storedOutbox(*store).size(), 1);
        const QJsonObject stored = calendarRows(CalendarFixture::saved(*store).value(QStringLiteral("data")).toObject().value(QStringLiteral("entries"))).first();
        // The saved entry must not look done, since the command was not acknowledged in this
        // scope.
        QVERIFY(!stored.contains(QStringLiteral("states")));
    }

    void aCrashAfterTheAnswerSendsTheSameCommandOnce()
    {
        {
            // The child works on the same databases directory, so what it saves is what the store
            // opened below will find.
            CrashChild child(CrashChild::programBeside(QStringLiteral("calendar_command_child")), LocalDatabase::databasesDirectory(), {});
            // The parent's event loop serves the fake while the child sends; the child dies at the
            // outbox write that follows the service's answer.
            QTRY_COMPARE_WITH_TIMEOUT(f.service.appliedRequestIds.size(), 1, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!child.running(), 20000);
            QVERIFY(child.waitForEnd().crashed);
            // Nothing was printed after "queued", so the child got no further than its send.
            QCOMPARE(child.lines(), QStringList{QStringLiteral("queued")});
        }
        QCOMPARE(f.service.commandBodies.size(), 1);

        // The child saved from its own process; this process has to read the preferences again
        // before it opens a store.
        Preferences::instance().reload();
        auto store = opened();
        settle(*store);
        QCOMPARE(f.service.commandBodies.size(), 2);
        QCOMPARE(f.service.commandBodies.at(1), f.service.commandBodies.at(0));
        // Two sends but one applied id: the unchanged requestId lets the service recognise the
        // repeat.
        QCOMPARE(f.service.appliedRequestIds.size(), 1);
        QVERIFY(storedOutbox(*store).isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(SharedCalendarOutboxTest)
#include "shared_calendar_outbox_test.moc"
