/*
 * Drives a calendar store against a fake HTTP service and checks what it requests, shows, saves
 * and reports. A test scripts pages or replies into the fixture's service, takes a store from
 * f.store(), opens the week from kCalendarFirst to kCalendarLast, and compares entries, message,
 * saved record and recorded requests. The fixture and the device preferences are the shared state,
 * so a second store made within one test can start from what the first one saved. Replies scripted
 * before the open shape the first good copy; those scripted after it meet the next refresh.
 */
#include "calendar_fixture.h"
#include "file_size_limit.h"
#include "test_environment.h"

#include "core/app_exception.h"

#include <QSignalSpy>
#include <QJsonArray>
#include <QTest>

// QTest keeps each table column as a QVariant, so an optional string needs a metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

} // namespace

// QTest calls init() and cleanup() around each data row, not once per table, so each row works on
// a freshly started fixture.
class SharedCalendarStoreTest : public QObject
{
    Q_OBJECT

    CalendarFixture f;

    // Waits until the open task has ended, so the checks that follow see a settled store. A test
    // that must look at the store while a read is still running calls open() itself and keeps the
    // task.
    void openWeek(SharedCalendarStore &store) { awaitTask(store.open(CalendarFixture::at(kCalendarFirst), CalendarFixture::at(kCalendarLast))); }

    // Filters the recorded calendar GETs by their section parameter. A missing parameter reads as
    // an empty string, so reads(QString()) finds the requests that were sent without a section.
    QList<FakeRequest> reads(const QString &section) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : f.service.requests(QStringLiteral("/player/calendar"), "GET")) {
            if (request.query.queryItemValue(QStringLiteral("section")) == section)
                out.append(request);
        }
        return out;
    }

