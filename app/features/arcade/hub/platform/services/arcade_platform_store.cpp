#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_json_digest.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"
#include "core/async.h"
#include "core/clock.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/keyed_serial_work.h"
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <chrono>

struct ArcadePlatformStore::Owner
{
    QString scope;
    QString playerKey;
    QString key;
    int openedRevision = 0;

    bool isGuest() const
    {
        return scope.startsWith(QLatin1String("guest:")) && playerKey == QLatin1String("arcade_guest");
    }
};

namespace {

using Owner = ArcadePlatformStore::Owner;
using OwnerPtr = std::shared_ptr<const Owner>;

const QString kGuestPlayer = QStringLiteral("arcade_guest");
const QString kInstallationKey = QStringLiteral("arcade_platform_installation_v1");
const QString kScopedPlayerRequired = QStringLiteral("A scoped Arcade player is required.");
const QString kInvalidIdentity = QStringLiteral("Invalid Arcade device identity.");
const QString kIdentityNotSaved = QStringLiteral("The Arcade device identity could not be saved.");
const QString kResultNotSaved = QStringLiteral("The Arcade result could not be saved on this device.");
const QString kRoundMismatch = QStringLiteral("This Arcade result does not match its player or game.");
const QString kRoundChanged = QStringLiteral("This Arcade session was already saved with different results.");
const QString kPackStep = QStringLiteral("This activity does not match the next pack step.");
const QString kJournalFull = QStringLiteral("This device journal is full. Existing Arcade progress is preserved.");
const QString kReadingMismatch = QStringLiteral("This reading result does not match its Arcade player.");
const QString kReadingChanged = QStringLiteral("This reading check was saved with different answers.");
const QString kReadingFull = QStringLiteral("This device assessment journal is full. Saved results are preserved.");
const QString kBatteryMismatch = QStringLiteral("This check does not match its Arcade player.");
const QString kBatteryChanged = QStringLiteral("This check was already saved with different results.");
const QString kBatteryFull = QStringLiteral("This device check journal is full. Results are preserved.");
const QString kLearningFull = QStringLiteral("Learning results are waiting to sync. Your saved history is preserved.");
const QString kInvalidRecordName = QStringLiteral("Invalid practice ID");
const QString kRecordSize = QStringLiteral("Checkpoint size");
const QString kRecordUnreadable = QStringLiteral("The saved practice could not be read.");
const QString kRecordNotSaved = QStringLiteral("Practice could not be saved. Pause and retry.");
const QString kRecordNotUpdated = QStringLiteral("Mission could not be saved. Pause and retry.");

constexpr qint64 kMaxAttempts = 10000;
constexpr qint64 kMaxDurationMs = 14400000;
constexpr auto kClockSlack = std::chrono::seconds(300);

std::function<void()> &beforeSessionWrite()
{
    static std::function<void()> hook;
    return hook;
}

ArcadeTime arcadeNow()
{
    return ArcadeTime(std::chrono::milliseconds(Clock::nowMs()));
}

KeyedSerialWork &journalChains()
{
    return KeyedSerialWork::processWide();
}

// Through the compact text and back, as the journal stores a record.
QVariantMap throughText(const OrderedJsonObject &json)
{
    const std::optional<QVariant> parsed = ExactJson::parse(ExactJson::write(QVariant::fromValue(json)));
    return parsed ? parsed->toMap() : QVariantMap();
}

OrderedJsonObject deepCopy(const OrderedJsonObject &json)
{
    return exact_json::parseKeepingOrder(ExactJson::write(QVariant::fromValue(json)))->value<OrderedJsonObject>();
}

// ---- Scope ---------------------------------------------------------------------------------

bool sessionUnchanged(const Owner &owner)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == owner.openedRevision;
}

// The account the session's tokens name. A journal operation reads the tokens once and checks
// against them as often as it needs to: a session change in between moves the revision.
QCoro::Task<std::optional<QString>> readScope(OwnerPtr owner)
{
    if (!sessionUnchanged(*owner))
        throw ArcadePlatformScopeChanged();
    co_return co_await resolveCurrentSyncScope();
}

