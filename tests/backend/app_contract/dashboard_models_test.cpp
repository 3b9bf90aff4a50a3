#include "test_environment.h"

#include "backend/app_contract/dashboard_dtos.h"
#include "backend/app_contract/dashboard_models.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Stops the whole run through qFatal when the text does not parse or its top level is not an
// object. A typo in a test body therefore can't pass as an empty object and satisfy a row that
// expects defaults.
QJsonObject parseObject(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", qPrintable(text));
    return doc.object();
}

QString orNone(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("<none>"));
}

QString orNone(const std::optional<QJsonObject> &value)
{
    return value ? QString::fromUtf8(json::compact(*value)) : QStringLiteral("<none>");
}

// Joins only the key names, sorted by code unit, so expected lists must be written in that order:
// rosterOverrideVersion comes before rows because s sorts before w. Values are not looked at here.
QString keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    return keys.join(u',');
}

// Turns an object into one line of text so that a failed QCOMPARE prints both documents instead of
// merely reporting that two objects differ.
QString compactText(const QJsonObject &object)
{
    return QString::fromUtf8(json::compact(object));
}

// What one table row looks at in the DTO it reads.
using Probe = std::function<QString(const QJsonObject &)>;

// Maps a probe name to a function that reads the body and renders one aspect of the DTO as text.
// Rendering everything to QString lets numbers, flags and lists share a single expected column.
// The table is built on the first call and then reused through the returned reference.
const QHash<QString, Probe> &probes()
{
    static const QHash<QString, Probe> table{
        {QStringLiteral("catchup.slug"), [](const QJsonObject &o) { return CatchupDto::fromJson(o).slug; }},
        {QStringLiteral("catchup.target"), [](const QJsonObject &o) { return CatchupDto::fromJson(o).target; }},
        {QStringLiteral("catchup.guardian"),
         [](const QJsonObject &o) { return orNone(CatchupDto::fromJson(o).guardianId); }},
        {QStringLiteral("catchup.result"), [](const QJsonObject &o) { return orNone(CatchupDto::fromJson(o).result); }},
        {QStringLiteral("space.capacity"),
         [](const QJsonObject &o) { return QString::number(TeachingSpaceDto::fromJson(o).capacity); }},
        {QStringLiteral("day.override"),
         [](const QJsonObject &o) {
             // The DTO keeps the version as a yes or no flag, not as the number found in the JSON.
             return RosterDayDto::fromJson(o).rosterOverrideVersion ? QStringLiteral("true") : QStringLiteral("false");
         }},
        {QStringLiteral("day.rows"),
         [](const QJsonObject &o) {
             QStringList slugs;
             for (const RosterRowDto &row : RosterDayDto::fromJson(o).rows)
                 slugs << row.studentSlug;
             // The leading count separates no rows from one row with an empty slug: the first
             // gives "0:" and the second "1:".
             return QString::number(slugs.size()) + u':' + slugs.join(u',');
         }},
        {QStringLiteral("row.booking"),
         [](const QJsonObject &o) {
             // Shows both halves of the booking rule at once: what was gathered on reading, then
             // which keys the same row writes back. Booking keys that were refused on reading must
             // be gone from the second half too.
             const RosterRowDto row = RosterRowDto::fromJson(o);
             return orNone(row.zentaroBooking) + u'|' + keysOf(row.toJson());
         }},
        {QStringLiteral("snapshot.summary"),
         [](const QJsonObject &o) {
             // Flattens the summary into kind, title, subtitle, the four totals, active day and
             // whether a roster day exists, separated by bars. An empty subtitle shows up as two
             // bars in a row.
             const DashboardSnapshotDto dto = DashboardSnapshotDto::fromJson(o);
             const DashboardSummaryDto &s = dto.summary;
             return QStringList{s.kind, s.title, s.subtitle,
                                QStringLiteral("%1,%2,%3,%4")
                                    .arg(s.totalStudents)
                                    .arg(s.totalSpaces)
                                    .arg(s.totalSessions)
                                    .arg(s.totalCatchups),
                                orNone(s.activeDayIso), dto.rosterDay ? QStringLiteral("day") : QStringLiteral("no day")}
                 .join(u'|');
         }},
    };
    return table;
}

