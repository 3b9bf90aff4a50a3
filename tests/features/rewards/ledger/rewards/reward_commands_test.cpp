/*
 * Drives store purchases and outfit changes through the real cloud service, its command journal
 * and the local account store, with a fake rewards service as the other end. A case normally puts
 * one account document on both sides, makes a choice, then compares four records: the outcome
 * text, the journal's statuses, the locally stored balance and what the fake received or awarded.
 * The thread through the cases is that a command keeps one event id from its journal row to its
 * receipt, so a lost answer, a failed write or a killed process ends in a single spend. Receipt
 * and answer checks are also run directly, without the network. The last cases cover the older
 * cosmetics route and the learners it refuses.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_command_store.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// The learner has to match between the fake, the account store and the journal. The child process
// spells the same "amy" and the price 200 out for itself, so a change here needs one there too.
const QString kRcLearner = QStringLiteral("amy");
const qint64 kRcPrice = 200;

// The scope is one half of the account store's key, beside the learner. It is built from fixed
// test ids, so it presumes the session that startRewardTestSession() sets up.
QString rcScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

QString rcItem(int n)
{
    return RewardDocs::storeItemId(n);
}

// "message|status|code" of the failure `task` ends with; "ok:<reason>" when it succeeds.
QString rcOutcome(QCoro::Task<RewardCommandResult> task)
{
    try {
        // The task is moved in because the caller's handle is given up here. A success shows the
        // receipt's reason, so "purchased" and "already_owned" stay distinguishable.
        return QStringLiteral("ok:") + awaitTask(std::move(task)).reason();
    } catch (const ArcadeCloudException &error) {
        // The bars are written even when status or code is absent: a refused price ends in
        // "|409|REWARDS_PRICE_CHANGED", a failure without either ends in "||". This handler stands
        // first because the first matching one wins, and the next keeps only the message.
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString())
            + QLatin1Char('|') + error.code().value_or(QString());
    } catch (const AppException &error) {
        // No bars are added here, so a comparison with rcPlain() fails for an exception that is
        // not an ArcadeCloudException.
        return error.message();
    }
}

// The overload for the older route, whose task carries no result. It catches ArcadeCloudException
// alone; another exception type leaves the function and fails the test instead of becoming a text.
QString rcOutcome(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const ArcadeCloudException &error) {
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString())
            + QLatin1Char('|') + error.code().value_or(QString());
    }
}

// The text rcOutcome() gives for an ArcadeCloudException with neither a status nor a code.
QString rcPlain(const QString &message)
{
    return message + QStringLiteral("||");
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so a row starts with its own fixture,
// session and service, while the fake and the config override last for the whole run. The private
// helpers look at the two ends separately: journal(), statuses() and storedBalance() read local
// data, sentEventIds() reads what reached the fake.
class RewardCommandsTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Optional so that it can be created in initTestCase(), when the fake's origin is asked for,
    // and dropped in cleanupTestCase() while the fake still exists.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }

    // Gives the service and the local store the same document, so that a later difference comes
    // from the case itself. The default account holds 700 Revez, has a policy and already owns
    // item 1. Returns the snapshot for cases that pass it to RewardCommandResult::fromJson().
    RewardAccountSnapshot storeAccount(RewardDocs docs = RewardDocs::centreLearner(kRcLearner).withPolicy())
    {
        const QVariantMap document = docs.map();
        m_fake.setAccount(kRcLearner, document);
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, kRcLearner, RewardDocs::kTenant);
        awaitTask(RewardAccountStore::instance().save(kRcLearner, rcScope(), snapshot));
        return snapshot;
    }

    // The journal's owner key is derived from the stored snapshot as well as the scope. Call
    // storeAccount() first: both the state and its snapshot are dereferenced without a test.
    QString ownerKey()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kRcLearner, rcScope()));
        return RewardCommandStore::ownerKey(rcScope(), *state->snapshot);
    }

    // Reads the rows afresh on each call, for the current owner only. It goes through ownerKey()
    // and so needs a stored account; callers that take first() also need at least one row.
    QList<QVariantMap> journal() { return awaitTask(cloud().store().rewardCommands().rows(ownerKey())); }

    QStringList statuses()
    {
        QStringList out;
        for (const QVariantMap &row : journal())
            out << row.value(QStringLiteral("status")).toString();
        return out;
    }

    // The balance in the local store, not the fake's. After a crash the two differ: the service
    // may have spent 200 while this still says 700.
    qint64 storedBalance()
    {
        return awaitTask(RewardAccountStore::instance().read(kRcLearner, rcScope()))->snapshot->balanceRevezUnits();
    }

    // Event ids in the order the fake recorded the requests, repeats included, so a resend shows
    // up as a further entry. Resetting the fake's backend empties the record, which lets a case
    // look only at what was sent after its fault.
    QStringList sentEventIds()
    {
        QStringList ids;
        for (const FakeRequest &request : m_fake.requests(QStringLiteral("/rewards/commands")))
            ids << ExactJson::parse(request.body)->toMap().value(QStringLiteral("eventId")).toString();
        return ids;
    }

    // Starts a purchase and returns its task without waiting, so that a case can have several
    // running. The price is what the learner saw, not what the service charges; the default of 200
    // agrees with item 2.
    QCoro::Task<RewardCommandResult> buy(int item, qint64 price = kRcPrice)
    {
        return cloud().store().selectRewardCosmetic(kRcLearner, rcItem(item), false, price);
    }

    // Stands in for an app restart: the service object is replaced and its memory of running
    // choices goes with it, while the journal stays in the database. The limit of 400 ms lets a
    // request that is never answered fail quickly.
    void resetService()
    {
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        ArcadeCloudService::resetForTesting(timing);
    }

    // A verified purchase answer for `command` against `account`, before the case's edits.
    static QVariantMap validAnswer(const RewardDocs &after, const PendingRewardCommand &command, qint64 spent, const QString &reason)
    {
        const QVariantMap document = after.map();
        const QVariantMap account = document.value(QStringLiteral("account")).toMap();
        const QVariantMap xp = account.value(QStringLiteral("xp")).toMap();
        // Totals, ids and revision are copied out of the account document so that receipt and
        // account agree, and a case can then break one field at a time. The fingerprint of 'd'
        // characters must equal the one the caller gave to prepare(). The balance is not lowered
        // by `spent`, and the "purchased" case is still accepted: the amount is held against the
        // command's price, not against a difference of balances.
        const QVariantMap receipt{
            {QStringLiteral("schemaVersion"), qint64(1)},
            {QStringLiteral("eventId"), command.eventId},
            {QStringLiteral("kind"), command.kind()},
            {QStringLiteral("source"), QStringLiteral("cosmetic")},
            {QStringLiteral("referenceId"), command.itemId()},
            {QStringLiteral("accountId"), document.value(QStringLiteral("accountId"))},
            {QStringLiteral("schemeId"), account.value(QStringLiteral("schemeId"))},
            {QStringLiteral("migrationId"), account.value(QStringLiteral("migrationId"))},
            {QStringLiteral("policyId"), QStringLiteral("policy-1")},
            {QStringLiteral("policyFingerprint"), RewardDocs::hex64(QLatin1Char('d'))},
            {QStringLiteral("xpAwarded"), qint64(0)},
            {QStringLiteral("revezProposedUnits"), qint64(0)},
            {QStringLiteral("revezAwardedUnits"), qint64(0)},
            {QStringLiteral("revezSpentUnits"), spent},
            {QStringLiteral("balanceRevezUnits"), account.value(QStringLiteral("balanceRevezUnits"))},
            {QStringLiteral("totalXp"), xp.value(QStringLiteral("total"))},
            {QStringLiteral("lessonXp"), xp.value(QStringLiteral("lesson"))},
            {QStringLiteral("arcadeXp"), xp.value(QStringLiteral("arcade"))},
            {QStringLiteral("accountRevision"), document.value(QStringLiteral("revision"))},
            {QStringLiteral("dayStreak"), qint64(2)},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("day"), QStringLiteral("2026-03-01")},
            {QStringLiteral("month"), QStringLiteral("2026-03")},
            {QStringLiteral("earnedAchievements"), QVariantList{QStringLiteral("first-buy")}},
        };
        return {{QStringLiteral("receipt"), receipt}, {QStringLiteral("rewardAccount"), document}, {QStringLiteral("replayed"), false}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The override must be in place before init() first resets the cloud service, so that its
        // requests go to the fake.
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    // The order matters: the fixture comes before the database is opened, and the database before
    // the session and service that use it. Opening it here also gets its start-up work out of the
    // way before a case arms a failing write.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        resetService();
        // Clears what the previous row left in the fake, so the prices have to be set after it.
        m_fake.reset();
        // Against a balance of 700, item 2 can be bought, item 3 at 5000 cannot, and item 5 could
        // be but is sold out. Item 4 gets no price on purpose and serves as the unavailable one.
        m_fake.setItemPrice(rcItem(2), kRcPrice);
        m_fake.setItemPrice(rcItem(3), 5000);
        m_fake.setItemPrice(rcItem(5), 100);
        m_fake.setSoldOut(rcItem(5));
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Disarms a write failure that a case may have left behind, before anything else can
        // write.
        SqliteWorker::failWriteForTesting(0);
        // Work still running in the background could touch the database or the session, so it has
        // to end before either is taken away.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // The service is replaced while the database still exists; the fixture goes only after
        // that.
        resetService();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // One row for each way a choice can end. A refusal that comes as a receipt, such as "sold
    // out", is a completed command: its row is "done" and the error has no status. Only the
    // changed price is an HTTP refusal, and it leaves the row "rejected".
    void choicesAndTheirOutcomes_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("equip");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("balance");
        // 700 - 200 = 500; in the other rows nothing is spent and the balance stays at 700.
        QTest::newRow("purchased") << 2 << false << kRcPrice << QStringLiteral("ok:purchased") << QStringLiteral("done") << qint64(500);
        QTest::newRow("already owned") << 1 << false << qint64(300) << QStringLiteral("ok:already_owned") << QStringLiteral("done") << qint64(700);
        QTest::newRow("too dear") << 3 << false << qint64(5000)
                                  << rcPlain(QStringLiteral("You need more Revez for this look. Your balance has been refreshed."))
                                  << QStringLiteral("done") << qint64(700);
        QTest::newRow("unavailable") << 4 << false << kRcPrice
                                     << rcPlain(QStringLiteral("This cosmetic is currently unavailable. No Revez was spent."))
                                     << QStringLiteral("done") << qint64(700);
        QTest::newRow("sold out") << 5 << false << qint64(100)
                                  << rcPlain(QStringLiteral("This reward has just sold out. No Revez was spent. Refresh the Store."))
                                  << QStringLiteral("done") << qint64(700);
        QTest::newRow("equipped") << 1 << true << qint64(0) << QStringLiteral("ok:equipped") << QStringLiteral("done") << qint64(700);
        QTest::newRow("not owned") << 2 << true << qint64(0) << rcPlain(QStringLiteral("Unlock this cosmetic before using it."))
                                   << QStringLiteral("done") << qint64(700);
        // The learner saw 150 but the service asks 200. The command carries the expected price, so
        // the service can refuse it instead of charging the higher amount.
        QTest::newRow("price changed") << 2 << false << qint64(150)
                                       << ArcadeCloudStore::kPriceChangedText + QStringLiteral("|409|REWARDS_PRICE_CHANGED")
                                       << QStringLiteral("rejected") << qint64(700);
    }
    void choicesAndTheirOutcomes()
    {
        QFETCH(int, item);
        QFETCH(bool, equip);
        QFETCH(qint64, price);
        QFETCH(QString, outcome);
        QFETCH(QString, status);
        QFETCH(qint64, balance);
        storeAccount();
        QCOMPARE(rcOutcome(cloud().store().selectRewardCosmetic(kRcLearner, rcItem(item), equip, price)), outcome);
        QCOMPARE(statuses(), QStringList{status});
        QCOMPARE(storedBalance(), balance);
        // Exactly one request, for refusals too: an answered command is not sent again.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/commands")), 1);
        const QVariantMap command = ExactJson::parse(journal().first().value(QStringLiteral("command_json")).toString().toUtf8())->toMap();
        // The price belongs to purchases only; an equip command is journalled without the key, not
        // with a zero.
        QCOMPARE(command.contains(QStringLiteral("expectedPriceUnits")), !equip);
        // A "done" row must also leave the learner marked as ready, whereas a rejected one must
        // keep the service's code in the journal.
        if (status == QLatin1String("done"))
            QCOMPARE(cloud().statuses().value(kRcLearner), ArcadeSyncStatus::rewardsReady);
        else
            QCOMPARE(journal().first().value(QStringLiteral("error_code")).toString(), QStringLiteral("REWARDS_PRICE_CHANGED"));
    }

    void refusalsBeforeAnythingIsJournalled_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("outcome");
        // Four different local states share this outcome. It looks like a 426 from the service,
        // yet it is made on the device, since the test below expects no request at all.
        const QString notReady = ArcadeCloudStore::kStoreNotReadyText + QStringLiteral("|426|REWARDS_UPGRADE_REQUIRED");
        QTest::newRow("signed out") << QStringLiteral("signed out") << rcPlain(ArcadeCloudStore::kStoreSignInText);
        QTest::newRow("no account") << QStringLiteral("none") << notReady;
        QTest::newRow("marker only") << QStringLiteral("marker") << notReady;
        QTest::newRow("no policy") << QStringLiteral("no policy") << notReady;
        QTest::newRow("purchase not granted") << QStringLiteral("no purchase") << notReady;
    }
    void refusalsBeforeAnythingIsJournalled()
    {
        QFETCH(QString, setup);
        QFETCH(QString, outcome);
        // "none" matches no branch, which leaves the learner without an account or marker.
        if (setup == QLatin1String("no policy"))
            storeAccount(RewardDocs::centreLearner(kRcLearner));
        else if (setup == QLatin1String("no purchase"))
            storeAccount(RewardDocs::centreLearner(kRcLearner).withPolicy().set(QStringLiteral("capabilities.purchase"), false));
        else if (setup == QLatin1String("marker"))
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kRcLearner, rcScope()));
        else if (setup == QLatin1String("signed out"))
            SessionScopeChanges::sessionChanged(false);
        QCOMPARE(rcOutcome(buy(2)), outcome);
        // Undoes the sign-out before the database checks; for the other rows it changes nothing.
        SessionScopeChanges::resetForTesting();
        QCOMPARE(m_fake.backend().requests().size(), 0);
        // Looks for the table itself because journal() would need a stored snapshot, which rows
        // like "no account" lack. The table is made on first use, so its absence shows that the
        // refusal came before the journal was touched.
        const QList<QVariantMap> tables = awaitTask(awaitTask(LocalDatabase::instance().database()).rawQuery(
            QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'rewards_command_journal'")));
        QVERIFY(tables.isEmpty());
    }

    void aSecondTapSharesTheRunningChoice()
    {
        storeAccount();
        // Keeps the first purchase open for 100 ms, long enough for the other choices to arrive
        // while it runs.
        m_fake.setDelay(std::chrono::milliseconds(100));
        // Both tasks begin running when they are created, before either is awaited. That overlap
        // is what the case is about; awaiting the first one here would turn the second into a
        // separate purchase.
        QCoro::Task<RewardCommandResult> first = buy(2);
        QCoro::Task<RewardCommandResult> second = buy(2);
        QTRY_COMPARE(m_fake.requestCount(QStringLiteral("/rewards/commands")), 1);
        // Only an identical choice may share the running one. Another item is turned away as busy,
        // and so is the same item with equip instead of purchase.
        QCOMPARE(rcOutcome(buy(3, 5000)), rcPlain(ArcadeCloudStore::kStoreBusyText));
        QCOMPARE(rcOutcome(cloud().store().selectRewardCosmetic(kRcLearner, rcItem(2), true, 0)), rcPlain(ArcadeCloudStore::kStoreBusyText));
        const RewardCommandResult a = awaitTask(std::move(first));
        const RewardCommandResult b = awaitTask(std::move(second));
        // Both callers get the same answer from one request, one journal row and one spend of 200.
        QCOMPARE(a.toJson(), b.toJson());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/commands")), 1);
        QCOMPARE(statuses(), QStringList{QStringLiteral("done")});
        QCOMPARE(storedBalance(), 500);
    }

    void anEarlierOpenCommandIsCarriedOutFirst()
    {
        storeAccount();
        const QString policy = RewardDocs::hex64(QLatin1Char('d'));
        // Journals a purchase of item 2 without sending it, the state an app leaves when it stops
        // between the two steps.
        const PendingRewardCommand earlier = awaitTask(cloud().store().rewardCommands().prepare(
            kRcPrice, rcItem(2), QStringLiteral("purchase"), ownerKey(), policy, kRcLearner));
        resetService();

        // The learner asks for item 3, but the open command for item 2 goes out under its old
        // event id. The caller is told about the earlier choice, and item 3 is neither journalled
        // nor sent.
        QCOMPARE(rcOutcome(buy(3, 5000)), rcPlain(ArcadeCloudStore::kEarlierChoiceText));
        QCOMPARE(sentEventIds(), QStringList{earlier.eventId});
        QCOMPARE(m_fake.awardCount(earlier.eventId), 1);
        QCOMPARE(statuses(), QStringList{QStringLiteral("done")});
        QCOMPARE(storedBalance(), 500);

        // Only now is the new choice journalled and sent.
        QCOMPARE(rcOutcome(buy(3, 5000)), rcPlain(QStringLiteral("You need more Revez for this look. Your balance has been refreshed.")));
        QCOMPARE(statuses(), (QStringList{QStringLiteral("done"), QStringLiteral("done")}));
    }

    // Each row breaks the purchase at another step. "pending" means that no verified answer is
    // stored, so the command must be sent again; "received" means that the answer is in the
    // journal and can be finished without the service. `requestsAfter` counts the first send too:
    // 2 is one resend, 1 is none.
    void anInterruptedCommandIsSpentOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("statusAfterFault");
        QTest::addColumn<int>("requestsAfter");
        QTest::newRow("answer lost") << QStringLiteral("hang") << QStringList{QStringLiteral("pending")} << 2;
        // Unlike REWARDS_PRICE_CHANGED, a 409 with another code does not close the command; it
        // stays open for a retry.
        QTest::newRow("other conflict") << QStringLiteral("409") << QStringList{QStringLiteral("pending")} << 2;
        // The number says which database write fails. The first is the command's own row, the
        // second stores the answer and the third completes the row.
        QTest::newRow("answer not stored") << QStringLiteral("write 2") << QStringList{QStringLiteral("pending")} << 2;
        QTest::newRow("stored, not acknowledged") << QStringLiteral("write 3") << QStringList{QStringLiteral("received")} << 1;
        QTest::newRow("receipt unverified") << QStringLiteral("bad receipt") << QStringList{QStringLiteral("pending")} << 2;
    }
    void anInterruptedCommandIsSpentOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, statusAfterFault);
        QFETCH(int, requestsAfter);
        storeAccount();
        // For the "write" rows the number follows the six characters of "write ", so "write 3"
        // makes the third write fail. The last branch turns `replayed` into a string, which spoils
        // an answer the service has already applied.
        if (fault == QLatin1String("hang"))
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        else if (fault == QLatin1String("409"))
            m_fake.failRoute(QStringLiteral("/rewards/commands"), FakeRewardsService::refusal(409, QStringLiteral("OTHER"), QStringLiteral("Busy.")));
        else if (fault.startsWith(QLatin1String("write ")))
            SqliteWorker::failWriteForTesting(fault.mid(6).toInt());
        else
            m_fake.editAnswers([](QVariantMap &answer) { answer.insert(QStringLiteral("replayed"), QStringLiteral("no")); });

        const QString first = rcOutcome(buy(2));
        QVERIFY2(first != QLatin1String("ok:purchased"), qPrintable(first));
        if (fault == QLatin1String("409"))
            QCOMPARE(first, QStringLiteral("Busy.|409|OTHER"));
        if (fault == QLatin1String("bad receipt"))
            QCOMPARE(first, RewardCommandResult::kUnverified);
        QCOMPARE(statuses(), statusAfterFault);

        SqliteWorker::failWriteForTesting(0);
        m_fake.setMode(FakeRewardsService::Mode::normal);
        m_fake.editAnswers(nullptr);
        m_fake.clearFailures();
        // Forgets the requests so far, so that sentEventIds() below lists only what the retry
        // sends. The fake's awards and account are kept.
        m_fake.backend().reset();
        const QString eventId = journal().first().value(QStringLiteral("event_id")).toString();
        // The service applied the first send, except the refused one.
        QCOMPARE(m_fake.awardCount(eventId), fault == QLatin1String("409") ? 0 : 1);
        // The retry starts from the journal alone, as after a restart.
        resetService();
        // The same choice finishes the open command. Where the service had already applied it, the
        // known event id brings back the first purchase, so the award count stays at 1 and the
        // balance at 500.
        QCOMPARE(rcOutcome(buy(2)), QStringLiteral("ok:purchased"));
        QCOMPARE(statuses(), QStringList{QStringLiteral("done")});
        QCOMPARE(storedBalance(), 500);
        QCOMPARE(m_fake.awardCount(eventId), 1);
        // The service's own balance is checked too, since a double spend there would not have to
        // show in the local store.
        QCOMPARE(m_fake.account(kRcLearner).value(QStringLiteral("account")).toMap().value(QStringLiteral("balanceRevezUnits")).toLongLong(), 500);
        QCOMPARE(sentEventIds(), requestsAfter == 2 ? QStringList{eventId} : QStringList());
    }

    // The same promise as for the interrupted command, but with a process that really dies, so
    // only what reached the disk can help. In the first row the parent kills the child; in the
    // second the child is killed at its own second write.
    void aCrashedPurchaseIsSpentOnce_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("killed while the service holds the applied purchase") << QStringLiteral("hold");
        QTest::newRow("killed right before the answer is stored") << QStringLiteral("received");
    }
    void aCrashedPurchaseIsSpentOnce()
    {
        QFETCH(QString, point);
        const bool hold = point == QLatin1String("hold");
        storeAccount();
        if (hold)
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        // The child works in this fixture's directory and finds the account stored above. Its
        // first argument is the mode: "buy" for a plain purchase, or "received" to be killed
        // before the answer is stored.
        CrashChild child(CrashChild::programBeside(QStringLiteral("reward_command_child")), m_fixture->directory(),
                         {hold ? QStringLiteral("buy") : point, rcItem(2)});
        // The parent's event loop serves the fake while the child buys.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.totalAwards(), 1, 20000);
        // Killed only after the award has been seen, so the service has spent the Revez while the
        // child still waits for its answer.
        if (hold)
            child.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!child.running(), 20000);
        QVERIFY(child.waitForEnd().crashed);
        // Neither an "ok:" nor an error line follows, so the child died inside the purchase and
        // not after it.
        QCOMPARE(child.lines(), QStringList{QStringLiteral("buying")});
        QCOMPARE(statuses(), QStringList{QStringLiteral("pending")});
        // The service has already taken 200, but the local store still shows the old balance until
        // the command is completed.
        QCOMPARE(storedBalance(), 700);
        const QString eventId = journal().first().value(QStringLiteral("event_id")).toString();

        // After the restart the next choice completes the same command.
        m_fake.setMode(FakeRewardsService::Mode::normal);
        m_fake.backend().reset();
        resetService();
        QCOMPARE(rcOutcome(buy(2)), QStringLiteral("ok:purchased"));
        QCOMPARE(sentEventIds(), QStringList{eventId});
        QCOMPARE(m_fake.awardCount(eventId), 1);
        QCOMPARE(statuses(), QStringList{QStringLiteral("done")});
        QCOMPARE(storedBalance(), 500);
    }

    // Each row changes one thing in a valid answer. `revisionStep` is how far the receipt's
    // revision lies behind the account's 5: 1 gives 4, -1 gives 6. Most rows use "already_owned"
    // with nothing spent, so that only the edited field can decide.
    void receiptRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("spent");
        QTest::addColumn<QVariantMap>("receiptEdits");
        QTest::addColumn<int>("revisionStep");
        QTest::addColumn<bool>("accepted");
        const QVariantMap none;
        QTest::newRow("purchased") << "purchase" << "purchased" << kRcPrice << none << 0 << true;
        QTest::newRow("purchased, other amount") << "purchase" << "purchased" << qint64(100) << none << 0 << false;
        QTest::newRow("already owned, nothing spent") << "purchase" << "already_owned" << qint64(0) << none << 0 << true;
        QTest::newRow("already owned, spent") << "purchase" << "already_owned" << kRcPrice << none << 0 << false;
        QTest::newRow("equip spending") << "equip" << "equipped" << kRcPrice << none << 0 << false;
        QTest::newRow("equip") << "equip" << "equipped" << qint64(0) << none << 0 << true;
        QTest::newRow("equip, purchase reason") << "equip" << "purchased" << qint64(0) << none << 0 << false;
        QTest::newRow("sold out") << "purchase" << "sold_out" << qint64(0) << none << 0 << true;
        QTest::newRow("sold out, spent") << "purchase" << "sold_out" << qint64(1) << none << 0 << false;
        // A receipt of revision 4 beside an account of revision 5 may show other totals, as the
        // account has moved on since. At the same revision, the next row, a differing balance is
        // refused.
        QTest::newRow("older revision, other totals") << "purchase" << "already_owned" << qint64(0)
                                                      << QVariantMap{{QStringLiteral("balanceRevezUnits"), qint64(1)},
                                                                     {QStringLiteral("totalXp"), qint64(10)},
                                                                     {QStringLiteral("lessonXp"), qint64(10)},
                                                                     {QStringLiteral("arcadeXp"), qint64(0)}}
                                                      << 1 << true;
        QTest::newRow("same revision, other balance") << "purchase" << "already_owned" << qint64(0)
                                                      << QVariantMap{{QStringLiteral("balanceRevezUnits"), qint64(1)}} << 0 << false;
        QTest::newRow("newer revision than the account") << "purchase" << "already_owned" << qint64(0) << none << -1 << false;
        QTest::newRow("no achievements") << "purchase" << "already_owned" << qint64(0)
                                         << QVariantMap{{QStringLiteral("earnedAchievements"), QVariantList()}} << 0 << true;
        QTest::newRow("achievement of 128") << "purchase" << "already_owned" << qint64(0)
                                            << QVariantMap{{QStringLiteral("earnedAchievements"), QVariantList{QString(128, QLatin1Char('a'))}}} << 0 << true;
        QTest::newRow("achievement of 129") << "purchase" << "already_owned" << qint64(0)
                                            << QVariantMap{{QStringLiteral("earnedAchievements"), QVariantList{QString(129, QLatin1Char('a'))}}} << 0 << false;
        QTest::newRow("achievement with a hyphen first") << "purchase" << "already_owned" << qint64(0)
                                                         << QVariantMap{{QStringLiteral("earnedAchievements"), QVariantList{QStringLiteral("-x")}}} << 0 << false;
        QTest::newRow("awarded xp") << "purchase" << "already_owned" << qint64(0) << QVariantMap{{QStringLiteral("xpAwarded"), qint64(1)}} << 0 << false;
        // 9007199254740992 is 2^53, one more than the largest integer that a JSON number held as a
        // double can carry without doubt.
        QTest::newRow("unsafe integer") << "purchase" << "already_owned" << qint64(0)
                                        << QVariantMap{{QStringLiteral("dayStreak"), qint64(9007199254740992)}} << 0 << false;
        QTest::newRow("number with a fraction") << "purchase" << "already_owned" << qint64(0)
                                                << QVariantMap{{QStringLiteral("dayStreak"), 2.5}} << 0 << false;
        // `month` stays at 2026-03, so the two dates contradict each other.
        QTest::newRow("day of another month") << "purchase" << "already_owned" << qint64(0)
                                              << QVariantMap{{QStringLiteral("day"), QStringLiteral("2026-04-01")}} << 0 << false;
        QTest::newRow("other event") << "purchase" << "already_owned" << qint64(0)
                                     << QVariantMap{{QStringLiteral("eventId"), QStringLiteral("other")}} << 0 << false;
        QTest::newRow("other source") << "purchase" << "already_owned" << qint64(0)
                                      << QVariantMap{{QStringLiteral("source"), QStringLiteral("lesson")}} << 0 << false;
        QTest::newRow("schema 2") << "purchase" << "already_owned" << qint64(0) << QVariantMap{{QStringLiteral("schemaVersion"), qint64(2)}} << 0 << false;
        QTest::newRow("other policy") << "purchase" << "already_owned" << qint64(0)
                                      << QVariantMap{{QStringLiteral("policyFingerprint"), RewardDocs::hex64(QLatin1Char('e'))}} << 0 << false;
    }
    void receiptRules()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(qint64, spent);
        QFETCH(QVariantMap, receiptEdits);
        QFETCH(int, revisionStep);
        QFETCH(bool, accepted);
        const RewardAccountSnapshot cached = storeAccount();
        const PendingRewardCommand command = awaitTask(cloud().store().rewardCommands().prepare(
            kRcPrice, rcItem(2), kind, ownerKey(), RewardDocs::hex64(QLatin1Char('d')), kRcLearner));
        RewardDocs after = RewardDocs::centreLearner(kRcLearner).withPolicy();
        QVariantMap answer = validAnswer(after, command, spent, reason);
        QVariantMap receipt = answer.value(QStringLiteral("receipt")).toMap();
        // The edits replace the valid values under the same keys. The revision is written after
        // them and so always comes from `revisionStep`.
        receipt.insert(receiptEdits);
        receipt.insert(QStringLiteral("accountRevision"), qint64(5) - revisionStep);
        answer.insert(QStringLiteral("receipt"), receipt);
        bool ok = true;
        try {
            const RewardCommandResult result = RewardCommandResult::fromJson(answer, command, cached);
            // A sold-out receipt is valid and accepted, yet it does not count as a selection.
            QCOMPARE(result.selected(), reason != QLatin1String("sold_out"));
            // The result must survive its own JSON form: read back against the same command and
            // account, it passes the same checks and gives equal JSON.
            QCOMPARE(RewardCommandResult::fromJson(result.toJson(), command, cached).toJson(), result.toJson());
        } catch (const FormatException &error) {
            // Every refused receipt gives the same message, whichever rule it broke. Another
            // exception type is not caught and fails the row.
            QCOMPARE(error.message(), RewardCommandResult::kUnverified);
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }

    // Answers whose outer shape is wrong. An invalid QVariant asks for the key to be removed, not
    // set to null.
    void answerShapes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("replayed not a boolean") << QStringLiteral("replayed") << QVariant(QStringLiteral("false"));
        QTest::newRow("receipt missing") << QStringLiteral("receipt") << QVariant();
        QTest::newRow("account a list") << QStringLiteral("rewardAccount") << QVariant(QVariantList());
    }
    void answerShapes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const RewardAccountSnapshot cached = storeAccount();
        const PendingRewardCommand command = awaitTask(cloud().store().rewardCommands().prepare(
            kRcPrice, rcItem(2), QStringLiteral("purchase"), ownerKey(), RewardDocs::hex64(QLatin1Char('d')), kRcLearner));
        QVariantMap answer = validAnswer(RewardDocs::centreLearner(kRcLearner).withPolicy(), command, kRcPrice, QStringLiteral("purchased"));
        if (value.isValid())
            answer.insert(key, value);
        else
            answer.remove(key);
        QVERIFY_THROWS_EXCEPTION(FormatException, RewardCommandResult::fromJson(answer, command, cached));
    }

    void theJournalKeepsOneOpenCommandPerOwner()
    {
        storeAccount();
        RewardCommandStore &store = cloud().store().rewardCommands();
        const QString policy = RewardDocs::hex64(QLatin1Char('d'));
        const PendingRewardCommand a = awaitTask(store.prepare(kRcPrice, rcItem(2), QStringLiteral("purchase"), ownerKey(), policy, kRcLearner));
        // The owner still has an open command, so the new request is ignored: the returned command
        // is the first one, with its event id and item, although an equip of item 1 was asked for.
        const PendingRewardCommand b = awaitTask(store.prepare(0, rcItem(1), QStringLiteral("equip"), ownerKey(), policy, kRcLearner));
        QCOMPARE(b.eventId, a.eventId);
        QCOMPARE(b.itemId(), rcItem(2));
        QCOMPARE(QUuid::fromString(a.eventId).version(), QUuid::Random);
        // Compared as text, so the order of the keys and the absence of spaces are part of what is
        // checked, not just the values.
        QCOMPARE(journal().first().value(QStringLiteral("command_json")).toString(),
                 QStringLiteral("{\"kind\":\"purchase\",\"eventId\":\"%1\",\"itemId\":\"%2\",\"expectedPriceUnits\":200,"
                                "\"policyFingerprint\":\"%3\"}")
                     .arg(a.eventId, rcItem(2), policy));
        // The index refuses a second open row even when written directly.
        const SqliteDatabase db = awaitTask(LocalDatabase::instance().database());
        // The row uses "received" while the existing one is "pending": both count as open, and the
        // owner may have only one of them.
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(db.execute(
            QStringLiteral("INSERT INTO rewards_command_journal (owner_key, event_id, student_slug, command_json, status) "
                           "VALUES (?, 'other', 'amy', '{}', 'received')"),
            {ownerKey()})));
        // A rejected command only leaves "pending".
        awaitTask(store.acknowledge(a));
        // Acknowledging had no effect, because the row has no stored answer yet and completing it
        // would lose the command.
        QCOMPARE(statuses(), QStringList{QStringLiteral("pending")});
        awaitTask(store.reject(a, QStringLiteral("REWARDS_PRICE_CHANGED")));
        QCOMPARE(statuses(), QStringList{QStringLiteral("rejected")});
        // A rejected row no longer holds the owner's place, so a new command with a new event id
        // is created.
        const PendingRewardCommand c = awaitTask(store.prepare(0, rcItem(1), QStringLiteral("equip"), ownerKey(), policy, kRcLearner));
        QVERIFY(c.eventId != a.eventId);
        QVERIFY(!c.command.contains(QStringLiteral("expectedPriceUnits")));
        // An empty scope is refused, even with a valid snapshot, instead of giving a key.
        QVERIFY_THROWS_EXCEPTION(FormatException, RewardCommandStore::ownerKey(QString(), *awaitTask(RewardAccountStore::instance().read(kRcLearner, rcScope()))->snapshot));
    }

    void olderCosmeticsPath()
    {
        // A slash in the id shows whether it is percent-encoded: it must arrive as %2F inside one
        // path segment, not split the path.
        m_fake.setCloudId(kRcLearner, QStringLiteral("a/b"));
        QCOMPARE(rcOutcome(cloud().store().selectCosmetic(kRcLearner, QStringLiteral("hat_red"), true)), QStringLiteral("ok"));
        const QList<FakeRequest> sent = m_fake.requests(QStringLiteral("/cosmetics"));
        QCOMPARE(sent.size(), 1);
        // The raw path is compared because a decoded one would show "a/b" either way.
        QVERIFY(sent.first().rawPath.endsWith("/players/a%2Fb/cosmetics"));
        QCOMPARE(ExactJson::parse(sent.first().body)->toMap(),
                 (QVariantMap{{QStringLiteral("itemId"), QStringLiteral("hat_red")}, {QStringLiteral("equipOnly"), true}}));
        QVERIFY(awaitTask(cloud().store().hasOnlineAccount()));

        // A conflict syncs the player again and still reaches the caller.
        const int syncsBefore = m_fake.backend().requests().size();
        m_fake.failRoute(QStringLiteral("/cosmetics"), FakeRewardsService::refusal(409, QStringLiteral("STALE"), QStringLiteral("Stale.")));
        QCOMPARE(rcOutcome(cloud().store().selectCosmetic(kRcLearner, QStringLiteral("hat_red"), false)), QStringLiteral("Stale.|409|STALE"));
        // The refused POST and the lookup of the sync that follows it.
        QVERIFY(m_fake.backend().requests().size() > syncsBefore + 1);

        // Signed out, the learner has no online account and the older route refuses the choice
        // with a plain text, without status or code.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(!awaitTask(cloud().store().hasOnlineAccount()));
        QCOMPARE(rcOutcome(cloud().store().selectCosmetic(kRcLearner, QStringLiteral("hat_red"), false)),
                 rcPlain(QStringLiteral("Sign in to save your Revez and avatar online.")));
    }

    // Learners on the rewards scheme must not change items through the older route. The two rows
    // differ in how the device knows about the scheme, and so in which text the caller gets.
    void olderPathRefusesLearnersOnTheRewardsScheme_data()
    {
        QTest::addColumn<bool>("markerOnly");
        QTest::addColumn<QString>("text");
        // Without an account to fetch, the learner's sync itself refuses the marker-only learner.
        QTest::newRow("marker only") << true << ArcadeRewardAccounts::kMovedSchemeText;
        QTest::newRow("account") << false
                                 << QStringLiteral("Your owned items are kept. Shopping and outfit changes will return when "
                                                   "the new rewards shop is connected.");
    }
    void olderPathRefusesLearnersOnTheRewardsScheme()
    {
        QFETCH(bool, markerOnly);
        QFETCH(QString, text);
        if (markerOnly)
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kRcLearner, rcScope()));
        else
            storeAccount();
        QCOMPARE(rcOutcome(cloud().store().selectCosmetic(kRcLearner, QStringLiteral("hat_red"), false)),
                 text + QStringLiteral("|426|REWARDS_UPGRADE_REQUIRED"));
        // The refusal has to come before the choice is posted, so the older route sees no request.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/cosmetics")), 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
KESTROVA_GUILESS_TEST_MAIN(RewardCommandsTest)
#include "reward_commands_test.moc"