void requireScope(const Owner &owner, const std::optional<QString> &scope)
{
    if (!sessionUnchanged(owner))
        throw ArcadePlatformScopeChanged();
    if (scope ? *scope == owner.scope : owner.isGuest())
        return;
    throw ArcadePlatformScopeChanged();
}

QCoro::Task<> checkScope(OwnerPtr owner)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
}

// ---- Installation identifier -------------------------------------------------------------------

QCoro::Task<QString> readInstallationIdentifier()
{
    Preferences &preferences = Preferences::instance();
    if (const std::optional<QString> stored = preferences.getString(kInstallationKey)) {
        static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{32}$"));
        if (!pattern.match(*stored).hasMatch())
            throw FormatException(kInvalidIdentity);
        co_return *stored;
    }
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), 16);
    const QString identifier = QString::fromLatin1(bytes.toHex());
    try {
        preferences.setString(kInstallationKey, identifier);
    } catch (const PreferencesException &) {
        throw StateError(kIdentityNotSaved);
    }
    co_return identifier;
}

QCoro::Task<QString> installationIdentifier()
{
    static SingleFlight<QString> pending;
    co_return co_await pending.run([] { return readInstallationIdentifier(); });
}

// ---- Reading and writing the document ----------------------------------------------------------

// The document last read or written under a journal key, with the text it was read from or
// written as, so the next operation starts from it instead of parsing the text again. It is used
// only while the key holds that very text and the session revision has not moved.
struct CachedJournal
{
    QString text;
    StoredArcadeState state;
};

QHash<QString, CachedJournal> &cachedJournals()
{
    static QHash<QString, CachedJournal> documents;
    static int revision = SessionScopeChanges::revision();
    if (revision != SessionScopeChanges::revision()) {
        documents.clear();
        revision = SessionScopeChanges::revision();
    }
    return documents;
}

bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// A document taken out of the kept ones for a change, so changing it copies nothing. A write keeps
// the new document; an operation that ends before changing it puts it back with keepUnchanged().
struct TakenJournal
{
    std::optional<QString> text;
    StoredArcadeState state;
};

TakenJournal takeState(const Owner &owner)
{
    QHash<QString, CachedJournal> &documents = cachedJournals();
    std::optional<QString> text = Preferences::instance().getString(owner.key);
    const auto cached = documents.find(owner.key);
    if (cached != documents.end() && text && sameText(cached->text, *text)) {
        TakenJournal taken{std::move(text), std::move(cached->state)};
        documents.erase(cached);
        return taken;
    }
    if (cached != documents.end())
        documents.erase(cached);
    if (!text)
        return TakenJournal();
    StoredArcadeState state = StoredArcadeState::read(text->toUtf8(), owner.playerKey);
    return TakenJournal{std::move(text), std::move(state)};
}

void keepUnchanged(const Owner &owner, TakenJournal journal)
{
    if (journal.text)
        cachedJournals().insert(owner.key, CachedJournal{*journal.text, std::move(journal.state)});
}

StoredArcadeState readState(const Owner &owner)
{
    TakenJournal journal = takeState(owner);
    StoredArcadeState state = journal.state;
    keepUnchanged(owner, std::move(journal));
    return state;
}

QCoro::Task<StoredArcadeState> readChecked(OwnerPtr owner)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    co_return readState(*owner);
}

// Checks the account against the tokens read at the start of the operation, then writes with
// nothing awaited in between.
void writeState(const Owner &owner, const std::optional<QString> &scope, const StoredArcadeState &state)
{
    const QString text = QString::fromUtf8(state.write());
    requireScope(owner, scope);
    try {
        Preferences::instance().setString(owner.key, text);
    } catch (const PreferencesException &) {
        cachedJournals().remove(owner.key);
        throw StateError(kResultNotSaved);
    }
    CachedJournal kept{text, state};
    kept.state.learningChanged = false;
    cachedJournals().insert(owner.key, std::move(kept));
    if (state.learningChanged)
        Q_EMIT ArcadeLearningChanges::instance().changed(owner.playerKey);
}

