/*
 * Answers the arcade HTTP API from state held in memory. Each request enters through serve, and
 * handle picks its route by path and method, with planned failures and modes able to cut in before
 * or after the work. Starting a lesson stores what was issued, and a later claim is checked
 * against it. Lesson, mission and memory claims pay through applyAward, which changes the account
 * and stores a receipt under an event id. Callers look for that receipt first, so a repeated claim
 * is answered from it and not paid again.
 */
#include "local/fake_rewards_service.h"

#include "local/reward_docs.h"

#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

// Paths are cut by this length, so it must not end in a slash: the rest then begins with "/", and
// splitting it gives an empty first part that the indexes in handle count on.
const QString FakeRewardsService::kArcadePrefix = QStringLiteral("/v1/app/arcade");

namespace {


} // namespace

// One registration takes the whole prefix, and handle tells GET from POST itself. The lambda
// captures this, and m_backend is a member, so the route ends with the object.
FakeRewardsService::FakeRewardsService(QObject *parent) : QObject(parent)
{
    m_backend.route("", kArcadePrefix + QStringLiteral("/*"),
                    [this](const FakeRequest &request) { return serve(request); });
}

// The same wiring on a backend built with the given port.
FakeRewardsService::FakeRewardsService(quint16 port, QObject *parent) : QObject(parent), m_backend(port, nullptr)
{
    m_backend.route("", kArcadePrefix + QStringLiteral("/*"),
                    [this](const FakeRequest &request) { return serve(request); });
}

// Clears what a test has set up or caused. A new member that a test can change needs a line here,
// or its value carries over into the next test.
void FakeRewardsService::reset()
{
    m_backend.reset();
    m_accounts.clear();
    m_questionCounts.clear();
    m_awards.clear();
    m_sessions.clear();
    m_failures.clear();
    m_receipts.clear();
    m_awardCounts.clear();
    m_wordRounds.clear();
    m_issuedWords.reset();
    m_missions.clear();
    m_settledMissions.clear();
    m_delay = std::chrono::milliseconds(0);
    m_mode = Mode::normal;
    m_claimsToHold = 0;
    m_check = nullptr;
    m_edit = nullptr;
    m_memoryBoards.clear();
    // These defaults are not empty values, so clearing alone would not do: two pairs, 10 XP with
    // 1000 units, and a play time of 30 seconds.
    m_memoryPairs = 2;
    m_memoryAward = {10, 1000};
    m_memoryElapsedMs = 30000;
    m_store.reset();
    m_leaderboards.clear();
    m_journeyEdit = nullptr;
    m_cloudPlayers.clear();
    m_personalPlayers.clear();
    personalOwnerUid = QStringLiteral("u1");
    // The same tenant that the start routes use to read account snapshots.
    personalTenantId = RewardDocs::kTenant;
    editResolve = nullptr;
    m_cloudIds.clear();
    m_unknownPlayers.clear();
    m_appliedOperations.clear();
    m_acknowledgeNothing = false;
    m_storeRoutes.reset();
}

// Sets what a lesson section pays in place of its weight; the key "mission" sets the mission
// award. Units are thousandths, so 1000 is one whole.
void FakeRewardsService::setAward(const QString &section, qint64 xp, qint64 revezUnits)
{
    m_awards.insert(section, {xp, revezUnits});
}

// Makes a session known to claim without a call to start. Only its assessments are kept, so a
// document without them yields a session that asks for no answers.
void FakeRewardsService::knowSession(const QVariantMap &document)
{
    m_sessions.insert(document.value(QStringLiteral("sessionId")).toString(),
                      document.value(QStringLiteral("assessments")).toMap());
}

// A match does not use the failure up: it answers each matching request for as long as it is set.
// POST routes match by suffix, so "/finish" fails every claim and "/lessons/finish" only whole
// lessons. The leaderboards, the account and the store document compare the whole key.
void FakeRewardsService::failRoute(const QString &suffix, FakeReply reply)
{
    m_failures.insert(suffix, std::move(reply));
}

// Does not go through answer, so m_delay never slows a refusal.
FakeReply FakeRewardsService::refusal(int status, const QString &code, const QString &message)
{
    return FakeReply::raw(ExactJson::write(QVariantMap{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}}),
                          "application/json", status);
}

