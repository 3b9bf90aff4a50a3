/*
 * Exercises a per-child list of issued reward rounds, kept as JSON text in preferences and
 * combined with the round journals when it is read back. For each test, init builds a new
 * database, settings folder and signed-in token; the helpers then issue a round, save it in its
 * journal and bind it to a mission occurrence through m_recovery. Results are checked both as raw
 * stored records and as attempts reported by the recovery object. Saving in the journal comes
 * before binding, because bind refuses a learner who has no row there. The clock, session scope
 * and stored tokens outlive a single test, so init puts them back.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "features/family/zori_hub/zori_attempt_recovery.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "features/rewards/ledger/rewards/word_reward_session.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/exact_json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The child whose list is read and written by default. This id goes into the preferences key,
// while the learner id goes into each record, so the two must not be swapped.
const QString kPlayer = QStringLiteral("child-1");

// One day in milliseconds, 24 × 60 × 60 × 1000. It is 64-bit because 30 * kDay is 2,592,000,000,
// more than a 32-bit int can hold.
constexpr qint64 kDay = 86400000;

// Mints a token with the default user and tenant. ownerScope() names the same two, so they have to
// change together.
QString sessionToken(const QString &sessionId, const QJsonObject &extra = {})
{
    QJsonObject claims{{QStringLiteral("uid"), QStringLiteral("u1")},
                       {QStringLiteral("tenantId"), RewardDocs::kTenant},
                       {QStringLiteral("sessionId"), sessionId}};
    // The extra claims go in last and replace a default of the same name: passing an empty
    // tenantId gives a token with an empty tenant, not one with two.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        claims.insert(it.key(), it.value());
    return mintJwt(claims);
}

// Built from the same learner document and policy that word() puts into its issued round, so
// account and round agree when the round is parsed.
RewardAccountSnapshot account()
{
    const RewardDocs docs = RewardDocs::centreLearner().withPolicy();
    return RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
}

// The scope under which mission() and word() parse their rounds. It is computed from the user and
// tenant of the default token, without a third part.
QString ownerScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, std::nullopt);
}

// The default band and language are those of the round from word(), so a test can spoil one value
// at a time. The game has to match the round as well.
QVariantMap practice(const QString &game, const QVariant &band = 2, const QString &language = QStringLiteral("en"))
{
    return QVariantMap{{"kind", "arcade_practice"}, {"game", game},         {"language", language},
                       {"band", band},              {"arcadeRewards", true}, {"minimumAccuracyPercent", 70}};
}

// Names no game, band or language, so a mission round binds to it without a matching selection. A
// word round is still refused.
const QVariantMap kArcade{{"kind", "arcade"}};

// Turns a refusal into text that can be compared: an empty string means the task finished.
// Exceptions other than AppException pass through and fail the test.
QString failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// Valid in each field as long as the time is within the last 30 days, so a test can spoil one
// field and know what caused the drop.
QVariantMap record(const QString &sessionId, qint64 recordedAtMs)
{
    return QVariantMap{{"missionId", "m1"}, {"learnerId", RewardDocs::kLearner}, {"occurrence", 1}, {"sessionId", sessionId},
                       {"source", "mission"}, {"activity", "a"}, {"recordedAtMs", recordedAtMs}};
}

// Uses the exact JSON writer, so a stored preference can be compared with this text character by
// character, as the prune test does.
QString recordsText(const QVariantList &records)
{
    return QString::fromUtf8(ExactJson::write(records));
}

} // namespace

// Qt Test runs all slots on one instance of this class. The secure storage and the two journals
// therefore last for the whole run, while the pointer members are replaced for each test.
class ZoriAttemptJournalTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Preferences> m_preferences;
    // Is given the raw pointer of m_preferences, so it must be created after it and destroyed
    // before it. Declaring it last keeps that order on implicit destruction too.
    std::unique_ptr<ZoriAttemptRecovery> m_recovery;
    // Takes the rounds from mission(), while m_words takes those from word(). The kind flags tell
    // the two journals apart.
    WordRewardJournal m_missions{WordRewardJournalKind{false, true}};
    WordRewardJournal m_words{WordRewardJournalKind{}};

    // A subfolder rather than the temporary folder itself, so that refusedWriteKeepsTheEarlierList
    // can move it away and put a plain file in its place.
    QString settingsFolder() const { return m_folder->filePath(QStringLiteral("settings")); }
    QString settingsPath() const { return settingsFolder() + QStringLiteral("/preferences.ini"); }

    // Derived from the same main token that init stores, with no node token, so key() points at
    // the entry m_recovery uses. It holds only while session s-1 is the signed-in one.
    ZoriAttemptOwner owner() const
    {
        return ZoriAttemptRecovery::ownerOfTokens(sessionToken(QStringLiteral("s-1")), std::nullopt).value();
    }

    QString key(const QString &player = kPlayer) const { return ZoriAttemptRecords::journalKey(owner(), player); }

    // Reads the preference text directly instead of asking m_recovery, which separates what was
    // written from what the recovery object reports. Records that fail the checks of recordsOf are
    // missing here too.
    QList<QVariantMap> stored(const QString &player = kPlayer) const
    {
        return ZoriAttemptRecords::recordsOf(m_preferences->getString(key(player)), Clock::nowMs());
    }

    // A mission round issued and journalled for the learner.
    ArcadeRewardSession mission(const QString &id, const QString &game = QStringLiteral("word_rocket"))
    {
        const QVariantMap selection = MissionDocs::selection(game);
        ArcadeRewardSession session = ArcadeRewardSession::parse(MissionDocs::session(account(), selection, id),
                                                                 account(), ownerScope(), selection, id);
        // The journal row has to exist under this learner before bind is called; the row "another
        // learner has no row" shows the refusal otherwise.
        awaitTask(m_missions.save(RewardDocs::kLearner, session));
        return session;
    }

    // A single-word round of the word mystery for an English level-2 practice.
    WordRewardSession word(const QString &id)
    {
        const QVariantMap selection{{"game", "diraziru"}, {"language", "en"}, {"band", 2}};
        // Sent through JSON text and back so that values such as band have the types the reader
        // produces. The same map then goes into the issued document and the parse, which keeps the
        // two comparable.
        const QVariantMap normal = ExactJson::parse(ExactJson::write(selection)).value().toMap();
        WordRewardSession session = WordRewardSession::parse(
            RewardDocs::issuedWordRound(id, normal, RewardDocs::issuedWords(1), RewardDocs::centreLearner().withPolicy().map()),
            account(), ownerScope(), normal, id);
        awaitTask(m_words.save(RewardDocs::kLearner, session));
        return session;
    }

    // Passes its references straight on without being a coroutine itself. A temporary, as in
    // bind(kArcade, mission(...)), therefore has to be awaited within the same full expression.
    QCoro::Task<> bind(const QVariantMap &activity, const IssuedRewardSession &session, qint64 occurrence = 1,
                       const QString &mission = QStringLiteral("m1"))
    {
        return m_recovery->bind(activity, RewardDocs::kLearner, mission, occurrence, kPlayer, session);
    }

private Q_SLOTS:
    void init()
    {
        // invalidRecordsAreDropped freezes the clock and leaves it frozen, so time is released
        // here for the next test.
        Clock::reset();
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        // Earlier tests may leave a changed session or a pending protected return behind, and bind
        // refuses while either is in force.
        SessionScopeChanges::resetForTesting();
        // With the node token gone, the main token written next is the only one an owner can come
        // from.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, sessionToken(QStringLiteral("s-1"))));
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(settingsFolder()));
        m_preferences = std::make_unique<Preferences>(settingsPath());
        // Made last, when the scope, the token and the preferences it points to are all in place.
        m_recovery = std::make_unique<ZoriAttemptRecovery>(m_preferences.get());
    }

    void cleanup()
    {
        // Users go before what they use: the recovery object holds the preferences pointer, and
        // the preferences file lies in the temporary folder.
        m_recovery.reset();
        m_preferences.reset();
        m_folder.reset();
        m_database.reset();
    }

    // The node token is tried only when the main token is missing or cannot be decoded. Once the
    // main claims can be read, a bad value in them ends the search without an owner, even though
    // the node token is good.
    void owners_data()
    {
        QTest::addColumn<QVariant>("main");
        QTest::addColumn<QVariant>("node");
        QTest::addColumn<QString>("sessionId");
        const QString good = sessionToken(QStringLiteral("node-s"));
        // An invalid QVariant stands for a token that is absent, which owners() turns into nullopt
        // instead of an empty string.
        const QVariant none;
        QTest::newRow("main token") << QVariant(sessionToken("s-1")) << QVariant(good) << "s-1";
        QTest::newRow("missing main token: node token") << none << QVariant(good) << "node-s";
        QTest::newRow("two-part main token: node token") << QVariant("a.b") << QVariant(good) << "node-s";
        QTest::newRow("undecodable claims: node token") << QVariant("a.%%%.c") << QVariant(good) << "node-s";
        QTest::newRow("bad session id stops the search")
            << QVariant(sessionToken("s 1")) << QVariant(good) << QString();
        QTest::newRow("101-character session id")
            << QVariant(sessionToken(QString(101, QLatin1Char('s')))) << QVariant(good) << QString();
        QTest::newRow("numeric centre") << QVariant(sessionToken("s-1", {{"centreId", 5}})) << QVariant(good) << QString();
        QTest::newRow("empty tenant") << QVariant(sessionToken("s-1", {{"tenantId", ""}})) << QVariant(good) << QString();
        QTest::newRow("null centre is a parent") << QVariant(sessionToken("s-1", {{"centreId", QJsonValue::Null}}))
                                                 << none << "s-1";
        QTest::newRow("sub names the user") << QVariant(mintJwt(QJsonObject{{"sub", "u1"}, {"tenantId", "t1"}, {"sessionId", "x"}}))
                                            << none << "x";
        QTest::newRow("no token") << none << none << QString();
    }

    // An empty sessionId column means that no owner is expected.
    void owners()
    {
        QFETCH(QVariant, main);
        QFETCH(QVariant, node);
        QFETCH(QString, sessionId);
        const auto optional = [](const QVariant &value) {
            return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        const std::optional<ZoriAttemptOwner> owner = ZoriAttemptRecovery::ownerOfTokens(optional(main), optional(node));
        QCOMPARE(owner.has_value(), !sessionId.isEmpty());
        if (owner) {
            QCOMPARE(owner->sessionId, sessionId);
            // The key is a JSON array of scope and session id. Two sessions of the same user thus
            // have different keys and cannot see each other's lists.
            QCOMPARE(owner->key, QString::fromUtf8(ExactJson::write(QVariantList{owner->scope, sessionId})));
        }
    }

    // Text that is rejected as a whole. 65 records are one more than bind keeps, and the list is
    // then read as empty rather than cut to 64.
    void storedValuesThatReadEmpty_data()
    {
        QTest::addColumn<QString>("value");
        QVariantList many;
        for (int i = 0; i < 65; ++i)
            many.append(record(QStringLiteral("s%1").arg(i), Clock::nowMs()));
        QTest::newRow("65 records") << recordsText(many);
        QTest::newRow("an object") << "{}";
        QTest::newRow("broken JSON") << "[{\"missionId\":";
    }

    void storedValuesThatReadEmpty()
    {
        QFETCH(QString, value);
        m_preferences->setString(key(), value);
        QVERIFY(stored().isEmpty());
        QVERIFY(awaitTask(m_recovery->listForPlayer(kPlayer)).isEmpty());
        // Unreadable text counts as an empty list and does not block binding: the new record
        // replaces it, so exactly one is stored afterwards.
        awaitTask(bind(kArcade, mission(QStringLiteral("new"))));
        QCOMPARE(stored().size(), 1);
    }

    void invalidRecordsAreDropped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("mission id pattern") << "missionId" << QVariant("m 1");
        QTest::newRow("201-character learner") << "learnerId" << QVariant(QString(201, QLatin1Char('l')));
        QTest::newRow("negative occurrence") << "occurrence" << QVariant(-1);
        QTest::newRow("fractional occurrence") << "occurrence" << QVariant(1.5);
        QTest::newRow("session id pattern") << "sessionId" << QVariant("s/1");
        QTest::newRow("unknown source") << "source" << QVariant("memory");
        // Data functions run before init and before the test freezes its clock. A full day ahead
        // is still in the future by then.
        QTest::newRow("future") << "recordedAtMs" << QVariant(Clock::nowMs() + kDay);
        // The frozen time is taken later than this value is computed, so the record can only be
        // older than stated and stays past the limit.
        QTest::newRow("30 days and 1 ms old") << "recordedAtMs" << QVariant(Clock::nowMs() - 30 * kDay - 1);
    }

    void invalidRecordsAreDropped()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // Freezing time lets the good record sit exactly on the 30-day limit, 2,592,000,000 ms
        // ago. With a running clock, one millisecond between building and reading would push it
        // over.
        Clock::setNow(QDateTime::currentDateTime());
        QVariantMap bad = record(QStringLiteral("s-bad"), Clock::nowMs() - kDay);
        bad.insert(field, value);
        const QVariantMap good = record(QStringLiteral("s-good"), Clock::nowMs() - 30 * kDay);
        // The bad record stands first, so finding the good one also shows that a dropped record
        // does not end the reading of the list.
        const QList<QVariantMap> records =
            ZoriAttemptRecords::recordsOf(recordsText(QVariantList{bad, good}), Clock::nowMs());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("sessionId").toString(), QStringLiteral("s-good"));
    }

    // Starting from old0 to old63, binding "first" pushes old63 off the end. Binding it again adds
    // no duplicate, so old0 stays at index 1. Binding "second" then gives second, first, old0 and
    // so on, still 64 long.
    void bindKeepsNewestFirstAndAtMost64()
    {
        QVariantList old;
        for (int i = 0; i < 64; ++i)
            old.append(record(QStringLiteral("old%1").arg(i), Clock::nowMs() - kDay));
        // None of these sessions has a journal row, yet they count towards the 64.
        m_preferences->setString(key(), recordsText(old));

        const ArcadeRewardSession first = mission(QStringLiteral("first"));
        awaitTask(bind(kArcade, first));
        awaitTask(bind(kArcade, first));
        QList<QVariantMap> records = stored();
        QCOMPARE(records.size(), 64);
        QCOMPARE(records.at(0).value("sessionId").toString(), QStringLiteral("first"));
        QCOMPARE(records.at(1).value("sessionId").toString(), QStringLiteral("old0"));

        awaitTask(bind(kArcade, mission(QStringLiteral("second"))));
        records = stored();
        QCOMPARE(records.size(), 64);
        QCOMPARE(records.at(0).value("sessionId").toString(), QStringLiteral("second"));
        QCOMPARE(records.at(1).value("sessionId").toString(), QStringLiteral("first"));
    }

    // A bind for one child also sweeps the lists of other children and owners. A list with nothing
    // valid left loses its key; a mixed list is rewritten with what remains.
    void pruneCoversEveryChildOnTheDevice()
    {
        // The shared prefix is what brings a key into the sweep, whoever its owner is.
        const QString other = ZoriAttemptRecords::kKeyPrefix + QStringLiteral("another-owner");
        const QString mixed = key(QStringLiteral("child-2"));
        const QVariantMap kept = record(QStringLiteral("kept"), Clock::nowMs() - kDay);
        m_preferences->setString(other, recordsText({record("old", Clock::nowMs() - 30 * kDay - 1000),
                                                     record("future", Clock::nowMs() + kDay)}));
        m_preferences->setString(mixed, recordsText({record("old", Clock::nowMs() - 30 * kDay - 1000), kept}));
        // An empty list under a name without the prefix, to show that the sweep goes by key name
        // and not by content.
        m_preferences->setString(QStringLiteral("unrelated"), QStringLiteral("[]"));

        awaitTask(bind(kArcade, mission(QStringLiteral("m-s"))));
        QVERIFY(!m_preferences->contains(other));
        QCOMPARE(m_preferences->getString(mixed), recordsText({kept}));
        QVERIFY(m_preferences->contains(QStringLiteral("unrelated")));
    }

    // An activity accepts rounds from one journal only: arcade and word_rocket practice take
    // mission rounds, diraziru practice takes word rounds. For practice, the game, band and
    // language have to fit too.
    void activitiesBindOnlyTheirJournal_data()
    {
        QTest::addColumn<QVariantMap>("activity");
        QTest::addColumn<bool>("wordRound");
        QTest::addColumn<bool>("saved");
        QTest::newRow("arcade, mission round") << kArcade << false << true;
        QTest::newRow("arcade, word round") << kArcade << true << false;
        QTest::newRow("mission practice, mission round") << practice("word_rocket") << false << true;
        QTest::newRow("mission practice of another game") << practice("space_radar") << false << false;
        QTest::newRow("diraziru practice, word round") << practice("diraziru") << true << true;
        QTest::newRow("diraziru practice, mission round") << practice("diraziru") << false << false;
        QTest::newRow("band 6") << practice("word_rocket", 6) << false << false;
        QTest::newRow("language fr") << practice("word_rocket", 2, "fr") << false << false;
        QTest::newRow("another kind") << QVariantMap{{"kind", "lesson"}} << false << false;
    }

    void activitiesBindOnlyTheirJournal()
    {
        QFETCH(QVariantMap, activity);
        QFETCH(bool, wordRound);
        QFETCH(bool, saved);
        // Both round types are held through their common base, which is the type bind accepts.
        // They share the id round-1, so the id cannot explain a different outcome.
        std::unique_ptr<IssuedRewardSession> session;
        if (wordRound)
            session = std::make_unique<WordRewardSession>(word(QStringLiteral("round-1")));
        else
            session = std::make_unique<ArcadeRewardSession>(mission(QStringLiteral("round-1")));
        QCOMPARE(failureOf(bind(activity, *session)), saved ? QString() : ZoriAttemptRecovery::kInvalidMessage);
        // read is given the activity and occurrence, listForPlayer just the child. Checking both
        // shows that a refused bind left nothing that either could find.
        const QList<ZoriRecoveredAttempt> read =
            awaitTask(m_recovery->read(activity, RewardDocs::kLearner, QStringLiteral("m1"), 1, kPlayer));
        QCOMPARE(read.size(), saved ? 1 : 0);
        QCOMPARE(awaitTask(m_recovery->listForPlayer(kPlayer)).size(), saved ? 1 : 0);
    }

    void bindRefusesInvalidInput_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("missionId");
        QTest::addColumn<qint64>("occurrence");
        QTest::addColumn<QString>("player");
        // The round is saved under RewardDocs::kLearner, so the journal has no row for this
        // learner although the id itself is well formed.
        QTest::newRow("another learner has no row") << "ben" << "m1" << qint64(1) << kPlayer;
        QTest::newRow("201-character learner") << QString(201, QLatin1Char('l')) << "m1" << qint64(1) << kPlayer;
        QTest::newRow("mission id") << RewardDocs::kLearner << "m.1" << qint64(1) << kPlayer;
        QTest::newRow("negative occurrence") << RewardDocs::kLearner << "m1" << qint64(-1) << kPlayer;
        QTest::newRow("empty child") << RewardDocs::kLearner << "m1" << qint64(1) << QString();
    }

    void bindRefusesInvalidInput()
    {
        QFETCH(QString, learner);
        QFETCH(QString, missionId);
        QFETCH(qint64, occurrence);
        QFETCH(QString, player);
        const ArcadeRewardSession session = mission(QStringLiteral("round-1"));
        QCOMPARE(failureOf(m_recovery->bind(kArcade, learner, missionId, occurrence, player, session)),
                 ZoriAttemptRecovery::kInvalidMessage);
        // The checks come before the write: not even an empty list may be left under the key,
        // including the key formed from an empty child name.
        QVERIFY(!m_preferences->contains(key(player)));
    }

    void listShowsTheRoundsState()
    {
        const ArcadeRewardSession session = mission(QStringLiteral("round-1"));
        // Occurrence 3 instead of the default 1, so the value read back must come from the record.
        awaitTask(bind(kArcade, session, 3));
        QList<ZoriRecoveredAttempt> attempts = awaitTask(m_recovery->listForPlayer(kPlayer));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.first().missionId, QStringLiteral("m1"));
        QCOMPARE(attempts.first().occurrence, 3);
        QCOMPARE(attempts.first().learnerId, RewardDocs::kLearner);
        QVERIFY(!attempts.first().complete);
        QCOMPARE(attempts.first().settled, 0);

        // The marks go to the journal alone and bind is not called again. The change to complete,
        // and of settled from 0 to 1, is therefore read from the journal when listing.
        awaitTask(m_missions.mark(RewardDocs::kLearner, session, QStringLiteral("complete"), 1));
        awaitTask(m_missions.mark(RewardDocs::kLearner, session, QStringLiteral("settled"), 1));
        attempts = awaitTask(m_recovery->listForPlayer(kPlayer));
        QVERIFY(attempts.first().complete);
        QCOMPARE(attempts.first().settled, 1);

        // A restart: new preferences and a new journal over the same files and tokens.
        m_recovery.reset();
        // Assigning here destroys the old preferences object, which is why the recovery object
        // pointing to it was released first.
        m_preferences = std::make_unique<Preferences>(settingsPath());
        m_recovery = std::make_unique<ZoriAttemptRecovery>(m_preferences.get());
        attempts = awaitTask(m_recovery->listForPlayer(kPlayer));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.first().sessionId, QStringLiteral("round-1"));

        // Another credential session of the same user sees none of it.
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, sessionToken(QStringLiteral("s-2"))));
        QVERIFY(awaitTask(m_recovery->listForPlayer(kPlayer)).isEmpty());
    }

    void forgetAndClear()
    {
        awaitTask(bind(kArcade, mission(QStringLiteral("a")), 1));
        awaitTask(bind(kArcade, mission(QStringLiteral("b")), 2));
        // Learner, mission and occurrence together select what is forgotten. Both records share
        // the first two, so occurrence 1 goes and occurrence 2 stays.
        awaitTask(m_recovery->forget(kPlayer, RewardDocs::kLearner, QStringLiteral("m1"), 1));
        QCOMPARE(stored().size(), 1);
        QCOMPARE(stored().first().value("sessionId").toString(), QStringLiteral("b"));
        awaitTask(m_recovery->clearPlayer(kPlayer));
        // Clearing removes the key itself instead of leaving an empty list behind.
        QVERIFY(!m_preferences->contains(key()));
    }

    void sessionChangeRemovesTouchedKeysDisposeKeepsThem()
    {
        awaitTask(bind(kArcade, mission(QStringLiteral("a"))));
        // A second object touches the same key by listing it. Its dispose must neither delete the
        // key nor stop the first object from removing it later.
        ZoriAttemptRecovery second(m_preferences.get());
        awaitTask(second.listForPlayer(kPlayer));
        second.dispose();

        // Touched by the first object only through the prune, never as its own journal key.
        const QString other = key(QStringLiteral("child-2"));
        m_preferences->setString(other, recordsText({record("kept", Clock::nowMs())}));

        SessionScopeChanges::sessionChanged(false);
        // The refused bind comes before the key checks, so they also show that it did not write
        // the list again after the session change.
        QCOMPARE(failureOf(bind(kArcade, mission(QStringLiteral("b")))), ZoriAttemptRecovery::kReopenMessage);
        QVERIFY(!m_preferences->contains(key()));
        QVERIFY(m_preferences->contains(other));
    }

    void disposeRemovesNothing()
    {
        awaitTask(bind(kArcade, mission(QStringLiteral("a"))));
        // Disposing first ends the object's reaction to session changes, so the key survives the
        // change. The object itself then reports an empty list although the data is still stored.
        m_recovery->dispose();
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(awaitTask(m_recovery->listForPlayer(kPlayer)).isEmpty());
        QVERIFY(m_preferences->contains(key()));
    }

    void bindFailsWhileTheScopeIsNotHeld()
    {
        SessionScopeChanges::beginCredentialChange();
        QCOMPARE(failureOf(bind(kArcade, mission(QStringLiteral("a")))), ZoriAttemptRecovery::kReopenMessage);
        // Ends the credential change of the first case, so the second refusal can only come from
        // the pending protected return.
        SessionScopeChanges::resetForTesting();
        SessionScopeChanges::setProtectedReturnPending(true);
        // A new object created while the return is pending, to show that starting fresh does not
        // get round the refusal.
        ZoriAttemptRecovery fresh(m_preferences.get());
        QCOMPARE(failureOf(fresh.bind(kArcade, RewardDocs::kLearner, "m1", 1, kPlayer, mission(QStringLiteral("b")))),
                 ZoriAttemptRecovery::kReopenMessage);
    }

    void refusedWriteKeepsTheEarlierList()
    {
        awaitTask(bind(kArcade, mission(QStringLiteral("a"))));
        // The settings folder replaced by a plain file: no write can reach the settings file.
        const QString away = m_folder->filePath(QStringLiteral("away"));
        QVERIFY(QDir().rename(settingsFolder(), away));
        QFile blocker(settingsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(failureOf(bind(kArcade, mission(QStringLiteral("b")))), ZoriAttemptRecovery::kWriteFailedMessage);

        // The blocking file has to go first, since the folder cannot be renamed onto a name that
        // is taken.
        QVERIFY(QFile::remove(settingsFolder()));
        QVERIFY(QDir().rename(away, settingsFolder()));
        m_recovery.reset();
        // Reloaded from disk, so the check sees what the settings file holds and not values still
        // in memory after the failed write.
        m_preferences = std::make_unique<Preferences>(settingsPath());
        m_recovery = std::make_unique<ZoriAttemptRecovery>(m_preferences.get());
        const QList<ZoriRecoveredAttempt> attempts = awaitTask(m_recovery->listForPlayer(kPlayer));
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(attempts.first().sessionId, QStringLiteral("a"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// rather than a header.
KESTROVA_GUILESS_TEST_MAIN(ZoriAttemptJournalTest)
#include "zori_attempt_journal_test.moc"
