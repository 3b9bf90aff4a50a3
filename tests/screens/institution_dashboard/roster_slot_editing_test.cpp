/*
 * Edits the roster's slots on a real dashboard by a drop, by queued dialog answers and by direct
 * save calls, then checks the result in the state, in the schedule table and in the profile sent
 * to the backend. Those cases start from open(), which settles the grid at 08:00 with 45-minute
 * slots, so slots 0, 1 and 2 start at 08:00, 08:45 and 09:30. Profile saves are answered with 503
 * unless a case replaces the route, and the state must carry the change all the same. The sheet
 * cases build the widgets directly, without a dashboard.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "features/centre/dashboard/roster/roster_slot_sheets.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/map_drag_payload.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// A Monday, and the same date that book() uses by default, so rows booked without a day are on the
// roster that opens.
const QDateTime kEditingMonday(QDate(2025, 3, 3), QTime(9, 0));
const QString kEditingProfiles = QStringLiteral("/v1/app/timetable/profiles");

// Ends at once, so the learners' arrival starts no roster load that could cross the edit under
// test.
QCoro::Task<> noEditingReloadAfterLearners()
{
    co_return;
}

// Start and length are fixed, as the slot numbers used in the cases depend on them. The
// assignments are keyed by a slot's time, either alone or with a date in front: "08:00" or
// "2025-03-03|08:00".
QJsonObject editingProfile(const QJsonObject &assignments = {})
{
    return QJsonObject{{"profileId", "roster_time"},
                       {"startTime", "08:00"},
                       {"durationMinutes", 45},
                       {"slotSessionAssignments", assignments}};
}

// Keeps the order of the entries, so comparisons cover the order within a slot too.
QStringList slugsIn(const QList<QVariantMap> &entries)
{
    QStringList slugs;
    for (const QVariantMap &entry : entries)
        slugs.append(entry.value(QStringLiteral("slug")).toString());
    return slugs;
}
} // namespace

// Editing the roster's slots on a real dashboard: moving a learner by a drop, adding learners,
// a slot's class session, linking a teaching space and the roster time; and the real sheets.
class RosterSlotEditingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the dashboard: answers are queued here before a call, and the requests it made
    // are read afterwards.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Set by open() and not owned here. Cases that build only the sheets leave it null.
    AcceptedInstitutionDashboard *m_dashboard = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Writes past the dashboard through the second connection, so rows booked before open() are
    // found by its loads. The week day is always 'Mon', so another day passed in must be a Monday
    // as well.
    bool book(const QString &learner, const QString &slot, const QString &day = QStringLiteral("2025-03-03"))
    {
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug) "
                           "VALUES ('c1', ?, 'Mon', ?, ?, '')"),
            {day, slot, learner});
    }

    // Returns null if the dashboard does not settle within a minute. The routes are set first
    // because the opening requests them. The assignments become those of the one profile served.
    InstitutionDashboardState *open(const QStringList &learners = {}, const QJsonObject &assignments = {})
    {
        QJsonArray list;
        for (const QString &slug : learners)
            list.append(QJsonObject{{"slug", slug}, {"name", QStringLiteral("Learner ") + slug}});
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(list));
        fixture().backend().route("GET", kEditingProfiles,
                                  FakeReply::json(QJsonObject{{"items", QJsonArray{editingProfile(assignments)}}}));
        // Saved profiles wait on the device.
        fixture().backend().route("PUT", kEditingProfiles + "/roster_time", FakeReply::empty(503));
        m_dashboard = fixture().open(QVariantMap{{"franchiseId", "c1"}});
        InstitutionDashboardState *state = m_dashboard->state();
        if (!QTest::qWaitFor(
                [state, learners] {
                    // The start time shows that the profile has been applied, as the grid begins
                    // at 07:30 without it. The number of learners is awaited because the entries
                    // take their names from that list.
                    return state->initialDataLoaded() && !state->roster().rosterLoading()
                        && state->timetableController() && !state->timetableState().loading
                        && state->rosterStartTime() == QLatin1String("08:00")
                        && state->students().size() == learners.size();
                },
                60000))
            return nullptr;
        // Loads once more on the settled grid. A load that ran on the default grid of 07:30, 08:15
        // and so on had no slot for a row at 08:00.
        awaitTask(state->roster().loadRoster(false));
        return state;
    }

    // Later matches overwrite earlier ones, so the last save counts. A request answered with 503
    // is found too, and with no match the result is an empty object, in which every key is
    // missing.
    QJsonObject lastProfileSent(const QString &path)
    {
        QByteArray body;
        for (const auto &request : fixture().backend().requests()) {
            if (request.method == "PUT" && request.path == path)
                body = request.body;
        }
        return QJsonDocument::fromJson(body).object();
    }

private Q_SLOTS:
    // The clock and the options must be in place before the fixture is built, since the opening
    // reads the current day and the limits.
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kEditingMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noEditingReloadAfterLearners;
        options.clockPeriod = std::chrono::hours(1);
        // The roster's reads are limited against a stuck database; on a busy machine they are
        // only slow, and a limit that passed would leave a day unread.
        options.rosterDatabaseWait = std::chrono::minutes(1);
        options.rosterCentreIdsWait = std::chrono::minutes(1);
        options.rosterMigrationWait = std::chrono::minutes(1);
        options.rosterDayReadWait = std::chrono::minutes(1);
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // The dashboard pointer is cleared before the fixture goes, so it does not dangle into the
    // next case.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_dashboard = nullptr;
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Two learners share the first slot, so the case also shows that a drop moves the one named in
    // its data and leaves the other where it is.
    void aDropOnAnotherSlotMovesTheLearner()
    {
        QVERIFY(book("kid-a", "08:00"));
        QVERIFY(book("kid-b", "08:00"));
        InstitutionDashboardState *state = open({"kid-a", "kid-b"});
        QVERIFY(state);
        // A pending rebuild may replace the slot cards, so the target is looked up only once none
        // is due.
        QVERIFY(QTest::qWaitFor([this] { return !m_dashboard->rosterRebuildPending(); }, 5000));
        RosterCard *card = m_dashboard->rosterCard();
        QWidget *target = card->slotCard(2);
        // The data names the learner and the slot the drag began in. The events only point to it,
        // so it has to outlive both of them.
        std::unique_ptr<QMimeData> mime(MapDragPayload::toMimeData({{"slug", "kid-a"}, {"from", 0}}));
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Sent before the drop, in the order of a real drag.
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // The drop starts a save that goes on after sendEvent returns, so the new slot is polled
        // instead of compared at once.
        QTRY_COMPARE(slugsIn(state->slotAssignments().value(2)), QStringList{"kid-a"});
        QCOMPARE(slugsIn(state->slotAssignments().value(0)), QStringList{"kid-b"});
        QCOMPARE(state->studentSlotIndex().value("kid-a"), 2);
        // The moved entry keeps the learner's name; with only the slug carried over, the card
        // would show "kid-a".
        QCOMPARE(state->slotAssignments().value(2).first().value("name").toString(), QStringLiteral("Learner kid-a"));
    }

    // Nine learners already sit in slot 0 and a slot holds ten, so exactly one place is free.
    // kid-b is booked at 08:45, which is slot 1.
    void addingLearnersToASlot()
    {
        QStringList learners{"kid-x", "kid-y", "kid-b"};
        for (int at = 0; at < 9; ++at) {
            const QString slug = QStringLiteral("in-%1").arg(at);
            QVERIFY(book(slug, "08:00"));
            learners.append(slug);
        }
        QVERIFY(book("kid-b", "08:45"));
        InstitutionDashboardState *state = open(learners);
        QVERIFY(state);
        // Two ticks for one free place, with kid-y first, so the order of the ticks decides who
        // gets in.
        m_dialogs->addToSlotAnswers = {QStringList{"kid-y", "kid-x"}};
        // A slot's save waits for the roster's writes and reloads: on a loaded machine that takes
        // longer than the usual limit.
        awaitTask(state->roster().openAddToSlotDialog(0), 90000);
        QCOMPARE(m_dialogs->addToSlotRequests.size(), 1);
        const FakeInstitutionDashboardDialogs::AddToSlotRequest asked = m_dialogs->addToSlotRequests.first();
        QCOMPARE(asked.title, QStringLiteral("Add students • 08:00"));
        // Ten places less the nine booked.
        QCOMPARE(asked.remaining, 1);
        QStringList offered;
        for (const RosterSlotCandidate &candidate : asked.candidates)
            offered.append(candidate.id);
        // kid-b is booked in another slot; the slot's own learners stay on offer.
        QVERIFY(offered.contains("kid-x"));
        QVERIFY(offered.contains("in-0"));
        QVERIFY(!offered.contains("kid-b"));
        // Only the room left is taken, in tick order.
        QCOMPARE(state->slotAssignments().value(0).size(), 10);
        QCOMPARE(state->studentSlotIndex().value("kid-y"), 0);
        // The learner who did not fit is left out altogether and not put into another slot.
        QVERIFY(!state->studentSlotIndex().contains("kid-x"));

        // A learner booked elsewhere by now moves out of that slot.
        awaitTask(state->roster().assignStudentsToSlot(2, {"kid-b"}), 90000);
        // A learner has one slot a day: assigning kid-b to slot 2 empties slot 1, and the index
        // below points to the new slot only.
        QVERIFY(state->slotAssignments().value(1).isEmpty());
        QCOMPARE(slugsIn(state->slotAssignments().value(2)), QStringList{"kid-b"});
        QCOMPARE(state->studentSlotIndex().value("kid-b"), 2);
    }

    void theAddDialogKeepsToTheRoomLeft()
    {
        // The 1 is the room left. The last value of a learner says whether they are in the slot
        // already; in-0 is, and so starts ticked.
        RosterAddToSlotDialog dialog(QStringLiteral("Add students • 08:00"), 1,
                                     {{"in-0", "Ina", true}, {"kid-x", "Xolani", false}, {"kid-y", "Yusuf", false}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // 420 wide, one 72 px row a learner.
        QCOMPARE(dialog.width(), 420);
        for (QCheckBox *row : dialog.shownBoxes())
            QCOMPARE(row->height(), 72);
        // The tick in-0 starts with is not a choice, so there is nothing to add yet.
        QVERIFY(!dialog.addButton()->isEnabled());
        QVERIFY(dialog.boxFor("in-0")->isChecked());
        // On the tick box itself: the row is wider than its box and label.
        QTest::mouseClick(dialog.boxFor("kid-y"), Qt::LeftButton, {}, QPoint(8, dialog.boxFor("kid-y")->height() / 2));
        QVERIFY(dialog.boxFor("kid-y")->isChecked());
        // Anywhere on the row, far beside a short name, unticks and ticks it again.
        QCheckBox *yusuf = dialog.boxFor("kid-y");
        // Twelve pixels in from the right edge, where a plain check box would not react to a
        // click.
        const QPoint besideTheName(yusuf->width() - 12, yusuf->height() / 2);
        // Guards the case itself: the point must lie beyond the name's end, with 40 pixels allowed
        // for the tick box and its spacing, or the click would prove nothing about the rest of the
        // row.
        QVERIFY(besideTheName.x() > 40 + yusuf->fontMetrics().horizontalAdvance(QStringLiteral("Yusuf")));
        QTest::mouseClick(yusuf, Qt::LeftButton, {}, besideTheName);
        QVERIFY(!yusuf->isChecked());
        QTest::mouseClick(yusuf, Qt::LeftButton, {}, besideTheName);
        QVERIFY(yusuf->isChecked());
        // kid-y has taken the only place, so the remaining unticked learner cannot be ticked.
        QVERIFY(!dialog.boxFor("kid-x")->isEnabled());
        QVERIFY(dialog.addButton()->isEnabled());
        // Only new ticks are returned; in-0 is ticked as well but belongs to the slot already.
        QCOMPARE(dialog.chosenIds(), QStringList{"kid-y"});
        // The search ignores case: "XOL" finds Xolani and hides the other two rows.
        QTest::keyClicks(dialog.searchField(), "XOL");
        QCOMPARE(dialog.shownBoxes().size(), 1);
        QCOMPARE(dialog.shownBoxes().first()->property("learnerId").toString(), QStringLiteral("kid-x"));

        // A learner booked in another slot since the dialog opened says so when the list is drawn.
        dialog.searchField()->clear();
        // The callback says yes for in-0 too, but a learner of this very slot must not be marked
        // as booked elsewhere, so in-0 keeps its plain text below.
        dialog.setBookedElsewhere([](const QString &id) { return id == QLatin1String("kid-x") || id == "in-0"; });
        QCOMPARE(dialog.boxFor("kid-x")->text(), QStringLiteral("Xolani\nkid-x ? already scheduled"));
        QCOMPARE(dialog.boxFor("kid-y")->text(), QStringLiteral("Yusuf\nkid-y"));
        QCOMPARE(dialog.boxFor("in-0")->text(), QStringLiteral("Ina\nin-0"));

        // With no room left the button is enabled from the start, and the choice it would hand
        // over is empty.
        RosterAddToSlotDialog full(QStringLiteral("Add students • 08:00"), 0, {{"in-0", "Ina", true}});
        QVERIFY(full.addButton()->isEnabled());
        QVERIFY(full.chosenIds().isEmpty());
    }

    // The sheets are built from request values alone and report through their chosen signals, so
    // no dashboard is opened.
    void theSessionAndSpaceSheets()
    {
        ClassSessionSummary reading;
        reading.slug = QStringLiteral("s1");
        // The name carries markup on purpose: the label has to use plain text, or a session's name
        // could change how the card looks.
        reading.name = QStringLiteral("<b>Reading</b>");
        reading.code = QStringLiteral("R1");
        // Not a valid colour; the card must still be built and stay clickable.
        reading.colour = QStringLiteral("not a colour");
        RosterSlotSessionPanel sessions({"08:00", "Room 1", QStringLiteral("Reading • R1"), {reading}});
        QSignalSpy chosen(&sessions, &RosterSlotSessionPanel::chosen);
        QCOMPARE(RosterSlotSessionPanel::title({"08:00", "Room 1", std::nullopt, {}}), QStringLiteral("Session For 08:00"));
        QCOMPARE(sessions.findChild<QLabel *>("rosterSlotSessionCurrent")->text(), QStringLiteral("Current session: Reading • R1"));
        auto *name = sessions.findChild<QLabel *>("rosterSheetCardName");
        QCOMPARE(name->textFormat(), Qt::PlainText);
        // No length is set on this session, and the card then shows 45 minutes.
        QCOMPARE(sessions.findChild<QLabel *>("rosterSheetCardDetail")->text(), QStringLiteral("R1 • 45 mins"));
        QTest::mouseClick(sessions.findChild<QPushButton *>("rosterSheetCard"), Qt::LeftButton);
        QTest::mouseClick(sessions.findChild<QPushButton *>("rosterSlotSessionClear"), Qt::LeftButton);
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).first().toString(), QStringLiteral("s1"));
        // Clearing uses the same signal as choosing, with an empty slug, so a receiver has to take
        // an empty slug as "no session".
        QCOMPARE(chosen.at(1).first().toString(), QString());
        RosterSlotSessionPanel none({"08:00", "Room 1", std::nullopt, {}});
        QVERIFY(none.findChild<QLabel *>("rosterSlotSessionEmpty"));
        // Without a current session there is nothing to clear, so the button is absent and not
        // merely disabled.
        QVERIFY(!none.findChild<QPushButton *>("rosterSlotSessionClear"));

        TeachingSpaceSummary room;
        room.name = QStringLiteral("Room 2");
        room.capacity = 8;
        // The first space is left blank on purpose: it still gets a card, so the positions of the
        // cards match the list.
        RosterSpaceLinkPanel spaces({QStringLiteral("Room 1"), {TeachingSpaceSummary(), room}});
        QSignalSpy linked(&spaces, &RosterSpaceLinkPanel::chosen);
        QCOMPARE(spaces.findChild<QLabel *>("rosterSpaceLinkSelected")->text(), QStringLiteral("Selected space: Room 1"));
        const QList<QPushButton *> cards = spaces.findChildren<QPushButton *>("rosterSheetCard");
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(1)->findChild<QLabel *>("rosterSheetCardDetail")->text(), QStringLiteral("8 seats"));
        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        QCOMPARE(linked.size(), 1);
        // Unlike the session sheet, this one reports the position in the list and not a slug, so
        // the caller has to keep the list it passed in.
        QCOMPARE(linked.first().first().toInt(), 1);
        RosterSpaceLinkPanel empty({std::nullopt, {}});
        QCOMPARE(empty.findChild<QLabel *>("rosterSpaceLinkEmpty")->text(), QStringLiteral("No teaching spaces yet. Create one first."));
    }

    // An assignment counts from its date onwards until a later dated entry takes over, so both
    // setting and clearing write a new key and leave the earlier dates alone.
    void aSlotSessionRecursFromItsDate()
    {
        QVERIFY(book("kid-a", "08:00"));
        // "old" stands under the bare time, without a date. Saving replaces that entry with a
        // dated one.
        InstitutionDashboardState *state = open({"kid-a"}, QJsonObject{{"08:00", "old"}});
        QVERIFY(state);
        // The spaces around the slug are there to show that it is trimmed before it is stored.
        awaitTask(state->roster().saveRosterSlotSessionAssignment(state->timetableState(), 0, " s1 "));
        QCOMPARE(fixture().side().value("SELECT class_session_slug FROM schedule WHERE student_slug = 'kid-a' "
                                        "AND day = '2025-03-03'").toString(),
                 QStringLiteral("s1"));
        // The save also marks the day as authored in the table of weekly days.
        QCOMPARE(fixture().side().value("SELECT authored FROM schedule_weekly_days WHERE day = '2025-03-03'").toInt(), 1);
        QJsonObject keys = lastProfileSent(kEditingProfiles + "/roster_time").value("slotSessionAssignments").toObject();
        QCOMPARE(keys.value("2025-03-03|08:00").toString(), QStringLiteral("s1"));
        QVERIFY(!keys.contains("08:00"));
        // The backend answered 503, yet the active profile already has the new entry.
        QCOMPARE(state->timetableState().activeProfile()->slotSessionAssignments.value("2025-03-03|08:00"),
                 QStringLiteral("s1"));

        // Two weeks on, again a Monday, so the same weekday's slot is edited at a later date.
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 17), QTime(9, 0)));
        QTRY_VERIFY(!state->roster().rosterLoading());
        awaitTask(state->roster().saveRosterSlotSessionAssignment(state->timetableState(), 0, QString()));
        keys = lastProfileSent(kEditingProfiles + "/roster_time").value("slotSessionAssignments").toObject();
        // The key must exist with an empty value, as that entry is what ends the session from 17
        // March on. Its presence is checked first because a missing key would read as an empty
        // string too.
        QVERIFY(keys.contains("2025-03-17|08:00"));
        QCOMPARE(keys.value("2025-03-17|08:00").toString(), QString());
        // The earlier entry stays, so the Mondays of 3 and 10 March keep their session.
        QCOMPARE(keys.value("2025-03-03|08:00").toString(), QStringLiteral("s1"));
    }

    // With no space linked, asking for the session sheet opens the space sheet instead. The centre
    // has no spaces here, so that sheet gets an empty list.
    void aSlotSessionNeedsALinkedSpace()
    {
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        awaitTask(state->roster().openSlotSessionSheet(0));
        QCOMPARE(m_dialogs->spaceLinkRequests.size(), 1);
        QVERIFY(m_dialogs->slotSessionRequests.isEmpty());
        QCOMPARE(m_dialogs->spaceLinkRequests.first().spaces.size(), 0);
    }

    void linkingASpaceWithoutAProfile()
    {
        QVERIFY(book("kid-a", "08:00"));
        InstitutionDashboardState *state = open({"kid-a"});
        QVERIFY(state);
        // The profile's id comes from the space's slug, with other characters turned into
        // underscores: "room-1 b" gives roster_space_room_1_b.
        fixture().backend().route("PUT", kEditingProfiles + "/roster_space_room_1_b", FakeReply::empty(503));
        TeachingSpaceSummary space;
        space.slug = QStringLiteral("room-1 b");
        space.name = QStringLiteral("Room 1");
        space.capacity = 12;
        // A load of the unlinked roster, in flight while the space is linked, is dropped.
        QCoro::Task<> inFlight = state->roster().loadRoster(false);
        awaitTask(state->roster().saveRosterTeachingSpaceLink(state->timetableState(), space));
        // Awaited after the link, so the overtaken load has had its chance to write before the
        // roster is checked.
        awaitTask(std::move(inFlight));
        // kid-a's row has an empty teaching space, so it belongs to the unlinked roster and must
        // not show on the one for the space.
        QVERIFY(!state->studentSlotIndex().contains("kid-a"));
        const QJsonObject sent = lastProfileSent(kEditingProfiles + "/roster_space_room_1_b");
        QCOMPARE(sent.value("profileName").toString(), QStringLiteral("Roster Room 1"));
        // The new profile takes over the timing of the roster in use, 08:00 and 45 minutes,
        // instead of the default 07:30.
        QCOMPARE(sent.value("startTime").toString(), QStringLiteral("08:00"));
        QCOMPARE(sent.value("durationMinutes").toInt(), 45);
        QCOMPARE(sent.value("teachingSpaceSlug").toString(), QStringLiteral("room-1 b"));
        QVERIFY(sent.value("slotSessionAssignments").toObject().isEmpty());
        QCOMPARE(state->timetableState().activeTeachingSpaceSlug.value_or(QString()), QStringLiteral("room-1 b"));
    }

    void theRosterTimeSheet_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("minutesError");
        // The field wants two digits for the hour: "8:00" is refused here and not padded.
        QTest::newRow("one-digit hour") << "8:00" << "45" << "Use HH:mm" << "";
        QTest::newRow("no minutes") << "08:30" << "0" << "" << "Enter a duration";
        QTest::newRow("both") << "" << "abc" << "Use HH:mm" << "Enter a duration";
        // Blanks around the time are trimmed before the check, so this row counts as valid.
        QTest::newRow("valid") << " 08:30 " << "30" << "" << "";
    }

    // Each field is checked by itself, so one press of the button can show both messages, and
    // nothing is saved while either is shown.
    void theRosterTimeSheet()
    {
        QFETCH(QString, start);
        QFETCH(QString, minutes);
        QFETCH(QString, startError);
        QFETCH(QString, minutesError);
        RosterTimePanel panel(RosterTimeRequest{});
        QSignalSpy saved(&panel, &RosterTimePanel::saved);
        panel.show();
        // Emptied first because the panel may start with a value, and the typed text would be
        // added to it.
        panel.startField()->clear();
        QTest::keyClicks(panel.startField(), start);
        panel.durationField()->clear();
        QTest::keyClicks(panel.durationField(), minutes);
        QTest::mouseClick(panel.saveButton(), Qt::LeftButton);
        const auto shownError = [&panel](const QString &name) {
            auto *label = panel.findChild<QLabel *>(name);
            // isHidden asks about the label alone, so a hidden message counts as none whatever
            // text it holds.
            return label->isHidden() ? QString() : label->text();
        };
        QCOMPARE(shownError("rosterTimeStartError"), startError);
        QCOMPARE(shownError("rosterTimeDurationError"), minutesError);
        QCOMPARE(saved.size(), startError.isEmpty() && minutesError.isEmpty() ? 1 : 0);
        if (!saved.isEmpty()) {
            const RosterTimeValues values = saved.first().first().value<RosterTimeValues>();
            // Fixed values are enough here, as only the row with valid input gets this far.
            QCOMPARE(values.startTime, QStringLiteral("08:30"));
            QCOMPARE(values.durationMinutes, qint64(30));
        }
    }

    // The first save meets a 503 and counts as kept; the second gets an answer that cannot be used
    // and counts as failed. Only the first may change the grid.
    void savingTheRosterTimeRetimesTheGrid()
    {
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        m_dialogs->rosterTimeAnswers = {RosterTimeValues{"08:30", 30, "#5FBF3F", {}}};
        awaitTask(state->roster().openRosterTimeSheet());
        QCOMPARE(m_dialogs->rosterTimeRequests.first().startTime, QStringLiteral("08:00"));
        // No space is linked, so the request carries no name for one.
        QVERIFY(!m_dialogs->rosterTimeRequests.first().spaceName);
        QCOMPARE(state->rosterStartTime(), QStringLiteral("08:30"));
        QCOMPARE(state->rosterSlotLengthMinutes(), qint64(30));
        // The second slot starts one new length after the new start: 08:30 plus 30 minutes is
        // 09:00.
        QCOMPARE(state->daySlots().at(1).time(), QTime(9, 0));
        QCOMPARE(lastProfileSent(kEditingProfiles + "/roster_time").value("startTime").toString(), QStringLiteral("08:30"));

        // A save that fails says so.
        fixture().backend().overrideRoute("PUT", kEditingProfiles + "/roster_time",
                                          FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", "none"}}}}));
        // The answer now in place is a successful one whose specialSessions is a text instead of a
        // list, so it is reading the answer that fails, not reaching the backend.
        m_dialogs->rosterTimeAnswers = {RosterTimeValues{"09:00", 30, "#5FBF3F", {}}};
        awaitTask(state->roster().openRosterTimeSheet());
        QVERIFY(fixture().navigator().snackBarMessage().startsWith(QStringLiteral("Failed to save roster time: ")));
        // The start from the save that worked is still there; 09:00 must not remain after the
        // failure.
        QCOMPARE(state->rosterStartTime(), QStringLiteral("08:30"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterSlotEditingTest)

#include "roster_slot_editing_test.moc"