// Adds up the runs of applyAward, including those that paid nothing; replays do not count.
int FakeRewardsService::totalAwards() const
{
    int total = 0;
    for (const int count : m_awardCounts)
        total += count;
    return total;
}

int FakeRewardsService::requestCount(const QString &suffix) const
{
    return int(requests(suffix).size());
}

// Reads the backend's log, so a request counts whether it was served, refused or left hanging. The
// suffix "/finish" gathers lesson, word, mission and memory claims alike.
QList<FakeRequest> FakeRewardsService::requests(const QString &suffix) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest &request : m_backend.requests()) {
        if (request.path.startsWith(kArcadePrefix) && request.path.endsWith(suffix))
            matching << request;
    }
    return matching;
}

FakeReply FakeRewardsService::answer(const QVariantMap &map, int status) const
{
    FakeReply reply = FakeReply::raw(ExactJson::write(map), "application/json", status);
    if (m_delay.count() > 0)
        reply.after(m_delay);
    return reply;
}

// Holds back the reply only after handle has run, so a held claim is already applied while its
// client still waits. With m_claimsToHold at 2, the next two POSTs ending in "/finish" are held,
// refused ones included, and the third is answered at once.
FakeReply FakeRewardsService::serve(const FakeRequest &request)
{
    FakeReply reply = handle(request);
    if (m_claimsToHold > 0 && request.method == "POST" && request.path.endsWith(QLatin1String("/finish"))) {
        --m_claimsToHold;
        reply.heldUntilReleased();
    }
    return reply;
}

// The order of the tests matters. Store and player routes come before the path is split, because
// "/players/x/sync" also has the shape of a learner path and would be taken for learner "x" with
// the route "/sync", ending in a 404.
FakeReply FakeRewardsService::handle(const FakeRequest &request)
{
    if (std::optional<FakeReply> store = storeRoute(request))
        return std::move(*store);
    const QString board = request.path.mid(kArcadePrefix.size());
    if (request.method == "GET" && (board == QLatin1String("/leaderboard") || board == QLatin1String("/rewards/leaderboard")))
        return leaderboardRoute(request, board);
    if (std::optional<FakeReply> player = playerRoute(request))
        return std::move(*player);
    // <prefix>/<students|home-players-v1>/<learner>/rewards/...
    const QStringList parts = request.path.mid(kArcadePrefix.size()).split(QLatin1Char('/'));
    // "/students/ana/store" splits into an empty part, "students", "ana" and "store", so the
    // learner is at index 2. Without a store set by the test, the default one is served.
    if (parts.size() == 4 && parts.at(3) == QLatin1String("store") && request.method == "GET") {
        if (m_check)
            m_check(request);
        if (m_failures.contains(QStringLiteral("/store")))
            return m_failures.value(QStringLiteral("/store"));
        return answer(m_store.value_or(defaultStore()));
    }
    if (parts.size() == 4 && parts.at(3) == QLatin1String("rewards") && request.method == "GET")
        return accountRoute(request, parts.at(2));
    if (parts.size() < 4 || request.method != "POST")
        return FakeReply::empty(404);
    const QString learner = parts.at(2);
    // Puts the rest back together with a leading slash, as in "/rewards/lessons/start", the form
    // that the comparisons below and the failure suffixes expect.
    const QString route = QLatin1Char('/') + parts.mid(3).join(QLatin1Char('/'));
    if (m_check)
        m_check(request);
    // The signal goes out before failures and modes are looked at, so a test can wait for a claim
    // that will fail or hang.
    const bool isClaim = route.endsWith(QLatin1String("/finish"));
    if (isClaim)
        Q_EMIT claimReceived();
    // A planned failure wins over the modes, and over a bad body or an unknown learner, and leaves
    // the state untouched.
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        if (route.endsWith(it.key()))
            return it.value();
    }
    // Nothing is applied in this mode, so a retry is paid as a first claim. With applyThenHang the
    // same silence hides an award already made.
    if (isClaim && m_mode == Mode::drop)
        return FakeReply::hang();

    const std::optional<QVariant> parsed = ExactJson::parse(request.body);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return refusal(400, QStringLiteral("BAD_REQUEST"));
    const QVariantMap body = parsed->toMap();
    // The routes below read m_accounts without a check of their own; this guard spares them from
    // paying into an empty account.
    if (!m_accounts.contains(learner))
        return refusal(404, QStringLiteral("REWARDS_ACCOUNT_NOT_FOUND"));

    // Word, mission and memory claims are applied now, and only their reply waits for release.
    // Lesson claims pass by and are not held by this mode.
    if (isClaim && m_mode == Mode::applyThenHold && !route.startsWith(QLatin1String("/rewards/lessons/"))) {
        FakeReply held = route.startsWith(QLatin1String("/rewards/words/"))      ? wordRoute(learner, route, body)
                         : route.startsWith(QLatin1String("/rewards/missions/")) ? missionRoute(learner, route, body)
                         : route.startsWith(QLatin1String("/rewards/memory/"))   ? memoryRoute(learner, route, body)
                                                                                 : FakeReply::empty(404);
        return held.heldUntilReleased();
    }
    if (route.startsWith(QLatin1String("/rewards/words/")))
        return wordRoute(learner, route, body);
    if (route.startsWith(QLatin1String("/rewards/missions/")))
        return missionRoute(learner, route, body);
    if (route.startsWith(QLatin1String("/rewards/memory/")))
        return memoryRoute(learner, route, body);
    if (route == QLatin1String("/zoralune") || route == QLatin1String("/zoralune-v2"))
        return journey(learner, route == QLatin1String("/zoralune-v2"));
    if (route == QLatin1String("/rewards/lessons/start"))
        return start(learner, body);
    // A section claim names its section as the first entry. On an empty list value(0) gives an
    // empty string, where at(0) would assert.
    const QStringList completed = body.value(QStringLiteral("completedSections")).toStringList();
    if (route == QLatin1String("/rewards/lessons/sections/finish"))
        return claim(learner, body, body.value(QStringLiteral("sessionId")).toString(), completed.value(0), false);
    // An offline claim has no session issued by start, so its requestId takes the place of the
    // session id.
    if (route == QLatin1String("/rewards/lessons/offline/sections/finish"))
        return claim(learner, body, body.value(QStringLiteral("requestId")).toString(), completed.value(0), true);
    // nullopt stands for the whole lesson, paid for all completedSections under one event id.
    if (route == QLatin1String("/rewards/lessons/finish"))
        return claim(learner, body, body.value(QStringLiteral("sessionId")).toString(), std::nullopt, false);
    return FakeReply::empty(404);
}

