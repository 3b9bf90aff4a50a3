#pragma once

#include "local/fake_backend.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The rewards service's account, lesson, word, memory and mission routes over a FakeBackend on 127.0.0.1. It keeps each learner's
// reward account document, issues lesson reward sessions, checks the claimed evidence against
// what it issued, and applies each award at most once per event id: a repeated claim is answered
// with the same receipt and "replayed": true. Any route can be made to fail, hang or wait.
class FakeRewardsService : public QObject
{
    Q_OBJECT

public:
    // The service base under the backend ("/v1/app/arcade").
    static const QString kArcadePrefix;

    enum class Mode {
        normal,
        // Applies the award (or records a personal player it looks up), then never answers.
        applyThenHang,
        // Never answers and applies nothing.
        drop,
        // Applies a game round's claim, then answers only when backend().releaseHeld() is called.
        applyThenHold,
    };

    using Check = std::function<void(const FakeRequest &request)>;
    using Edit = std::function<void(QVariantMap &answer)>;

    explicit FakeRewardsService(QObject *parent = nullptr);
    // On `port` of 127.0.0.1 (see FakeBackend's constructor of that name).
    FakeRewardsService(quint16 port, QObject *parent);

    FakeBackend &backend() { return m_backend; }
    // The origin for AppConfig's cloud API origin.
    QString origin() const { return m_backend.baseUrl().toString(); }

    // Forgets the requests, failures, edits, modes, sessions, awards and accounts.
    void reset();

    void setAccount(const QString &learner, const QVariantMap &document) { m_accounts.insert(learner, document); }
    QVariantMap account(const QString &learner) const { return m_accounts.value(learner); }

    // The question count of the assessments the start route issues (3 unless set).
    void setQuestionCount(const QString &section, int count) { m_questionCounts.insert(section, count); }
    // What a claim of `section` earns (by default its weight in XP and 500 units per weight); the
    // key "word" sets what a word round earns (by default 12 XP and 1500 units).
    void setAward(const QString &section, qint64 xp, qint64 revezUnits);
    // A device-prepared session document, so that its claims are checked like issued ones.
    void knowSession(const QVariantMap &document);
    // The assessments issued to the session, as the start route gave them.
    QVariantMap issuedAssessments(const QString &sessionId) const { return m_sessions.value(sessionId); }

    // Every request whose path ends in `suffix` gets `reply` and changes nothing.
    void failRoute(const QString &suffix, FakeReply reply);
    static FakeReply refusal(int status, const QString &code, const QString &message = QStringLiteral("Refused."));
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    void setMode(Mode mode) { m_mode = mode; }
    // The next `count` claims (any "/finish" route, lessons' included) are handled as usual and
    // their answers then held until backend().releaseHeld().
    void holdClaims(int count) { m_claimsToHold = count; }
    // Runs inside the handler, before the answer is made.
    void beforeAnswer(Check check) { m_check = std::move(check); }
    // Changes each award answer after the award was applied.
    void editAnswers(Edit edit) { m_edit = std::move(edit); }

    // Awards applied for the event id (replays not counted).
    int awardCount(const QString &eventId) const { return m_awardCounts.value(eventId); }
    int totalAwards() const;
    // Requests whose path ends in `suffix`.
    int requestCount(const QString &suffix) const;
    QList<FakeRequest> requests(const QString &suffix) const;

    // Word rounds issued so far (a repeated start of a request id issues none).
    int issuedWordRounds() const { return int(m_wordRounds.size()); }
    QVariantMap issuedWordRound(const QString &sessionId) const { return m_wordRounds.value(sessionId); }
    // The service no longer knows the round: its finish is refused as missing.
    void forgetWordRound(const QString &sessionId) { m_wordRounds.remove(sessionId); }
    // The words the next word rounds are issued (issued-word maps). Unless set, a banded word
    // mystery selection ("contentVersion" "arcade-diraziru-v1") gets the first words of its
    // shipped band with their clues, and any other selection "word0", "word1", …; none goes back
    // to that.
    void setIssuedWords(std::optional<QVariantList> words) { m_issuedWords = std::move(words); }
    // Memory boards: the pairs of the boards the start route issues (2 unless set), what a
    // finished board earns (10 XP and 1000 units unless set), and the play time it reports for a
    // timed board.
    void setMemoryPairs(int pairs) { m_memoryPairs = pairs; }
    void setMemoryAward(qint64 xp, qint64 revezUnits) { m_memoryAward = {xp, revezUnits}; }
    void setMemoryElapsedMs(qint64 elapsedMs) { m_memoryElapsedMs = elapsedMs; }
    // Lets the finish route accept a board it did not issue in this run (one journalled earlier).
    void knowMemoryBoard(const QVariantMap &document);
    // The store route (GET <player>/store) and the journey routes (POST <player>/zoralune and
    // <player>/zoralune-v2). The store answers defaultStore() unless set; the journey routes
    // answer with the learner's account, the v2 route with a source document that agrees with it.
    static QVariantMap defaultStore();
    void setStore(const QVariantMap &answer) { m_store = answer; }
    // Changes each journey answer before it is sent.
    void editJourney(Edit edit) { m_journeyEdit = std::move(edit); }

