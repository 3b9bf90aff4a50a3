/*
 * Pins down how the timetable records are read from JSON, written back and queried, with no
 * network or stored state involved. JSON cases go from quoted text through recordsObject into a
 * fromJson call, and the assertions look at members or at toJson output; the other cases call
 * recurringSlotSession and the colour helpers directly. Two tests are table-driven: Qt Test takes
 * their rows from the function with the same name plus _data. No test depends on another.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using RecordsSlotMap = QMap<QString, QString>;

namespace {

// JSON written with single quotes, to keep the cases readable.
QJsonObject recordsObject(const char *json)
{
    // Text that cannot be parsed yields a null document and so an empty object. A typing slip in a
    // case therefore shows up as default values, not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

// Both dated keys fall on a Monday, two weeks apart, so on 10 March only the first has begun. The
// bare key has no date and answers when no dated one fits.
QMap<QString, QString> recordsAssignments(bool withBareKey)
{
    QMap<QString, QString> map{
        {QStringLiteral("2025-03-03|08:00"), QStringLiteral("a")},
        {QStringLiteral("2025-03-17|08:00"), QStringLiteral(" b ")},
    };
    if (withBareKey)
        map.insert(QStringLiteral("08:00"), QStringLiteral("c"));
    return map;
}

} // namespace

class TimetableRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a JSON text, the key to look up in the written profile and the expected value
    // as text. A key left out by toJson also reads as an empty string.
    void profileReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // One name feeds the profile, space and session names, but the id and the space slug stay
        // empty instead of being derived from it.
        QTest::newRow("only name: profile name") << QByteArray("{'name':' Room A '}") << "profileName" << "Room A";
        QTest::newRow("only name: space name") << QByteArray("{'name':'Room A'}") << "teachingSpaceName" << "Room A";
        QTest::newRow("only name: session name") << QByteArray("{'name':'Room A'}") << "classSessionName" << "Room A";
        QTest::newRow("only name: empty id") << QByteArray("{'name':'Room A'}") << "profileId" << "";
        QTest::newRow("only name: empty space slug") << QByteArray("{'name':'Room A'}") << "teachingSpaceSlug" << "";
        // The session slug is preferred to the space slug as the id, and a profileId of blanks
        // counts as absent.
        QTest::newRow("id from session slug") << QByteArray("{'classSessionSlug':'s1','teachingSpaceSlug':'t1'}")
                                              << "profileId" << "s1";
        QTest::newRow("id from space slug") << QByteArray("{'teachingSpaceSlug':'t1'}") << "profileId" << "t1";
        QTest::newRow("blank id passed over") << QByteArray("{'profileId':'  ','teachingSpaceSlug':'t1'}")
                                              << "profileId" << "t1";
        QTest::newRow("colour feeds both: space") << QByteArray("{'colour':'#111111'}") << "teachingSpaceColour"
                                                  << "#111111";
        QTest::newRow("colour feeds both: session") << QByteArray("{'colour':'#111111'}") << "classSessionColour"
                                                    << "#111111";
        // Text that is not a whole number is used only when no later key does better: 45.5 alone
        // is cut to 45, but with a duration of 50 beside it the result is 50.
        QTest::newRow("duration text 45.5 without duration") << QByteArray("{'durationMinutes':'45.5'}")
                                                             << "durationMinutes" << "45";
        QTest::newRow("duration text 45.5 then duration") << QByteArray("{'durationMinutes':'45.5','duration':' 50 '}")
                                                          << "durationMinutes" << "50";
        QTest::newRow("duration 30.9") << QByteArray("{'durationMinutes':30.9}") << "durationMinutes" << "30";
        QTest::newRow("duration -0.5 raised") << QByteArray("{'durationMinutes':-0.5}") << "durationMinutes" << "1";
        QTest::newRow("duration true passed over") << QByteArray("{'durationMinutes':true,'duration':20}")
                                                   << "durationMinutes" << "20";
        // Capacities of zero or less are raised to 1, whereas an absent capacity gives 10.
        QTest::newRow("capacity 0") << QByteArray("{'capacity':0}") << "teachingSpaceCapacity" << "1";
        QTest::newRow("capacity -4") << QByteArray("{'teachingSpaceCapacity':-4}") << "teachingSpaceCapacity" << "1";
        QTest::newRow("capacity default") << QByteArray("{}") << "teachingSpaceCapacity" << "10";
        QTest::newRow("number as text") << QByteArray("{'classSessionCode':12}") << "classSessionCode" << "12";
        QTest::newRow("boolean as text") << QByteArray("{'levelCode':false}") << "levelCode" << "false";
        QTest::newRow("null skipped") << QByteArray("{'languageKey':null,'language':'afrikaans'}") << "languageKey"
                                      << "afrikaans";
        // The profile does not read the start_time spelling, so 09:00 is ignored and the default
        // stands. Special sessions do accept that spelling.
        QTest::newRow("defaults: start") << QByteArray("{'start_time':'09:00'}") << "startTime" << "08:00";
        QTest::newRow("defaults: code") << QByteArray("{}") << "classSessionCode" << "011";
        QTest::newRow("updated_at") << QByteArray("{'updated_at':'2025-01-01T00:00:00Z'}") << "updatedAt"
                                    << "2025-01-01T00:00:00Z";
    }

    void profileReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const TimetableProfile profile = TimetableProfile::fromJson(recordsObject(json.constData()));
        const QJsonObject written = profile.toJson();
        // updatedAt is read from the member, the other fields from the written JSON.
        // toVariant().toString() turns a number such as 45 into text, so one string column serves
        // all rows.
        const QString actual = field == QLatin1String("updatedAt") ? profile.updatedAt
                                                                    : written.value(field).toVariant().toString();
        QCOMPARE(actual, expected);
    }

    // Whole toJson objects are compared here, so an added, dropped or renamed key fails just as a
    // wrong value does.
    void otherRecordsRead()
    {
        const ClassSessionSummary session = ClassSessionSummary::fromJson(
            recordsObject("{'class_session_slug':'','classSessionSlug':'cs','displayName':'Phonics','duration':'0'}"));
        QCOMPARE(session.slug, QStringLiteral("cs"));
        QCOMPARE(session.name, QStringLiteral("Phonics"));
        QCOMPARE(session.duration, qint64(1));
        QCOMPARE(session.levelCode, QStringLiteral("grade 2"));
        QCOMPARE(session.toJson(), recordsObject("{'slug':'cs','name':'Phonics','code':'011','colour':'#5FBF3F',"
            "'duration':1,'language':'english','level_code':'grade 2','teaching_space_slug':''}"));

        const TeachingSpaceSummary space =
            TeachingSpaceSummary::fromJson(recordsObject("{'slug':'r1','teachingSpaceCapacity':6.7,'therapistSlug':'t'}"));
        QCOMPARE(space.capacity, qint64(6));
        QCOMPARE(space.toJson(), recordsObject("{'slug':'r1','name':'Kestrova','capacity':6,'colour':'#673AB7',"
            "'therapist_slug':'t'}"));
        QCOMPARE(space.colorValue(), QColor(0x67, 0x3A, 0xB7));

        const TimetableTherapist therapist =
            TimetableTherapist::fromJson(recordsObject("{'uid':'u1','email':'a@b.c','tenantRole':'therapist'}"));
        QCOMPARE(therapist.slug, QStringLiteral("u1"));
        QCOMPARE(therapist.name, QStringLiteral("a@b.c"));
        QCOMPARE(therapist.role, QStringLiteral("therapist"));
    }

    void assignmentsAndSpecialSessions()
    {
        // The null value is passed over in favour of the snake_case key. Slots and values are
        // trimmed and the number 12 becomes text; the list entries 3 and 'x' are dropped because
        // they are not objects.
        const TimetableProfile profile = TimetableProfile::fromJson(recordsObject(
            "{'slotSessionAssignments':null,'slot_session_assignments':{' 08:00 ':12,'09:00':' s2 '},"
            "'specialSessions':[{'title':'Lunch','start_time':'12:00','duration':'30','color':'#FFEB3B'},3,'x']}"));
        const QMap<QString, QString> expected{{QStringLiteral("08:00"), QStringLiteral("12")},
                                              {QStringLiteral("09:00"), QStringLiteral("s2")}};
        QCOMPARE(profile.slotSessionAssignments, expected);
        QCOMPARE(profile.specialSessions.size(), 1);
        QCOMPARE(profile.specialSessions.first().title, QStringLiteral("Lunch"));
        QCOMPARE(profile.specialSessions.first().startTime, QStringLiteral("12:00"));
        QCOMPARE(profile.specialSessions.first().durationMinutes, qint64(30));
        QCOMPARE(profile.specialSessions.first().foreground(), QColor(Qt::black));

        const TimetableSpecialSession defaults = TimetableSpecialSession::fromJson({});
        QCOMPARE(defaults.toJson(), recordsObject("{'id':'','title':'Break','startTime':'10:00','durationMinutes':15,"
            "'colour':'#EF6C00'}"));
        QCOMPARE(defaults.foreground(), QColor(Qt::white));

        // A wrong type for the whole container is an error, unlike a wrong entry inside the list.
        // Both spellings of both keys are covered, so none may slip through as an empty default.
        for (const char *json : {"{'slotSessionAssignments':['08:00']}", "{'slot_session_assignments':'x'}",
                                 "{'specialSessions':{'title':'Break'}}", "{'special_sessions':7}"}) {
            QVERIFY_THROWS_EXCEPTION(FormatException, TimetableProfile::fromJson(recordsObject(json)));
        }
    }

    void roundTripAndCopyWith()
    {
        TimetableProfile profile = TimetableProfile::fromJson(recordsObject(
            "{'profileId':'roster_space_r1','teachingSpaceSlug':'r1','startTime':'07:30','durationMinutes':30,"
            "'slotSessionAssignments':{'2025-03-03|08:00':'a'},"
            "'specialSessions':[{'id':'b1','title':'Break','startTime':'10:00','durationMinutes':15}],"
            "'updatedAt':'stamp-1'}"));
        const QJsonObject written = profile.toJson();
        QCOMPARE(TimetableProfile::fromJson(written).toJson(), written);
        QCOMPARE(written.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("stamp-1"));

        TimetableProfile blank = profile;
        // A blank stamp is left out on writing, while empty assignments and sessions are still
        // written as {} and [].
        blank.updatedAt = QStringLiteral("  ");
        QVERIFY(!blank.toJson().contains(QStringLiteral("updatedAt")));
        const QJsonObject empty = TimetableProfile{}.toJson();
        QCOMPARE(empty.value(QStringLiteral("slotSessionAssignments")), QJsonValue(QJsonObject{}));
        QCOMPARE(empty.value(QStringLiteral("specialSessions")), QJsonValue(QJsonArray{}));

        const TimetableProfile changed = profile.copyWith({.startTime = QStringLiteral("09:00"), .durationMinutes = 40});
        QCOMPARE(changed.startTime, QStringLiteral("09:00"));
        QCOMPARE(changed.durationMinutes, qint64(40));
        QCOMPARE(changed.updatedAt, QStringLiteral("stamp-1"));
        QCOMPARE(changed.slotSessionAssignments, profile.slotSessionAssignments);
        QCOMPARE(changed.profileId, profile.profileId);
        // An empty map given here means "clear the assignments", so copyWith has to tell a given
        // empty value from one left out.
        const TimetableProfile cleared = profile.copyWith({.slotSessionAssignments = QMap<QString, QString>{}});
        QVERIFY(cleared.slotSessionAssignments.isEmpty());
    }

    // The rule behind the rows: a key is date|slot, and the latest date that shares the asked
    // day's weekday and is not after it wins. Failing that, the bare slot key is used, and failing
    // that the result is an empty string.
    void recurringSlot_data()
    {
        QTest::addColumn<RecordsSlotMap>("assignments");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("expected");

        const QMap<QString, QString> full = recordsAssignments(true);
        const QMap<QString, QString> dated = recordsAssignments(false);
        QTest::newRow("a week after a") << full << QDate(2025, 3, 10) << "08:00" << "a";
        QTest::newRow("a on its own day") << full << QDate(2025, 3, 3) << " 08:00 " << "a";
        QTest::newRow("b on its day") << full << QDate(2025, 3, 17) << "08:00" << "b";
        QTest::newRow("b later") << full << QDate(2025, 3, 24) << "08:00" << "b";
        // 24 February is a Monday too, but no dated key has begun yet, and 4 March is a Tuesday,
        // so both fall back to c. Without the bare key the same days yield nothing.
        QTest::newRow("before any date") << full << QDate(2025, 2, 24) << "08:00" << "c";
        QTest::newRow("other weekday") << full << QDate(2025, 3, 4) << "08:00" << "c";
        QTest::newRow("before, no bare key") << dated << QDate(2025, 2, 24) << "08:00" << "";
        QTest::newRow("other weekday, no bare key") << dated << QDate(2025, 3, 4) << "08:00" << "";
        QTest::newRow("other slot") << full << QDate(2025, 3, 10) << "08:45" << "";

        // A key may carry a time. The asked day counts from its start, so 2025-03-10T09:00 is
        // still ahead on 10 March and first applies on the 17th.
        const QMap<QString, QString> timed{{QStringLiteral("2025-03-10T09:00|08:00"), QStringLiteral("t")}};
        QTest::newRow("date-time later than day start") << timed << QDate(2025, 3, 10) << "08:00" << "";
        QTest::newRow("date-time next week") << timed << QDate(2025, 3, 17) << "08:00" << "t";

        // None of these keys may match: one has three parts, two have no valid date, and the last
        // has a space in its slot. The asked slot is trimmed, the slot inside a key is not.
        const QMap<QString, QString> broken{{QStringLiteral("2025-03-03|08:00|x"), QStringLiteral("three")},
                                            {QStringLiteral("2025-13-40|08:00"), QStringLiteral("bad")},
                                            {QStringLiteral("monday|08:00"), QStringLiteral("word")},
                                            {QStringLiteral("2025-03-03| 08:00"), QStringLiteral("spaced")}};
        QTest::newRow("three parts, bad dates, spaced slot") << broken << QDate(2025, 3, 10) << "08:00" << "";
    }

    void recurringSlot()
    {
        // QFETCH is a macro, and the comma in QMap<QString, QString> would split its arguments,
        // hence the alias.
        QFETCH(RecordsSlotMap, assignments);
        QFETCH(QDate, day);
        QFETCH(QString, slot);
        QFETCH(QString, expected);
        QCOMPARE(recurringSlotSession(assignments, day, slot), expected);
    }

    void colours()
    {
        QCOMPARE(readableForeground(QColor(0xFF, 0xEB, 0x3B)), QColor(Qt::black));
        // These are the default colours of sessions, spaces and special sessions; each must give
        // white text.
        for (const char *text : {"#5FBF3F", "#673AB7", "#EF6C00"})
            QCOMPARE(readableForeground(parseTimetableColor(QString::fromLatin1(text), QColor(Qt::red))), QColor(Qt::white));

        const QColor fallback(1, 2, 3);
        QCOMPARE(parseTimetableColor(QString(), fallback), fallback);
        QCOMPARE(parseTimetableColor(QStringLiteral("   "), fallback), fallback);
        QCOMPARE(parseTimetableColor(QStringLiteral("zz"), fallback), fallback);
        QCOMPARE(parseTimetableColor(QStringLiteral("#GG0000"), fallback), fallback);
        QCOMPARE(parseTimetableColor(QStringLiteral(" #5FBF3F "), fallback), QColor(0x5F, 0xBF, 0x3F, 0xFF));
        // With eight digits the first pair is the alpha, so 80FF0000 is red at alpha 0x80. Six
        // digits give full alpha, the # is optional and letter case does not matter.
        QCOMPARE(parseTimetableColor(QStringLiteral("80FF0000"), fallback), QColor(0xFF, 0x00, 0x00, 0x80));
        QCOMPARE(parseTimetableColor(QStringLiteral("ff00ff"), fallback), QColor(0xFF, 0x00, 0xFF));
    }
};

KESTROVA_GUILESS_TEST_MAIN(TimetableRecordsTest)

#include "timetable_records_test.moc"
