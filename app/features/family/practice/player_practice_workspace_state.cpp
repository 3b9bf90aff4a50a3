/*
 * Holds everything the practice workspace shows and changes for one child, and talks to the family
 * service for it. load() fetches the workspace document and apply() turns its saved plan into
 * picks on the first success; the setters then edit those picks, and send() saves the plan and
 * creates one mission per paid pick. Each step is tied to the session revision taken at
 * construction: once it differs, current() is false and edits, loads and sends stop. Coroutines
 * therefore check after each wait that the object still lives and, before using a result, that it
 * is still current. Views redraw on changed().
 */
#include "features/family/practice/player_practice_workspace_state.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/family/client/family_records.h"
#include "kit/zori/zori_presentation_cache.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QPointer>
#include <QUuid>

const QString PlayerPracticeWorkspaceState::kConnectText = QStringLiteral("Connect to load this player’s practice plan.");
const QString PlayerPracticeWorkspaceState::kAccountChanged = QStringLiteral("Your account changed. Reopen this player.");
// The amounts on offer. setStars() refuses any other number, so an amount must be listed here
// before a view can use it.
const QList<int> PlayerPracticeWorkspaceState::kStarChoices{1, 2, 3, 5, 10, 20};
// Accuracy in percent. Zero asks for completion alone, and setTarget() refuses values outside this
// list.
const QList<int> PlayerPracticeWorkspaceState::kTargetChoices{0, 50, 75, 90, 100};

namespace {
const QString kDiraziru = QStringLiteral("diraziru");
const QString kHangman = QStringLiteral("hangman");
// Used for a mission when the workspace document names no time zone.
const QString kDefaultTimeZone = QStringLiteral("Africa/Johannesburg");

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Accepts a JSON number without a fraction: 3 gives 3, while 3.5 and the text "3" give nothing.
// Callers can compare the result directly with a level, since an empty optional equals no number.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    return int(number);
}
} // namespace

// Mission mode is pinned to the practice plan, tab 1. Otherwise the requested tab is forced into 0
// to 4, so 9 opens tab 4 and -1 opens tab 0.
PlayerPracticeWorkspaceState::PlayerPracticeWorkspaceState(PracticeWorkspaceInputs inputs, QObject *parent)
    : QObject(parent),
      m_inputs(std::move(inputs)),
      m_playerPath(FamilyRepository::path({m_inputs.familyId, QStringLiteral("players"), m_inputs.playerId})),
      m_revision(SessionScopeChanges::revision()),
      m_tab(m_inputs.missionMode ? 1 : qBound(0, m_inputs.initialTab, 4)),
      m_insightsOpened(m_tab == 2)
{
    m_visitedTabs.insert(m_tab);
    // A remembered document lets the workspace show something before the first answer arrives. It
    // is not passed to apply(), so no picks are seeded from it and the first successful load still
    // does that.
    if (const std::optional<QVariantMap> cached = ZoriPresentationCache::read(cacheKey()))
        m_workspace = QJsonObject::fromVariantMap(*cached);
    m_listener = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                         [this] { onRevisionChanged(); });
}

PlayerPracticeWorkspaceState::~PlayerPracticeWorkspaceState()
{
    close();
}

QStringList PlayerPracticeWorkspaceState::pickableGames()
{
    QStringList games;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::playable())
        games.append(game.id);
    return games;
}

bool PlayerPracticeWorkspaceState::pickable(const QString &game)
{
    return pickableGames().contains(game);
}

// Empty for a game that is not playable. Callers that take the first level check pickable()
// beforehand, because constFirst() may not be used on an empty list.
QList<int> PlayerPracticeWorkspaceState::levels(const QString &game)
{
    if (!pickable(game))
        return {};
    return DevelopmentalCatalogue::byId(game).steps;
}

// One game goes by two ids: "diraziru" from the service becomes "hangman" here, and serviceGame()
// turns it back. Other ids pass through both unchanged.
QString PlayerPracticeWorkspaceState::catalogueGame(const QString &game)
{
    return game == kDiraziru ? kHangman : game;
}

