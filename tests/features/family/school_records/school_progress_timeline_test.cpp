/*
 * Checks how SchoolProgressTimeline turns saved school records, or a draft read from report text,
 * into dated slots per subject, and when it offers a change between two slots. Records go in
 * through fromRecords, which can return several timelines; text lines go in through timelineDraft
 * and fromDraft, which gives one. The tests then compare keys, labels and dates, and ask a subject
 * for at(slot) and changeAt(slot). They share no state, so they can run in any order.
 */
#include "school_records_fixture.h"
#include "test_environment.h"

#include "features/family/school_records/school_progress_timeline.h"
#include "features/family/school_records/school_report_reader.h"

#include <QTest>

namespace {
QList<SchoolRecord> toRecords(const QList<QJsonObject> &objects)
{
    QList<SchoolRecord> records;
    for (const QJsonObject &object : objects)
        records << SchoolRecord(object);
    return records;
}

// The match is exact and case-sensitive, and the first hit wins, so where one name is split by
// measure the later series are not reached. Gives null when the name is absent; the pointer must
// not be used after the timeline is gone.
const SchoolProgressSubject *subjectNamed(const SchoolProgressTimeline &timeline, const QString &name)
{
    for (const SchoolProgressSubject &subject : timeline.subjects()) {
        if (subject.subject == name)
            return &subject;
    }
    return nullptr;
}

// Keeps repeats and order, so one comparison checks both the sorting and the splitting of
// subjects.
QStringList subjectNames(const SchoolProgressTimeline &timeline)
{
    QStringList names;
    for (const SchoolProgressSubject &subject : timeline.subjects())
        names << subject.subject;
    return names;
}

// Puts every line on page 1, which is the page the draft test later expects on its entry.
SchoolReportDraft timelineDraft(const QStringList &lines)
{
    QList<ReportTextRow> rows;
    for (const QString &line : lines)
        rows << ReportTextRow{line, 1, std::nullopt};
    return SchoolReportDraft(rows);
}

QJsonObject symbolMeasure(const QString &value, const QString &scale)
{
    return QJsonObject{{"kind", "symbol"}, {"value", value}, {"scale", scale}};
}
} // namespace

class SchoolProgressTimelineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Six records must give three timelines. The archived and the superseded record drop out, r1
    // and r2 share one context, the other school stands alone, and the record with a blank
    // curriculum gets a timeline keyed by its own id.
    void onlyCurrentRecordsAndCompleteContextsGroup()
    {
        QJsonObject archived = datedSchoolRecord("archived", "2026-01-10", {schoolEntry("Maths", percentage(40))});
        archived.insert("status", "archived");
        // Dated before r1, so if it were let in it would show up as an extra date at the front of
        // the Hillside timeline.
        QJsonObject replaced = datedSchoolRecord("replaced", "2026-01-11", {schoolEntry("Maths", percentage(45))});
        replaced.insert("supersededBy", "r2");
        QJsonObject noCurriculum = datedSchoolRecord("loose", "2026-09-01", {schoolEntry("Maths", percentage(90))});
        noCurriculum.insert("curriculum", "");
        QJsonObject other = datedSchoolRecord("other", "2025-06-01", {schoolEntry("Maths", percentage(50))});
        other.insert("school", "Other School");
        // The oldest record is handed over first but expected last, so the result cannot simply
        // follow the input order.
        const QList<SchoolProgressTimeline> timelines = SchoolProgressTimeline::fromRecords(toRecords(
            {other, archived, datedSchoolRecord("r1", "2026-03-01", {schoolEntry("Maths", percentage(60))}), replaced,
             datedSchoolRecord("r2", "2026-06-01", {schoolEntry("Maths", percentage(70))}), noCurriculum}));

        QCOMPARE(timelines.size(), 3);
        // Newest last date first.
        QCOMPARE(timelines.at(0).key(), QStringLiteral("incomplete:loose"));
        // The record "x" shares only its context with r1 and r2, which shows that the key does not
        // depend on the record id.
        QCOMPARE(timelines.at(1).key(), schoolInsightContext(SchoolRecord(schoolRecord("x"))));
        QCOMPARE(timelines.at(1).key(), QStringLiteral("[\"school\",\"Hillside Primary\",\"3\",\"en\",\"CAPS\"]"));
        QCOMPARE(timelines.at(1).dates(), (QStringList{"2026-03-01", "2026-06-01"}));
        QCOMPARE(timelines.at(1).label(), QStringLiteral("Hillside Primary · school · 3 · en · CAPS"));
        QCOMPARE(timelines.at(1).context().value("curriculum").toString(), QStringLiteral("CAPS"));
        QCOMPARE(timelines.at(2).label(), QStringLiteral("Other School · school · 3 · en · CAPS"));
        // A blank part is left out of the label, with no separator trailing behind it.
        QCOMPARE(timelines.at(0).label(), QStringLiteral("Hillside Primary · school · 3 · en"));
        const SchoolProgressSubject *maths = subjectNamed(timelines.at(1), "Maths");
        QVERIFY(maths);
        QCOMPARE(maths->changeAt(1), std::optional<double>(10));
        QCOMPARE(maths->at(0)->record->id(), QStringLiteral("r1"));
        QVERIFY(!maths->at(0)->page);
    }

    // Two records on 2026-03-01 fall into one slot, so three records give two dates. The slot
    // keeps both Maths entries in its series, but at(0) refuses to pick between 60 and 65. The
    // entry of 70 in the next slot is unambiguous, yet it has no single value to be compared with,
    // so changeAt(1) is empty too.
    void sharedDateMakesAmbiguousSlots()
    {
        const QList<SchoolProgressTimeline> timelines = SchoolProgressTimeline::fromRecords(toRecords(
            {datedSchoolRecord("a", "2026-03-01", {schoolEntry("Maths", percentage(60))}),
             datedSchoolRecord("b", "2026-03-01", {schoolEntry("Maths", percentage(65))}),
             datedSchoolRecord("c", "2026-06-01", {schoolEntry("Maths", percentage(70))})}));
        QCOMPARE(timelines.size(), 1);
        const SchoolProgressSubject &maths = timelines.first().subjects().first();
        QCOMPARE(timelines.first().dates().size(), 2);
        QCOMPARE(maths.series.at(0).size(), 2);
        QVERIFY(!maths.at(0));
        QVERIFY(!maths.changeAt(0));
        QVERIFY(maths.at(1));
        QVERIFY(!maths.changeAt(1));
    }

    // Scores are compared as percentages: 13 of 20 is 65 and 15 of 20 is 75, so the change is 10.
    // The totals 20 and 20.0 must count as the same measure, or English would split in two. Slot 2
    // lies past the end and gives an empty result.
    void changesComeOnlyFromTheSlotBefore()
    {
        const QList<SchoolProgressTimeline> scores = SchoolProgressTimeline::fromRecords(toRecords(
            {datedSchoolRecord("a", "2026-03-01", {schoolEntry("English", score(13, 20))}),
             datedSchoolRecord("b", "2026-06-01", {schoolEntry("English", score(15, 20.0))})}));
        const SchoolProgressSubject &english = scores.first().subjects().first();
        QCOMPARE(scores.first().subjects().size(), 1);
        QCOMPARE(english.at(0)->percent(), std::optional<double>(65));
        QCOMPARE(english.changeAt(1), std::optional<double>(10));
        QVERIFY(!english.changeAt(2));

        // The Art record creates a slot in which Maths has no entry. Maths goes from 60 to 70
        // across that gap, but no change is given, because the slot directly before is empty.
        const QList<SchoolProgressTimeline> gap = SchoolProgressTimeline::fromRecords(toRecords(
            {datedSchoolRecord("a", "2026-01-01", {schoolEntry("Maths", percentage(60))}),
             datedSchoolRecord("b", "2026-02-01", {schoolEntry("Art", percentage(50))}),
             datedSchoolRecord("c", "2026-03-01", {schoolEntry("Maths", percentage(70))})}));
        const SchoolProgressSubject *maths = subjectNamed(gap.first(), "Maths");
        QVERIFY(!maths->at(1));
        QVERIFY(maths->at(2));
        QVERIFY(!maths->changeAt(2));
    }

    // A series is identified by name, kind, total and scale together. 30 of 50 and 12 of 20 are
    // both 60%, yet they stay apart, and "maths" is not "Maths". Names sort with capitals first,
    // which puts "maths" after "Zulu".
    void measuresSplitSubjects()
    {
        const QList<SchoolProgressTimeline> timelines = SchoolProgressTimeline::fromRecords(toRecords(
            {datedSchoolRecord("a", "2026-03-01",
                         {schoolEntry("Maths", percentage(60)), schoolEntry("Maths", score(30, 50)),
                          schoolEntry("Maths", score(12, 20)), schoolEntry("Zulu", percentage(50)),
                          schoolEntry("maths", percentage(55)), schoolEntry("Art", symbolMeasure("B", "A-E")),
                          schoolEntry("Art", symbolMeasure("B", "1-7"))}),
             datedSchoolRecord("b", "2026-06-01", {schoolEntry("Art", symbolMeasure("A", "A-E"))})}));
        const SchoolProgressTimeline &timeline = timelines.first();
        QCOMPARE(subjectNames(timeline), (QStringList{"Art", "Art", "Maths", "Maths", "Maths", "Zulu", "maths"}));
        // Both Art series have the same name, and the A-E one was entered first. It comes first
        // here, just as the score out of 50 comes before the one out of 20.
        const SchoolProgressSubject &art = timeline.subjects().first();
        QCOMPARE(art.key, QStringLiteral("[\"Art\",\"symbol\",null,\"A-E\"]"));
        QVERIFY(!art.numeric());
        QVERIFY(!art.at(1)->percent());
        QVERIFY(!art.changeAt(1));
        QCOMPARE(timeline.subjects().at(3).key, QStringLiteral("[\"Maths\",\"score\",50,null]"));
        QVERIFY(timeline.subjects().at(3).numeric());
    }

    // The slot label is the digit after "Term", and marks found before any term heading get an
    // empty label. Terms 1 and 3 are neighbouring slots here, so their change is shown although
    // term 2 is absent. An unlabelled slot counts as leading only when another slot follows it,
    // and no change is measured from it.
    void draftSlotsFollowTermDigits_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<bool>("leadingUnlabelled");
        QTest::addColumn<bool>("changeShown");
        QTest::newRow("term 1 and term 3") << QStringList{"Subject Term 1 Term 3", "Mathematics 60% 70%"}
                                           << QStringList{"1", "3"} << false << true;
        QTest::newRow("unlabelled and term 2") << QStringList{"Mathematics 60%", "Term 2", "Mathematics 70%"}
                                               << QStringList{"", "2"} << true << false;
        QTest::newRow("only unlabelled") << QStringList{"Mathematics 60%"} << QStringList{""} << false << false;
    }

    void draftSlotsFollowTermDigits()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, dates);
        QFETCH(bool, leadingUnlabelled);
        QFETCH(bool, changeShown);
        const SchoolProgressTimeline timeline = SchoolProgressTimeline::fromDraft(timelineDraft(lines));
        QCOMPARE(timeline.key(), QStringLiteral("draft"));
        QVERIFY(timeline.draft());
        QVERIFY(timeline.label().isEmpty());
        QVERIFY(timeline.context().isEmpty());
        QCOMPARE(timeline.dates(), dates);
        QCOMPARE(timeline.subjects().size(), 1);
        const SchoolProgressSubject &maths = timeline.subjects().first();
        QCOMPARE(maths.leadingUnlabelled, leadingUnlabelled);
        // For the row with a single slot this asks past the end, which must give an empty value.
        QCOMPARE(maths.changeAt(1).has_value(), changeShown);
        if (changeShown)
            QCOMPARE(*maths.changeAt(1), 10.0);
        // Draft entries carry a page and no record; entries built from records are the other way
        // round.
        QCOMPARE(maths.at(0)->page, std::optional<int>(1));
        QVERIFY(!maths.at(0)->record);
    }
};

KESTROVA_GUILESS_TEST_MAIN(SchoolProgressTimelineTest)
#include "school_progress_timeline_test.moc"