void queueObservation(StoredArcadeState &state, const OrderedJsonObject &observation)
{
    const QString key = observation.value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                        + observation.value(QStringLiteral("id")).toString();
    if (state.learningDigests.contains(key) || state.hasPendingLearning(key))
        return;
    if (state.learningPending.size() >= StoredArcadeState::maxPendingLearning)
        throw StateError(kLearningFull);
    state.queueLearning(key, observation);
}

// ---- Saving a round ----------------------------------------------------------------------------

bool skillsAreKnown(const ArcadeGameSession &round)
{
    return std::all_of(round.skillResults().cbegin(), round.skillResults().cend(),
                       [](const std::pair<QString, double> &skill) {
                           return ArcadeSkillDefinition::byId(skill.first).has_value();
                       });
}

bool roundFitsItsGame(const ArcadeGameSession &round, const Owner &owner, ArcadeTime now)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    return round.playerId() == owner.playerKey && game && game->isLaunchable()
           && !round.extraMetricIs(QStringLiteral("assessmentModule"), 1) && round.difficulty() >= 1
           && round.difficulty() <= game->maxDifficulty && round.attempts() <= kMaxAttempts
           && round.durationMs() <= kMaxDurationMs
           && round.durationMs() <= ArcadeTimeText::wholeMilliseconds(round.startedAt(), round.completedAt()) + 1000
           && round.completedAt() <= now + kClockSlack && skillsAreKnown(round);
}

bool isNextPackStep(const ArcadeGameSession &round, const StoredArcadeState &state)
{
    const ArcadePackActivity &activity = *round.pack();
    const std::optional<SkillPackDefinition> pack = skillPackById(activity.packId);
    if (!pack || activity.packActivityIndex < 0 || activity.packActivityIndex >= pack->games.size()
        || pack->games.at(activity.packActivityIndex) != round.gameId())
        return false;
    qint64 runSoFar = 0;
    for (const ArcadeGameSession &saved : state.sessions) {
        if (!saved.pack() || saved.pack()->packSessionId != activity.packSessionId)
            continue;
        ++runSoFar;
        if (saved.pack()->packId != activity.packId || saved.language() != round.language()
            || saved.pack()->packActivityIndex >= activity.packActivityIndex
            || saved.completedAt() > round.startedAt())
            return false;
    }
    return runSoFar == activity.packActivityIndex;
}

void advanceStreak(StoredArcadeState &state, const ArcadeGameSession &round)
{
    const QString day = ArcadeChallengeService::dayKey(round.completedAt());
    if (state.lastPlayDay && day <= *state.lastPlayDay)
        return;
    bool nextDay = false;
    if (state.lastPlayDay) {
        const auto last = ArcadeChallengeService::dayFromKey(*state.lastPlayDay);
        const auto current = ArcadeChallengeService::dayFromKey(day);
        nextDay = last && current && (*current - *last).count() == 1;
    }
    state.currentStreak = nextDay ? state.currentStreak + 1 : 1;
    state.bestStreak = std::max(state.bestStreak, state.currentStreak);
    state.lastPlayDay = day;
}

void sortByCompletion(QList<ArcadeGameSession> &rounds)
{
    std::stable_sort(rounds.begin(), rounds.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });
}