// The route is the key for both the failure and the document, so the two leaderboards are set
// apart from each other. One that was never set answers with an empty object.
FakeReply FakeRewardsService::leaderboardRoute(const FakeRequest &request, const QString &route)
{
    if (m_check)
        m_check(request);
    if (m_failures.contains(route))
        return m_failures.value(route);
    return answer(m_leaderboards.value(route));
}

// The check runs first, so it also sees requests that then fail or name an unknown learner.
FakeReply FakeRewardsService::accountRoute(const FakeRequest &request, const QString &learner)
{
    if (m_check)
        m_check(request);
    if (m_failures.contains(QStringLiteral("/rewards")))
        return m_failures.value(QStringLiteral("/rewards"));
    if (!m_accounts.contains(learner))
        return refusal(404, QStringLiteral("REWARDS_ACCOUNT_NOT_FOUND"));
    return answer(m_accounts.value(learner));
}

// Issues a lesson session whose id is the requestId and stores its assessments for claim. Starting
// again with the same id replaces them.
FakeReply FakeRewardsService::start(const QString &learner, const QVariantMap &body)
{
    const QVariantMap account = m_accounts.value(learner);
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    const QVariantMap expected = body.value(QStringLiteral("expected")).toMap();
    QVariantMap assessments;
    for (const QString &section : expected.value(QStringLiteral("sections")).toStringList()) {
        // A section that is not assessed gets no entry, and claim takes the missing entry to mean
        // that no answers are needed.
        if (!LessonRewardSections::isAssessed(section))
            continue;
        // The content hash covers the request id as well as the section, so answers prepared for
        // one session do not fit another. A section without a configured count has 3 questions.
        assessments.insert(section, QVariantMap{
                                        {QStringLiteral("assetPath"), lessonAssessmentAssetPath(expected, section)},
                                        {QStringLiteral("assetSha256"), QString(64, QLatin1Char('1'))},
                                        {QStringLiteral("contentHash"), contentHash(QVariantList{requestId, section})},
                                        {QStringLiteral("questionCount"), qint64(m_questionCounts.value(section, 3))},
                                    });
    }
    m_sessions.insert(requestId, assessments);
    const QVariantMap scheme = account.value(QStringLiteral("account")).toMap();
    // The times are constants: issued at 1000 ms and expiring 24 hours later, at 86401000 ms,
    // whatever the clock says.
    const QVariantMap document{
        {QStringLiteral("sessionId"), requestId},
        {QStringLiteral("assignmentId"), body.value(QStringLiteral("assignmentId"))},
        {QStringLiteral("accountId"), account.value(QStringLiteral("accountId"))},
        {QStringLiteral("schemeId"), scheme.value(QStringLiteral("schemeId"))},
        {QStringLiteral("migrationId"), scheme.value(QStringLiteral("migrationId"))},
        {QStringLiteral("policyFingerprint"), account.value(QStringLiteral("policy")).toMap().value(QStringLiteral("fingerprint"))},
        {QStringLiteral("issuedAtMs"), qint64(1000)},
        {QStringLiteral("expiresAtMs"), qint64(1000 + 24 * 3600 * 1000)},
        {QStringLiteral("manifest"), expected},
        {QStringLiteral("assessments"), assessments},
    };
    return answer(document);
}

