/*
 * Gathers what a child has earned and bought from two sources, the reward account behind
 * m_appearance and the arcade snapshot, and works the lists out again on each call. refresh() runs
 * both reads and emits changed() once before them and once after. The list getters go through
 * current(), so they return nothing once the session revision has moved on or dispose() has run.
 * Neither state can be undone, so a new session needs a new controller.
 */
#include "features/family/kid_space/kid_stuff_controller.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/arcade_stats_service.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>

KidStuffController::KidStuffController(std::optional<QString> arcadeId, std::optional<QString> rewardPlayerId,
                                       QObject *parent)
    : QObject(parent), m_arcadeId(std::move(arcadeId)), m_revision(SessionScopeChanges::revision())
{
    // Without a reward player id m_appearance stays null: wallet() is then empty, collection()
    // too, and achievements() rests on the arcade alone.
    if (rewardPlayerId) {
        m_appearance = std::make_unique<KidAppearanceController>(*rewardPlayerId);
        m_appearanceConnection = connect(m_appearance.get(), &KidAppearanceController::changed, this, [this] {
            if (current())
                Q_EMIT changed();
        });
    }
    m_revisionConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                   [this](int) { invalidate(); });
}

KidStuffController::~KidStuffController()
{
    dispose();
}

bool KidStuffController::current() const
{
    // Comparing the revision here covers a caller that asks after the revision has moved but
    // before invalidate() has run.
    return !m_disposed && !m_invalid && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

const QStringList &KidStuffController::retiredAvatarIds()
{
    static const QStringList ids{QStringLiteral("avatar_captain"), QStringLiteral("avatar_fox"), QStringLiteral("avatar_dragon")};
    return ids;
}

std::optional<RevezWallet> KidStuffController::wallet() const
{
    if (!current() || !m_appearance)
        return std::nullopt;
    return m_appearance->wallet();
}

QList<ArcadeCosmetic> KidStuffController::collection() const
{
    const std::optional<RevezWallet> owned = wallet();
    if (!owned)
        return {};
    QList<ArcadeCosmetic> items;
    QHash<QString, qsizetype> places;
    for (const ArcadeCosmetic &item : owned->catalogue()) {
        if (!owned->purchases.contains(item.id) || retiredAvatarIds().contains(item.id))
            continue;
        // Catalogue A, B, A2 with A and A2 sharing an id, all owned, gives A2, B: `places`
        // remembers the index of each id.
        const auto place = places.constFind(item.id);
        if (place != places.constEnd()) {
            items[*place] = item;
            continue;
        }
        places.insert(item.id, items.size());
        items.append(item);
    }
    return items;
}

QSet<QString> KidStuffController::unlistedOwnedIds() const
{
    const std::optional<RevezWallet> owned = wallet();
    if (!owned)
        return {};
    QSet<QString> ids;
    for (auto it = owned->purchases.constBegin(); it != owned->purchases.constEnd(); ++it)
        ids.insert(it.key());
    // Retired avatars are missing from collection(), so a purchased one stays in this set and
    // still counts as owned.
    for (const ArcadeCosmetic &item : collection())
        ids.remove(item.id);
    return ids;
}

QString KidStuffController::achievementTitle(const QString &id)
{
    QString title = id;
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    title = title.toLower();
    // An empty id has no first character to raise, so it gives an empty title.
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

QList<ArcadeAchievementDefinition> KidStuffController::achievements() const
{
    if (!current())
        return {};
    QSet<QString> ids;
    if (m_appearance && m_appearance->account()) {
        const QStringList earned = m_appearance->account()->achievements();
        ids.unite(QSet<QString>(earned.cbegin(), earned.cend()));
    }
    const std::optional<RevezWallet> owned = wallet();
    std::optional<qint64> confirmedUnits;
    // Without earnedRevezUnits the older total is scaled up: a legacyEarned of 25 becomes 25000
    // units. An unavailable wallet confirms no units.
    if (owned && !owned->unavailable)
        confirmedUnits = owned->earnedRevezUnits.value_or(owned->legacyEarned * 1000);
    const QList<ArcadeGameSession> rounds = m_arcade ? m_arcade->sessions() : QList<ArcadeGameSession>();
    const QSet<QString> unlocked = m_arcade ? m_arcade->achievements() : QSet<QString>();
    for (const ArcadeAchievementProgress &progress :
         ArcadeStatsService::achievementProgress(rounds, m_arcade ? m_arcade->bestStreak() : 0, confirmedUnits, unlocked)) {
        if (progress.achieved)
            ids.insert(progress.achievement.id);
    }
    // A QSet has no stable order; sorting keeps the cards from changing places between two
    // renders.
    QStringList sorted(ids.cbegin(), ids.cend());
    sorted.sort();
    QList<ArcadeAchievementDefinition> definitions;
    for (const QString &id : std::as_const(sorted))
        definitions.append(ArcadeAchievementDefinition::byId(id).value_or(ArcadeAchievementDefinition{id, achievementTitle(id), QString()}));
    return definitions;
}

QCoro::Task<> KidStuffController::refresh()
{
    if (!current() || m_refreshing)
        co_return;
    QPointer<KidStuffController> self(this);
    // Set before changed() goes out, so listeners see the refresh as running and a nested
    // refresh() returns at the guard above.
    m_refreshing = true;
    Q_EMIT changed();
    // Both start at once (tasks run eagerly) and are awaited in turn.
    std::optional<QCoro::Task<>> account;
    if (m_appearance)
        account.emplace(m_appearance->refresh());
    QCoro::Task<> arcade = readArcade();
    if (account)
        co_await std::move(*account);
    co_await std::move(arcade);
    // The controller may be gone after the awaits, so `self` has to be tested before current()
    // reads any member.
    if (!self || !current())
        co_return;
    m_refreshing = false;
    Q_EMIT changed();
}

QCoro::Task<> KidStuffController::readArcade()
{
    if (!m_arcadeId)
        co_return;
    QPointer<KidStuffController> self(this);
    const QString arcadeId = *m_arcadeId;
    // Stays empty when either await throws, which leads to the failure branch below.
    std::optional<ArcadePlatformSnapshot> snapshot;
    try {
        const ArcadePlatformStore store = co_await ArcadePlatformStore::forPlayer(arcadeId);
        snapshot = co_await store.load();
    } catch (...) {
    }
    if (!self || !current())
        co_return;
    if (snapshot) {
        m_arcade = std::move(snapshot);
        m_arcadeFailed = false;
    } else {
        // m_arcade is left as it was, so discoveries from an earlier read stay visible beside the
        // failure flag.
        m_arcadeFailed = true;
    }
}

void KidStuffController::invalidate()
{
    if (m_disposed)
        return;
    m_invalid = true;
    m_arcade.reset();
    Q_EMIT changed();
}

void KidStuffController::dispose()
{
    // Can run twice, first from the screen's destructor and then from this class's own.
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_revisionConnection);
    disconnect(m_appearanceConnection);
    m_appearance.reset();
}