// A snapshot with two of everything, a guardian's catch-up with a result, and a roster day whose
// override flag is set and whose first row carries a booking.
const char *const kFullSnapshot = R"({
  "summary": {"kind": "parent", "title": "Centre North", "subtitle": "Tuesday", "total_students": 2,
              "total_spaces": 2, "total_sessions": 2, "total_catchups": 2, "active_day_iso": "2024-05-07"},
  "teaching_spaces": [
    {"slug": "room-b", "name": "Room B", "capacity": 6, "colour": "#00f", "therapist_slug": "t2"},
    {"slug": "room-a", "name": "Room A", "capacity": 4, "colour": "#f00", "therapist_slug": "t1"}],
  "class_sessions": [
    {"slug": "s2", "name": "Late", "code": "L", "colour": "#111", "duration": 45, "language": "af",
     "level_code": "2", "teaching_space_slug": "room-b"},
    {"slug": "s1", "name": "Early", "code": "E", "colour": "#222", "duration": 30, "language": "en",
     "level_code": "1", "teaching_space_slug": "room-a"}],
  "catchups": [
    {"slug": "C2", "student_slug": "zoe", "day": "2024-05-06", "slot": "14:00", "target": "home",
     "guardianId": "g7", "title": "Read", "body": "Page 3", "status": "submitted",
     "submitted_at": "2024-05-07T10:00:00Z", "result": {"score": 3, "notes": ["ok"]}},
    {"slug": "C1", "student_slug": "adam", "day": "2024-05-06", "slot": "15:00"}],
  "students": [
    {"slug": "zoe", "display_name": "Zoe", "level_code": "3", "story_code": "S9"},
    {"slug": "adam", "display_name": "Adam"}],
  "roster_day": {"day": "2024-05-07", "week_day": "Tuesday", "rosterOverrideVersion": 1, "rows": [
    {"slot": "14:00", "student_slug": "zoe", "student_number": "17", "display_name": "Zoe",
     "teaching_space_slug": "room-a", "class_session_slug": "s1", "status": "booked", "target": "center",
     "source": "kestrova_roster_override", "startTime": "14:00", "endTime": "14:30",
     "overrideEffectiveFrom": "2024-05-01", "zentaroSyncStatus": null},
    {"slot": "15:00", "student_slug": "adam"}]}
})";

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, which supplies its rows. Renaming one half of a pair without the other breaks that link.
class DashboardModelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row names a probe, the JSON to read and the rendered result. Together the rows pin down
    // which of several accepted keys wins and how values of the wrong type are treated.
    void dtoReads_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");

        // The first key that is present and not null decides. Empty text counts as present, so id
        // is ignored here, while the null slug two rows below lets id supply "A7".
        QTest::newRow("empty slug wins over id") << "catchup.slug" << R"({"slug":"","id":"A7"})" << "";
        QTest::newRow("id without slug") << "catchup.slug" << R"({"id":"A7"})" << "A7";
        QTest::newRow("null slug falls through") << "catchup.slug" << R"({"slug":null,"id":"A7"})" << "A7";
        QTest::newRow("number slug as text") << "catchup.slug" << R"({"slug":42})" << "42";
        // The default center applies to a missing or null target only. Empty text is kept as
        // given, and surrounding spaces are trimmed.
        QTest::newRow("target missing") << "catchup.target" << R"({})" << "center";
        QTest::newRow("target null") << "catchup.target" << R"({"target":null})" << "center";
        QTest::newRow("target empty stays") << "catchup.target" << R"({"target":""})" << "";
        QTest::newRow("target trimmed") << "catchup.target" << R"({"target":" home "})" << "home";
        QTest::newRow("guardian from later key") << "catchup.guardian" << R"({"guardianSlug":"g1"})" << "g1";
        // Two steps meet here: the blank guardianId is chosen because it is not null, and only
        // then does its blank text become no guardian. The g2 under the later key is never used.
        QTest::newRow("blank guardian is none") << "catchup.guardian" << R"({"guardianId":"  ","guardian_id":"g2"})"
                                                << "<none>";
        // Only an object is kept as a result. Text and lists read as no result rather than being
        // wrapped or converted.
        QTest::newRow("result text") << "catchup.result" << R"({"result":"done"})" << "<none>";
        QTest::newRow("result list") << "catchup.result" << R"({"result":[1]})" << "<none>";
        QTest::newRow("result object") << "catchup.result" << R"({"result":{"score":3}})" << R"({"score":3})";

        QTest::newRow("capacity text") << "space.capacity" << R"({"capacity":"12"})" << "12";
        // Numbers lose their fraction towards zero, so 12.9 gives 12 and -12.9 gives -12. Text
        // must be a whole integer, so "12.5" gives 0, not 12.
        QTest::newRow("capacity fraction") << "space.capacity" << R"({"capacity":12.9})" << "12";
        QTest::newRow("capacity negative fraction") << "space.capacity" << R"({"capacity":-12.9})" << "-12";
        QTest::newRow("capacity fraction text") << "space.capacity" << R"({"capacity":"12.5"})" << "0";
        QTest::newRow("capacity words") << "space.capacity" << R"({"capacity":"many"})" << "0";
        // Text with a 0x prefix is read as hexadecimal: 1 * 16 + 15 = 31. The prefix without
        // digits is not a number and gives 0.
        QTest::newRow("capacity hex") << "space.capacity" << R"({"capacity":"0x1F"})" << "31";
        QTest::newRow("capacity bare 0x") << "space.capacity" << R"({"capacity":"0x"})" << "0";
        QTest::newRow("capacity signed") << "space.capacity" << R"({"capacity":"-7"})" << "-7";
        QTest::newRow("capacity plus, padded") << "space.capacity" << R"({"capacity":" +7 "})" << "7";
        QTest::newRow("capacity boolean") << "space.capacity" << R"({"capacity":true})" << "0";
        QTest::newRow("capacity missing") << "space.capacity" << R"({})" << "0";
        // This is 2^53 + 1, which a double can't hold. Passing through a double would give
        // 9007199254740992, so the row proves that the integer is kept exact.
        QTest::newRow("capacity beyond 2^53") << "space.capacity" << R"({"capacity":9007199254740993})"
                                               << "9007199254740993";
        // The value is one more than the largest signed 64-bit integer. Text that doesn't fit
        // gives 0, whereas the smallest value still fits and is read exactly.
        QTest::newRow("capacity text overflow") << "space.capacity" << R"({"capacity":"9223372036854775808"})" << "0";
        QTest::newRow("capacity text minimum") << "space.capacity" << R"({"capacity":"-9223372036854775808"})"
                                                << "-9223372036854775808";
        // A JSON number that is too large is clamped to the 64-bit maximum, unlike text that is
        // too large, which becomes 0.
        QTest::newRow("capacity huge number") << "space.capacity" << R"({"capacity":1e300})" << "9223372036854775807";

        // Only the number 1 sets the flag. Text "1", other numbers and the boolean true all leave
        // it unset, so a writer has to emit a number for the flag to survive a round trip.
        QTest::newRow("override 1") << "day.override" << R"({"rosterOverrideVersion":1})" << "true";
        QTest::newRow("override text 1") << "day.override" << R"({"rosterOverrideVersion":"1"})" << "false";
        QTest::newRow("override 2") << "day.override" << R"({"rosterOverrideVersion":2})" << "false";
        QTest::newRow("override 1.5") << "day.override" << R"({"rosterOverrideVersion":1.5})" << "false";
        QTest::newRow("override true") << "day.override" << R"({"rosterOverrideVersion":true})" << "false";

        // A value that is not an array gives an empty list. A single object is not treated as a
        // list of one.
        QTest::newRow("rows object") << "day.rows" << R"({"rows":{"slug":"a"}})" << "0:";
        QTest::newRow("rows text") << "day.rows" << R"({"rows":"a,b"})" << "0:";
        // Of the six elements, only the two objects survive, in their original order. The object
        // inside the nested array is not searched for.
        QTest::newRow("rows mixed") << "day.rows" << R"({"rows":[{"slug":"b"},3,{"slug":"a"},"x",null,[{}]]})"
                                    << "2:b,a";
        // The key is chosen before its type is checked. Text under rows still wins and gives an
        // empty list, while a null rows in the next row lets entries be read.
        QTest::newRow("rows text hides entries") << "day.rows" << R"({"rows":"x","entries":[{"slug":"a"}]})" << "0:";
        QTest::newRow("rows null, entries used") << "day.rows" << R"({"rows":null,"entries":[{"slug":"a"}]})"
                                                 << "1:a";
        QTest::newRow("items last") << "day.rows" << R"({"items":[{"student_slug":"c"}]})" << "1:c";

        // A recognised source makes the row collect its booking keys. The null endTime and the
        // unknown key other are left out, and slot stays a field of the row itself. On writing,
        // the collected keys sit beside slot and student_slug, which is written even when it is
        // empty.
        QTest::newRow("booking from schedules")
            << "row.booking"
            << R"({"slot":"9","source":"zentaro_student_schedules","startTime":"09:00","endTime":null,"other":1})"
            << R"({"source":"zentaro_student_schedules","startTime":"09:00"}|slot,source,startTime,student_slug)";
        // Without a recognised source, the whole booking is dropped, including an otherwise valid
        // startTime, so a read followed by a write loses those keys.
        QTest::newRow("booking from another source")
            << "row.booking" << R"({"slot":"9","source":"manual","startTime":"09:00"})" << "<none>|slot,student_slug";
        QTest::newRow("booking without source")
            << "row.booking" << R"({"slot":"9","startTime":"09:00","endTime":"09:30"})" << "<none>|slot,student_slug";
        QTest::newRow("booking source not text")
            << "row.booking" << R"({"source":["kestrova_roster_override"],"startTime":"09:00"})"
            << "<none>|slot,student_slug";

        // With no summary at all, the kind and title take defaults, the subtitle is empty, the
        // totals are 0, and both the active day and the roster day are absent.
        QTest::newRow("no summary") << "snapshot.summary" << R"({"teaching_spaces":[]})"
                                    << "institution|Kestrova||0,0,0,0|<none>|no day";
        // Text under summary hides the usable dashboard object, following the same rule as lists:
        // a key that is present and not null ends the search, whatever its type.
        QTest::newRow("summary not an object") << "snapshot.summary" << R"({"summary":"x","dashboard":{"title":"T"}})"
                                               << "institution|Kestrova||0,0,0,0|<none>|no day";
        // Reads the summary through its alternative names, such as scope for kind and description
        // for subtitle. The totals follow the capacity rules: "3" gives 3, 2.5 gives 2, and null
        // and "x" give 0. An empty rosterDay object still counts as a day.
        QTest::newRow("summary from meta")
            << "snapshot.summary"
            << R"({"meta":{"scope":"parent","name":"North","description":"Mon","students":"3","teaching_spaces":2.5,
                   "class_sessions":null,"catchups":"x","day":"2024-05-06"},"rosterDay":{}})"
            << "parent|North|Mon|3,2,0,0|2024-05-06|day";
        // Defaults replace missing values, not empty ones, so both texts stay empty and the line
        // starts with three bars.
        QTest::newRow("empty kind and title stay")
            << "snapshot.summary" << R"({"summary":{"kind":"","title":""}})" << "|||0,0,0,0|<none>|no day";
        QTest::newRow("roster day not an object hides the other key")
            << "snapshot.summary" << R"({"roster_day":"x","rosterDay":{}})"
            << "institution|Kestrova||0,0,0,0|<none>|no day";
    }
    void dtoReads()
    {
        QFETCH(QString, probe);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // QHash::value would return an empty function for an unknown name, and calling that
        // throws. Checking first turns a mistyped probe into an ordinary failure that shows the
        // name.
        QVERIFY2(probes().contains(probe), qPrintable(probe));
        QCOMPARE(probes().value(probe)(parseObject(body)), expected);
    }

    // Applies the list rules to the snapshot's own lists: an object under teaching_spaces hides
    // the valid spaces list, and elements such as 7 and null are skipped. It also covers the
    // alternative keys class_session_slug, student_slug and studentName.
    void snapshotListsSkipWhatIsNotAList()
    {
        const DashboardSnapshotDto dto = DashboardSnapshotDto::fromJson(parseObject(R"({
            "teaching_spaces": {"slug": "a"}, "spaces": [{"slug": "hidden"}],
            "sessions": [{"slug": "s1"}, 7, {"class_session_slug": "s2"}],
            "catchups": "none", "students": [null, {"student_slug": "zoe", "studentName": "Zoe"}]})"));
        QVERIFY(dto.teachingSpaces.isEmpty());
        // The size is checked before the elements are accessed, because a failed QCOMPARE leaves
        // the function and so keeps at() from going out of range.
        QCOMPARE(dto.classSessions.size(), 2);
        QCOMPARE(dto.classSessions.at(0).slug, QStringLiteral("s1"));
        QCOMPARE(dto.classSessions.at(1).slug, QStringLiteral("s2"));
        QVERIFY(dto.catchups.isEmpty());
        QCOMPARE(dto.students.size(), 1);
        QCOMPARE(dto.students.at(0).displayName, QStringLiteral("Zoe"));
    }

    // Default DTOs show which keys are always written, and DTOs filled from the fixture show which
    // ones appear only with a value. Adding or renaming an output key must be reflected here.
    void writtenKeys_data()
    {
        QTest::addColumn<QJsonObject>("written");
        QTest::addColumn<QString>("keys");

        QTest::newRow("summary") << DashboardSummaryDto().toJson()
                                 << "kind,subtitle,title,total_catchups,total_sessions,total_spaces,total_students";
        // The active day is the summary's optional key: setting it adds active_day_iso and leaves
        // the other seven unchanged.
        DashboardSummaryDto summary;
        summary.activeDayIso = QStringLiteral("2024-05-07");
        QTest::newRow("summary with day")
            << summary.toJson()
            << "active_day_iso,kind,subtitle,title,total_catchups,total_sessions,total_spaces,total_students";
        QTest::newRow("class session") << ClassSessionDto().toJson()
                                       << "code,colour,duration,language,level_code,name,slug,teaching_space_slug";
        QTest::newRow("teaching space") << TeachingSpaceDto().toJson() << "capacity,colour,name,slug,therapist_slug";
        QTest::newRow("catch-up") << CatchupDto().toJson() << "day,slot,slug,student_slug,target";
        QTest::newRow("student") << StudentSummaryDto().toJson() << "display_name,slug";
        QTest::newRow("row") << RosterRowDto().toJson() << "slot,student_slug";
        QTest::newRow("day") << RosterDayDto().toJson() << "day,rows,week_day";
        QTest::newRow("snapshot") << DashboardSnapshotDto().toJson()
                                  << "catchups,class_sessions,students,summary,teaching_spaces";
        const DashboardSnapshotDto full = DashboardSnapshotDto::fromJson(parseObject(QString::fromUtf8(kFullSnapshot)));
        QTest::newRow("snapshot with day") << full.toJson()
                                           << "catchups,class_sessions,roster_day,students,summary,teaching_spaces";
        // The override key appears only when the flag is set, which is why the default day above
        // lists three keys and this one four.
        QTest::newRow("day with override") << full.rosterDay->toJson() << "day,rosterOverrideVersion,rows,week_day";
        // The single guardian value is written under two keys, guardianId and guardianSlug, so the
        // output has one key more than there are values.
        QTest::newRow("full catch-up")
            << full.catchups.at(0).toJson()
            << "body,day,guardianId,guardianSlug,result,slot,slug,status,student_slug,submitted_at,target,title";
        QTest::newRow("full student") << full.students.at(0).toJson() << "display_name,level_code,slug,story_code";
        // Eight keys come from the row and four from its booking, which is written flat. The
        // fixture's null zentaroSyncStatus was not collected on reading, so it is absent here.
        QTest::newRow("full row") << full.rosterDay->rows.at(0).toJson()
                                  << "class_session_slug,display_name,endTime,overrideEffectiveFrom,slot,source,"
                                     "startTime,status,student_number,student_slug,target,teaching_space_slug";
    }
    void writtenKeys()
    {
        QFETCH(QJsonObject, written);
        QFETCH(QString, keys);
        QCOMPARE(keysOf(written), keys);
    }

    // Covers what the key lists can't show: the value and JSON type behind selected keys.
    void writtenValues()
    {
        const DashboardSnapshotDto full = DashboardSnapshotDto::fromJson(parseObject(QString::fromUtf8(kFullSnapshot)));
        const QJsonObject catchup = full.catchups.at(0).toJson();
        QCOMPARE(catchup.value(u"guardianId"), QJsonValue(QStringLiteral("g7")));
        QCOMPARE(catchup.value(u"guardianSlug"), QJsonValue(QStringLiteral("g7")));
        // Reading an object that carries both guardian keys must give back the same single
        // guardian.
        QCOMPARE(CatchupDto::fromJson(catchup).guardianId, std::optional<QString>(QStringLiteral("g7")));
        QCOMPARE(catchup.value(u"submitted_at"), QJsonValue(QStringLiteral("2024-05-07T10:00:00Z")));

        const QJsonObject day = full.rosterDay->toJson();
        // isDouble is Qt's test for any JSON number. The flag has to be written as the number 1,
        // since the reader would take the boolean true as unset.
        QVERIFY(day.value(u"rosterOverrideVersion").isDouble());
        QCOMPARE(day.value(u"rosterOverrideVersion").toInteger(), 1);
        QVERIFY(day.value(u"rows").isArray());

        const QJsonObject space = full.teachingSpaces.at(0).toJson();
        QVERIFY(space.value(u"capacity").isDouble());
        // The first space in the fixture is room-b with capacity 6, so this also depends on the
        // list order being kept.
        QCOMPARE(space.value(u"capacity").toInteger(), 6);
    }

    // These are the two source values that make a row keep its booking. Both must survive the same
    // round trip.
    void bookingWrittenFlatAndReadBack_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("schedules") << "zentaro_student_schedules";
        QTest::newRow("roster override") << "kestrova_roster_override";
    }
    void bookingWrittenFlatAndReadBack()
    {
        QFETCH(QString, source);
        RosterRowDto row;
        row.slot = QStringLiteral("09:00");
        row.studentSlug = QStringLiteral("zoe");
        row.status = QStringLiteral("booked");
        // The values deliberately mix text, a boolean, a number and a nested object. Each must
        // come back with its own type, so turning booking values into text would fail the
        // comparison below.
        row.zentaroBooking = QJsonObject{
            {QStringLiteral("source"), source},
            {QStringLiteral("scheduleSlug"), QStringLiteral("sch-1")},
            {QStringLiteral("startTime"), QStringLiteral("09:00")},
            {QStringLiteral("endTime"), QStringLiteral("09:30")},
            {QStringLiteral("endTimeExact"), false},
            {QStringLiteral("classSessionName"), QStringLiteral("Early")},
            {QStringLiteral("classSessionColour"), 4283215696.0},
            {QStringLiteral("teachingSpaceName"), QStringLiteral("Room A")},
            {QStringLiteral("teachingSpaceColour"), QJsonObject{{QStringLiteral("r"), 1}}},
            {QStringLiteral("overrideEffectiveFrom"), QStringLiteral("2024-05-01")},
            {QStringLiteral("zentaroSyncStatus"), QStringLiteral("synced")},
        };

        const QJsonObject written = row.toJson();
        QCOMPARE(written.value(u"startTime"), QJsonValue(QStringLiteral("09:00")));
        QCOMPARE(written.value(u"slot"), QJsonValue(QStringLiteral("09:00")));
        // Three keys belong to the row (slot, student_slug and status) and eleven to the booking.
        // The sum also proves that unset fields write nothing and that no booking key overwrites a
        // row key.
        QCOMPARE(written.size(), 3 + 11);
        QVERIFY(!written.contains(u"zentaroBooking"));

        const RosterRowDto back = RosterRowDto::fromJson(written);
        QCOMPARE(orNone(back.zentaroBooking), orNone(row.zentaroBooking));
        QVERIFY(back == row);
        // The domain record must carry the booking as well, so that going through it loses nothing
        // from the row.
        QVERIFY(back.toDomain().toDto() == row);
    }

    // The direct writer gives QJsonDocument's own bytes: sorted keys, its escapes, whole integers.
    void compactTextMatchesDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        // Half of a surrogate pair on its own is not valid UTF-16 text. Unpaired halves are placed
        // before a letter, after one and at the end, so the writers must agree on their
        // replacement in each position.
        const QChar loneHigh(char16_t(0xd83d));
        const QChar loneLow(char16_t(0xde00));
        QTest::newRow("null text") << QString() << qint64(0);
        QTest::newRow("plain") << QStringLiteral("plain text") << qint64(1);
        QTest::newRow("escapes") << QStringLiteral("quote \" back \\ slash / tab\t line\n cr\r bs\b ff\f")
                                 << qint64(-1);
        // Pairs control characters and non-characters with the largest 64-bit integer. The next
        // row uses the smallest, so digits lost through a double would show at either end of the
        // range.
        QTest::newRow("controls and non-characters")
            << QString(QChar(0)) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("\u00e9\u20ac\ufffe\ufdd0")
            << std::numeric_limits<qint64>::max();
        QTest::newRow("surrogates") << QStringLiteral("emoji \U0001F600 and ") + loneHigh + QStringLiteral("x") + loneLow + loneHigh
                                    << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond doubles") << QStringLiteral("Zo\u00eb \u4e2d\u6587") << (qint64(1) << 53) + 1;
    }
    // Builds a snapshot whose text and number fields carry the row's values, then compares both
    // writers byte for byte. toJson is the reference, so a field added there must be added to
    // toCompactJson in the same form.
    void compactTextMatchesDocument()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        DashboardSnapshotDto dto;
        // These initialisers are positional. Swapping two fields of the same type in a DTO would
        // still compile and silently put values in other fields.
        dto.summary = {text, text, text, number, number, number, number, text};
        // The default second element makes the writer handle a separator between entries, and an
        // entry without its optional keys right after a full one.
        dto.teachingSpaces = {{text, text, number, text, text}, {}};
        dto.classSessions = {{text, text, text, text, number, text, text, text}};
        dto.catchups = {{text, text, text, text, text, text, text, text, text, text, std::nullopt}, {}};
        dto.students = {{text, text, text, text}, {}};
        const RosterRowDto row{text, text, text, text, text, text, text, text, text, text, std::nullopt};
        // The flag is set only for the row whose number is 1, so the table covers output both with
        // and without the override key.
        dto.rosterDay = RosterDayDto{text, text, {row, RosterRowDto()}, number == 1};
        QCOMPARE(dto.toCompactJson(), QJsonDocument(dto.toJson()).toJson(QJsonDocument::Compact));

        // The generated snapshot has neither a catch-up result nor a booking. The fixture supplies
        // both, so nested objects and flattened booking keys are compared here.
        const DashboardSnapshotDto full = DashboardSnapshotDto::fromJson(parseObject(QString::fromUtf8(kFullSnapshot)));
        QCOMPARE(full.toCompactJson(), QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact));
        // A default snapshot checks the empty lists and the absent roster day.
        QCOMPARE(DashboardSnapshotDto().toCompactJson(), QJsonDocument(DashboardSnapshotDto().toJson()).toJson(QJsonDocument::Compact));
    }

    // Changes the source after each conversion and expects the copy to keep score 3. This guards
    // the independence of JSON, DTO and record, so that editing one can't alter another.
    void resultIsOwnedCopy()
    {
        QJsonObject result{{QStringLiteral("score"), 3}};
        QJsonObject body{{QStringLiteral("slug"), QStringLiteral("C1")}, {QStringLiteral("result"), result}};
        const CatchupDto dto = CatchupDto::fromJson(body);
        result.insert(QStringLiteral("score"), 9);
        body.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("score"), 7}});
        QCOMPARE(dto.result->value(u"score").toInteger(), 3);

        // A second DTO is needed because the first is const. Its result is edited after the record
        // was made, which would expose a record sharing the DTO's object.
        CatchupDto editable = dto;
        const Catchup record = editable.toDomain();
        editable.result->insert(QStringLiteral("score"), 5);
        QCOMPARE(record.result()->value(u"score").toInteger(), 3);
        // The same check in the other direction: editing a DTO made from the record must not reach
        // back into the record.
        CatchupDto again = record.toDto();
        again.result->insert(QStringLiteral("score"), 6);
        QCOMPARE(record.result()->value(u"score").toInteger(), 3);
        QCOMPARE(record.id(), QStringLiteral("C1"));
    }

    void snapshotThroughRecords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("institution") << int(DashboardKind::institution);
        QTest::newRow("parent") << int(DashboardKind::parent);
    }
    // Takes the full fixture through JSON again and then through domain records, once per kind.
    // The first trip must lose nothing, while the second may change only the two fields set on
    // expected.
    void snapshotThroughRecords()
    {
        QFETCH(int, kind);
        const auto dashboardKind = DashboardKind(kind);
        const DashboardSnapshotDto dto = DashboardSnapshotDto::fromJson(parseObject(QString::fromUtf8(kFullSnapshot)));
        // Confirms that the day exists before it is dereferenced and that its flag starts set.
        // Otherwise the later check that the flag disappears would prove nothing.
        QVERIFY(dto.rosterDay && dto.rosterDay->rosterOverrideVersion);
        // What is written reads back the same.
        QCOMPARE(compactText(DashboardSnapshotDto::fromJson(dto.toJson()).toJson()), compactText(dto.toJson()));
        // The text comparison gives a readable difference, while equality also covers DTO state
        // that toJson might not write.
        QVERIFY(DashboardSnapshotDto::fromJson(dto.toJson()) == dto);

        const DashboardSnapshot record = dto.toDomain(dashboardKind);
        QCOMPARE(record.summary().kind(), dashboardKind);
        // The fixture lists room-b before room-a and C2 before C1, so these lines fail if the
        // conversion sorts its lists.
        QCOMPARE(record.teachingSpaces().at(0).slug(), QStringLiteral("room-b"));
        QCOMPARE(record.catchups().at(0).id(), QStringLiteral("C2"));
        QCOMPARE(record.rosterDay()->rows().at(0).zentaroBooking()->value(u"endTime"), QJsonValue(QStringLiteral("14:30")));

        DashboardSnapshotDto expected = dto;
        expected.summary.kind = dashboardKindName(dashboardKind);
        expected.rosterDay->rosterOverrideVersion = false;
        const DashboardSnapshotDto back = record.toDto();
        QCOMPARE(compactText(back.toJson()), compactText(expected.toJson()));
        QVERIFY(back == expected);
        QVERIFY(!back.toJson().value(u"roster_day").toObject().contains(u"rosterOverrideVersion"));
    }

    // An absent roster day must stay absent at every stage. Turning it into an empty day would add
    // a roster_day key that the input never had.
    void missingRosterDayStaysMissing()
    {
        const DashboardSnapshotDto dto = DashboardSnapshotDto::fromJson(parseObject(R"({"students":[{"slug":"a"}]})"));
        const DashboardSnapshot record = dto.toDomain(DashboardKind::institution);
        QVERIFY(!record.rosterDay());
        QVERIFY(!record.toDto().rosterDay);
        QVERIFY(!record.toDto().toJson().contains(u"roster_day"));
        QCOMPARE(record.students().at(0).slug(), QStringLiteral("a"));
    }

    // The two text forms are not interchangeable: the qualified one includes the type name, while
    // the bare one is what the summary DTO stores as its kind.
    void dashboardKind()
    {
        QCOMPARE(dashboardKindText(DashboardKind::institution), QStringLiteral("DashboardKind.institution"));
        QCOMPARE(dashboardKindText(DashboardKind::parent), QStringLiteral("DashboardKind.parent"));
        QCOMPARE(dashboardKindName(DashboardKind::institution), QStringLiteral("institution"));
        QCOMPARE(dashboardKindName(DashboardKind::parent), QStringLiteral("parent"));

        DashboardSummaryDto summary;
        summary.kind = QStringLiteral("parent");
        // The argument wins over the DTO's own text, so the record is an institution although the
        // summary says parent, and converting back writes the argument's name.
        const DashboardSummary record = summary.toDomain(DashboardKind::institution);
        QCOMPARE(record.kind(), DashboardKind::institution);
        QCOMPARE(record.toDto().kind, QStringLiteral("institution"));
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here,
// after the class definition, for its meta-object code to be compiled.
KESTROVA_GUILESS_TEST_MAIN(DashboardModelsTest)
#include "dashboard_models_test.moc"
