/*
 * Calls the cloud store's lessonReward against a fake rewards server and checks both the answer
 * and the requests that reached the server. The call syncs the player first and then asks once for
 * the session's receipt. It gives a map, gives nothing when there is no usable receipt or the
 * sign-in changed, and throws when a request fails. The service, clock and session state are
 * shared by the whole process, so each test sets them up in init and cleanup puts them back.
 */
#include "await_task.h"
#include "reward_session_rig.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <memory>

namespace {
const QString kLrfLearner = QStringLiteral("ana");
const QString kLrfSession = QStringLiteral("lesson-session-1");

// What the fake server keeps for a session; the found rows expect it back in the form wireMap
// gives it.
QVariantMap lrfReceipt()
{
    return {{QStringLiteral("eventId"), QStringLiteral("event-1")},
            {QStringLiteral("xpAwarded"), qint64(12)},
            {QStringLiteral("revezAwardedUnits"), qint64(1500)},
            {QStringLiteral("reason"), QStringLiteral("eligible")}};
}
} // namespace

class LessonReceiptFetchTest : public QObject
{
    Q_OBJECT

private:
    RewardSessionRig m_rig;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }
    // Counts requests by path only, so those of the player sync stay out of the figure. The exact
    // counts in the tests rely on a request list that starts empty each time.
    int gets()
    {
        int count = 0;
        for (const FakeRequest &request : m_rig.fake.backend().requests())
            count += request.rawPath.contains("/lesson-rewards/") ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the app's configuration at the fake server before any session is opened. It stays
        // in place for all tests, while the session is opened anew for each.
        m_rig.config.emplace(m_rig.fake.origin());
    }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        m_rig.openSession();
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Work started by a test may still be running. It has to end before the service is reset
        // and the session closed, or it would run on against state that is being taken down.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ArcadeCloudService::resetForTesting();
        m_rig.closeSession();
        Clock::reset();
    }

    void receiptOfTheSession_data()
    {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QVariant>("kept");
        QTest::addColumn<QByteArray>("rawSuffix");
        QTest::addColumn<bool>("found");
        QTest::newRow("kept") << kLrfSession << QVariant(lrfReceipt()) << QByteArray("/players/cloud-ana/lesson-rewards/lesson-session-1") << true;
        QTest::newRow("none kept") << kLrfSession << QVariant() << QByteArray("/lesson-rewards/lesson-session-1") << false;
        // The slash inside the id must not split the path: "a/b c" has to travel as the single
        // segment a%2Fb%20c.
        QTest::newRow("one encoded segment") << QStringLiteral("a/b c") << QVariant(lrfReceipt())
                                             << QByteArray("/players/cloud-ana/lesson-rewards/a%2Fb%20c") << true;
    }
    void receiptOfTheSession()
    {
        QFETCH(QString, sessionId);
        QFETCH(QVariant, kept);
        QFETCH(QByteArray, rawSuffix);
        QFETCH(bool, found);
        // An invalid QVariant marks the row in which the server keeps nothing; the call must then
        // return empty and not throw.
        if (kept.isValid())
            m_rig.fake.setLessonReceipt(QStringLiteral("cloud-ana"), sessionId, kept.toMap());
        const std::optional<QVariantMap> receipt = awaitTask(cloud().store().lessonReward(kLrfLearner, sessionId));
        // Has to come before the contents are compared: QCOMPARE leaves the test on a mismatch, so
        // the dereference below runs only when there is a receipt.
        QCOMPARE(receipt.has_value(), found);
        if (found)
            QCOMPARE(*receipt, FakeRewardsService::wireMap(lrfReceipt()));
        QCOMPARE(gets(), 1);
        // Looks at the raw path, where percent signs are still visible, and at the method, which
        // gets() does not check.
        bool sent = false;
        for (const FakeRequest &request : m_rig.fake.backend().requests())
            sent = sent || (request.method == "GET" && request.rawPath.endsWith(rawSuffix));
        QVERIFY(sent);
    }

    void answersWithoutAReceiptMap_data()
    {
        // Valid JSON in each row, but without an object under "receipt": the key is absent, a list
        // or a string. All three must read as no receipt, not as an error.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no receipt") << QByteArray("{}");
        QTest::newRow("a list") << QByteArray("{\"receipt\":[1]}");
        QTest::newRow("a text") << QByteArray("{\"receipt\":\"r\"}");
    }
    void answersWithoutAReceiptMap()
    {
        QFETCH(QByteArray, body);
        m_rig.fake.failRoute(QStringLiteral("/lesson-rewards/") + kLrfSession, FakeReply::raw(body, "application/json"));
        QVERIFY(!awaitTask(cloud().store().lessonReward(kLrfLearner, kLrfSession)));
        // One request only: an unusable answer is not asked for again.
        QCOMPARE(gets(), 1);
    }

    void nothingIsSentWithoutTheSameAccount()
    {
        // A receipt is there to be found, so an empty result below comes from the session change
        // and not from an empty server.
        m_rig.fake.setLessonReceipt(QStringLiteral("cloud-ana"), kLrfSession, lrfReceipt());
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(!awaitTask(cloud().store().lessonReward(kLrfLearner, kLrfSession)));
        // Counts all requests, so even the player sync must not start.
        QCOMPARE(m_rig.fake.backend().requests().size(), 0);
        // Ends the first case, so that the next call gets as far as the player sync.
        SessionScopeChanges::resetForTesting();

        // The sign-in changes once the player sync is done, before the receipt is asked for.
        QMetaObject::Connection changeAfterSync
            = connect(&cloud(), &ArcadeCloudService::statusesChanged, this, [](const QHash<QString, ArcadeSyncStatus> &statuses) {
                  if (statuses.value(kLrfLearner) == ArcadeSyncStatus::saved)
                      SessionScopeChanges::beginCredentialChange();
              });
        // The handler above begins a credential change when ana's status turns to saved, which
        // happens in the middle of this call.
        QVERIFY(!awaitTask(cloud().store().lessonReward(kLrfLearner, kLrfSession)));
        // Disconnected before the change is ended, so a later status cannot begin another one.
        disconnect(changeAfterSync);
        SessionScopeChanges::endCredentialChange();
        // Shows that the call did reach the player sync; without this, the zero below would also
        // hold for a call that stopped at once.
        QVERIFY(m_rig.fake.requestCount(QStringLiteral("/players/resolve")) > 0);
        QCOMPARE(gets(), 0);
    }

    void failuresPassOn_data()
    {
        // The two steps of the call fail in turn. Either failure must reach the caller as an
        // ArcadeCloudException and not pass for a missing receipt.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::newRow("player sync") << QStringLiteral("/players/resolve") << 500;
        QTest::newRow("receipt request") << QStringLiteral("/lesson-rewards/") + kLrfSession << 503;
    }
    void failuresPassOn()
    {
        QFETCH(QString, route);
        QFETCH(int, status);
        m_rig.fake.failRoute(route, FakeRewardsService::refusal(status, QStringLiteral("BROKEN")));
        bool failed = false;
        try {
            awaitTask(cloud().store().lessonReward(kLrfLearner, kLrfSession));
        } catch (const ArcadeCloudException &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void hangingRequestTimesOut()
    {
        // The server takes the request and never answers, so only a time limit on the calling side
        // can end the wait. Any AppException counts here, where failuresPassOn asks for
        // ArcadeCloudException.
        m_rig.fake.failRoute(QStringLiteral("/lesson-rewards/") + kLrfSession, FakeReply::hang());
        bool failed = false;
        try {
            awaitTask(cloud().store().lessonReward(kLrfLearner, kLrfSession));
        } catch (const AppException &) {
            failed = true;
        }
        QVERIFY(failed);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonReceiptFetchTest)
#include "lesson_receipt_fetch_test.moc"
