/*
 * Checks the calculations behind a day's roster, with no database and no widgets. A timetable
 * profile becomes a list of slot starts, the layout then puts schedule rows on those starts or
 * adds slots of its own, and learner details are filled into the assignments per slot. Further
 * tests cover reading clock texts, choosing the profile that sets the times, and the cache that
 * keeps a finished view. The tests share only constants and small helpers, so they can run in any
 * order.
 */
#include "test_environment.h"

#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "features/centre/dashboard/roster/domain/roster_view_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QDate kSlotsDay(2025, 3, 3);
const QString kDefaultStart = QStringLiteral("07:30");

QStringList slotLabels(const QList<QDateTime> &starts)
{
    QStringList labels;
    for (const QDateTime &start : starts)
        labels.append(rosterClockLabel(start));
    return labels;
}

// Writes a slot as label@end/session. A slot without a session ends in a bare slash, as in
// "08:00@08:30/", so the compares also prove that the session is empty.
QStringList layoutLabels(const ExactRosterLayout &layout)
{
    QStringList labels;
    for (const ExactRosterSlotPtr &slot : layout.exactSlots)
        labels.append(slot->label + QLatin1Char('@') + rosterClockLabel(slot->end) + QLatin1Char('/') + slot->sessionSlug);
    return labels;
}

// The grid of a profile, as the dashboard builds it.
QList<QDateTime> gridOf(const std::optional<TimetableProfile> &profile)
{
    // Without a profile the grid starts at 07:30 with 45 minute slots. With one, an unreadable
    // start falls back to 07:30 and the length is clamped, so a bad profile still gives a usable
    // grid.
    const QString start = profile ? normalizeRosterStartTime(profile->startTime, kDefaultStart) : kDefaultStart;
    const qint64 length = profile ? clampRosterSlotLength(profile->durationMinutes) : 45;
    return buildRosterDaySlots(kSlotsDay, start, length, specialSessionsForDay(kSlotsDay, profile, kDefaultStart));
}

// The row has a slot text but no day; the layout gets the day as an argument.
QVariantMap slotRow(const QString &slot, const QString &kid, const QString &session = {})
{
    return {{"slot", slot}, {"student_slug", kid}, {"class_session_slug", session}};
}

TimetableProfile slotProfile(const QString &id, const QString &space = {})
{
    TimetableProfile profile;
    profile.profileId = id;
    profile.teachingSpaceSlug = space;
    return profile;
}

} // namespace

class RosterDaySlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void grid_data()
    {
        QTest::addColumn<QByteArray>("profileJson");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("absent");

        // Slots are added while they start before 17:00, and the last may run past it: 07:30 plus
        // 12 times 45 minutes is 16:30, which ends at 17:15. From 08:00 the twelfth slot starts at
        // 16:15, and the next would start at 17:00, so it is left out.
        QTest::newRow("no profile") << QByteArray() << 13 << QStringList{"07:30", "08:15"} << "16:30" << "";
        QTest::newRow("8:00 every 45") << QByteArray("{'startTime':'8:00','durationMinutes':45}") << 12
                                       << QStringList{"08:00", "08:45"} << "16:15" << "";
        // The slot at 09:30 would end at 10:15 and overlap the break, so it is dropped and the
        // grid goes on from the end of the break at 10:15. That leaves 2 slots before it and 9
        // after.
        QTest::newRow("a break at 10:00")
            << QByteArray("{'startTime':'08:00','specialSessions':[{'startTime':'10:00','durationMinutes':15}]}") << 11
            << QStringList{"08:00", "08:45", "10:15", "11:00"} << "16:15" << "09:30";
        // Lengths are held between 5 and 240 minutes. At 5 minutes, 07:30 to 16:55 gives 114
        // starts; at 240, the third start is 15:30 and the next would be 19:30.
        QTest::newRow("3 minutes are 5") << QByteArray("{'startTime':'07:30','durationMinutes':3}") << 114
                                         << QStringList{"07:30", "07:35"} << "16:55" << "";
        QTest::newRow("300 minutes are 240") << QByteArray("{'startTime':'07:30','durationMinutes':300}") << 3
                                             << QStringList{"07:30", "11:30", "15:30"} << "15:30" << "";
        // The break lasts from 07:00 to 08:15 and covers the start, so the first slot moves to
        // 08:15, with 12 starts up to 16:30.
        QTest::newRow("a break over the start")
            << QByteArray("{'startTime':'07:30','specialSessions':[{'startTime':'07:00','durationMinutes':75}]}") << 12
            << QStringList{"08:15", "09:00"} << "16:30" << "07:30";
        // Touching is not overlapping: the 08:00 slot ends just as the break begins and is kept,
        // and the next one starts at 09:00 when the break is over.
        QTest::newRow("a break at a slot's end")
            << QByteArray("{'startTime':'08:00','specialSessions':[{'startTime':'08:45','durationMinutes':15}]}") << 12
            << QStringList{"08:00", "09:00"} << "16:30" << "08:45";
        QTest::newRow("24:00 falls back") << QByteArray("{'startTime':'24:00'}") << 13 << QStringList{"07:30"} << "16:30" << "";
        QTest::newRow("08:5 falls back") << QByteArray("{'startTime':'08:5'}") << 13 << QStringList{"07:30"} << "16:30" << "";
        // gridOf passes 07:30 as the fallback for break times. A 30 minute break placed there ends
        // at 08:00, where the grid starts, so no slot is lost.
        QTest::newRow("unreadable break start at the roster start")
            << QByteArray("{'startTime':'08:00','specialSessions':[{'startTime':'x','durationMinutes':30}]}") << 12
            << QStringList{"08:00", "08:45"} << "16:15" << "";
    }

    void grid()
    {
        QFETCH(QByteArray, profileJson);
        QFETCH(int, count);
        QFETCH(QStringList, first);
        QFETCH(QString, last);
        QFETCH(QString, absent);
        std::optional<TimetableProfile> profile;
        // Empty bytes stand for no profile at all, which differs from a profile with missing
        // fields. The cases write JSON with single quotes to avoid escapes, and they are swapped
        // for double quotes here before parsing.
        if (!profileJson.isEmpty())
            profile = TimetableProfile::fromJson(QJsonDocument::fromJson(profileJson.replace('\'', '"')).object());
        const QStringList labels = slotLabels(gridOf(profile));
        QCOMPARE(labels.size(), count);
        // Only the leading starts are compared; the count and the last start pin down the rest.
        QCOMPARE(labels.mid(0, first.size()), first);
        QCOMPARE(labels.last(), last);
        if (!absent.isEmpty())
            QVERIFY(!labels.contains(absent));
    }

    void specialSessionsSortByStartThenTitle()
    {
        TimetableProfile profile;
        profile.specialSessions = {
            TimetableSpecialSession::fromJson({{"title", "Lunch"}, {"startTime", "12:00"}}),
            TimetableSpecialSession::fromJson({{"title", "break"}, {"startTime", "12:00"}}),
            TimetableSpecialSession::fromJson({{"title", "Early"}, {"startTime", "9:5x"}}),
        };
        // The start "9:5x" cannot be read, so that session takes the fallback, and its own
        // startTime text is rewritten to 08:00 as well. This puts it first.
        const QList<RosterSpecialSessionAt> placed = specialSessionsForDay(kSlotsDay, profile, QStringLiteral("08:00"));
        QStringList titles;
        for (const RosterSpecialSessionAt &at : placed)
            titles.append(at.session.title + QLatin1Char('@') + at.session.startTime);
        // Equal starts are ordered by title without regard to case. A plain compare would put
        // "Lunch" before "break", since capitals come first.
        QCOMPARE(titles, (QStringList{"Early@08:00", "break@12:00", "Lunch@12:00"}));
        QCOMPARE(placed.first().start, QDateTime(kSlotsDay, QTime(8, 0)));
        // The sort key is in minutes and does not reject bad text: an unreadable hour counts as 0,
        // so "x:30" gives 30, and missing minutes count as 0, so "10" gives 600.
        QCOMPARE(specialSessionSortKey(QStringLiteral("x:30")), 30);
        QCOMPARE(specialSessionSortKey(QStringLiteral("10")), 600);
    }

    void layout()
    {
        const QList<QDateTime> grid45 = buildRosterDaySlots(kSlotsDay, QStringLiteral("08:00"), 45, {});
        // The row's range equals the first grid slot in start and end, so it joins that slot and
        // the count stays 12. The slot takes over the row's text as its label.
        ExactRosterLayout built = ExactRosterLayout::build(grid45, kSlotsDay, 45, {slotRow("08:00 - 08:45", "kid-a")});
        QCOMPARE(built.exactSlots.size(), 12);
        QCOMPARE(layoutLabels(built).first(), QStringLiteral("08:00 - 08:45@08:45/"));
        QCOMPARE(built.exactSlots.first()->rows.size(), 1);

        const QList<QDateTime> grid30 = buildRosterDaySlots(kSlotsDay, QStringLiteral("08:00"), 30, {});
        built = ExactRosterLayout::build(grid30, kSlotsDay, 30, {slotRow("08:00–08:45", "kid-a")});
        // Here the row ends at 08:45 but the grid slot at 08:30, so it gets a slot of its own.
        // Slots sort by start, then by end, which puts it between the 08:00 and 08:30 grid slots.
        // The range is also accepted with an en dash.
        QCOMPARE(layoutLabels(built).mid(0, 3), (QStringList{"08:00@08:30/", "08:00–08:45@08:45/", "08:30@09:00/"}));

        QVariantMap booked = slotRow("09:00", "kid-b");
        booked.insert("zentaro_booking", QVariantMap{{"startTime", "09:00"}, {"endTimeExact", "09:50"},
                                                     {"endTime", "10:00"}, {"source", "zentaro_student_schedules"}});
        // With an empty grid, slots come from the rows alone. The booking's endTimeExact wins over
        // its endTime, so the slot ends at 09:50 and lasts 50 minutes, not 60 and not the default
        // 45.
        built = ExactRosterLayout::build({}, kSlotsDay, 45, {booked});
        QCOMPARE(layoutLabels(built), QStringList{"09:00@09:50/"});
        QVERIFY(built.exactSlots.first()->fromZentaro());
        QCOMPARE(built.exactSlots.first()->duration(), std::chrono::milliseconds(std::chrono::minutes(50)));

        QVariantMap local = slotRow("09:00", "kid-c", "b");
        local.insert("_rosterSessionSlug", "b");
        built = ExactRosterLayout::build({}, kSlotsDay, 45,
                                         {local, slotRow("09:00", "kid-d", "a"), slotRow("09:00", "kid-e", "a")});
        // One start with two sessions makes two slots, ordered by session even though b came first
        // in the input. kid-d and kid-e share session a and so share a slot. A row without an end
        // gets the default length, 09:00 plus 45 minutes.
        QCOMPARE(layoutLabels(built), (QStringList{"09:00@09:45/a", "09:00@09:45/b"}));
        QCOMPARE(built.exactSlots.first()->rows.size(), 2);

        built = ExactRosterLayout::build(grid45, kSlotsDay, 45,
                                         {slotRow("08:00–08:45–09:00", "kid-f"), slotRow("25:00", "kid-g"),
                                          slotRow("23:30", "kid-h"), slotRow("10:00 - 09:00", "kid-i"), QVariantMap{}});
        // Five ways to be unplaced: a range with three parts, an hour of 25, a 23:30 start whose
        // 45 minutes would pass midnight, an end before its start, and a row without a slot. They
        // are kept in unplacedRows instead of being dropped, and the grid does not change.
        QCOMPARE(built.unplacedRows.size(), 5);
        QCOMPARE(built.exactSlots.size(), grid45.size());
    }

    void clock()
    {
        QCOMPARE(rosterClockLabel(QDateTime(kSlotsDay, QTime(9, 5, 0))), QStringLiteral("09:05"));
        QCOMPARE(rosterClockLabel(QDateTime(kSlotsDay, QTime(9, 5, 30))), QStringLiteral("09:05:30"));
        // Spaces around the text and a one digit hour are accepted, but minutes and seconds need
        // two digits and must stay below 60. Seconds show up in a label only when they are not
        // zero.
        QCOMPARE(rosterClock(kSlotsDay, QStringLiteral(" 9:05:30 ")), std::optional(QDateTime(kSlotsDay, QTime(9, 5, 30))));
        for (const char *bad : {"9:5", "24:00", "09:60", "09:00:60", "", "9:00 am"})
            QVERIFY2(!rosterClock(kSlotsDay, QString::fromLatin1(bad)), bad);
        QCOMPARE(normalizeRosterStartTime(QStringLiteral("7:05"), kDefaultStart), QStringLiteral("07:05"));
        // A blank start never reaches the grid from a record (it reads as "08:00"), but falls back here.
        QCOMPARE(normalizeRosterStartTime(QStringLiteral(" "), QStringLiteral("09:15")), QStringLiteral("09:15"));
        QCOMPARE(rosterIsoDate(QDate(5, 3, 5)), QStringLiteral("0005-03-05"));
        QCOMPARE(rosterSlotSessionAssignmentKey(kSlotsDay, QStringLiteral(" 08:00 ")), QStringLiteral("2025-03-03|08:00"));
    }

    void timingProfileChoice()
    {
        InstitutionTimetableState state;
        state.profiles = {slotProfile("p1"), slotProfile("roster_space_r2", "r2"), slotProfile(" roster_time ")};
        state.activeTeachingSpaceSlug = QStringLiteral(" r1 ");
        // An active space without a profile gives no timing, even though general profiles exist,
        // so another space's times are not borrowed. The space name is trimmed on the way out.
        QCOMPARE(rosterTimingProfile(state), std::nullopt);
        QCOMPARE(activeRosterTeachingSpaceSlug(state), QStringLiteral("r1"));

        state.activeTeachingSpaceSlug = QStringLiteral("r2");
        QCOMPARE(rosterTimingProfile(state)->profileId, QStringLiteral("roster_space_r2"));

        state.activeTeachingSpaceSlug.reset();
        // With no active space set, the space is taken from the active profile, which belongs to
        // r2.
        state.activeProfileId = QStringLiteral("roster_space_r2");
        QCOMPARE(rosterTimingProfile(state)->profileId, QStringLiteral("roster_space_r2"));
        QCOMPARE(activeRosterTeachingSpaceSlug(state), QStringLiteral("r2"));

        state.activeProfileId = QStringLiteral("p1");
        // p1 is not a roster profile, so being active does not help it. The one with the id
        // roster_time is chosen; its id matches despite the spaces and is returned unchanged.
        QCOMPARE(rosterTimingProfile(state)->profileId, QStringLiteral(" roster_time "));
        QCOMPARE(activeRosterTeachingSpaceSlug(state), QString());

        state.profiles.removeLast();
        // Once roster_time is gone, a profile tied to a space is still better than none; p1 alone
        // is not accepted.
        QCOMPARE(rosterTimingProfile(state)->profileId, QStringLiteral("roster_space_r2"));
        state.profiles = {slotProfile("p1")};
        QCOMPARE(rosterTimingProfile(state), std::nullopt);
    }

    void hydration()
    {
        RosterSlotAssignments assignments{
            {0, {QVariantMap{{"slug", "kid-a"}, {"name", "Ann"}, {"avatar", "a1"}, {"_rosterSessionSlug", "s1"}}}},
            {1, {QVariantMap{{"slug", "kid-z"}, {"name", "kid-z"}}}},
        };
        // A name equal to the slug marks a learner whose real name is not known yet, as with kid-z
        // in slot 1.
        QVERIFY(rosterAssignmentsContainFallbackNames(assignments));
        // The return value tells whether anything changed. An unknown learner and an identical
        // record both give false; a new avatar gives true.
        QVERIFY(!hydrateRosterAssignments(assignments, {QVariantMap{{"slug", "kid-q"}, {"name", "Quinn"}}}));
        QVERIFY(!hydrateRosterAssignments(assignments, {QVariantMap{{"slug", "kid-a"}, {"name", "Ann"}, {"avatar", "a1"}}}));
        QVERIFY(hydrateRosterAssignments(assignments, {QVariantMap{{"slug", "kid-a"}, {"name", "Ann"}, {"avatar", "a2"}}}));
        // Hydration merges into the entry and does not replace it: the avatar is new, but the
        // session slug, which the learner record lacks, must survive.
        const QVariantMap entry = assignments.value(0).first();
        QCOMPARE(entry.value("avatar").toString(), QStringLiteral("a2"));
        QCOMPARE(entry.value("_rosterSessionSlug").toString(), QStringLiteral("s1"));
        // A learner known by number only.
        QVERIFY(hydrateRosterAssignments(assignments, {QVariantMap{{"studentNumber", " kid-z "}, {"name", "Zed"}}}));
        QVERIFY(!rosterAssignmentsContainFallbackNames(assignments));
    }

    void viewCacheCopiesAssignments()
    {
        RosterViewCache cache;
        QVERIFY(!cache.read(QStringLiteral("2025-03-03|")));
        const ExactRosterLayout built =
            ExactRosterLayout::build(buildRosterDaySlots(kSlotsDay, QStringLiteral("08:00"), 45, {}), kSlotsDay, 45, {});
        RosterSlotAssignments assignments{{0, {QVariantMap{{"slug", "kid-a"}, {"name", "Ann"}}}}};
        cache.save(QStringLiteral("2025-03-03|"), built.exactSlots, assignments);
        // QVariantMap is implicitly shared, so this write detaches the local copy. The saved one
        // must keep "Ann".
        assignments[0].first().insert("name", "changed after saving");

        std::optional<RosterViewSnapshot> snapshot = cache.read(QStringLiteral("2025-03-03|"));
        QVERIFY(snapshot);
        snapshot->slotAssignments[0].first().insert("name", "edited");
        snapshot->slotAssignments[0].append(QVariantMap{{"slug", "kid-b"}});
        // A second read shows whether the edits to the first snapshot got into the cache. It must
        // still have one learner, named as saved.
        const std::optional<RosterViewSnapshot> again = cache.read(QStringLiteral("2025-03-03|"));
        QCOMPARE(again->slotAssignments.value(0).size(), 1);
        QCOMPARE(again->slotAssignments.value(0).first().value("name").toString(), QStringLiteral("Ann"));
        QCOMPARE(again->exactSlots.size(), built.exactSlots.size());
        // Unlike the assignments, slots are not copied: the cache hands back the same objects it
        // was given, so a change made to one would be seen by all its holders.
        for (qsizetype i = 0; i < built.exactSlots.size(); ++i)
            QVERIFY(again->exactSlots.at(i).get() == built.exactSlots.at(i).get());
    }
};

KESTROVA_GUILESS_TEST_MAIN(RosterDaySlotsTest)

#include "roster_day_slots_test.moc"