    // The leaderboard routes, GET "/rewards/leaderboard" and the older GET "/leaderboard": each
    // answers what is set for it (an empty map unless set); failRoute(<route>) and the delay apply.
    void setLeaderboard(const QString &route, const QVariantMap &answer) { m_leaderboards.insert(route, answer); }

    // Space missions issued so far; the key "mission" of setAward() sets what one earns (by
    // default 3 XP and 1000 units).
    int issuedMissions() const { return int(m_missions.size()); }
    // The service no longer knows the mission: its finish is refused as missing.
    void forgetMission(const QString &sessionId) { m_missions.remove(sessionId); }
    // The space missions settled so far (a replayed finish settles nothing new), in order: the
    // learner, the session, the selection it was issued for, how many of its answers matched the
    // issued trials, and the account revision its award made.
    struct SettledMission
    {
        QString learner;
        QString sessionId;
        QVariantMap selection;
        int correct = 0;
        int answered = 0;
        qint64 accountRevision = 0;
    };
    QList<SettledMission> settledMissions() const { return m_settledMissions; }

    // A value as the wire gives it back (integers as qlonglong), and an integer field of a map.
    static QVariant wire(const QVariant &value);
    static QVariantMap wireMap(const QVariantMap &map) { return wire(map).toMap(); }
    static qint64 wireInteger(const QVariantMap &map, const QString &key) { return map.value(key).toLongLong(); }

    // Arcade cloud players. The lookup answers "cloud-<key>" (personal players:
    // "cloud-local-<localId>") unless another id is set, and 404 for a key marked unknown; any id
    // names a cloud player. Each sync applies every operation id once, acknowledges what it was
    // sent and moves the record's revision on when anything new was applied.
    // Mode::applyThenHang applies an upload and then never answers.
    void setCloudId(const QString &key, const QString &id) { m_cloudIds.insert(key, id); }
    void setUnknownPlayer(const QString &key, bool unknown = true)
    {
        if (unknown)
            m_unknownPlayers.insert(key);
        else
            m_unknownPlayers.remove(key);
    }
    void setAcknowledgeNothing(bool value) { m_acknowledgeNothing = value; }
    // Times the operation id was applied (at most once).
    int appliedOperations(const QString &operationId) const { return m_appliedOperations.value(operationId); }
    int totalAppliedOperations() const;
    int playerRevision(const QString &cloudId) const { return m_cloudPlayers.value(cloudId).revision; }

    // Personal players. A lookup with a "localId" answers the player of that local id: its id is
    // the SHA-256 hex of "local-<localId>" (unless set), kind "personal", the owner and tenant
    // below, the local id echoed and the profile sent. GET /players lists them in the order made
    // or added; a "delete" operation synced to one marks it deleted. `editResolve` may change an
    // answer before it goes out.
    struct PersonalPlayer
    {
        QString id;
        QString localId;
        QVariantMap profile;
        bool deleted = false;
        QString kind = QStringLiteral("personal");
    };
    QString personalOwnerUid;
    QString personalTenantId;
    std::function<void(QVariantMap &answer)> editResolve;
    void addListedPlayer(const PersonalPlayer &player) { m_personalPlayers.append(player); }
    QList<PersonalPlayer> personalPlayers() const { return m_personalPlayers; }
    static QString personalCloudId(const QString &localId);
    // Lesson receipts (GET /players/<id>/lesson-rewards/<session>): the kept receipt, else an
    // answer without one. Store commands (POST <player>/rewards/commands): an item is bought at
    // its set price (another expected price: 409 "REWARDS_PRICE_CHANGED"; no price: unavailable),
    // equipped when owned; each event id is applied once (awardCount) and later answered with its
    // receipt and "replayed": true; Mode::applyThenHang applies and never answers. The older
    // route POST /players/<id>/cosmetics answers the cloud player record. failRoute() applies.
    void setLessonReceipt(const QString &cloudId, const QString &lessonSessionId, const QVariantMap &receipt);
    void setItemPrice(const QString &itemId, qint64 units);
    void setSoldOut(const QString &itemId);