QCoro::Task<ArcadePlatformSnapshot> saveSessionIn(OwnerPtr owner, ArcadeGameSession given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const ArcadeGameSession round = ArcadeGameSession::fromJson(throughText(given.toJson()));
    const ArcadeTime now = arcadeNow();
    if (!roundFitsItsGame(round, *owner, now))
        throw FormatException(kRoundMismatch);
    const OrderedJsonObject observation = ArcadePlatformStore::learningObservation(round);
    const ArcadeGameDefinition game = *ArcadeGameRepository::byId(round.gameId());

    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    const QString digest = arcade_digest::canonical(round.withPracticeXp(0).toJson());
    if (const auto known = state.sessionDigests.constFind(round.sessionId()); known != state.sessionDigests.cend()) {
        if (*known == digest) {
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kRoundChanged);
    }
    if (round.pack() && !isNextPackStep(round, state))
        throw FormatException(kPackStep);
    if (state.sessionDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kJournalFull);

    const QString today = ArcadeChallengeService::dayKey(now);
    if (!state.practiceDay || today > *state.practiceDay) {
        state.practiceDay = today;
        state.practiceDayXp = 0;
        state.practiceGameDayXp.clear();
    }
    const qint64 base = game.ownRewards || game.isCheck ? 0 : ArcadeProgressionService::practiceXpFor(round);
    const qint64 gameToday = state.practiceGameDayXp.value(round.gameId(), 0);
    const qint64 award = std::min({base, std::max<qint64>(0, ArcadePlatformStore::dailyXpCap - state.practiceDayXp),
                                   std::max<qint64>(0, ArcadePlatformStore::gameDailyXpCap - gameToday)});
    const ArcadeGameSession awarded = round.withPracticeXp(award);

    queueObservation(state, observation);
    state.sessions.append(awarded);
    if (awarded.pack()) {
        const SkillPackProgress progress =
            SkillPackProgressService::progress(*skillPackById(awarded.pack()->packId), state.sessions);
        if (!progress.completed().isEmpty())
            state.achievements.insert(arcade_achievement::firstBoosterSession);
    }
    sortByCompletion(state.sessions);
    state.sessionDigests.insert(round.sessionId(), digest);
    state.practiceXp += award;
    state.practiceDayXp += award;
    state.practiceGameDayXp.insert(round.gameId(), gameToday + award);
    if (ArcadeChallengeService::isQualifyingMission(awarded))
        advanceStreak(state, awarded);
    for (const QString &achievement : ArcadeChallengeService::achievements(state.sessions, state.bestStreak))
        state.achievements.insert(achievement);
    const ArcadeDailyChallengeState challenge =
        ArcadeChallengeService::daily(state.sessions, now, state.claimedChallenges);
    if (!challenge.claimed && challenge.progress >= challenge.target) {
        state.claimedChallenges.insert(challenge.id);
        const qint64 bonus = std::min<qint64>(
            challenge.reward, std::max<qint64>(0, ArcadePlatformStore::dailyXpCap - state.practiceDayXp));
        state.practiceXp += bonus;
        state.practiceDayXp += bonus;
    }
    if (state.sessions.size() > StoredArcadeState::maxSessions)
        state.sessions.remove(0, state.sessions.size() - StoredArcadeState::maxSessions);

    if (beforeSessionWrite())
        beforeSessionWrite()();
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

// ---- Saving checks -----------------------------------------------------------------------------

QCoro::Task<ArcadePlatformSnapshot> saveAssessmentIn(OwnerPtr owner, QuickReadingCheckResult given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const QuickReadingCheckResult check = QuickReadingCheckResult::fromJson(throughText(given.toJson()));
    const ArcadeGameSession &round = check.session();
    const ArcadeTime now = arcadeNow();
    const qint64 readingMs = std::chrono::duration_cast<std::chrono::milliseconds>(check.readingDuration()).count();
    if (round.playerId() != owner->playerKey || round.gameId() != QLatin1String("quick_reading_check")
        || round.durationMs() < readingMs || round.completedAt() > now + kClockSlack)
        throw FormatException(kReadingMismatch);

    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    const QString digest = arcade_digest::canonical(check.toJson());
    if (const auto known = state.assessmentDigests.constFind(round.sessionId());
        known != state.assessmentDigests.cend()) {
        if (*known == digest) {
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kReadingChanged);
    }
    if (state.assessmentDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kReadingFull);
    queueObservation(state, ArcadePlatformStore::learningObservation(round));
    state.assessmentDigests.insert(round.sessionId(), digest);
    state.assessmentResults.append(check);
    std::stable_sort(state.assessmentResults.begin(), state.assessmentResults.end(),
                     [](const QuickReadingCheckResult &a, const QuickReadingCheckResult &b) {
                         return a.session().completedAt() < b.session().completedAt();
                     });
    if (state.assessmentResults.size() > StoredArcadeState::maxChecks)
        state.assessmentResults.remove(0, state.assessmentResults.size() - StoredArcadeState::maxChecks);
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

QCoro::Task<ArcadePlatformSnapshot> saveBatteryIn(OwnerPtr owner, ArcadeAssessmentResult given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const ArcadeAssessmentResult check = ArcadeAssessmentResult::fromJson(throughText(given.toJson()));
    const ArcadeTime now = arcadeNow();
    if (check.playerId() != owner->playerKey || check.completedAt() > now + kClockSlack)
        throw FormatException(kBatteryMismatch);

    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    const QString digest = arcade_digest::canonical(check.toJson());
    if (const auto known = state.batteryDigests.constFind(check.resultId()); known != state.batteryDigests.cend()) {
        if (*known == digest) {
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kBatteryChanged);
    }
    if (state.batteryDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kBatteryFull);
    queueObservation(state, ArcadePlatformStore::batteryObservation(check));
    state.batteryDigests.insert(check.resultId(), digest);
    state.batteryResults.append(check);
    std::stable_sort(state.batteryResults.begin(), state.batteryResults.end(),
                     [](const ArcadeAssessmentResult &a, const ArcadeAssessmentResult &b) {
                         return a.completedAt() < b.completedAt();
                     });
    if (state.batteryResults.size() > StoredArcadeState::maxChecks)
        state.batteryResults.remove(0, state.batteryResults.size() - StoredArcadeState::maxChecks);
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

// ---- Profile, learning queue ---------------------------------------------------------------------

QCoro::Task<ArcadePlatformSnapshot> loadIn(OwnerPtr owner)
{
    co_await journalChains().tail(owner->key);
    const StoredArcadeState state = co_await readChecked(owner);
    co_return ArcadePlatformSnapshot(state, arcadeNow());
}

QCoro::Task<bool> hasSavedProfileIn(OwnerPtr owner)
{
    co_await journalChains().tail(owner->key);
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    co_return Preferences::instance().contains(owner->key);
}

QCoro::Task<ArcadePlatformSnapshot> saveProfileIn(OwnerPtr owner, ArcadeProfile given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const ArcadeProfile profile = ArcadeProfile::fromJson(throughText(given.toJson()));
    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    state.profile = profile;
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, arcadeNow());
}

QCoro::Task<QList<OrderedJsonObject>> pendingLearningIn(OwnerPtr owner)
{
    co_await journalChains().tail(owner->key);
    const StoredArcadeState state = co_await readChecked(owner);
    QList<OrderedJsonObject> batch;
    for (const auto &[key, observation] : state.learningPending) {
        if (batch.size() == ArcadePlatformStore::pendingLearningBatch)
            break;
        batch.append(deepCopy(observation));
    }
    co_return batch;
}

QCoro::Task<> acknowledgeLearningIn(OwnerPtr owner, QList<OrderedJsonObject> sentItems, QSet<QString> acceptedKeys)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    for (const OrderedJsonObject &item : sentItems) {
        const QString key = item.value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                            + item.value(QStringLiteral("id")).toString();
        if (!acceptedKeys.contains(key) || !state.hasPendingLearning(key))
            continue;
        const auto pending = std::find_if(state.learningPending.begin(), state.learningPending.end(),
                                          [&](const auto &entry) { return entry.first == key; });
        const QString digest = arcade_digest::canonical(item);
        if (arcade_digest::canonical(pending->second) != digest)
            continue;
        state.learningDigests.insert(key, digest);
        state.learningPending.erase(pending);
        state.learningPendingKeys.remove(key);
    }
    state.learningChanged = false;
    writeState(*owner, scope, state);
}

// ---- Journal records ---------------------------------------------------------------------------

QString recordKey(const Owner &owner, const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_-]{0,79}$"));
    if (!pattern.match(name).hasMatch())
        throw FormatException(kInvalidRecordName);
    return owner.key + QStringLiteral("_factory_v1_") + name;
}

