/*
 * Checks how report sources and saved cards are built, merged, filtered and chosen for one
 * learner, mostly as plain function calls on values made by the helpers. Evaluations from the
 * service become sources with a "remote:" key, saved assessments on the device become sources with
 * a "local:" key, and a local one linked to a remote evaluation is folded into it. The same keys
 * then pick out saved cards. Two tests go through ReportManagementService, one against the fake
 * backend using the session signed in by initTestCase, the other against a local database.
 * Expected local times depend on the time zone set there.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/secure_storage.h"

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_sources.h"

#include <QJsonArray>
#include <QTest>

#include <ctime>

#include <functional>

namespace {

// Starts from a draft reading report of kid-a without source, term, year or dates. The change runs
// last, so it can override any of these defaults.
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

// A moment in March 2026 at 10:00 UTC, so a higher day means a newer card.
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

// Turns a missing card into a visible text, so a failed comparison shows which card was picked, or
// that none was.
QString idOf(const std::optional<ReportCardRecord> &card)
{
    return card ? card->id : QStringLiteral("<none>");
}

// unassessed names the fields that hold a value but were not really tested; a null grade leaves
// the choice to the student's grade.
StudentEvaluation evaluationWith(const QString &slug, const QJsonObject &fields, std::optional<int> grade = 3,
                                 const QStringList &unassessed = {})
{
    return StudentEvaluation{slug, "Evaluation " + slug, fields, unassessed, grade, std::nullopt};
}

// linkedTo is the slug of the remote evaluation it belongs to, or null for an assessment that
// stands alone.
EvaluationSession localAssessment(const QString &id, const std::optional<QString> &linkedTo)
{
    EvaluationSession session = EvaluationSession::initial(id, "kid-a", 3, "Ana");
    session.remoteEvaluationSlug = linkedTo;
    return session;
}

// Leaves the source unsynced and without an evaluation, the state savedAssessmentsAsSources
// expects of sources read from the device.
ReportSource localSource(const EvaluationSession &assessment)
{
    ReportSource source;
    source.assessment = assessment;
    source.evaluationName = assessment.id;
    return source;
}

QStringList keysOf(const QList<ReportSource> &sources)
{
    QStringList keys;
    for (const ReportSource &source : sources)
        keys << source.key();
    return keys;
}

// Shared by the tests as the learner: key kid-a, with S-17 as a further identifier under which
// cards may be filed.
const ReportStudent kStudent(QStringLiteral("kid-a"), QStringLiteral("Ana"), std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, QStringList{QStringLiteral("S-17")});

} // namespace

class ReportSourcesTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;

    // Counts the requests for the evaluation list alone, so other traffic of the session does not
    // disturb a comparison.
    int evaluationRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_cloud.requests())
            count += request.path.endsWith(QLatin1String("/zentaro-evaluations")) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Local times below are South African.
        qputenv("TZ", "Africa/Johannesburg");
        // Makes the C library read TZ again; without it, a zone that was already loaded could
        // remain in use for local times.
        tzset();
        m_savedConfig = AppConfig::values();
        AppConfig::Values values = m_savedConfig;
        // The address has to be in place before the sign-in below, so that the session talks to
        // the fake backend.
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_manager = signInCentreTestSession(m_secure);
    }

    void cleanupTestCase()
    {
        // Takes things down in the reverse of the setup: the session goes first, and the
        // configuration that pointed it at the fake backend is restored last.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void init() { m_cloud.reset(); }

    void sourcesFromEvaluations()
    {
        const ReportStudent student = kStudent;
        // The evaluation has no grade of its own, so the student's 4 passed at the end is used.
        const ReportSource english = ReportSource::fromZentaro(
            evaluationWith("e1", {{"language", "english"}, {"speed_reading", "0"}, {"comprehension", 72},
                                  {"sequence", "7.5"}, {"auditory", "-1"}, {"form_perception", "12.0"},
                                  {"spacial_relations", 4}, {"eye_hand_ear", "Right"}, {"wilkins_test", true},
                                  {"cross_dominance", QJsonValue::Null}, {"spelling_grade", "3"}},
                           std::nullopt, {"speed_reading"}),
            student, "z-9", 4);
        QCOMPARE(english.key(), QStringLiteral("remote:e1"));
        QVERIFY(english.synced);
        QCOMPARE(english.evaluationName, QStringLiteral("Evaluation e1"));
        QVERIFY(english.assessment);
        const EvaluationSession &derived = *english.assessment;
        QCOMPARE(derived.id, QStringLiteral("e1"));
        QCOMPARE(derived.studentId, QStringLiteral("kid-a"));
        QCOMPARE(derived.grade, 4);
        QCOMPARE(derived.language, AppLanguage::en);
        QCOMPARE(derived.path, EvaluationPath::basicSkills);
        QCOMPARE(derived.zentaroStudentSlug, std::optional<QString>("z-9"));
        QCOMPARE(derived.remoteEvaluationSlug, std::optional<QString>("e1"));
        // speed_reading is listed as not assessed, so its "0" is not taken as a measured speed;
        // the feedback mentions it instead.
        QCOMPARE(derived.gradedReadingSpeed, std::nullopt);
        QCOMPARE(derived.comprehensionScore, std::optional<double>(72));
        // Totals have to be whole and not negative: "7.5" and "-1" are dropped, while "12.0"
        // counts as 12.
        QCOMPARE(derived.sequenceTotal, std::nullopt);
        QCOMPARE(derived.auditoryTotal, std::nullopt);
        QCOMPARE(derived.formPerceptionTotal, std::optional<int>(12));
        QCOMPARE(derived.spacialRelationsTotal, std::optional<int>(4));
        QCOMPARE(derived.spellingGrade, QStringLiteral("3"));
        // The notice about the untested speed comes first, followed by fields that have no place
        // of their own, with underscores turned into spaces. The null cross_dominance gives no
        // line.
        QCOMPARE(derived.infoFeedback,
                 QStringLiteral("Kestrova Basic Skills: graded reading speed was not tested. Zentaro compatibility "
                                "default: 0 (not a measured score).\neye hand ear: Right\nwilkins test: true"));

        // "English" is not a language the reports know; no grade anywhere leaves no assessment.
        QVERIFY(!ReportSource::fromZentaro(evaluationWith("e2", {{"language", "English"}}), student, "z-9", 4).assessment);
        // Neither the evaluation nor the student has a grade here. The source itself survives with
        // its key, so it can still be listed.
        const ReportSource noGrade =
            ReportSource::fromZentaro(evaluationWith("e3", {{"language", "afrikaans"}}, std::nullopt), student, "z-9",
                                      std::nullopt);
        QVERIFY(!noGrade.assessment);
        QVERIFY(noGrade.synced);
        QCOMPARE(noGrade.key(), QStringLiteral("remote:e3"));
        const ReportSource afrikaans =
            ReportSource::fromZentaro(evaluationWith("e4", {{"language", "afrikaans"}}, 0), student, "z-9", 5);
        // Grade 0 is a real grade: it must not be taken for a missing one and replaced by the
        // student's 5.
        QCOMPARE(afrikaans.assessment->grade, 0);
        QCOMPARE(afrikaans.assessment->language, AppLanguage::af);
        QCOMPARE(afrikaans.assessment->path, EvaluationPath::scientific);
    }

    void mergesRemoteAndLocalSources()
    {
        const ReportSource remote = ReportSource::fromZentaro(
            evaluationWith("e1", {{"language", "english"}, {"speed_reading", "0"}, {"comprehension", 60}}, 3,
                           {"speed_reading"}),
            kStudent,
            "z-9", std::nullopt);
        // Linked to e1, so it is joined with the remote source instead of being listed by itself.
        EvaluationSession linked = localAssessment("A", QStringLiteral("e1"));
        linked.infoFeedback = QStringLiteral("Good");
        linked.infoCurrentReadingSpeed = 90;
        linked.infoExtras = {{"aim_level", "5"}};
        EvaluationSession remoteValues = *remote.assessment;
        const ReportSource unlinked = localSource(localAssessment("B", std::nullopt));
        // A second assessment linked to the same evaluation. It gets no entry either, and the
        // joined values come from the first.
        const ReportSource second = localSource(localAssessment("C", QStringLiteral("e1")));

        const QList<ReportSource> merged = mergeReportSources({remote}, {localSource(linked), unlinked, second});
        QCOMPARE(keysOf(merged), (QStringList{"remote:e1", "local:B"}));
        const EvaluationSession &joined = *merged.first().assessment;
        // The device's own feedback comes first and the remote notice follows on a new line, so
        // neither text is lost.
        QCOMPARE(joined.infoFeedback,
                 QStringLiteral("Good\nKestrova Basic Skills: graded reading speed was not tested. Zentaro compatibility "
                                "default: 0 (not a measured score)."));
        // The reading speed and extras come from the device, whereas the name and the synced state
        // stay those of the remote source.
        QCOMPARE(joined.infoCurrentReadingSpeed, std::optional<int>(90));
        QCOMPARE(joined.infoExtras.value("aim_level"), QStringLiteral("5"));
        QCOMPARE(merged.first().evaluationName, remote.evaluationName);
        QVERIFY(merged.first().synced);

        // An absent value on this device clears the remote one.
        ReportSource remoteWithSpeed = remote;
        // linked has no comprehension, so the 70 set here has to disappear in the merge and not
        // shine through.
        remoteWithSpeed.assessment->infoCurrentComprehension = 70.0;
        QCOMPARE(mergeReportSources({remoteWithSpeed}, {localSource(linked)}).first().assessment->infoCurrentComprehension,
                 std::nullopt);

        // Without a grade the evaluation has no assessment, and still hides its linked local one.
        const ReportSource bare =
            ReportSource::fromZentaro(evaluationWith("e1", {}, std::nullopt), kStudent, "z-9", std::nullopt);
        const QList<ReportSource> hidden = mergeReportSources({bare}, {localSource(linked), unlinked});
        QCOMPARE(keysOf(hidden), (QStringList{"remote:e1", "local:B"}));
        QVERIFY(!hidden.first().assessment);
    }

    void sourcesFromTheService()
    {
        // The first evaluation has no grade and takes the student's 5; the second has 2 and keeps
        // it. The expected keys also show that the order of the reply is kept.
        m_cloud.overrideRoute(
            "GET", QStringLiteral("/v1/app/students/*"),
            FakeReply::json(QJsonObject{
                {"student", QJsonObject{{"grade", 5}, {"gradeLabel", "Grade 5"}, {"slug", "z-77"}}},
                {"items", QJsonArray{QJsonObject{{"evaluationSlug", "e2"}, {"name", "Second"}, {"fields", QJsonObject{{"language", "english"}}}},
                                     QJsonObject{{"evaluationSlug", "e1"}, {"name", "First"}, {"fields", QJsonObject{{"language", "afrikaans"}}}, {"grade", 2}}}}}));
        const ReportManagementService service;
        const QList<ReportSource> sources = awaitTask(service.sources(kStudent));
        QCOMPARE(keysOf(sources), (QStringList{"remote:e2", "remote:e1"}));
        QCOMPARE(sources.at(0).assessment->zentaroStudentSlug, std::optional<QString>("z-77"));
        QCOMPARE(sources.at(0).assessment->grade, 5);
        QCOMPARE(sources.at(1).assessment->grade, 2);
        QCOMPARE(m_cloud.lastRequest().path, QStringLiteral("/v1/app/students/kid-a/zentaro-evaluations"));

        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/*"), FakeReply::json(QJsonObject{}, 500));
        // A failed request has to reach the caller as an exception; an empty list would look like
        // a learner without evaluations.
        QVERIFY_THROWS_EXCEPTION(StudentApiFailure, awaitTask(service.sources(kStudent)));

        m_cloud.reset();
        const ReportStudent slashed("a/b", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(service.sources(slashed)));
        // The slash inside the key is sent as %2F, so it stays within one path segment. The call
        // fails afterwards, which is why any exception is accepted, but the request has been
        // recorded by then.
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/students/a%2Fb/zentaro-evaluations"));
        // Taken after the request for a/b, so the comparison at the end covers just the one for
        // "..".
        const int before = evaluationRequests();
        const ReportStudent dots("..", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        // URL rules treat ".." as a step up to the parent path, and encoding slashes does nothing
        // about that. The key is therefore refused before any request is sent.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(service.sources(dots)));
        QCOMPARE(evaluationRequests(), before);
    }

    void savedAssessmentsAsSources()
    {
        // Comes first so that the store and the service below find its database in place.
        DatabaseFixture fixture;
        EvaluationLocalDb store(LocalDatabase::instance());
        EvaluationSession named = EvaluationSession::initial("a1", "kid-a", 3, "Ana Smit");
        // 08:05:09.700 UTC is 10:05:09 in Johannesburg, two hours ahead; the milliseconds are not
        // shown.
        named.lastUpdated = QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9, 700), Qt::UTC);
        EvaluationSession unnamed = EvaluationSession::initial("a2", "kid-a", 3, "");
        // 22:00 UTC is midnight in Johannesburg, so the date in the name moves on to 2 February.
        unnamed.lastUpdated = QDateTime(QDate(2026, 2, 1), QTime(22, 0), Qt::UTC);
        awaitTask(store.saveSession(named));
        awaitTask(store.saveSession(unnamed));

        const QList<ReportSource> sources = awaitTask(ReportManagementService().localSources(kStudent));
        QCOMPARE(keysOf(sources), (QStringList{"local:a1", "local:a2"}));
        QCOMPARE(sources.at(0).evaluationName, QStringLiteral("Ana Smit \u00b7 2026-03-01 10:05:09"));
        // An assessment without a student name gets a general label in front of the time.
        QCOMPARE(sources.at(1).evaluationName, QStringLiteral("Saved Kestrova assessment \u00b7 2026-02-02 00:00:00"));
        QVERIFY(!sources.at(0).synced && !sources.at(0).evaluation);
    }

    void studentFromRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<int>("level"); // -1: none

        // Without a slug the student number becomes the key, and it is listed once among the
        // aliases.
        QTest::newRow("number without slug")
            << QVariantMap{{"studentNumber", "S-17"}, {"name", "Ana"}} << "S-17" << "Ana" << QStringList{"S-17"} << -1;
        // An empty slug or name that is present is kept as it is. The fallbacks to the student
        // number and to "Student" apply when the entry is missing.
        QTest::newRow("empty slug") << QVariantMap{{"slug", ""}, {"studentNumber", "S-17"}, {"name", ""}} << ""
                                    << "" << QStringList{"S-17", ""} << -1;
        // externalSlug repeats the slug and is listed once. The level is read out of the text
        // "Level 4".
        QTest::newRow("every id")
            << QVariantMap{{"slug", "abc"}, {"externalSlug", "abc"}, {"zentaroStudentSlug", "z-9"}, {"online_level", "Level 4"}}
            << "abc" << "Student" << QStringList{"abc", "z-9"} << 4;
        // A level that is not whole counts as no level; it is not rounded to 4 or 5.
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
        // A column cannot conveniently hold an optional, so -1 stands for a missing level.
        QCOMPARE(student.currentLevel, level < 0 ? std::nullopt : std::optional<int>(level));
    }

    void studentOwnsCardsByAlias()
    {
        // The slug differs but studentId is still kid-a, and one matching identifier is enough.
        QVERIFY(kStudent.owns(sourceCard("1", [](ReportCardRecord &c) { c.studentSlug = "other"; })));
        QVERIFY(kStudent.owns(sourceCard("2", [](ReportCardRecord &c) { c.studentId = c.studentSlug = "S-17"; })));
        // Identifiers are compared with case: s-17 is not S-17.
        QVERIFY(!kStudent.owns(sourceCard("3", [](ReportCardRecord &c) { c.studentId = c.studentSlug = "s-17"; })));
        const ReportStudent row = ReportStudent::fromRow({{"slug", "kid-a"}, {"grade", 3}, {"avatar", QVariant()}});
        // A number in the row becomes text, and an invalid QVariant becomes a missing value.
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
        const EvaluationSession changed = applyReportFields(
            assessment, {{"feedback", ""}, {"current_wpm", "abc"}, {"current_comprehension", "85.5"}, {"test_level", " 4 "}});
        // An empty text that is present overwrites the old feedback, unlike an absent key, which
        // leaves "Old" in place as the last check shows.
        QCOMPARE(changed.infoFeedback, QString());
        // "abc" is no number, so the typed speed stays 80, while the raw text still replaces "old"
        // in the extras.
        QCOMPARE(changed.infoCurrentReadingSpeed, std::optional<int>(80));
        // "85.5" is turned down because it is not whole, even though the member is a double; "85"
        // is accepted further down. The extras keep the text as entered.
        QCOMPARE(changed.infoCurrentComprehension, std::optional<double>(70.0));
        // Spaces around the number are ignored.
        QCOMPARE(changed.infoTestLevel, std::optional<int>(4));
        QCOMPARE(changed.infoExtras.value("aim_level"), QStringLiteral("5"));
        QCOMPARE(changed.infoExtras.value("current_wpm"), QStringLiteral("abc"));
        QCOMPARE(changed.infoExtras.value("current_comprehension"), QStringLiteral("85.5"));
        QCOMPARE(applyReportFields(assessment, {{"current_comprehension", "85"}}).infoCurrentComprehension,
                 std::optional<double>(85.0));
        QCOMPARE(applyReportFields(assessment, {}).infoFeedback, QStringLiteral("Old"));
    }

    void latestReportFilters()
    {
        // The cards differ in one or two respects each, so every filter has one that it must leave
        // out. e1-new has createdAt but no updatedAt, which tests the fallback between the two
        // dates.
        const QList<ReportCardRecord> cards{
            sourceCard("no-source", [](ReportCardRecord &c) { c.updatedAt = at(9); }),
            sourceCard("e1-old", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.updatedAt = at(2); }),
            sourceCard("e1-new", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.createdAt = at(3); }),
            sourceCard("e1-02", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "02"; c.updatedAt = at(5); }),
            sourceCard("e1-archived", [](ReportCardRecord &c) {
                c.sourceEvaluationSlug = "e1";
                c.term = "2";
                c.status = " Archived ";
                c.updatedAt = at(8);
            }),
            sourceCard("local", [](ReportCardRecord &c) { c.sourceSessionId = "a1"; c.updatedAt = at(4); }),
            sourceCard("skills", [](ReportCardRecord &c) { c.reportType = "reading-skills-test"; c.updatedAt = at(20); }),
            sourceCard("other-learner", [](ReportCardRecord &c) { c.studentSlug = c.studentId = "kid-b"; c.updatedAt = at(21); }),
        };
        // Day 9 wins among the reading reports. The newer cards of days 20 and 21 have another
        // type or another learner and must not count.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards)), QStringLiteral("no-source"));
        // The archived card of day 8 would win if its status were not recognised in spite of the
        // capital and the spaces; day 5 is the newest one left.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("remote:e1"))),
                 QStringLiteral("e1-02"));
        // Terms are compared as text, so "02" is not "2". Of the two cards left, e1-new wins with
        // its creation on day 3 over an update on day 2.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("remote:e1"),
                                   QStringLiteral("2"))),
                 QStringLiteral("e1-new"));
        // A "local:" key is matched against sourceSessionId, a "remote:" key against
        // sourceEvaluationSlug.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, QStringLiteral("local:a1"))),
                 QStringLiteral("local"));
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::skills, cards)), QStringLiteral("skills"));
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::evaluation, cards)), QStringLiteral("<none>"));
        // None of the cards has a year, and a card without one does not match a requested year.
        QCOMPARE(idOf(latestReport(kStudent, ManagedReportType::reading, cards, std::nullopt, std::nullopt, 2025)),
                 QStringLiteral("<none>"));
    }

    void savedReportsKeepTheNewestPerSourceTermAndYear()
    {
        // old and new agree in source, term and year, so one of them has to go. bare and term-1
        // share the source but differ in term, so both stay. The undated cards have no source at
        // all and are not treated as duplicates of each other.
        const QList<ReportCardRecord> cards{
            sourceCard("old", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.year = 2025; c.updatedAt = at(1); }),
            sourceCard("new", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e1"; c.term = "2"; c.year = 2025; c.updatedAt = at(2); }),
            sourceCard("bare", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e2"; c.updatedAt = at(3); }),
            sourceCard("term-1", [](ReportCardRecord &c) { c.sourceEvaluationSlug = "e2"; c.term = "1"; c.updatedAt = at(4); }),
            sourceCard("undated-a"),
            sourceCard("undated-b"),
        };
        // Newest first by days 4, 3 and 2; the cards without a date follow in the order they were
        // given.
        QCOMPARE(idsOf(savedReports(kStudent, ManagedReportType::reading, cards)),
                 (QStringList{"term-1", "bare", "new", "undated-a", "undated-b"}));
        QCOMPARE(idsOf(savedReports(kStudent, ManagedReportType::reading, cards, QStringLiteral("2"), 2025)),
                 QStringList{"new"});
    }

    void selectedEvaluationReportPicksTheRecordedChoice()
    {
        // With recorded set, the card names its evaluation in the review fields as a deliberate
        // choice; otherwise it merely comes from that evaluation.
        const auto evaluationCard = [](const QString &id, const QString &slug, int day, bool recorded) {
            return sourceCard(id, [&](ReportCardRecord &c) {
                c.sourceEvaluationSlug = slug;
                c.updatedAt = at(day);
                if (recorded)
                    c.reviewFields = {{"selected_evaluation", slug}, {"evaluation_name", "Term 1 check"}};
            });
        };
        // No choice is recorded, but both cards come from e1, so the evaluation is clear. The
        // later date of b does not make it win.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("a", "e1", 1, false),
                                                          evaluationCard("b", "e1", 5, false)})),
                 QStringLiteral("a"));
        // Without a recorded choice, two different evaluations leave the answer open, and no card
        // is returned.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("a", "e1", 1, false),
                                                          evaluationCard("b", "e2", 5, false)})),
                 QStringLiteral("<none>"));
        // A recorded choice from day 1 beats an unrecorded card from day 9.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("newer", "e2", 9, false),
                                                          evaluationCard("chosen", "e1", 1, true)})),
                 QStringLiteral("chosen"));
        // Two recorded choices with the same date: the one listed first is kept.
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {evaluationCard("first", "e1", 3, true),
                                                          evaluationCard("second", "e2", 3, true)})),
                 QStringLiteral("first"));
        QCOMPARE(idOf(selectedEvaluationReport(kStudent, {})), QStringLiteral("<none>"));

        QCOMPARE(selectedEvaluationLabel(evaluationCard("a", "e1", 1, true)), QStringLiteral("Term 1 check"));
        // Without a recorded name the label falls back to a general text.
        QCOMPARE(selectedEvaluationLabel(evaluationCard("a", "e1", 1, false)), QStringLiteral("Selected Zentaro evaluation"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReportSourcesTest)
#include "report_sources_test.moc"