QString PlayerPracticeWorkspaceState::serviceGame(const QString &game)
{
    return game == kHangman ? kDiraziru : game;
}

QString PlayerPracticeWorkspaceState::cacheKey() const
{
    return QStringLiteral("practice-workspace:") + m_playerPath;
}

// The pointer leads into m_picks and holds until a pick is added or removed, so look it up again
// after a wait or after putPick().
const PracticePick *PlayerPracticeWorkspaceState::pick(const QString &game) const
{
    for (const PracticePick &pick : m_picks) {
        if (pick.game == game)
            return &pick;
    }
    return nullptr;
}

PracticePick *PlayerPracticeWorkspaceState::findPick(const QString &game)
{
    return const_cast<PracticePick *>(std::as_const(*this).pick(game));
}

// The base test for every action. It fails after close(), after the session revision has moved on,
// and while the session is reported as not steady.
bool PlayerPracticeWorkspaceState::current() const
{
    return !m_closed && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

bool PlayerPracticeWorkspaceState::editable() const
{
    return current() && !m_loading && !m_sending && !m_error;
}

// Compares with a real JSON true, so a missing field or the text "true" counts as no permission.
bool PlayerPracticeWorkspaceState::canManage() const
{
    return m_workspace && m_workspace->value(QStringLiteral("canManage")) == QJsonValue(true);
}

// "Afrikaans" and "AF" both give "af" after lowercasing. Everything else, including a missing
// document or field, gives "en".
QString PlayerPracticeWorkspaceState::defaultLanguage() const
{
    if (!m_workspace)
        return QStringLiteral("en");
    const QString language = m_workspace->value(QStringLiteral("player")).toObject().value(QStringLiteral("language")).toString().toLower();
    return language == QLatin1String("af") || language == QLatin1String("afrikaans") ? QStringLiteral("af") : QStringLiteral("en");
}

// Choosing games, levels and languages stays possible during a load or after an error, since those
// choices need no answer from the service.
bool PlayerPracticeWorkspaceState::picksEditable() const
{
    return current() && !m_sending && !m_accessLost;
}

// Reward changes also need a finished load without an error, because whether a reward exists is
// read from the workspace document.
bool PlayerPracticeWorkspaceState::paidChangeAllowed() const
{
    return picksEditable() && !m_loading && !m_error;
}

// Clearing m_sent lets send() run again after a successful send, and m_edited keeps a first load
// that arrives late from adding the saved plan to the parent's own choices.
void PlayerPracticeWorkspaceState::markEdited()
{
    m_sent = false;
    m_notice.reset();
    m_edited = true;
}

// A changed pick is a different mission, so it gets a new request id and loses its stored command
// and confirmation. Keeping the old command would send the earlier level or amount again.
void PlayerPracticeWorkspaceState::touch(PracticePick &pick)
{
    pick.requestId = newRequestId();
    pick.command.reset();
    pick.confirmed = false;
    markEdited();
}

// Keeps at most one pick per game: an existing one is replaced and the new one goes to the end. It
// does not mark the plan as edited, because apply() uses it for seeding; callers acting for the
// user call markEdited() themselves.
void PlayerPracticeWorkspaceState::putPick(PracticePick pick)
{
    m_picks.removeIf([&](const PracticePick &held) { return held.game == pick.game; });
    pick.requestId = newRequestId();
    m_picks.append(std::move(pick));
}

// Asks for the full workspace first and, if the service does not have that route, for the older
// home document. Results are gathered in locals and written to the members at the end, after the
// session has been checked once more.
QCoro::Task<> PlayerPracticeWorkspaceState::load()
{
    if (!current() || m_sending)
        co_return;
    const QPointer<PlayerPracticeWorkspaceState> self(this);
    // Copies kept by the coroutine, so the requests do not depend on the members while the object
    // may be destroyed during a wait.
    const FamilyRepository client = m_inputs.client;
    const QString path = m_playerPath;
    const QString playerId = m_inputs.playerId;
    m_loading = true;
    Q_EMIT changed();

    std::optional<QJsonObject> document;
    std::optional<FamilyRequestException> refused;
    bool missingRoute = false;
    bool older = false;
    bool activitiesKnown = true;
    bool sessionChanged = false;
    try {
        document = co_await client.request(path + QStringLiteral("/learning/workspace"));
    } catch (const SessionChangedError &) {
        sessionChanged = true;
    } catch (const FamilyRequestException &error) {
        if (error.routeUnavailable())
            missingRoute = true;
        refused = error;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (missingRoute && current()) {
        // The missing route has served its purpose. If it stayed here, a lost connection in the
        // second request would be reported with the first request's message and status.
        refused.reset();
        try {
            QJsonObject home = co_await client.request(path + QStringLiteral("/zori"));
            // The answer must have the known format and name this very player. Otherwise the throw
            // leaves the document empty and the load ends with the connect message.
            if (home.value(QStringLiteral("format")) != QJsonValue(QStringLiteral("zori-home-v1"))
                || home.value(QStringLiteral("player")).toObject().value(QStringLiteral("playerId")) != QJsonValue(playerId))
                throw FormatException(QStringLiteral("Unexpected player response"));
            // The older document keeps this permission under its capabilities. Copying it to the
            // field canManage() reads lets the rest of the class treat both documents alike, and
            // the cached copy carries it too.
            home.insert(QStringLiteral("canManage"),
                        home.value(QStringLiteral("capabilities")).toObject().value(QStringLiteral("create")) == QJsonValue(true));
            older = true;
            // An empty list still counts as known: the service can describe activities but has
            // none for this player. A missing list means it cannot describe them.
            activitiesKnown = home.value(QStringLiteral("practiceActivities")).isArray();
            document = home;
        } catch (const SessionChangedError &) {
            sessionChanged = true;
        } catch (const FamilyRequestException &error) {
            refused = error;
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    if (!current())
        co_return;
    if (document) {
        m_olderService = older;
        m_practiceActivitiesKnown = activitiesKnown;
        ZoriPresentationCache::remember(cacheKey(), document->toVariantMap());
        apply(*document);
    } else {
        const std::optional<int> status = refused ? refused->status() : std::nullopt;
        // These refusals mean the stored document may no longer be shown, so it goes from the
        // cache and from memory. Other failures, such as a lost connection, keep the last document
        // on screen beside the error.
        if (status == 401 || status == 403 || status == 404) {
            ZoriPresentationCache::forget(cacheKey());
            m_workspace.reset();
            // A 404 for the route itself says nothing about the player, so it does not count as
            // lost access.
            if (!refused->routeUnavailable())
                m_accessLost = true;
        }
        m_error = sessionChanged ? kAccountChanged : refused ? refused->message() : kConnectText;
    }
    m_loading = false;
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::apply(const QJsonObject &document)
{
    m_workspace = document;
    m_error.reset();
    m_accessLost = false;
    // Later loads refresh the document but leave the picks alone. The same holds for a first load
    // that comes after an edit, so a refresh does not undo what the parent chose.
    if (m_seeded || m_edited) {
        m_seeded = true;
        return;
    }
    m_seeded = true;
    const QString language = defaultLanguage();
    // The game the workspace was opened for goes in first. If the saved plan holds the same game,
    // the loop below replaces this pick with the saved level and language.
    if (m_inputs.initialGame) {
        const QString game = catalogueGame(*m_inputs.initialGame);
        if (pickable(game))
            putPick(PracticePick{.game = game, .band = levels(game).constFirst(), .language = language});
    }
    // Mission mode starts without the saved plan's games as picks. focusPlan() carries their
    // entries over when it builds the plan to save.
    if (m_inputs.missionMode)
        return;
    for (const QJsonValue &value : document.value(QStringLiteral("focusPlan")).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QString game = catalogueGame(entry.value(QStringLiteral("gameId")).toString());
        if (!pickable(game))
            continue;
        // A saved level is kept if the game still has it. With steps 1, 2 and 3, a saved 2 stays
        // 2, while 7, 2.5 or a missing value becomes 1.
        const QList<int> steps = levels(game);
        const std::optional<int> band = wholeNumber(entry.value(QStringLiteral("band")));
        const QString entryLanguage = entry.value(QStringLiteral("language")).toString();
        putPick(PracticePick{.game = game,
                             .band = band && steps.contains(*band) ? *band : steps.constFirst(),
                             .language = entryLanguage == QLatin1String("af") || entryLanguage == QLatin1String("en")
                                 ? entryLanguage
                                 : language});
    }
}

void PlayerPracticeWorkspaceState::selectTab(int tab)
{
    if (tab < 0 || tab > 4 || tab == m_tab)
        return;
    m_tab = tab;
    m_visitedTabs.insert(tab);
    if (tab == 2)
        m_insightsOpened = true;
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::toggleGame(const QString &game)
{
    if (!picksEditable() || !pickable(game))
        return;
    // Unticking drops the whole pick with its level and reward, so ticking again starts from the
    // first level and the default language.
    if (pick(game))
        m_picks.removeIf([&](const PracticePick &held) { return held.game == game; });
    else
        putPick(PracticePick{.game = game, .band = levels(game).constFirst(), .language = defaultLanguage()});
    markEdited();
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::setLevel(const QString &game, int band)
{
    PracticePick *held = findPick(game);
    if (!picksEditable() || !held || held->band == band || !levels(game).contains(band))
        return;
    held->band = band;
    // Rewards are matched by level and language together, so one found for the old level may not
    // exist for the new one. The parent has to add it again; setLanguage() does the same.
    held->stars = 0;
    touch(*held);
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::setLanguage(const QString &game, const QString &language)
{
    PracticePick *held = findPick(game);
    if (!picksEditable() || !held || held->language == language
        || (language != QLatin1String("en") && language != QLatin1String("af")))
        return;
    held->language = language;
    held->stars = 0;
    touch(*held);
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::setZori(const QString &game, bool on)
{
    PracticePick *held = findPick(game);
    // Switching off stays possible without options: that is the way out the unavailable text names.
    if (!paidChangeAllowed() || !held || (held->stars > 0) == on || (on && zoriOptions(*held).isEmpty()))
        return;
    // Turning on starts at one. The guard above also means that turning on a reward already set to
    // 5 changes nothing and keeps the 5.
    held->stars = on ? 1 : 0;
    touch(*held);
    Q_EMIT changed();
}

// Does not require the reward to be on already: an amount from the list also turns an unpaid pick
// into a paid one, provided an activity matches.
void PlayerPracticeWorkspaceState::setStars(const QString &game, int stars)
{
    PracticePick *held = findPick(game);
    if (!paidChangeAllowed() || !held || held->stars == stars || !kStarChoices.contains(stars)
        || zoriOptions(*held).isEmpty())
        return;
    held->stars = stars;
    touch(*held);
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::setTarget(const QString &game, int percent)
{
    PracticePick *held = findPick(game);
    if (m_inputs.missionMode || !paidChangeAllowed() || !held || held->minimumAccuracy == percent
        || !kTargetChoices.contains(percent))
        return;
    held->minimumAccuracy = percent;
    touch(*held);
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::pickFromInsights(const QString &game)
{
    if (!picksEditable() || !pickable(game))
        return;
    putPick(PracticePick{.game = game, .band = levels(game).constFirst(), .language = defaultLanguage()});
    markEdited();
    selectTab(1);
    // selectTab() emits nothing if the plan tab is already the current one, so the new pick is
    // announced here as well.
    Q_EMIT changed();
}

void PlayerPracticeWorkspaceState::pickPracticeRow(const QString &game, int difficulty, const QString &language)
{
    const QString catalogue = catalogueGame(game);
    if (!picksEditable() || !pickable(catalogue))
        return;
    putPick(PracticePick{.game = catalogue,
                         .band = DevelopmentalCatalogue::byId(catalogue).compatibleStep(difficulty),
                         .language = language == QLatin1String("af") ? QStringLiteral("af") : QStringLiteral("en")});
    markEdited();
    selectTab(1);
    Q_EMIT changed();
}

// Lists the activities that match game, level and language exactly, under the service's id for the
// game. An empty list means no reward can be given for this pick, which setZori(), setStars() and
// send() all rely on.
QList<QJsonObject> PlayerPracticeWorkspaceState::zoriOptions(const PracticePick &pick) const
{
    QList<QJsonObject> options;
    if (!m_workspace)
        return options;
    const QString game = serviceGame(pick.game);
    for (const QJsonValue &value : m_workspace->value(QStringLiteral("practiceActivities")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("game")) == QJsonValue(game) && wholeNumber(entry.value(QStringLiteral("band"))) == pick.band
            && entry.value(QStringLiteral("language")) == QJsonValue(pick.language))
            options.append(entry);
    }
    return options;
}

// The first fitting case wins, so the order matters: a running load hides older answers, a
// matching activity hides any reason given for the learner as a whole, and the two games without
// checked rewards come before those reasons.
QString PlayerPracticeWorkspaceState::zoriAvailabilityText(const PracticePick &pick) const
{
    if (m_loading)
        return QStringLiteral("Checking Zori rewards for this player…");
    if (m_olderService && !m_practiceActivitiesKnown)
        return QStringLiteral("Zori game rewards need the Kestrova service update. Your saved missions are unchanged.");
    if (!zoriOptions(pick).isEmpty())
        return QStringLiteral("A one-time mission. Existing Revez rules still apply.");
    if (pick.game == QLatin1String("spelling_bee") || pick.game == QLatin1String("memory_match"))
        return QStringLiteral("This game supports practice plans. Automatically checked Zori rewards are not supported yet.");
    const QString reason = m_workspace
        ? m_workspace->value(QStringLiteral("practiceAvailability")).toObject().value(QStringLiteral("reason")).toString()
        : QString();
    if (reason == QLatin1String("ARCADE_MISSIONS_UNAVAILABLE"))
        return QStringLiteral("Zori game rewards are paused for this learner. Dod-uduvo Redav may still be available below.");
    if (reason == QLatin1String("PLAYER_SOURCE_UNSUPPORTED"))
        return QStringLiteral("Automatically checked Zori game rewards currently need a linked learner. This player can still receive practice plans and Home tasks.");
    if (reason == QLatin1String("REWARDS_ACCOUNT_UNAVAILABLE"))
        return QStringLiteral("This learner’s reward account is not ready for verified game rewards. Practice plans remain available.");
    if (reason == QLatin1String("REWARDS_EARNING_UNAVAILABLE"))
        return QStringLiteral("Game rewards are paused for this learner. Practice plans remain available.");
    return QStringLiteral("Zori rewards are not available for this game, level and language. Choose another target or send practice without Reduz.");
}

// Builds the full body of one mission. send() stores the result on the pick, since the due time is
// taken from the clock: built again a day later, the same request id would carry a different due
// time.
QJsonObject PlayerPracticeWorkspaceState::missionCommand(const PracticePick &pick) const
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(pick.game);
    const QString zone = m_workspace ? m_workspace->value(QStringLiteral("timeZone")).toString() : QString();
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("mission_create")},
        {QStringLiteral("requestId"), pick.requestId},
        {QStringLiteral("title"), QStringLiteral("Practise ") + (game ? game->title : pick.game)},
        {QStringLiteral("description"), QStringLiteral("Your parent chose this game for you. Complete the stated target.")},
        {QStringLiteral("stars"), pick.stars},
        {QStringLiteral("activity"),
         QJsonObject{{QStringLiteral("kind"), QStringLiteral("arcade_practice")},
                     {QStringLiteral("game"), serviceGame(pick.game)},
                     {QStringLiteral("language"), pick.language},
                     {QStringLiteral("band"), pick.band},
                     {QStringLiteral("minimumAccuracyPercent"), m_inputs.missionMode ? 0 : pick.minimumAccuracy}}},
        {QStringLiteral("repeatDays"), QJsonValue::Null},
        {QStringLiteral("timeZone"), zone.isEmpty() ? kDefaultTimeZone : zone},
        {QStringLiteral("dueAt"), Clock::nowUtc().addDays(7).toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("bonus"), false},
    };
}

// Builds the whole plan to save from the unpaid picks; paid ones travel as missions. Outside
// mission mode the picks are the complete plan, so an unticked game is missing from it, and with
// no unpaid picks the list is empty.
QJsonObject PlayerPracticeWorkspaceState::focusPlan() const
{
    QJsonArray entries;
    QSet<QString> practiceGames;
    for (const PracticePick &pick : m_picks) {
        if (pick.stars == 0)
            practiceGames.insert(pick.game);
    }
    // Mission mode did not load the saved plan into the picks, so its entries are carried over
    // unless a pick replaces them. With A and B saved and B picked at a new level, the result is
    // the old A and the new B.
    if (m_inputs.missionMode && m_workspace) {
        for (const QJsonValue &value : m_workspace->value(QStringLiteral("focusPlan")).toArray()) {
            if (!value.isObject())
                continue;
            if (!practiceGames.contains(catalogueGame(value.toObject().value(QStringLiteral("gameId")).toString())))
                entries.append(value);
        }
    }
    for (const PracticePick &pick : m_picks) {
        if (pick.stars == 0)
            entries.append(QJsonObject{{QStringLiteral("gameId"), pick.game},
                                       {QStringLiteral("band"), pick.band},
                                       {QStringLiteral("language"), pick.language}});
    }
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("focus-plan")}, {QStringLiteral("entries"), entries}};
}

// Checks everything that can be checked locally, asks for confirmation, then saves the plan and
// creates the missions one after another. It stops at the first failure, and missions confirmed by
// then keep their flag, so a retry passes over them.
QCoro::Task<> PlayerPracticeWorkspaceState::send()
{
    if (!editable() || m_sent || !canManage())
        co_return;
    const QPointer<PlayerPracticeWorkspaceState> self(this);
    const bool anyPractice = std::any_of(m_picks.cbegin(), m_picks.cend(), [](const PracticePick &pick) { return pick.stars == 0; });
    // The older service cannot store a plan, so nothing is sent while an unpaid pick is present,
    // not even the paid ones.
    if (m_olderService && anyPractice) {
        m_notice = QStringLiteral("Practice-only plans need the service update. Zori missions can still be sent for eligible games.");
        Q_EMIT changed();
        co_return;
    }
    QStringList missions;
    for (const PracticePick &pick : m_picks) {
        if (pick.stars == 0 || pick.confirmed)
            continue;
        // Every paid pick is tested before the first request, so one without a matching activity
        // stops the send before anything has been stored.
        if (zoriOptions(pick).isEmpty()) {
            m_error = QStringLiteral("One selected Zori activity is unavailable. Refresh its eligibility or choose practice without Reduz.");
            Q_EMIT changed();
            co_return;
        }
        // Games are noted by id, not by pointer, because the picks may move or be cleared during
        // the waits below.
        missions.append(pick.game);
    }
    // Without a confirmation callback nothing is sent.
    if (!confirm)
        co_return;
    const bool yes = co_await confirm();
    // The dialog may have been open for a while, so the conditions from the start are tested
    // again: the session may have changed, a load may be running or another send may have
    // finished.
    if (!self || !yes || !editable() || m_sent)
        co_return;

    const FamilyRepository client = m_inputs.client;
    const QString path = m_playerPath;
    m_sending = true;
    Q_EMIT changed();
    int confirmedCount = 0;
    bool planSaved = false;
    bool failed = false;
    std::optional<QString> failure;
    try {
        // In mission mode without unpaid picks the plan would be saved just as it was, so the
        // request is left out. Outside it the plan is saved even when empty, which is how removing
        // all games reaches the service.
        if (!m_olderService && !(m_inputs.missionMode && !anyPractice)) {
            co_await client.request(path + QStringLiteral("/learning/commands"), std::nullopt, focusPlan());
            if (!self)
                co_return;
            planSaved = true;
        }
        for (const QString &game : std::as_const(missions)) {
            // An account change clears the picks, so each round looks its pick up afresh and ends
            // the loop if the session or the pick is gone.
            PracticePick *held = current() ? findPick(game) : nullptr;
            if (!held)
                break;
            // The body is built once and kept on the pick. A retry after a lost answer then sends
            // the same request id, due time and text.
            if (!held->command)
                held->command = missionCommand(*held);
            const QJsonObject body = *held->command;
            const QJsonObject answer = co_await client.request(path + QStringLiteral("/zori/commands"), std::nullopt, body);
            if (!self)
                co_return;
            if (!current())
                break;
            // Only an answer naming the mission it made confirms the pick; any other leaves it to
            // be sent again with the same request id.
            const QJsonValue item = answer.value(QLatin1String("item"));
            const QJsonValue missionId = item.toObject().value(QLatin1String("id"));
            if (!item.isObject() || !missionId.isString() || missionId.toString().trimmed().isEmpty()) {
                failed = true;
                break;
            }
            // Looked up again because the wait above may have made the earlier pointer invalid.
            if ((held = findPick(game)))
                held->confirmed = true;
            ++confirmedCount;
        }
    } catch (const SessionChangedError &) {
        failed = true;
        failure = kAccountChanged;
    } catch (const FamilyRequestException &error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception &) {
        failed = true;
    }
    // An exception skips the checks inside the try block, and its handlers write to locals alone,
    // so the object's life is tested here before the members are used.
    if (!self)
        co_return;
    m_sending = false;
    // After an account change onRevisionChanged() sets its own message, so the sending flag is
    // cleared and the outcome of this send is not written over it.
    if (!current()) {
        Q_EMIT changed();
        co_return;
    }
    if (failed) {
        // The text tells how far the send came. If the plan was saved and the second of three
        // missions failed, it says that the picks were saved and that 1 mission was confirmed. The
        // error also blocks another send() until a load has cleared it.
        m_error = (planSaved ? QStringLiteral("Practice picks saved") : QStringLiteral("Practice plan not confirmed"))
            + QStringLiteral("; ") + QString::number(confirmedCount) + QStringLiteral(" Zori missions confirmed in this send. ")
            + failure.value_or(QStringLiteral("The next mission was not confirmed."))
            + QStringLiteral(" Retry keeps the same mission IDs.");
    } else {
        m_sent = true;
        m_notice = QStringLiteral("Plan sent. ") + QString::number(confirmedCount) + QStringLiteral(" Zori mission")
            + (confirmedCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" confirmed.");
    }
    Q_EMIT changed();
}

// The way on after a failed send: send() refuses while an error stands, and a successful load
// removes it. Sending follows only if a paid pick is still unconfirmed, so with nothing but
// practice picks this is a plain refresh.
QCoro::Task<> PlayerPracticeWorkspaceState::refreshAndRetry()
{
    const QPointer<PlayerPracticeWorkspaceState> self(this);
    co_await load();
    if (!self || !current() || m_error)
        co_return;
    if (std::any_of(m_picks.cbegin(), m_picks.cend(), [](const PracticePick &pick) { return pick.stars > 0 && !pick.confirmed; }))
        co_await send();
}

// Drops what belonged to the earlier account. m_revision keeps its old value, so current() stays
// false while the two differ and the workspace has to be opened again. A send in progress clears
// its own flag when it returns.
void PlayerPracticeWorkspaceState::onRevisionChanged()
{
    if (m_closed || SessionScopeChanges::revision() == m_revision)
        return;
    m_picks.clear();
    m_workspace.reset();
    m_loading = false;
    m_error = kAccountChanged;
    Q_EMIT changed();
}

// May be called more than once, and the destructor calls it too. Setting the flag first makes
// current() false, so a request still under way does not write its result.
void PlayerPracticeWorkspaceState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    disconnect(m_listener);
    // A client lent by the caller stays open, because others may still be using it.
    if (m_inputs.ownsClient)
        m_inputs.client.close();
}