std::optional<QVariantMap> readRecord(const QString &key)
{
    const std::optional<QString> text = Preferences::instance().getString(key);
    if (!text)
        return std::nullopt;
    if (text->size() > ArcadePlatformStore::maxRecordCharacters)
        throw FormatException(kRecordSize);
    const std::optional<QVariant> parsed = ExactJson::parse(text->toUtf8());
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(kRecordUnreadable);
    return parsed->toMap();
}

QString encodeRecord(const QVariant &record)
{
    const QString text = QString::fromUtf8(ExactJson::write(record));
    if (text.size() > ArcadePlatformStore::maxRecordCharacters)
        throw FormatException(kRecordSize);
    return text;
}

void writeRecord(const QString &key, const QString &text, const QString &refused)
{
    try {
        Preferences::instance().setString(key, text);
    } catch (const PreferencesException &) {
        throw StateError(refused);
    }
}

QCoro::Task<std::optional<QVariantMap>> factoryCheckpointIn(OwnerPtr owner, QString name)
{
    const QString key = recordKey(*owner, name);
    co_await checkScope(owner);
    co_await checkScope(owner);
    co_return readRecord(key);
}

QCoro::Task<> saveFactoryCheckpointIn(OwnerPtr owner, QString name, QVariant record)
{
    const QString key = recordKey(*owner, name);
    const QString text = encodeRecord(record);
    co_await checkScope(owner);
    co_await checkScope(owner);
    writeRecord(key, text, kRecordNotSaved);
    co_await checkScope(owner);
}