// Settles one section, or the whole lesson when section is nullopt. The proof is checked before
// the receipt is looked up, so a repeat has to carry valid answers as well.
FakeReply FakeRewardsService::claim(const QString &learner, const QVariantMap &body, const QString &sessionId,
                                    const std::optional<QString> &section, bool offline)
{
    const QVariantMap evidence = body.value(QStringLiteral("assessments")).toMap();
    // A known session is checked even for an offline claim; being offline only excuses an unknown
    // one.
    if (m_sessions.contains(sessionId)) {
        const QVariantMap issued = m_sessions.value(sessionId);
        const QStringList claimed = section ? QStringList{*section} : body.value(QStringLiteral("completedSections")).toStringList();
        for (const QString &id : claimed) {
            // No entry was issued for this section, so it is paid without proof.
            if (!issued.contains(id))
                continue;
            const QVariantMap entry = issued.value(id).toMap();
            if (!evidence.contains(id))
                return refusal(400, QStringLiteral("REWARDS_ANSWERS_REQUIRED"));
            const QVariantMap given = evidence.value(id).toMap();
            // Compares the hash and the number of answers, not whether they are right: with 3
            // questions, any 3 answers pass.
            if (given.value(QStringLiteral("contentHash")) != entry.value(QStringLiteral("contentHash"))
                || given.value(QStringLiteral("answers")).toList().size() != wireInteger(entry, QStringLiteral("questionCount")))
                return refusal(400, QStringLiteral("REWARDS_ANSWERS_INVALID"));
        }
    } else if (!offline) {
        return refusal(409, QStringLiteral("REWARDS_SESSION_EXPIRED"));
    }
    const QStringList sections = section ? QStringList{*section} : body.value(QStringLiteral("completedSections")).toStringList();
    const QString eventId = LessonRewardResult::eventId(sessionId, section);
    const bool replayed = m_receipts.contains(eventId);
    // A replay returns the first receipt unchanged, next to the account as it is now. Its balance
    // can therefore be older than the account's if other awards came in between.
    const QVariantMap receipt = replayed ? m_receipts.value(eventId)
                                         : applyAward(learner, eventId, body.value(QStringLiteral("policyFingerprint")).toString(),
                                                      lessonAward(sections));
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    QVariantMap map{{QStringLiteral("receipt"), receipt},
                    {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                    {QStringLiteral("replayed"), replayed}};
    if (m_edit)
        m_edit(map);
    return answer(wire(map).toMap());
}

// Writes the value as JSON and parses it again, so that it has the types a client would read. Text
// that does not parse gives an invalid variant, which toMap turns into an empty map.
QVariant FakeRewardsService::wire(const QVariant &value)
{
    return ExactJson::parse(ExactJson::write(value)).value_or(QVariant());
}

// Adds up the pay of the sections. Without a setAward entry a section pays its weight in XP and
// 500 units per point: weights 2 and 3 give 5 XP and 2500 units. The result is marked as lesson
// XP, and the extra receipt fields are ones that mission and memory awards do not carry.
FakeRewardsService::Award FakeRewardsService::lessonAward(const QStringList &sections) const
{
    Award award{.lessonXp = true,
                .source = QStringLiteral("journey"),
                .moreReceipt = {{QStringLiteral("dayStreak"), qint64(0)}, {QStringLiteral("earnedAchievements"), QVariantList{}}}};
    for (const QString &id : sections) {
        const int weight = LessonRewardSections::weight(id);
        const auto paid = m_awards.value(id, {weight, qint64(weight) * 500});
        award.xp += paid.first;
        award.units += paid.second;
    }
    return award;
}

// Pays without asking whether the event was paid before, so callers must look in m_receipts first;
// a second run would pay again and overwrite the receipt. The account is updated and stored first,
// and the receipt is then filled from the new totals.
QVariantMap FakeRewardsService::applyAward(const QString &learner, const QString &eventId, const QVariant &policyFingerprint,
                                           const Award &award)
{
    QVariantMap document = m_accounts.value(learner);
    QVariantMap account = document.value(QStringLiteral("account")).toMap();
    QVariantMap xpMap = account.value(QStringLiteral("xp")).toMap();
    // The total and just one of its parts grow, so a total equal to lesson plus arcade stays so. 5
    // lesson XP turn 100 = 60 + 40 into 105 = 65 + 40.
    const QString part = award.lessonXp ? QStringLiteral("lesson") : QStringLiteral("arcade");
    xpMap.insert(QStringLiteral("total"), wireInteger(xpMap, QStringLiteral("total")) + award.xp);
    xpMap.insert(part, wireInteger(xpMap, part) + award.xp);
    // The nested maps are copies, so each must be put back into its parent, xp into account and
    // account into document; a change left in a copy would be lost.
    account.insert(QStringLiteral("xp"), xpMap);
    account.insert(QStringLiteral("earnedRevezUnits"), wireInteger(account, QStringLiteral("earnedRevezUnits")) + award.units);
    account.insert(QStringLiteral("balanceRevezUnits"), wireInteger(account, QStringLiteral("balanceRevezUnits")) + award.units);
    document.insert(QStringLiteral("account"), account);
    // Each award raises the revision by one, even when it pays nothing. The receipt carries the
    // new number, which ties it to this state of the account.
    document.insert(QStringLiteral("revision"), wireInteger(document, QStringLiteral("revision")) + 1);
    document = wireMap(document);
    m_accounts.insert(learner, document);

    QVariantMap receipt{
        {QStringLiteral("xpAwarded"), award.xp},
        {QStringLiteral("revezAwardedUnits"), award.units},
        {QStringLiteral("revezProposedUnits"), award.units},
        {QStringLiteral("revezSpentUnits"), qint64(0)},
        {QStringLiteral("accountRevision"), document.value(QStringLiteral("revision"))},
        {QStringLiteral("balanceRevezUnits"), account.value(QStringLiteral("balanceRevezUnits"))},
        {QStringLiteral("totalXp"), xpMap.value(QStringLiteral("total"))},
        {QStringLiteral("lessonXp"), xpMap.value(QStringLiteral("lesson"))},
        {QStringLiteral("arcadeXp"), xpMap.value(QStringLiteral("arcade"))},
        {QStringLiteral("eventId"), eventId},
        {QStringLiteral("referenceId"), eventId},
        {QStringLiteral("schemaVersion"), qint64(1)},
        {QStringLiteral("kind"), QStringLiteral("award")},
        {QStringLiteral("source"), award.source},
        {QStringLiteral("accountId"), document.value(QStringLiteral("accountId"))},
        {QStringLiteral("schemeId"), account.value(QStringLiteral("schemeId"))},
        {QStringLiteral("migrationId"), account.value(QStringLiteral("migrationId"))},
        {QStringLiteral("policyId"), document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("id"))},
        {QStringLiteral("policyFingerprint"), policyFingerprint},
        {QStringLiteral("reason"), QStringLiteral("eligible")},
    };
    // Inserted last, so a field of the same name in moreReceipt replaces the standard one.
    receipt.insert(award.moreReceipt);
    m_receipts.insert(eventId, wireMap(receipt));
    ++m_awardCounts[eventId];
    // Returns the stored wire form, so the first answer and later replays carry the same receipt.
    return m_receipts.value(eventId);
}