private slots:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // A key exists only for a player token with readable claims and a known scope; each other row
    // must give nullopt. The scope is itself JSON text and goes into the outer array as one
    // string, which is why its quotes appear escaped in the expected key, ahead of "f1", "p1" and
    // "u1".
    void ownerKey_data()
    {
        QTest::addColumn<std::optional<QString>>("scope");
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<QString>>("key");
        const std::optional<QString> scope = QStringLiteral("[\"u1\",\"t1\",null]");
        QTest::newRow("a child") << scope << calendarToken()
                                 << std::optional<QString>(QStringLiteral("[\"[\\\"u1\\\",\\\"t1\\\",null]\",\"f1\",\"p1\",\"u1\"]"));
        QTest::newRow("no scope") << std::optional<QString>() << calendarToken() << std::optional<QString>();
        QTest::newRow("a parent") << scope << calendarToken(QStringLiteral("guardian")) << std::optional<QString>();
        QTest::newRow("no issuer") << scope << calendarToken(QStringLiteral("player"), QString()) << std::optional<QString>();
        // Keeps the header and the payload and cuts the signature. The claims could still be read,
        // yet a token without three parts gets no key.
        QTest::newRow("two parts") << scope << calendarToken().section(QLatin1Char('.'), 0, 1) << std::optional<QString>();
        QTest::newRow("bad base64") << scope << QStringLiteral("a.%%%.c") << std::optional<QString>();
        // The payload decodes to valid JSON, but the claims must be an object; a role found inside
        // a list does not count.
        QTest::newRow("a list") << scope << mintJwt(QByteArrayLiteral("[{\"role\":\"player\"}]")) << std::optional<QString>();
    }

    void ownerKey()
    {
        QFETCH(std::optional<QString>, scope);
        QFETCH(QString, token);
        QFETCH(std::optional<QString>, key);
        QCOMPARE(calendarOwnerKey(scope, token), key);
    }

    // Each expected string is the day, a hash sign and the occurrence number, so one list
    // comparison covers which days appear, their order and their numbering.
    void occurrences_data()
    {
        QTest::addColumn<QJsonObject>("timing");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        // Leaves the until key out when no end is given, so those rows test a missing key rather
        // than an empty value.
        const auto timing = [](const char *date, const char *recurrence, const char *until = nullptr) {
            QJsonObject t{{QStringLiteral("date"), QLatin1String(date)}, {QStringLiteral("recurrence"), QLatin1String(recurrence)}};
            if (until)
                t.insert(QStringLiteral("until"), QLatin1String(until));
            return t;
        };
        // The end day is included: 28 January still appears as number 3, while 4 February does
        // not, although the range runs to the end of February.
        QTest::newRow("weekly until a Wednesday") << timing("2026-01-07", "weekly", "2026-01-28") << "2026-01-01" << "2026-02-28"
                                                  << QStringList{"2026-01-07#0", "2026-01-14#1", "2026-01-21#2", "2026-01-28#3"};
        // The number counts calendar days from the start, not weekdays: 12 January minus 5 January
        // is 7, where counting weekdays would give 5. The range opens on Saturday the 10th, so
        // that day and Sunday must be skipped. Weekly entries differ, as they count weeks.
        QTest::newRow("weekdays from a Monday") << timing("2026-01-05", "weekdays") << "2026-01-10" << "2026-01-12"
                                                << QStringList{"2026-01-12#7"};
        QTest::newRow("once") << timing("2026-01-06", "none") << "2026-01-05" << "2026-01-08" << QStringList{"2026-01-06#0"};
        QTest::newRow("daily until") << timing("2026-01-06", "daily", "2026-01-07") << "2026-01-05" << "2026-01-09"
                                     << QStringList{"2026-01-06#0", "2026-01-07#1"};
        // An unknown recurrence falls back to a single day. The range reaches 9 February so that a
        // monthly repeat on the 6th would show up and fail the row.
        QTest::newRow("unknown recurrence") << timing("2026-01-06", "monthly") << "2026-01-05" << "2026-02-09"
                                            << QStringList{"2026-01-06#0"};
        // A date that cannot exist yields no rows at all, even with a daily recurrence.
        QTest::newRow("bad date") << timing("2026-13-40", "daily") << "2026-01-05" << "2026-01-08" << QStringList{};
    }

    // Sets the range directly instead of opening the store, so _project() is tested alone on a
    // bare timing object, without any page from the service.
    void occurrences()
    {
        QFETCH(QJsonObject, timing);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        const auto store = f.store();
        store->setRange(CalendarFixture::at(from), CalendarFixture::at(to));
        QStringList got;
        for (const QJsonObject &row : store->_project(QJsonObject{{QStringLiteral("timing"), timing}}, QStringLiteral("t1"))) {
            // A row key joins the entry id and the day, which keeps the repeats of one entry
            // apart. The id lists in the later tests have the same form.
            QCOMPARE(row.value(QStringLiteral("key")).toString(), QStringLiteral("t1:") + row.value(QStringLiteral("day")).toString());
            // Ties the two recurrence checks together: each day that _project() returns must also
            // be accepted by calendarOccurs().
            QVERIFY(calendarOccurs(timing, row.value(QStringLiteral("day")).toString()));
            got.append(row.value(QStringLiteral("day")).toString() + QLatin1Char('#')
                       + QString::number(row.value(QStringLiteral("occurrence")).toInteger()));
        }
        QCOMPARE(got, expected);
    }

    // A guardian token has no owner key, so open() fails with the session outcome, leaves the
    // store closed and sends no calendar request.
    void aParentCannotOpenIt()
    {
        // init() has already started the fixture with its default token, so it must be stopped
        // before it can start again with another one.
        f.stop();
        f.start(calendarToken(QStringLiteral("guardian")));
        const auto store = f.store();
        QCOMPARE(calendarError(store->open(CalendarFixture::at(kCalendarFirst), CalendarFixture::at(kCalendarLast))), kSessionChangedOutcome);
        QVERIFY(store->closed());
        QVERIFY(!store->available());
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kReopen));
        QCOMPARE(f.calendarReads(), 0);
    }

    void readsEverySectionPageByPage()
    {
        // Holds characters that have a meaning inside a query. Sent unescaped, the & would split
        // the cursor into two items and the + could come back as a space, so the second page would
        // be asked for with the wrong value.
        const QString cursor = QStringLiteral("a+b&c=d e/?");
        f.service.calendarPages[QStringLiteral("team")] = {
            calendarPage({calendarEntry(QStringLiteral("t1"), QStringLiteral("2026-01-06"))}, {{QStringLiteral("nextCursor"), cursor}}),
            calendarPage({calendarEntry(QStringLiteral("t2"), QStringLiteral("2026-01-05"))})};
        f.service.calendarPages[QStringLiteral("learning")] = {
            calendarPage({calendarEntry(QStringLiteral("l1"), QStringLiteral("2026-01-05"), QStringLiteral("learning"),
                                        QStringLiteral("home_lesson"))})};
        const auto store = f.store();
        openWeek(*store);

        const QList<FakeRequest> team = reads(QStringLiteral("team"));
        // The first team page carries a cursor and the second does not, so paging ends after two
        // requests. The learning section has one page and needs one.
        QCOMPARE(team.size(), 2);
        QCOMPARE(team.at(1).query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded), cursor);
        QStringList keys;
        for (const auto &[key, value] : team.at(1).query.queryItems())
            keys.append(key);
        // The second page repeats the range and the section and adds the cursor last; this list
        // fixes the names as well as their order.
        QCOMPARE(keys, (QStringList{"fromDay", "toDay", "section", "after"}));
        QCOMPARE(team.at(0).query.queryItemValue(QStringLiteral("fromDay")), kCalendarFirst);
        QCOMPARE(team.at(0).query.queryItemValue(QStringLiteral("toDay")), kCalendarLast);
        QCOMPARE(reads(QStringLiteral("learning")).size(), 1);

        // Entries are ordered by day, not by arrival: t1 came on the first page but falls on 6
        // January, so it follows both entries of the 5th.
        QCOMPARE(calendarIds(store->entries()), (QStringList{"l1:2026-01-05", "t2:2026-01-05", "t1:2026-01-06"}));
        QVERIFY(!store->loadingTeam() && !store->loadingLearning());
        QCOMPARE(store->message(), std::optional<QString>());
        // Both sections end up in one saved document, so its entries list holds all three rows.
        QCOMPARE(calendarRows(CalendarFixture::saved(*store).value(QStringLiteral("data")).toObject().value(QStringLiteral("entries"))).size(), 3);
    }

    // Two ways in which paging might never end. When the cursor "same" comes back a second time,
    // reading stops after 2 pages. When each page brings a new cursor, c0 to c50, a limit stops
    // it: the 51st page still offers c50, but no 52nd request goes out.
    void endlessPagingStops_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("a repeated cursor") << 2 << true;
        QTest::newRow("a 51st page") << 51 << false;
    }

    void endlessPagingStops()
    {
        QFETCH(int, pages);
        QFETCH(bool, repeat);
        QList<QJsonObject> list;
        for (int i = 0; i < pages; ++i) {
            const QString cursor = repeat ? QStringLiteral("same") : QStringLiteral("c%1").arg(i);
            list.append(calendarPage({calendarEntry(QStringLiteral("t%1").arg(i), kCalendarFirst)}, {{QStringLiteral("nextCursor"), cursor}}));
        }
        f.service.calendarPages[QStringLiteral("team")] = list;
        const auto store = f.store();
        openWeek(*store);
        QCOMPARE(reads(QStringLiteral("team")).size(), pages);
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kUnfinished));
        // The last page's entries were shown before the read gave up.
        QVERIFY(calendarIds(store->entries()).contains(QStringLiteral("t%1:%2").arg(pages - 1).arg(kCalendarFirst)));
    }

    // When the service refuses the section parameter, the store falls back to one read without it
    // and shows no error, since the calendar is still complete.
    void aServiceWithoutSectionsIsReadWhole()
    {
        f.service.calendarSectionsRefused = true;
        f.service.calendarPages[QString()] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        const auto store = f.store();
        openWeek(*store);
        QVERIFY(store->sectionsUnsupported());
        QCOMPARE(reads(QString()).size(), 1);
        QCOMPARE(calendarIds(store->entries()), QStringList{"t1:2026-01-05"});
        QCOMPARE(store->message(), std::optional<QString>());

        // The refusal is remembered within the store: the refresh adds a second whole read, while
        // the count of team requests stays at the one that was refused.
        awaitTask(store->refresh());
        QCOMPARE(reads(QString()).size(), 2);
        QCOMPARE(reads(QStringLiteral("team")).size(), 1);
    }

    // The learning reply hangs only after a good first open, so there is a copy to fall back on.
    // The 300 ms deadline must end the wait, report the slow read, keep t1 and clear the loading
    // flag although no answer ever came.
    void aSlowSectionKeepsTheSavedCalendar()
    {
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        f.options.sectionDeadline = std::chrono::milliseconds(300);
        const auto store = f.store();
        openWeek(*store);
        f.service.calendarReplies.insert(QStringLiteral("learning"), FakeReply::hang());
        awaitTask(store->refresh());
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kTooSlow));
        QCOMPARE(calendarIds(store->entries()), QStringList{"t1:2026-01-05"});
        QVERIFY(!store->loadingLearning());
    }

    // Only the 401 closes the store. The other rows are failed reads that leave the earlier copy
    // in place and differ in the message alone; an unreadable body and a dropped connection take
    // their texts from different classes.
    void answersThatFail_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("401") << FakeFamilyService::refusal(401, QStringLiteral("AUTH")) << "Your session has expired. Please sign in again." << true;
        QTest::newRow("503") << FakeReply::json(QJsonObject{}, 503) << "My Family could not refresh. Please try again." << false;
        QTest::newRow("not json") << FakeReply::raw("<html>") << SharedCalendarStore::kOffline << false;
        QTest::newRow("dropped") << FakeReply::dropped() << FamilyRepository::kOffline << false;
        // A 200 without a list of entries is a broken read, never an empty calendar.
        QTest::newRow("200 empty object") << FakeReply::json(QJsonObject{}) << SharedCalendarStore::kUnfinished << false;
        QTest::newRow("200 entries not a list")
            << FakeReply::json(QJsonObject{{"entries", "none"}, {"players", 3}}) << SharedCalendarStore::kUnfinished << false;
        QTest::newRow("200 players only") << FakeReply::json(QJsonObject{{"players", QJsonArray()}}) << SharedCalendarStore::kUnfinished
                                          << false;
    }

    void answersThatFail()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        const auto store = f.store();
        openWeek(*store);
        // Taken after a good open, so the checks below can tell a kept copy from one that a failed
        // answer has overwritten.
        const QJsonObject before = CalendarFixture::saved(*store);

        f.service.calendarReplies.insert(QStringLiteral("team"), reply);
        awaitTask(store->refresh());
        QCOMPARE(store->message(), std::optional<QString>(message));
        QCOMPARE(store->closed(), closes);
        if (closes) {
            // An expired session clears the calendar in memory and on the device, but the saved
            // record keeps its pending list, so closing does not remove the place where waiting
            // commands are held.
            QVERIFY(store->document().isEmpty());
            QCOMPARE(CalendarFixture::saved(*store).value(QStringLiteral("data")).toObject(), QJsonObject());
            QVERIFY(CalendarFixture::saved(*store).value(QStringLiteral("pending")).isArray());
        } else {
            QCOMPARE(calendarIds(store->entries()), QStringList{"t1:2026-01-05"});
            // Compares the whole saved record, so a failed read may not change the pending list or
            // any other saved field either.
            QCOMPARE(CalendarFixture::saved(*store), before);
        }
    }

    // Goes through three answers: a full one, one whose schedule is flagged as unavailable, and
    // one that has the schedule but not the responses. What the store may drop depends on those
    // flags, not just on what is absent from the list.
    void lessonsSurviveAnUnavailableSchedule()
    {
        const auto lesson = [](const QString &id, QJsonObject record) {
            record.insert(QStringLiteral("day"), kCalendarFirst);
            return calendarEntry(id, kCalendarFirst, QStringLiteral("learning"), QStringLiteral("lesson"),
                                 {{QStringLiteral("lesson"), record}});
        };
        const QString learning = QStringLiteral("learning");
        f.service.calendarPages[learning] = {calendarPage(
            {lesson(QStringLiteral("L1"), {}), lesson(QStringLiteral("L2"), {{QStringLiteral("requestType"), QStringLiteral("attending")},
                                                                               {QStringLiteral("requestStatus"), QStringLiteral("approved")}})})};
        const auto store = f.store();
        openWeek(*store);

        const QJsonObject noAnswers{{QStringLiteral("requestsAvailable"), false}};
        // L1 is missing here, but the flag says that the schedule could not be read, so its
        // absence proves nothing and the lesson must stay.
        f.service.calendarPages[learning] = {calendarPage({lesson(QStringLiteral("L2"), noAnswers)}, {{QStringLiteral("scheduleUnavailable"), true}})};
        awaitTask(store->refresh());
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kScheduleUnavailable));
        QCOMPARE(calendarIds(store->entries()), (QStringList{"L1:2026-01-05", "L2:2026-01-05"}));

        // Without the flag the list counts as complete and L1 goes. L2 still says that its
        // requests are unavailable, so its earlier type and status, attending and approved, are
        // carried over from the copy already held.
        f.service.calendarPages[learning] = {calendarPage({lesson(QStringLiteral("L2"), noAnswers)})};
        awaitTask(store->refresh());
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kResponsesUnavailable));
        const QList<QJsonObject> rows = store->entries();
        QCOMPARE(calendarIds(rows), QStringList{"L2:2026-01-05"});
        const QJsonObject record = rows.first().value(QStringLiteral("lesson")).toObject();
        QCOMPARE(record.value(QStringLiteral("requestType")).toString(), QStringLiteral("attending"));
        QCOMPARE(record.value(QStringLiteral("requestStatus")).toString(), QStringLiteral("approved"));
    }

    // A copy stays fresh for a time that lies between 29 and 31 seconds. Within it, a new store
    // opens without a request unless the recent copy was invalidated or a command is waiting to be
    // sent.
    void aRecentCopySparesTheRead_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("reads");
        QTest::newRow("29 s later") << "wait 29" << false;
        QTest::newRow("31 s later") << "wait 31" << true;
        QTest::newRow("the calendar changed") << "invalidate" << true;
        QTest::newRow("a command waits") << "command" << true;
    }

    void aRecentCopySparesTheRead()
    {
        QFETCH(QString, between);
        // This local flag hides the reads() helper, so the test counts requests with
        // f.calendarReads() instead.
        QFETCH(bool, reads);
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        auto store = f.store();
        openWeek(*store);
        // Copies the key out while the store still exists, as the next line destroys it and the
        // command row writes under that key later.
        const QString key = *store->preferenceKey();
        store.reset();
        const int before = f.calendarReads();

        // Moves the fixture's clock instead of sleeping: "wait 29" splits at the space and adds 29
        // seconds. The last branch replaces the saved record with empty data and one waiting
        // command, within the fresh period.
        if (between.startsWith(QLatin1String("wait")))
            f.now += std::chrono::seconds(between.section(QLatin1Char(' '), 1).toInt());
        else if (between == QLatin1String("invalidate"))
            SharedCalendarStore::invalidateRecent();
        else
            Preferences::instance().setString(
                key, QStringLiteral("{\"data\":{},\"pending\":[{\"path\":\"/calendar/commands\",\"body\":{\"kind\":\"remind\",\"id\":\"t1\"}}]}"));

        store = f.store();
        openWeek(*store);
        QCOMPARE(f.calendarReads() > before, reads);
        // Holds in all four rows: whether the entry comes from the recent copy or from a new read,
        // the user sees the same calendar.
        QCOMPARE(calendarIds(store->entries()), QStringList{"t1:2026-01-05"});
    }

    void theSavedCalendarShowsAtOnce()
    {
        // A document too large to keep is saved empty; the outbox is always kept.
        const QJsonObject save{{QStringLiteral("path"), QStringLiteral("/calendar/commands")},
                               {QStringLiteral("error"), QStringLiteral("Offline.")},
                               {QStringLiteral("body"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("save")},
                                                                    {QStringLiteral("id"), QStringLiteral("t1")},
                                                                    {QStringLiteral("entry"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Feed the cat")}}}}}};
        // The description alone is 600 * 1024 = 614400 characters, which pushes the document over
        // the size that the store will keep.
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage(
            {calendarEntry(QStringLiteral("t1"), kCalendarFirst),
             calendarEntry(QStringLiteral("big"), kCalendarFirst, QStringLiteral("team"), QStringLiteral("team_task"),
                           {{QStringLiteral("description"), QString(600 * 1024, QLatin1Char('x'))}})})};
        // The service is down for commands: the saved one stays waiting.
        const QString offline = QStringLiteral("My Family could not refresh. Please try again.");
        f.service.commandReplies[SharedCalendarStore::kCalendarCommands] = QList<FakeReply>(3, FakeReply::json(QJsonObject{}, 503));
        auto store = f.store();
        openWeek(*store);
        // Writes the record as an earlier run might have left it, with a save command beside the
        // document, so the next store finds the command in its outbox when it opens.
        Preferences::instance().setString(*store->preferenceKey(),
                                          QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("data"), store->document()},
                                                                                      {QStringLiteral("pending"), QJsonArray{save}}}).toJson()));
        store = f.store();
        openWeek(*store);
        QCOMPARE(CalendarFixture::saved(*store).value(QStringLiteral("data")).toObject(), QJsonObject());
        const QJsonArray pending = CalendarFixture::saved(*store).value(QStringLiteral("pending")).toArray();
        QCOMPARE(pending.size(), 1);
        // Compares only the body, because the error text may change with each failed try while the
        // command itself must stay as it was.
        QCOMPARE(pending.at(0).toObject().value(QStringLiteral("body")), save.value(QStringLiteral("body")));

        // A new store over the same device shows what was saved before any answer arrives.
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        // With the large entry gone the document fits again, so this refresh saves a copy for the
        // next store to show.
        awaitTask(store->refresh());
        store = f.store();
        f.service.calendarReplies.insert(QStringLiteral("team"), FakeReply().heldUntilReleased());
        QSignalSpy changed(store.get(), &SharedCalendarStore::changed);
        auto opening = store->open(CalendarFixture::at(kCalendarFirst), CalendarFixture::at(kCalendarLast));
        // One held request proves that the team read has gone out and is still unanswered, so the
        // entries read next can only come from the saved copy.
        QTRY_VERIFY(f.service.backend().heldCount() == 1);
        const QList<QJsonObject> shown = store->entries();
        QCOMPARE(calendarIds(shown), QStringList{"t1:2026-01-05"});
        // The waiting save is laid over the saved entry: its title replaces the one from the
        // service, and the entry is marked as pending.
        QCOMPARE(shown.first().value(QStringLiteral("title")).toString(), QStringLiteral("Feed the cat"));
        QCOMPARE(shown.first().value(QStringLiteral("pending")), QJsonValue(true));
        // The saved "Offline." text has given way to the message of the later 503. Such a failure
        // can be tried again, so the entry is not marked for review.
        QCOMPARE(shown.first().value(QStringLiteral("syncError")).toString(), offline);
        QCOMPARE(shown.first().value(QStringLiteral("needsReview")), QJsonValue(false));
        QVERIFY(!changed.isEmpty());
        // The held reply has to be released before the wait, since the opening task depends on it.
        f.service.backend().releaseHeld();
        awaitTask(std::move(opening));

        // A device that refuses the write fails the caller and keeps nothing half written.
        {
            // The inner block ends the limit's lifetime straight after this check, so it does not
            // reach the last one.
            const FileSizeLimit full(8);
            QCOMPARE(calendarError(store->_persist()), SharedCalendarStore::kCouldNotSave);
        }
        // This store was built but never opened, so it has no calendar to save and must refuse
        // instead of writing.
        QCOMPARE(calendarError(f.store()->_persist()), SharedCalendarStore::kOpenFirst);
    }

    // Both sections are held in flight while the session scope changes, so the answers reach a
    // store that has already closed.
    void anAccountChangeDropsAReadInFlight()
    {
        f.service.calendarPages[QStringLiteral("team")] = {calendarPage({calendarEntry(QStringLiteral("t1"), kCalendarFirst)})};
        auto store = f.store();
        openWeek(*store);
        const QJsonObject before = CalendarFixture::saved(*store);

        // The id "late" appears in no earlier answer, so it would give away a reply that was
        // accepted after the change.
        FakeReply late = FakeReply::json(calendarPage({calendarEntry(QStringLiteral("late"), kCalendarFirst)}));
        f.service.calendarReplies.insert(QStringLiteral("team"), late.heldUntilReleased());
        f.service.calendarReplies.insert(QStringLiteral("learning"), FakeReply::json(calendarPage({})).heldUntilReleased());
        auto refreshing = store->refresh();
        QTRY_VERIFY(f.service.backend().heldCount() == 2);
        // The flag goes up and straight back down, ending where it began. The store must still
        // close, because it reacts to the change and not to the final value.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        QVERIFY(store->closed());
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kReopen));
        f.service.backend().releaseHeld();
        awaitTask(std::move(refreshing));
        QVERIFY(store->document().isEmpty());
        QVERIFY(store->entries().isEmpty());
        // The saved record stays as it was, unlike after a 401: the late answers are thrown away
        // and the closed store writes nothing.
        QCOMPARE(CalendarFixture::saved(*store), before);
        QCOMPARE(store->message(), std::optional<QString>(SharedCalendarStore::kReopen));
    }
};

KESTROVA_GUILESS_TEST_MAIN(SharedCalendarStoreTest)
#include "shared_calendar_store_test.moc"