QCoro::Task<QVariantMap> updateFactoryCheckpointIn(OwnerPtr owner, QString name,
                                                   ArcadePlatformStore::CheckpointUpdate update)
{
    const QString key = recordKey(*owner, name);
    co_await checkScope(owner);
    co_await checkScope(owner);
    const std::optional<QVariantMap> current = readRecord(key);
    const QVariant next = co_await update(current);
    const QString text = encodeRecord(next);
    co_await checkScope(owner);
    writeRecord(key, text, kRecordNotUpdated);
    co_await checkScope(owner);
    const std::optional<QVariant> written = ExactJson::parse(text.toUtf8());
    if (!written || written->typeId() != QMetaType::QVariantMap)
        throw FormatException(kRecordUnreadable);
    co_return written->toMap();
}

QVariant stageMetric(const ArcadeGameSession &round, const char *name)
{
    const QVariant value = round.extraMetric(QString::fromLatin1(name));
    if (!value.isValid())
        throw FormatException(kRoundMismatch);
    return value;
}

} // namespace

ArcadeLearningChanges &ArcadeLearningChanges::instance()
{
    static ArcadeLearningChanges changes;
    return changes;
}

QCoro::Task<ArcadePlatformStore> ArcadePlatformStore::forPlayer(QString playerKey)
{
    std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope) {
        if (playerKey != kGuestPlayer)
            throw ArcadePlatformScopeChanged();
        scope = QStringLiteral("guest:") + co_await installationIdentifier();
    }
    auto owner = std::make_shared<Owner>();
    owner->openedRevision = SessionScopeChanges::revision();
    if (scope->isEmpty() || scope->size() > 1000 || playerKey.isEmpty() || playerKey.size() > 200)
        throw ArgumentError(kScopedPlayerRequired);
    owner->scope = *scope;
    owner->playerKey = playerKey;
    owner->key = QStringLiteral("arcade_platform_v1_") + arcade_digest::ofCompact(QVariantList{*scope, playerKey});
    co_return ArcadePlatformStore(std::move(owner));
}