    // Cloud players that keep a wallet (off unless asked for): each "round" operation a sync
    // applies adds its XP to the player's game XP, an "import" raises it to its snapshot's game
    // XP (what was earned before the player was bound), and POST /players/<id>/cosmetics buys a built-in
    // look at its set price (setItemPrice's units, in whole Revez) against the player's game XP less
    // what it bought before (short: 409 "INSUFFICIENT_REVEZ"); a bought look is worn at once, an
    // owned one costs nothing again. The record then carries the "summary" and "cosmetics".
    void keepCloudWallets() { m_cloudWallets = true; }
    // The looks the cloud player bought, one entry per purchase applied.
    QStringList cloudPurchases(const QString &cloudId) const { return m_cloudPlayers.value(cloudId).bought; }
    void clearFailures() { m_failures.clear(); }

Q_SIGNALS:
    void claimReceived();

private:
    // handle(), with the answer held for holdClaims().
    FakeReply serve(const FakeRequest &request);
    FakeReply handle(const FakeRequest &request);
    // The lesson receipt, store command and cosmetics routes (fake_rewards_store_routes.cpp).
    struct StoreRoutes;
    StoreRoutes &storeRoutes();
    std::optional<FakeReply> storeRoute(const FakeRequest &request);
    FakeReply storeCommand(const QString &learner, const QVariantMap &body);
    std::shared_ptr<StoreRoutes> m_storeRoutes;
    // The player routes (fake_rewards_players.cpp); none for any other path.
    std::optional<FakeReply> playerRoute(const FakeRequest &request);
    QVariantMap playerRecord(const QString &cloudId) const;
    // GET <player>/rewards: the learner's account document; failRoute("/rewards") and the delay
    // apply to it.
    FakeReply accountRoute(const FakeRequest &request, const QString &learner);
    FakeReply start(const QString &learner, const QVariantMap &body);
    FakeReply claim(const QString &learner, const QVariantMap &body, const QString &sessionId,
                    const std::optional<QString> &section, bool offline);
    // What one award pays and how its receipt reads.
    struct Award
    {
        qint64 xp = 0;
        qint64 units = 0;
        bool lessonXp = false; // else arcade XP
        QString source;
        QVariantMap moreReceipt; // further receipt fields
    };
    // What a lesson claim of `sections` earns (their weights unless set).
    Award lessonAward(const QStringList &sections) const;
    // Pays `award` into the learner's account under `eventId`, keeps the receipt and gives it.
    QVariantMap applyAward(const QString &learner, const QString &eventId, const QVariant &policyFingerprint,
                           const Award &award);
    FakeReply answer(const QVariantMap &map, int status = 200) const;
    // The word routes (fake_rewards_word_routes.cpp).
    FakeReply wordRoute(const QString &learner, const QString &route, const QVariantMap &body);
    FakeReply wordStart(const QString &learner, const QVariantMap &body);
    FakeReply wordFinish(const QString &learner, const QVariantMap &body);
    // The mission routes (fake_rewards_mission_routes.cpp).
    FakeReply missionRoute(const QString &learner, const QString &route, const QVariantMap &body);
    FakeReply missionStart(const QString &learner, const QVariantMap &body);
    FakeReply missionFinish(const QString &learner, const QVariantMap &body);
    FakeReply memoryRoute(const QString &learner, const QString &route, const QVariantMap &body);
    FakeReply memoryStart(const QString &learner, const QVariantMap &body);
    FakeReply memoryFinish(const QString &learner, const QVariantMap &body);
    FakeReply journey(const QString &learner, bool sourceDocument);
    FakeReply leaderboardRoute(const FakeRequest &request, const QString &route);

    FakeBackend m_backend;
    QHash<QString, QVariantMap> m_accounts;
    QHash<QString, int> m_questionCounts;
    QHash<QString, std::pair<qint64, qint64>> m_awards;
    // Session id → issued assessments.
    QHash<QString, QVariantMap> m_sessions;
    QHash<QString, FakeReply> m_failures;
    QHash<QString, QVariantMap> m_receipts;
    QHash<QString, int> m_awardCounts;
    std::chrono::milliseconds m_delay{0};
    Mode m_mode = Mode::normal;
    int m_claimsToHold = 0;
    // Session id → the issued word round.
    QHash<QString, QVariantMap> m_wordRounds;
    std::optional<QVariantList> m_issuedWords;
    // Session id → the issued mission.
    QHash<QString, QVariantMap> m_missions;
    QList<SettledMission> m_settledMissions;
    Check m_check;
    Edit m_edit;
    // Memory boards issued, by session id.
    QHash<QString, QVariantMap> m_memoryBoards;
    int m_memoryPairs = 2;
    std::pair<qint64, qint64> m_memoryAward{10, 1000};
    qint64 m_memoryElapsedMs = 30000;
    std::optional<QVariantMap> m_store;
    struct CloudPlayer
    {
        int revision = 1;
        QSet<QString> applied;
        // Kept only with keepCloudWallets().
        qint64 gameXp = 0;
        QStringList bought;
        QVariantMap equipped;
    };
    bool m_cloudWallets = false;
    // A purchase or change of look on the cloud player's own wallet; a refusal, else none.
    std::optional<FakeReply> selectCloudLook(const QString &cloudId, const QVariantMap &body);
    // The price set for an item, in units; none without one.
    std::optional<qint64> itemPriceUnits(const QString &itemId) const;
    QHash<QString, CloudPlayer> m_cloudPlayers;
    QList<PersonalPlayer> m_personalPlayers;
    QHash<QString, QString> m_cloudIds;
    QSet<QString> m_unknownPlayers;
    QHash<QString, int> m_appliedOperations;
    bool m_acknowledgeNothing = false;
    Edit m_journeyEdit;
    QHash<QString, QVariantMap> m_leaderboards;
};