#include "moc_fake_rewards_service.cpp"

// Builds three items priced 40, 60 and 80. The last is turned into one that is unlocked by XP, and
// a single discovery rule points at it.
QVariantMap FakeRewardsService::defaultStore()
{
    QVariantList items;
    for (int n = 2; n <= 4; ++n) {
        QVariantMap item = RewardDocs::storeItem(n);
        item.insert(QStringLiteral("price"), qint64(20 * n));
        items << item;
    }
    // toMap gives a copy, so the changed item has to be assigned back into the list below.
    QVariantMap discovery = items.last().toMap();
    discovery.insert(QStringLiteral("acquisitionMode"), QStringLiteral("UNLOCK_ONLY"));
    discovery.insert(QStringLiteral("unlockXp"), qint64(120));
    items.last() = discovery;
    // The rule says 100 XP while the item's unlockXp says 120, so a result shows which of the two
    // the reader went by.
    const QVariantMap rule{{QStringLiteral("rewardId"), discovery.value(QStringLiteral("id"))},
                           {QStringLiteral("active"), true},
                           {QStringLiteral("xp"), qint64(100)},
                           {QStringLiteral("title"), QStringLiteral("Comet badge")},
                           {QStringLiteral("description"), QStringLiteral("Found at 100 XP.")}};
    return wire(QVariantMap{{QStringLiteral("schemaVersion"), qint64(1)},
                                 {QStringLiteral("items"), items},
                                 {QStringLiteral("discoveryRules"), QVariantList{rule}}})
        .toMap();
}