const QString &ArcadePlatformStore::scope() const { return m_owner->scope; }
const QString &ArcadePlatformStore::playerKey() const { return m_owner->playerKey; }
const QString &ArcadePlatformStore::key() const { return m_owner->key; }
int ArcadePlatformStore::openedRevision() const { return m_owner->openedRevision; }

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::load() const
{
    return loadIn(m_owner);
}

QCoro::Task<bool> ArcadePlatformStore::hasSavedProfile() const
{
    return hasSavedProfileIn(m_owner);
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveProfile(ArcadeProfile profile) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, profile] { return saveProfileIn(owner, profile); });
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveSession(ArcadeGameSession round) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, round] { return saveSessionIn(owner, round); });
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveAssessment(QuickReadingCheckResult check) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, check] { return saveAssessmentIn(owner, check); });
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveBatteryAssessment(ArcadeAssessmentResult check) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, check] { return saveBatteryIn(owner, check); });
}

QCoro::Task<QList<OrderedJsonObject>> ArcadePlatformStore::pendingLearning() const
{
    return pendingLearningIn(m_owner);
}

QCoro::Task<> ArcadePlatformStore::acknowledgeLearning(QList<OrderedJsonObject> sentItems,
                                                      QSet<QString> acceptedKeys) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, sentItems, acceptedKeys] {
        return acknowledgeLearningIn(owner, sentItems, acceptedKeys);
    });
}

QCoro::Task<std::optional<QVariantMap>> ArcadePlatformStore::factoryCheckpoint(QString name) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, name] { return factoryCheckpointIn(owner, name); });
}

QCoro::Task<> ArcadePlatformStore::saveFactoryCheckpoint(QString name, QVariant record) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, name, record] {
        return saveFactoryCheckpointIn(owner, name, record);
    });
}

QCoro::Task<QVariantMap> ArcadePlatformStore::updateFactoryCheckpoint(QString name, CheckpointUpdate update) const
{
    return journalChains().run(m_owner->key, [owner = m_owner, name, update] {
        return updateFactoryCheckpointIn(owner, name, update);
    });
}

std::function<QCoro::Task<>()> ArcadePlatformStore::checkOwner() const
{
    return [owner = m_owner] { return checkScope(owner); };
}

void ArcadePlatformStore::setBeforeSessionWriteForTesting(std::function<void()> hook)
{
    beforeSessionWrite() = std::move(hook);
}

