/*
 * Checks two kinds of result from the lesson scoring functions: the label text they return, and
 * the Firestore documents left behind when lesson XP is mirrored. One fake backend serves both the
 * Firebase auth and the Firestore traffic, while a second one takes the cloud calls. Before a test
 * the configuration is pointed at these fakes, then Firebase, the database and a signed-in session
 * are set up in that order. The mirror tests seed documents if they need any, await the mirror
 * task, and then read back the documents, the transaction counters or the captured log. Teardown
 * waits for background tasks to end before the shared singletons are reset.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "fake_backend.h"
#include "fake_firebase.h"
#include "fake_firestore.h"
#include "log_capture.h"
#include "reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/error_zone.h"
#include "core/session/kestrova_session_auth.h"
#include "core/session/session_scope_changes.h"
#include "database/db_helper.h"
#include "features/gamification/rewards/arcade_cloud_service.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/play/lesson_scoring.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <memory>
#include <optional>

// Lets a QTest column hold an optional, so that a row can tell "no previous accuracy" from a
// previous accuracy of 0. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
const QString kScoringLearner = QStringLiteral("ana");
// Start of the warning text. Tests that expect silence count this prefix alone; tests that expect
// a failure append the slug and the start of the error code.
const QString kScoringWarning = QStringLiteral("Firestore lesson XP mirror failed for ");

QStringList scoringProgressPath(const QString &slug)
{
    return {QStringLiteral("student_progress"), slug};
}

// The award sits below the learner's progress document and uses the session id as its document id,
// so a repeated mirror of one session meets the award already written.
QStringList scoringAwardPath(const QString &slug, const QString &session)
{
    return {QStringLiteral("student_progress"), slug, QStringLiteral("lesson_awards"), session};
}
} // namespace

class LessonScoringTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes are built on m_backend, so they must be declared after it: members are
    // constructed in declaration order and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;

    // The path filter matters because auth and token requests arrive at the same backend and would
    // otherwise be counted too.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    // A missing document reads as an empty map, and its fields then convert to 0 or an empty
    // string. Tests that must tell absence apart look at documentPaths or fieldsOf instead.
    QVariantMap stored(const QStringList &path) const
    {
        const std::optional<QJsonObject> fields = m_firestore.fieldsOf(path);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Takes the arguments in a different order from the function it calls. Slug and session are
    // both strings, so swapping them in the call would still compile and write to the wrong path.
    void mirror(const QString &slug, const QString &session, int xp, std::optional<double> previous, double accuracy)
    {
        awaitTask(mirrorLessonXpToFirestore(xp, previous, session, slug, accuracy));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        // The snapshot is the base for the settings of every test and is put back at the end of
        // the run.
        m_savedConfig = AppConfig::values();
    }

    void cleanupTestCase() { AppConfig::setForTesting(m_savedConfig); }

    void init()
    {
        m_backend.reset();
        m_cloud.reset();
        m_firebase.clear();
        m_firestore.clear();
        // Starting from the snapshot, not from the current values, keeps one test's overrides out
        // of the next.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_cloud.baseUrl().toString();
        values.firestoreBase = m_firestore.baseUrl();
        values.firebaseAuthBase = m_backend.baseUrl().toString();
        values.firebaseTokenBase = m_backend.url(QStringLiteral("/securetoken"));
        values.firebaseWebApiKey = FakeFirebase::kApiKey;
        values.firebaseConfigPath = FakeFirestore::firebaseConfigPath();
        // The settings go in before Firebase is initialised, so whatever it reads at that point
        // already names the fakes.
        AppConfig::setForTesting(values);
        FirebaseApp::resetForTesting();
        FirebaseApp::initializeApp();
        FirebaseFirestore::resetForTesting();
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(DBHelper::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        // Errors that reach the zone's handler from launched tasks are dropped, so a background
        // failure does not decide the result of a test about something else.
        ErrorZone::setHandler([](std::exception_ptr) {});
    }

    void cleanup()
    {
        // Must come first: a task still running could otherwise use the database or a singleton
        // while the lines below tear it down.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ErrorZone::resetHandler();
        ArcadeCloudService::resetForTesting();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        FirebaseFirestore::resetForTesting();
    }

    void improvementLabels_data()
    {
        QTest::addColumn<std::optional<double>>("previous");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<QString>("label");
        QTest::newRow("first lesson") << std::optional<double>() << 85.0 << QStringLiteral("new baseline");
        // 92.5 - 80 = 12.5, which rounds up to 13.
        QTest::newRow("gain rounds") << std::optional<double>(80.0) << 92.5 << QStringLiteral("+13%");
        QTest::newRow("drop") << std::optional<double>(70.0) << 60.0 << QStringLiteral("no gain");
        QTest::newRow("same") << std::optional<double>(70.0) << 70.0 << QStringLiteral("no gain");
        // A gain of 0.4 rounds to 0 and therefore gets the same label as no change, not "+0%".
        QTest::newRow("below a half") << std::optional<double>(70.0) << 70.4 << QStringLiteral("no gain");
        // Both inputs are limited to 0..100 first: -20 becomes 0 and 130 becomes 100, giving 100.
        // Unlimited, the difference would be 150.
        QTest::newRow("clamped") << std::optional<double>(-20.0) << 130.0 << QStringLiteral("+100%");
    }

    void improvementLabels()
    {
        QFETCH(std::optional<double>, previous);
        QFETCH(double, accuracy);
        QFETCH(QString, label);
        QCOMPARE(formatImprovementLabel(previous, accuracy), label);
    }

    void sectionLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        // The outer spaces are trimmed and the underscores become single spaces.
        QTest::newRow("fixed") << QStringLiteral(" Perceptual_Spelling_Adv ") << QStringLiteral("Perceptual Spelling Adv");
        QTest::newRow("comprehension") << QStringLiteral("comprehension") << QStringLiteral("Comprehension");
        QTest::newRow("words") << QStringLiteral("eye_kinetics") << QStringLiteral("Eye Kinetics");
        // Splitting at the underscores yields "word", "" and "hunt"; keeping the empty part would
        // leave two spaces in the label.
        QTest::newRow("empty words dropped") << QStringLiteral("word__hunt") << QStringLiteral("Word Hunt");
        // Just the first letter of a word is raised; the rest is not lowered, so READING stays in
        // capitals.
        QTest::newRow("case kept") << QStringLiteral("perceptual_READING") << QStringLiteral("Perceptual READING");
        QTest::newRow("empty") << QString() << QString();
    }

    void sectionLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(lessonSectionLabel(type), label);
    }

    void mirrorAddsTheAwardOnce()
    {
        // The totals are seeded in three shapes: a fraction, a number held as text, and a total
        // that a lesson must leave alone.
        m_firestore.seedDocument(scoringProgressPath(kScoringLearner),
                                 FirestoreCodec::encodeFields({{QStringLiteral("xp_total"), 100.6},
                                                               {QStringLiteral("xp_lesson_total"), QStringLiteral("40")},
                                                               {QStringLiteral("xp_game_total"), 7}}));
        LogCapture log;
        // The padded ids must reach the same documents as the trimmed ones in the next call. That
        // call repeats the session with another accuracy, so the values checked below also show
        // that the first award was kept.
        mirror(QStringLiteral(" ana "), QStringLiteral(" s1 "), 62, 80.0, 120.0);
        mirror(kScoringLearner, QStringLiteral("s1"), 62, 80.0, 92.5);
        QCOMPARE(log.count(kScoringWarning), 0);
        QCOMPARE(m_firestore.commitsApplied(), 1);

        const QVariantMap progress = stored(scoringProgressPath(kScoringLearner));
        // 100.6 + 62 = 162.6, read back as 163; cutting the seed down to 100 would give 162. The
        // text "40" below counts as a number: 40 + 62 = 102.
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), 163);
        QCOMPARE(progress.value(QStringLiteral("xp_lesson_total")).toLongLong(), 102);
        QCOMPARE(progress.value(QStringLiteral("xp_game_total")).toLongLong(), 7);
        QCOMPARE(progress.value(QStringLiteral("student_slug")).toString(), kScoringLearner);
        QCOMPARE(progress.value(QStringLiteral("last_session_id")).toString(), QStringLiteral("s1"));
        // The first call passed 120, which is limited to 100. A value of 92.5 would mean the
        // repeated call had overwritten it.
        QCOMPARE(progress.value(QStringLiteral("last_lesson_accuracy_percent")).toDouble(), 100.0);
        QVERIFY(progress.contains(QStringLiteral("updatedAt")));

        const QVariantMap award = stored(scoringAwardPath(kScoringLearner, QStringLiteral("s1")));
        QCOMPARE(award.value(QStringLiteral("xp_awarded")).toLongLong(), 62);
        QCOMPARE(award.value(QStringLiteral("sessionId")).toString(), QStringLiteral("s1"));
        QCOMPARE(award.value(QStringLiteral("studentSlug")).toString(), kScoringLearner);
        QCOMPARE(award.value(QStringLiteral("accuracy_percent")).toDouble(), 100.0);
        QCOMPARE(award.value(QStringLiteral("previous_accuracy_percent")).toDouble(), 80.0);
        QVERIFY(award.contains(QStringLiteral("awardedAt")));

        mirror(kScoringLearner, QStringLiteral("s2"), 40, std::nullopt, 85.0);
        const QVariantMap second = stored(scoringAwardPath(kScoringLearner, QStringLiteral("s2")));
        // With no previous accuracy the field is written as an explicit null. Both checks are
        // needed, because a field left out would also read as null.
        QVERIFY(second.contains(QStringLiteral("previous_accuracy_percent")));
        QVERIFY(second.value(QStringLiteral("previous_accuracy_percent")).isNull());
    }

    void existingAwardLeavesBothDocuments()
    {
        m_firestore.seedDocument(scoringAwardPath(kScoringLearner, QStringLiteral("s1")),
                                 FirestoreCodec::encodeFields({{QStringLiteral("xp_awarded"), 5}}));
        m_firestore.seedDocument(scoringProgressPath(kScoringLearner), FirestoreCodec::encodeFields({{QStringLiteral("xp_total"), 5}}));
        // The raw encoded fields are kept, so the comparison at the end also notices a changed
        // value type or an added field.
        const QJsonObject award = *m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, QStringLiteral("s1")));
        const QJsonObject progress = *m_firestore.fieldsOf(scoringProgressPath(kScoringLearner));
        mirror(kScoringLearner, QStringLiteral("s1"), 40, std::nullopt, 85.0);
        // The award is looked up inside a transaction, which then ends without a commit. The
        // stored 5 differs from the 40 offered, so it is the award's existence that decides, not
        // its amount.
        QCOMPARE(m_firestore.transactionsBegun(), 1);
        QCOMPARE(m_firestore.commitsApplied(), 0);
        QCOMPARE(*m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, QStringLiteral("s1"))), award);
        QCOMPARE(*m_firestore.fieldsOf(scoringProgressPath(kScoringLearner)), progress);
    }

    void contendedCommitIsRetried()
    {
        // The first commit is refused, so the whole transaction runs again: two begun, one
        // applied. The total must be 20, since counting the XP in both attempts would give 40.
        // Accuracy falls from 70 to 60 here, and the XP is still awarded.
        m_firestore.contendedCommits = 1;
        LogCapture log;
        mirror(kScoringLearner, QStringLiteral("s1"), 20, 70.0, 60.0);
        QCOMPARE(log.count(kScoringWarning), 0);
        QCOMPARE(m_firestore.transactionsBegun(), 2);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QCOMPARE(stored(scoringProgressPath(kScoringLearner)).value(QStringLiteral("xp_total")).toLongLong(), 20);
    }

    void mirrorSendsNothing_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("xp");
        QTest::addColumn<bool>("logged");
        // The first four rows are skipped quietly; the last four have ids that Firestore does not
        // accept and leave a warning.
        QTest::newRow("no xp") << kScoringLearner << QStringLiteral("s1") << 0 << false;
        QTest::newRow("blank session") << kScoringLearner << QStringLiteral("  ") << 20 << false;
        QTest::newRow("blank slug") << QString() << QStringLiteral("s1") << 20 << false;
        QTest::newRow("blocked learner") << QStringLiteral("blocked") << QStringLiteral("s1") << 20 << false;
        // A slash separates path segments, so this slug would name a different path instead of one
        // document.
        QTest::newRow("slug with a slash") << QStringLiteral("a/b") << QStringLiteral("s1") << 20 << true;
        QTest::newRow("dot-dot slug") << QStringLiteral("..") << QStringLiteral("s1") << 20 << true;
        QTest::newRow("reserved slug") << QStringLiteral("__x__") << QStringLiteral("s1") << 20 << true;
        // One character over the 1500-byte limit for a document id; longestSessionIdIsAccepted
        // covers the other side of that boundary.
        QTest::newRow("long session") << kScoringLearner << QString(1501, QLatin1Char('s')) << 20 << true;
    }

    void mirrorSendsNothing()
    {
        QFETCH(QString, slug);
        QFETCH(QString, session);
        QFETCH(int, xp);
        QFETCH(bool, logged);
        // The row alone does not block the learner: the mark has to be stored, under the scope of
        // user, tenant and centre, before the mirror runs.
        if (slug == QLatin1String("blocked"))
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(
                slug, RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
        LogCapture log;
        mirror(slug, session, xp, 70.0, 80.0);
        QCOMPARE(log.count(kScoringWarning + slug.trimmed() + QStringLiteral(": [cloud_firestore/")), logged ? 1 : 0);
        // Refused ids must be caught locally, before a transaction is even begun, so the warning
        // cannot come from a server reply.
        QCOMPARE(firestoreRequests(), 0);
        QVERIFY(m_firestore.documentPaths().isEmpty());
    }

    void longestSessionIdIsAccepted()
    {
        const QString session(1500, QLatin1Char('s'));
        mirror(kScoringLearner, session, 20, std::nullopt, 50.0);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QVERIFY(m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, session)));
    }

    void unavailableServiceIsLoggedAndSwallowed()
    {
        // Both the progress and the award documents live under this collection, so the failure
        // covers each of them.
        m_firestore.failUnder({QStringLiteral("student_progress")}, FakeFirestore::Failure::unavailable);
        LogCapture log;
        // Returning normally is part of the check: the failure must end in one warning and not be
        // thrown out of the awaited task.
        mirror(kScoringLearner, QStringLiteral("s1"), 20, 70.0, 60.0);
        QCOMPARE(log.count(kScoringWarning + kScoringLearner + QStringLiteral(": [cloud_firestore/")), 1);
        QVERIFY(m_firestore.documentPaths().isEmpty());
    }
};

// The class is declared in a source file, so the moc output it needs is included after it.
KESTROVA_GUILESS_TEST_MAIN(LessonScoringTest)
#include "lesson_scoring_test.moc"