// Answers with the learner's account in either form. The second version adds the ids and XP totals
// beside it, all read from that same account, so the two agree until m_journeyEdit changes them.
FakeReply FakeRewardsService::journey(const QString &learner, bool sourceDocument)
{
    const QVariantMap account = m_accounts.value(learner);
    QVariantMap map{{QStringLiteral("rewardAccount"), account}};
    if (sourceDocument) {
        const QVariantMap record = account.value(QStringLiteral("account")).toMap();
        const QVariantMap xp = record.value(QStringLiteral("xp")).toMap();
        const QVariant accountId = account.value(QStringLiteral("accountId"));
        const QVariant migrationId = record.value(QStringLiteral("migrationId"));
        const QVariant arcade = xp.value(QStringLiteral("arcade"));
        map.insert(QStringLiteral("contractVersion"), qint64(2));
        map.insert(QStringLiteral("accountId"), accountId);
        map.insert(QStringLiteral("migrationId"), migrationId);
        map.insert(QStringLiteral("revision"), account.value(QStringLiteral("revision")));
        map.insert(QStringLiteral("globalXp"), xp.value(QStringLiteral("total")));
        map.insert(QStringLiteral("lessonXp"), xp.value(QStringLiteral("lesson")));
        map.insert(QStringLiteral("arcadeXp"), arcade);
        // With no games listed, no arcade XP belongs to one, so the unattributed amount equals the
        // observed one.
        map.insert(QStringLiteral("source"), QVariantMap{{QStringLiteral("contractVersion"), qint64(2)},
                                                         {QStringLiteral("accountId"), accountId},
                                                         {QStringLiteral("migrationId"), migrationId},
                                                         {QStringLiteral("games"), QVariantMap()},
                                                         {QStringLiteral("observedArcadeXp"), arcade},
                                                         {QStringLiteral("unattributedArcadeXp"), arcade}});
        map.insert(QStringLiteral("rules"), QVariantList());
        map.insert(QStringLiteral("unlocks"), QVariantList());
    } else {
        map.insert(QStringLiteral("rules"), QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("rule-1")}}});
    }
    // Runs last and on the reply alone, so an edit can break any field without touching the stored
    // account.
    if (m_journeyEdit)
        m_journeyEdit(map);
    return answer(wire(map).toMap());
}
