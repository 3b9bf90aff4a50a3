/*
 * Checks the rules that tie a learner to saved report cards and pick the right card among several.
 * Learners come from database-like rows, cards from sourceCard, and the selection functions are
 * compared by card id so that a failure names the card. The code under test takes values and
 * returns values, so there is no screen, backend or state shared between tests.
 */
#include "test_environment.h"

#include "evaluation/models/evaluation_session.h"
#include "features/report_cards/models/report_card_record.h"
#include "features/report_cards/models/report_sources.h"

#include <QTest>

#include <functional>

namespace {

// The plain card is a draft reading report of kid-a without source, term, year or dates. The
// change runs after these defaults, so it can override them; the test for an empty function is
// needed because calling one throws.
ReportCardRecord sourceCard(const QString &id, const std::function<void(ReportCardRecord &)> &change = {})
{
    ReportCardRecord card;
    card.id = id;
    card.studentSlug = card.studentId = QStringLiteral("kid-a");
    card.reportType = QStringLiteral("reading-report");
    card.status = QStringLiteral("draft");
    if (change)
        change(card);
    return card;
}

// Fixed to UTC so that the order of cards doesn't depend on the machine's time zone. The day has
// to exist in March, 1 to 31.
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime(10, 0), Qt::UTC);
}

QStringList idsOf(const QList<ReportCardRecord> &cards)
{
    QStringList ids;
    for (const ReportCardRecord &card : cards)
        ids << card.id;
    return ids;
}

QString idOf(const std::optional<ReportCardRecord> &card)
{
    return card ? card->id : QStringLiteral("<none>");
}

// The aliases hold only the student number and not the key, so the ownership test can tell a match
// by key from a match by alias.
const ReportStudent kStudent(QStringLiteral("kid-a"), QStringLiteral("Ana"), std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, QStringList{QStringLiteral("S-17")});

} // namespace

class ReportSourcesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void studentFromRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<int>("level"); // -1: none

        QTest::newRow("number without slug")
            << QVariantMap{{"studentNumber", "S-17"}, {"name", "Ana"}} << "S-17" << "Ana" << QStringList{"S-17"} << -1;
        // A slug that is present but empty still wins over the number and becomes the key, and an
        // empty name stays empty. Only a missing name turns into "Student", as in the rows below.
        QTest::newRow("empty slug") << QVariantMap{{"slug", ""}, {"studentNumber", "S-17"}, {"name", ""}} << ""
                                    << "" << QStringList{"S-17", ""} << -1;
        // The same id under two columns is listed once as an alias, and the level is read out of
        // the text: "Level 4" gives 4.
        QTest::newRow("every id")
            << QVariantMap{{"slug", "abc"}, {"externalSlug", "abc"}, {"zentaroStudentSlug", "z-9"}, {"online_level", "Level 4"}}
            << "abc" << "Student" << QStringList{"abc", "z-9"} << 4;
        // "4.5" gives no level at all; it is neither cut to 4 nor rounded to 5.
        QTest::newRow("a level with a fraction") << QVariantMap{{"slug", "abc"}, {"online_level", "4.5"}} << "abc"
                                                 << "Student" << QStringList{"abc"} << -1;
    }

    void studentFromRow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QStringList, aliases);
        QFETCH(int, level);
        const ReportStudent student = ReportStudent::fromRow(row);
        QCOMPARE(student.key, key);
        QCOMPARE(student.name, name);
        QCOMPARE(student.aliases, aliases);
        QCOMPARE(student.currentLevel, level < 0 ? std::nullopt : std::optional<int>(level));
    }

    void studentOwnsCardsByAlias()
    {
        // The slug belongs to someone else, but the student id is still kid-a, and one matching id
        // is enough.
        QVERIFY(kStudent.owns(sourceCard("1", [](ReportCardRecord &c) { c.studentSlug = "other"; })));
        QVERIFY(kStudent.owns(sourceCard("2", [](ReportCardRecord &c) { c.studentId = c.studentSlug = "S-17"; })));
        // Ids are compared with their case, so "s-17" is not the alias "S-17".
        QVERIFY(!kStudent.owns(sourceCard("3", [](ReportCardRecord &c) { c.studentId = c.studentSlug = "s-17"; })));
        // A numeric grade is turned into text, and a null value in the row counts as absent.
        const ReportStudent row = ReportStudent::fromRow({{"slug", "kid-a"}, {"grade", 3}, {"avatar", QVariant()}});
        QCOMPARE(row.grade, std::optional<QString>("3"));
        QCOMPARE(row.avatar, std::nullopt);
    }

    void appliesReportFields()
    {
        EvaluationSession assessment = EvaluationSession::initial("a1", "kid-a", 3);
        assessment.infoFeedback = QStringLiteral("Old");
        assessment.infoCurrentReadingSpeed = 80;
        assessment.infoCurrentComprehension = 70.0;
        assessment.infoExtras = {{"aim_level", "5"}, {"current_wpm", "old"}};
        // Each field is taken over in two ways: its text goes into the extras as given, and the
        // typed value changes only if the text can be read. "abc" therefore replaces "old" in the
        // extras while the speed stays 80, and " 4 " is read as 4 despite the blanks. Extras that
        // aren't mentioned, such as aim_level, are kept.
        const EvaluationSession changed = applyReportFields(
            assessment, {{"feedback", ""}, {"current_wpm", "abc"}, {"current_comprehension", "85.5"}, {"test_level", " 4 "}});
        // An empty text is a real change and clears the old feedback; only a missing field leaves
        // it alone, as the last check shows.
        QCOMPARE(changed.infoFeedback, QString());
        QCOMPARE(changed.infoCurrentReadingSpeed, std::optional<int>(80));
        QCOMPARE(changed.infoCurrentComprehension, std::optional<double>(70.0));
        QCOMPARE(changed.infoTestLevel, std::optional<int>(4));
        QCOMPARE(changed.infoExtras.value("aim_level"), QStringLiteral("5"));
        QCOMPARE(changed.infoExtras.value("current_wpm"), QStringLiteral("abc"));
        QCOMPARE(changed.infoExtras.value("current_comprehension"), QStringLiteral("85.5"));
        // "85" is accepted where "85.5" was not: the typed comprehension takes whole numbers only,
        // although it is held as a double.
        QCOMPARE(applyReportFields(assessment, {{"current_comprehension", "85"}}).infoCurrentComprehension,
                 std::optional<double>(85.0));
        QCOMPARE(applyReportFields(assessment, {}).infoFeedback, QStringLiteral("Old"));
    }

    void latestReportFilters()
    {
        const QList<ReportCardRecord> cards{
            sourceCard("no-source", [](ReportCardRecord &c) { c.updatedAt = at(9); }),
            sourceCard("e1-old", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.updatedAt = at(2); }),
            sourceCard("e1-new", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.createdAt = at(3); }),
            sourceCard("e1-02", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "02"; c.updatedAt = at(5); }),
            sourceCard("e1-archived", [](ReportCardRecord &c) {
                c.sourceEvaluationSlug = "e1";
                c.term = "2";
                // Blanks and capitals don't hide the status, so this card is passed over even
                // though it is the newest one of e1.
                c.status = " Archived ";
                c.updatedAt = at(8);
            }),
            sourceCard("local", [](ReportCardRecord &c) { c.sourceSessionId = "a1"; c.updatedAt = at(4); }),
            sourceCard("skills", [](ReportCardRecord &c) { c.reportType = "reading-skills-test"; c.updatedAt = at(20); }),
            sourceCard("other-learner", [](ReportCardRecord &c) { c.studentSlug = c.studentId = "kid-b"; c.updatedAt = at(21); }),
        };
        // The skills card of day 20 and the other learner's card of day 21 are newer, but type and
        // owner are checked before the date. Day 9 is the latest that remains.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards)), QStringLiteral("no-source"));
        // Without a term each card of e1 that isn't archived competes: days 2, 3 and 5, so the
        // card with term "02" wins.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("remote:e1"))),
                 QStringLiteral("e1-02"));
        // Terms are compared as text, so "02" is not "2". That leaves days 2 and 3.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("remote:e1"),
                                   QStringLiteral("2"))),
                 QStringLiteral("e1-new"));
        // The prefix decides which field is compared: "remote:" looks at the evaluation slug,
        // "local:" at the session id.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("local:a1"))),
                 QStringLiteral("local"));
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::skills, cards)), QStringLiteral("skills"));
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::evaluation, cards)), QStringLiteral("<none>"));
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, std::nullopt, std::nullopt, 2025)),
                 QStringLiteral("<none>"));
    }

    void savedReportsKeepTheNewestPerSourceTermAndYear()
    {
        const QList<ReportCardRecord> cards{
            sourceCard("old", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.year = 2025; c.updatedAt = at(1); }),
            sourceCard("new", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.year = 2025; c.updatedAt = at(2); }),
            sourceCard("bare", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e2"; c.updatedAt = at(3); }),
            sourceCard("term-1", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e2"; c.term = "1"; c.updatedAt = at(4); }),
            sourceCard("undated-a"),
            sourceCard("undated-b"),
        };
        // "old" and "new" share source, term and year, so only day 2 stays. "bare" and "term-1"
        // share a source but not a term and both stay. The two cards without a source aren't taken
        // for copies of each other; having no date, they come last in their given order.
        QCOMPARE(idsOf(savedReports(kStudent, ManagedReportType::reading, cards)),
                 (QStringList{"term-1", "bare", "new", "undated-a", "undated-b"}));
        QCOMPARE(idsOf(savedReports(kStudent, ManagedReportType::reading, cards, QStringLiteral("2"), 2025)),
                 QStringList{"new"});
    }

    void selectedEvaluationReportPicksTheRecordedChoice()
    {
        const auto evaluationCard = [](const QString &id, const QString &slug, int day, bool recorded) {
            // Capturing by reference is fine here because sourceCard runs the change before it
            // returns.
            return sourceCard(id, [&](ReportCardRecord &c) {
                c.sourceEvaluationSlug = slug;
                c.updatedAt = at(day);
                if (recorded)
                    c.reviewFields = {{"selected_evaluation", slug}, {"evaluation_name", "Term 1 check"}};
            });
        };
        // Nothing records a choice, but both cards come from e1, so the evaluation is clear. The
        // answer is the first card, not the newer one.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("a", "e1", 1, false),
                                                          evaluationCard("b", "e1", 5, false)})),
                 QStringLiteral("a"));
        // Two different evaluations and no recorded choice leave the question open, so no card is
        // returned.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("a", "e1", 1, false),
                                                          evaluationCard("b", "e2", 5, false)})),
                 QStringLiteral("<none>"));
        // A recorded choice of day 1 beats an unrecorded card of day 9.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("newer", "e2", 9, false),
                                                          evaluationCard("chosen", "e1", 1, true)})),
                 QStringLiteral("chosen"));
        // With equal dates the card that stands earlier in the list wins.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("first", "e1", 3, true),
                                                          evaluationCard("second", "e2", 3, true)})),
                 QStringLiteral("first"));
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {})), QStringLiteral("<none>"));

        QCOMPARE(selectedEvaluationLabel(evaluationCard("a", "e1", 1, true)), QStringLiteral("Term 1 check"));
        // Without a recorded evaluation name the label falls back to a fixed text.
        QCOMPARE(selectedEvaluationLabel(evaluationCard("a", "e1", 1, false)), QStringLiteral("Selected Zentaro evaluation"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReportSourcesTest)
#include "report_sources_test.moc"