OrderedJsonObject ArcadePlatformStore::learningObservation(const ArcadeGameSession &round,
                                                          const ArcadeLearningOverrides &overrides)
{
    static const QStringList checkGames = {QStringLiteral("quick_reading_check"), QStringLiteral("memory_check"),
                                           QStringLiteral("attention_profile"), QStringLiteral("maths_profile")};
    const QString id = overrides.id.value_or(round.sessionId());
    const QString gameId = overrides.gameId.value_or(round.gameId());
    OrderedJsonObject observation;
    observation.insert(QStringLiteral("id"), id);
    observation.insert(QStringLiteral("kind"),
                       checkGames.contains(gameId) ? QStringLiteral("check") : QStringLiteral("practice"));
    observation.insert(QStringLiteral("gameId"), gameId);
    observation.insert(QStringLiteral("startedAt"), ArcadeTimeText::write(round.startedAt()));
    observation.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(round.completedAt()));
    observation.insert(QStringLiteral("durationMs"), qlonglong(round.durationMs()));
    observation.insert(QStringLiteral("difficulty"), qlonglong(round.difficulty()));
    observation.insert(QStringLiteral("language"), round.language());
    observation.insert(QStringLiteral("correct"), qlonglong(round.correct()));
    observation.insert(QStringLiteral("incorrect"), qlonglong(round.incorrect()));
    observation.insert(QStringLiteral("attempts"), qlonglong(round.attempts()));
    observation.insert(QStringLiteral("protocol"), overrides.protocol.value_or(round.measurementVersion()));
    observation.insert(QStringLiteral("adaptive"), round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 1));
    if (round.extraMetricIs(QStringLiteral("launchVersion"), 1) || round.extraMetricIs(QStringLiteral("launchVersion"), 2)) {
        OrderedJsonObject stage;
        stage.insert(QStringLiteral("version"), qlonglong(round.extraMetric(QStringLiteral("launchVersion")).toDouble()));
        stage.insert(QStringLiteral("level"), stageMetric(round, "launchLevel"));
        stage.insert(QStringLiteral("stage"), stageMetric(round, "launchStage"));
        const QVariant grade = round.extraMetric(QStringLiteral("grade"));
        if (grade.isValid())
            stage.insert(QStringLiteral("grade"), grade);
        stage.insert(QStringLiteral("completed"), round.extraMetricIs(QStringLiteral("stageComplete"), 1));
        stage.insert(QStringLiteral("revezUnits"), qlonglong(round.revezEarnedUnits()));
        stage.insert(QStringLiteral("rewardConfirmed"), round.extraMetricIs(QStringLiteral("rewardConfirmed"), 1));
        observation.insert(QStringLiteral("arcadeStage"), QVariant::fromValue(stage));
    }
    if (const std::optional<double> accuracy = round.measuredAccuracy())
        observation.insert(QStringLiteral("accuracy"), *accuracy);
    observation.insert(QStringLiteral("contentVersion"), round.contentVersion());
    if (round.pack()) {
        observation.insert(QStringLiteral("packId"), round.pack()->packId);
        observation.insert(QStringLiteral("packRunId"), round.pack()->packSessionId);
    }
    if (overrides.modules)
        observation.insert(QStringLiteral("modules"), *overrides.modules);
    return observation;
}

OrderedJsonObject ArcadePlatformStore::batteryObservation(const ArcadeAssessmentResult &check)
{
    QVariantList modules;
    qint64 correct = 0;
    qint64 incorrect = 0;
    qint64 attempts = 0;
    for (const ArcadeGameSession &module : check.modules()) {
        OrderedJsonObject entry;
        entry.insert(QStringLiteral("gameId"), module.gameId());
        entry.insert(QStringLiteral("correct"), qlonglong(module.correct()));
        entry.insert(QStringLiteral("incorrect"), qlonglong(module.incorrect()));
        entry.insert(QStringLiteral("attempts"), qlonglong(module.attempts()));
        entry.insert(QStringLiteral("difficulty"), qlonglong(module.difficulty()));
        entry.insert(QStringLiteral("language"), module.language());
        entry.insert(QStringLiteral("protocol"), module.measurementVersion());
        entry.insert(QStringLiteral("contentVersion"), module.contentVersion());
        if (module.reactionTimeMedian())
            entry.insert(QStringLiteral("reactionTimeMedian"), *module.reactionTimeMedian());
        modules.append(QVariant::fromValue(entry));
        correct += module.correct();
        incorrect += module.incorrect();
        attempts += module.attempts();
    }
    OrderedJsonObject observation = learningObservation(
        check.modules().constFirst(),
        ArcadeLearningOverrides{check.resultId(), check.assessmentId(), check.protocolVersion(), modules});
    observation.insert(QStringLiteral("startedAt"), ArcadeTimeText::write(check.startedAt()));
    observation.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(check.completedAt()));
    observation.insert(QStringLiteral("durationMs"), qlonglong(check.durationMs()));
    observation.insert(QStringLiteral("correct"), qlonglong(correct));
    observation.insert(QStringLiteral("incorrect"), qlonglong(incorrect));
    observation.insert(QStringLiteral("attempts"), qlonglong(attempts));
    return observation;
}
