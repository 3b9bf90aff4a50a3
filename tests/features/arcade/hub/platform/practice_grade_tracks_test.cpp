/*
 * Checks how ArcadePracticeGrades decides the grade or tier at which a learner practises each
 * game, and what it stores for that. Its state lives in named checkpoint records of an
 * ArcadePlatformStore: a confirmed track per game, a choice per game and language, evidence and
 * availability per grade, and a launch ladder per track and language. Tests write or sync such
 * records, ask the class for its answer, and then compare the raw records as JSON text. Each test
 * gets a new Device, a fake server without routes and a pinned clock, so both ids and times are
 * predictable.
 */
#include "app_config_override.h"
#include "arcade_journal_support.h"
#include "arcade_practice_rounds.h"
#include "local/fake_backend.h"
#include "test_environment.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/factory/factory_catalogue_api.h"
#include "features/arcade/hub/platform/launch/arcade_practice_grades.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using arcade_journal::Device;
using arcade_journal::failureOf;
using practice_rounds::Round;

namespace {

const QString kHangman = QStringLiteral("hangman");

// The grade goes in as plain text, the way a profile gives it; the tests use forms such as "R",
// "3" and "Grade 3".
QVariantMap learner(const QString &grade)
{
    return {{"school_grade", grade}};
}

// A stage round of hangman at content grade 4, matched to the learner's grade.
Round evidenceRound(const QString &id, const char *at)
{
    // The values are chosen so that the round qualifies: 9 of 10 gives accuracy 0.9, and level 1
    // with stage 1 is stored as the passed entry "1:1". Tests chain one more call to spoil a
    // single condition.
    return Round()
        .id(id)
        .game(QStringLiteral("meteor_maths"))
        .at(at)
        .score(9, 10)
        .metric(QStringLiteral("launchVersion"), qlonglong(3))
        .metric(QStringLiteral("launchLevel"), qlonglong(1))
        .metric(QStringLiteral("launchStage"), qlonglong(1))
        .metric(QStringLiteral("contentGrade"), qlonglong(4))
        .metric(QStringLiteral("gradeMatched"), qlonglong(1));
}

// A server answer in which stage "1:1" is passed with 2 stars. Only track, kind and game vary, so
// a refusal can be traced to one of them.
QJsonObject progression(const QString &game, int track, const QString &kind)
{
    return QJsonObject{{"version", 3}, {"game", game}, {"track", track}, {"kind", kind},
                       {"stars", QJsonObject{{"1:1", 2}}}, {"passed", QJsonArray{"1:1"}}};
}

} // namespace

class PracticeGradeTracksTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    // One fake server serves all tests, so init has to empty its requests and routes; a route left
    // behind would answer for the next test.
    FakeBackend m_cloud;
    std::unique_ptr<AppConfigOverride> m_config;

    // Called inside a test and therefore after init has put the fake server's address into the
    // configuration.
    static FactoryCatalogueApi api() { return FactoryCatalogueApi(std::make_shared<NodeApiClient>()); }

    // Gives a record as JSON text, or an empty string when there is none. QVariantMap keeps its
    // keys sorted, so the expected texts list their fields alphabetically.
    static QString stored(const ArcadePlatformStore &journal, const QString &name)
    {
        const std::optional<QVariantMap> record = awaitTask(journal.factoryCheckpoint(name));
        return record ? QString::fromUtf8(ExactJson::write(*record)) : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_cloud.clearRoutes();
        m_device = std::make_unique<Device>();
        m_device->signIn();
        // The pinned time is 1709294400000 in milliseconds, the value expected in the availability
        // record. The rounds in these tests are dated before it.
        Clock::setNow(QDateTime::fromString(QStringLiteral("2024-03-01T12:00:00.000Z"), Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init, so the configuration override is still
        // in place while the device goes away.
        m_device.reset();
        m_config.reset();
    }

    // Grade R gives no numbered grade, so there is nothing to earn, select, choose or offer.
    // Progress still needs a record to work with and falls back to track 1, giving
    // arcade_launch_v3_hangman_1_en: game, track, then language.
    void gradeRWithoutATrack()
    {
        const ArcadePracticeGrades grades(Device::open(), learner("R"));
        QVERIFY(!grades.baseGrade(kHangman).has_value());
        QVERIFY(!awaitTask(grades.earningGrade(kHangman)).has_value());
        QVERIFY(!awaitTask(grades.selected(kHangman, "en")).has_value());
        QVERIFY(awaitTask(grades.choices(kHangman, "en")).isEmpty());
        QVERIFY(!grades.offer().has_value());
        QCOMPARE(awaitTask(grades.progress(kHangman, "en")).recordName(kHangman), QStringLiteral("arcade_launch_v3_hangman_1_en"));
        // Tier games are never played at a grade.
        const ArcadePracticeGrades grade3(Device::open(), learner("3"));
        QVERIFY(!grade3.baseGrade("memory_match").has_value());
        // A tier game ignores the school grade and starts at tier 1 when no track has been
        // confirmed.
        QCOMPARE(awaitTask(grade3.challengeTier("memory_match")), 1);
        QCOMPARE(awaitTask(grade3.progress("memory_match", "af")).recordName("memory_match"),
                 QStringLiteral("arcade_launch_v3_memory_match_1_af"));
    }

    void confirmedTracksAndChoices()
    {
        const ArcadePlatformStore journal = Device::open();
        awaitTask(journal.saveFactoryCheckpoint(ArcadePracticeGrades::confirmedName(kHangman), QVariantMap{{"current", qlonglong(5)}}));
        // The unlocked list mixes one usable grade with entries that must not get through: 11 is
        // too high, "6" is text and 2.0 is not an integer.
        awaitTask(journal.saveFactoryCheckpoint(ArcadePracticeGrades::choiceName(kHangman, "en"),
                                                QVariantMap{{"schoolGrade", qlonglong(3)}, {"selected", qlonglong(4)},
                                                            {"unlocked", QVariantList{qlonglong(4), qlonglong(11), "6", 2.0}}}));
        const ArcadePracticeGrades grade3(journal, learner("Grade 3"));
        // The confirmed track 5 outranks school grade 3. A stored choice then outranks the
        // confirmed track, but only in its own language: "en" gives 4, while "af" has no choice
        // record and gives 5.
        QCOMPARE(awaitTask(grade3.earningGrade(kHangman)), std::optional<int>(5));
        QCOMPARE(awaitTask(grade3.selected(kHangman, "en")), std::optional<int>(4));
        QCOMPARE(awaitTask(grade3.selected(kHangman, "af")), std::optional<int>(5));
        // The school grade itself is offered although the record does not list it, and of the
        // stored entries only 4 survives.
        QCOMPARE(awaitTask(grade3.choices(kHangman, "en")), (QList<int>{3, 4}));
        QCOMPARE(awaitTask(grade3.progress(kHangman, "en")).recordName(kHangman), QStringLiteral("arcade_launch_v3_hangman_4_en"));

        // A choice made in grade 3 no longer counts in grade 4.
        const ArcadePracticeGrades grade4(journal, learner("4"));
        QCOMPARE(awaitTask(grade4.selected(kHangman, "en")), std::optional<int>(5));

        // Being the confirmed track does not make 5 a valid choice; it has to be among the
        // choices, which are 3 and 4 here.
        QCOMPARE(failureOf(grade3.choose(kHangman, "en", 5)), ArcadePracticeGrades::kChoiceRefused);
        awaitTask(grade3.choose(kHangman, "en", 3));
        // Saving a choice writes the cleaned list back, so the unusable entries disappear from the
        // record.
        QCOMPARE(stored(journal, ArcadePracticeGrades::choiceName(kHangman, "en")),
                 QStringLiteral("{\"schoolGrade\":3,\"selected\":3,\"unlocked\":[3,4]}"));

        awaitTask(journal.saveFactoryCheckpoint(ArcadePracticeGrades::confirmedName(kHangman), QVariantMap{{"current", "5"}}));
        // A confirmed record with text in place of a number is an error. It does not quietly fall
        // back to the school grade.
        QCOMPARE(failureOf(grade3.earningGrade(kHangman)), ArcadePracticeGrades::kInvalidTrack);
    }

    void evidenceCountsEachGameOnce()
    {
        const ArcadePlatformStore journal = Device::open();
        const ArcadePracticeGrades grades(journal, learner("4"));
        const QString name = ArcadePracticeGrades::evidenceName("meteor_maths", "en", 4);
        // The second call repeats an id and the third is dated an hour before the newest round, so
        // both leave the record alone. latestAt remains 1709287200000, which is 10:00 UTC, and
        // only g1 is listed.
        awaitTask(grades.record(evidenceRound("g1", "2024-03-01T10:00:00Z")));
        awaitTask(grades.record(evidenceRound("g1", "2024-03-01T10:00:00Z")));
        awaitTask(grades.record(evidenceRound("older", "2024-03-01T09:00:00Z")));
        QCOMPARE(stored(journal, name),
                 QStringLiteral("{\"dismissed\":false,\"latestAt\":1709287200000,\"passed\":[\"1:1\"],"
                                "\"recent\":[{\"accuracy\":0.9,\"id\":\"g1\"}],\"seen\":[\"g1\"]}"));

        // Games that do not qualify are ignored without a failure.
        awaitTask(grades.record(evidenceRound("other player", "2024-03-01T11:00:00Z").player("arcade_player:8")));
        awaitTask(grades.record(evidenceRound("no grade", "2024-03-01T11:00:00Z").metric("contentGrade", qlonglong(11))));
        awaitTask(grades.record(evidenceRound("no stage", "2024-03-01T11:00:00Z").metric("launchStage", qlonglong(4))));
        awaitTask(grades.record(evidenceRound("no attempts", "2024-03-01T11:00:00Z").score(0, 0)));
        QCOMPARE(awaitTask(journal.factoryCheckpoint(name))->value("seen").toList().size(), 1);

        // With g1 this makes 65 ids for a list that keeps 64, so the oldest one drops out and n0
        // becomes the first. All these rounds share one time, which shows that an equal time is
        // accepted and only an earlier one is turned away.
        for (int i = 0; i < 64; ++i) {
            Round round = evidenceRound(QStringLiteral("n%1").arg(i), "2024-03-01T10:30:00Z");
            awaitTask(grades.record(round.metric("gradeMatched", qlonglong(0))));
        }
        const QVariantMap record = *awaitTask(journal.factoryCheckpoint(name));
        const QVariantList seen = record.value("seen").toList();
        QCOMPARE(seen.size(), 64);
        QCOMPARE(seen.first().toString(), QStringLiteral("n0"));
        QCOMPARE(record.value("recent").toList().size(), 2);
        // The score was 9 of 10, yet the accuracy is stored as 0 because the round was not matched
        // to the learner's grade.
        QCOMPARE(record.value("recent").toList().last().toMap().value("accuracy").toDouble(), 0.0);

        // Dismissing marks an existing record and keeps the rest of it. For "af" there is no
        // record yet, so one is created that holds nothing but the mark.
        awaitTask(grades.keepPractising("meteor_maths", "en"));
        QVERIFY(awaitTask(journal.factoryCheckpoint(name))->value("dismissed").toBool());
        awaitTask(grades.keepPractising("meteor_maths", "af"));
        QCOMPARE(stored(journal, ArcadePracticeGrades::evidenceName("meteor_maths", "af", 4)), QStringLiteral("{\"dismissed\":true}"));

        awaitTask(grades.availability("meteor_maths", "en", 4, true));
        QCOMPARE(stored(journal, ArcadePracticeGrades::availabilityName("meteor_maths", "en", 4)),
                 QStringLiteral("{\"at\":1709294400000,\"available\":true}"));
    }

    void syncSelectsANewConfirmedGrade()
    {
        const ArcadePlatformStore journal = Device::open();
        const ArcadePracticeGrades grades(journal, learner("3"));
        m_cloud.route("GET", "/v1/app/arcade/students/arcade_player:7/rewards/progression/hangman",
                      FakeReply::json(progression(kHangman, 5, "grade")));
        // Synced for "af" only. The confirmed track belongs to the game as a whole, and the choice
        // moves to grade 5 in both languages with school grade 3 still unlocked.
        awaitTask(grades.syncConfirmed(kHangman, "af", api()));
        QCOMPARE(stored(journal, ArcadePracticeGrades::confirmedName(kHangman)), QStringLiteral("{\"current\":5}"));
        for (const char *language : {"en", "af"})
            QCOMPARE(stored(journal, ArcadePracticeGrades::choiceName(kHangman, language)),
                     QStringLiteral("{\"schoolGrade\":3,\"selected\":5,\"unlocked\":[3,5]}"));
        // Two waits are needed: the inner one finds the record for the selected track, the outer
        // one loads its ladder.
        const ArcadeLaunchProgress ladder = awaitTask(awaitTask(grades.progress(kHangman, "af")).load(kHangman));
        QCOMPARE(ladder.passed(), QStringList{"1:1"});
        // Stars and passed stages are written for the synced language alone, so the English ladder
        // at grade 5 must not exist.
        QVERIFY(!awaitTask(journal.factoryCheckpoint("arcade_launch_v3_hangman_5_en")).has_value());
    }

    // Each row breaks one condition: a grade above the range, a tier above the range, a kind that
    // does not fit the game, or another version number.
    void syncRefusesBadProgressions_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("grade 11") << kHangman << progression(kHangman, 11, "grade");
        QTest::newRow("tier 6") << "space_scan" << progression("space_scan", 6, "difficulty");
        QTest::newRow("grade kind for a tier game") << "memory_match" << progression("memory_match", 2, "grade");
        QJsonObject version2 = progression(kHangman, 4, "grade");
        version2.insert("version", 2);
        QTest::newRow("version 2") << kHangman << version2;
    }

    void syncRefusesBadProgressions()
    {
        QFETCH(QString, game);
        QFETCH(QJsonObject, answer);
        m_cloud.route("GET", "/v1/app/arcade/students/*", FakeReply::json(answer));
        const ArcadePlatformStore journal = Device::open();
        const ArcadePracticeGrades grades(journal, learner("3"));
        QCOMPARE(failureOf(grades.syncConfirmed(game, "en", api())), ArcadePracticeGrades::kInvalidProgression);
        // The answer has to be checked before anything is written; a refused one leaves neither a
        // confirmed track nor a choice behind.
        QVERIFY(!awaitTask(journal.factoryCheckpoint(ArcadePracticeGrades::confirmedName(game))).has_value());
        QVERIFY(!awaitTask(journal.factoryCheckpoint(ArcadePracticeGrades::choiceName(game, "en"))).has_value());
    }

    void playerIdsStayOneSegment()
    {
        m_cloud.route("GET", "/v1/app/arcade/students/*", FakeReply::json(progression("space_scan", 2, "difficulty")));
        const ArcadePlatformStore journal = Device::open("a/b");
        // The learner map is empty, which is enough for a tier game because its track does not
        // depend on a school grade.
        awaitTask(ArcadePracticeGrades(journal, {}).syncConfirmed("space_scan", "en", api()));
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/arcade/students/a%2Fb/rewards/progression/space_scan"));
        QCOMPARE(awaitTask(ArcadePracticeGrades(journal, {}).challengeTier("space_scan")), 2);
        QCOMPARE(awaitTask(journal.factoryCheckpoint("arcade_launch_v3_space_scan_2_en"))->value("passed"), QVariant(QVariantList{"1:1"}));

        // Forgets the request made above, so the empty list below speaks for the ".." player
        // alone.
        m_cloud.reset();
        const ArcadePlatformStore dots = Device::open("..");
        // Percent-encoding leaves dots as they are, so ".." cannot be made into a harmless segment
        // the way "a/b" can. It is refused before a request goes out, and no track is stored.
        QVERIFY(!failureOf(ArcadePracticeGrades(dots, {}).syncConfirmed("space_scan", "en", api())).isEmpty());
        QVERIFY(m_cloud.requests().isEmpty());
        QVERIFY(!awaitTask(dots.factoryCheckpoint(ArcadePracticeGrades::confirmedName("space_scan"))).has_value());
    }
};

KESTROVA_GUILESS_TEST_MAIN(PracticeGradeTracksTest)
#include "practice_grade_tracks_test.moc"
