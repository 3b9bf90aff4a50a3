/*
 * Loads a parent's families, then the selected family's players, and filters those players against
 * the learners linked at one centre. Each load takes a new generation number and checks it, with
 * the session revision, after every wait, so a late answer cannot overwrite newer state. A
 * revision change empties the controller for good, and disposal also silences it. The linked
 * learners are kept apart from the loaded players and applied on reading, so the two may arrive in
 * either order.
 */
#include "features/family/hub/family_stars_controller.h"

#include "core/clock.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>

#include <exception>

namespace {
const char *const kAliasKeys[] = {"slug",          "studentSlug",    "student_slug", "studentNumber",
                                  "student_number", "externalSlug", "externalId"};
} // namespace

FamilyStarsController::FamilyStarsController(std::chrono::milliseconds staleAfter, QObject *parent)
    : QObject(parent)
    , m_staleAfter(staleAfter)
    , m_revision(SessionScopeChanges::revision())
    , m_client(QStringLiteral("/families"))
{
    m_revisionConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                   [this](int revision) {
                                       // A notice that repeats the controller's own revision must
                                       // not empty it.
                                       if (revision != m_revision)
                                           invalidate();
                                   });
}

FamilyStarsController::~FamilyStarsController()
{
    dispose();
}

// Tells whether a load may still touch the controller's state. isCurrent() also asks for a steady
// session, which is what accepting an answer needs; load() uses the gap between the two to end an
// unaccepted load as failed.
bool FamilyStarsController::owns(int generation) const
{
    return !m_disposed && !m_invalidated && generation == m_generation && SessionScopeChanges::revision() == m_revision;
}

bool FamilyStarsController::isCurrent(int generation) const
{
    return owns(generation) && SessionScopeChanges::steady();
}

QCoro::Task<> FamilyStarsController::load(bool force)
{
    if (!isCurrent(m_generation) || m_loading || (m_loaded && !force))
        co_return;
    const int generation = ++m_generation;
    if (force)
        m_cache.clear();
    m_loading = true;
    m_failed = false;
    Q_EMIT changed();

    // The controller may be deleted during a wait, so `self` is tested before any member is read
    // again. The client is copied into the coroutine for the same reason.
    const QPointer<FamilyStarsController> self(this);
    const FamilyRepository client = m_client;
    try
    {
        const FamilyPage<FamilySummary> page = co_await client.families();
        if (!self)
            co_return;
        if (isCurrent(generation))
        {
            const std::optional<QString> previous = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
            m_families = page.items;
            m_selected.reset();
            for (const FamilySummary &family : m_families)
            {
                if (previous && family.id == *previous)
                {
                    m_selected = family;
                    break;
                }
            }
            if (!m_selected && !m_families.isEmpty())
                m_selected = m_families.first();
            const std::optional<QString> chosen = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
            // When the selection moves to another family, the former family's players must be gone
            // before listeners hear of it. An unchanged selection keeps showing its players until
            // the new answer arrives.
            if (chosen != previous)
                m_players = chosen ? m_cache.value(*chosen) : QList<FamilyPlayer>();
            Q_EMIT changed();
        }
        // Listeners run inside the emit above and may have disposed the controller, so the
        // generation is checked again before the second request.
        if (isCurrent(generation))
        {
            if (!m_selected)
            {
                m_players.clear();
                m_loaded = true;
            }
            else
            {
                // The id is copied because invalidate() can reset the selection during the wait,
                // and the answer must be stored under the family it was asked for.
                const QString familyId = m_selected->id;
                const FamilyPage<FamilyPlayer> players = co_await client.players(familyId);
                if (!self)
                    co_return;
                if (isCurrent(generation))
                {
                    m_cache.insert(familyId, players.items);
                    m_players = players.items;
                    m_loaded = true;
                }
            }
        }
    }
    catch (const std::exception &)
    {
        if (!self)
            co_return;
        // m_loaded is left as it was: a failed first load can be repeated without force, while a
        // failed refresh still counts as loaded.
        if (isCurrent(generation))
            m_failed = true;
    }
    // A load that lost ownership leaves the flags alone; invalidate() clears m_loading itself.
    if (!self || !owns(generation))
        co_return;
    // The load is still owned but the session is not steady, so its answer was not accepted.
    // Otherwise the time is noted even after an exception, which makes refreshIfStale() wait the
    // full interval after a failure too.
    if (!isCurrent(generation))
        m_failed = true;
    else
        m_lastLoad = Clock::now();
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> FamilyStarsController::refreshIfStale()
{
    if (!m_loaded || m_disposed || m_invalidated || m_loading)
        co_return;
    // With the default 30 seconds, an age of 29,999 ms returns and 30,000 ms loads. No noted time
    // counts as stale.
    if (m_lastLoad && m_lastLoad->msecsTo(Clock::now()) < m_staleAfter.count())
        co_return;
    co_await load(true);
}

// Adds to the set, calling itself for nested "rawPayload" maps. Only text counts: {"slug": " ana
// ", "studentNumber": 12} adds just "ana".
void FamilyStarsController::collectAliases(const QVariantMap &learner, QSet<QString> &aliases)
{
    for (const char *key : kAliasKeys)
    {
        const QVariant value = learner.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString alias = value.toString().trimmed();
        if (!alias.isEmpty())
            aliases.insert(alias);
    }
    const QVariant raw = learner.value(QStringLiteral("rawPayload"));
    if (raw.typeId() == QMetaType::QVariantMap)
        collectAliases(raw.toMap(), aliases);
}

void FamilyStarsController::setLinkedStudents(const QString &centreId, const QList<QVariantMap> &learners)
{
    if (m_disposed || m_invalidated || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != m_revision
        || centreId.trimmed().isEmpty())
        return;
    QSet<QString> aliases;
    for (const QVariantMap &learner : learners)
        collectAliases(learner, aliases);
    m_linkedCentreId = centreId.trimmed();
    // An empty set is stored as well, and differs from no set: it hides every learner of this
    // centre, while no set turns the filter off.
    m_linkedAliases = std::move(aliases);
    Q_EMIT changed();
}

QList<FamilyPlayer> FamilyStarsController::players() const
{
    if (!m_linkedAliases)
        return m_players;
    QList<FamilyPlayer> kept;
    for (const FamilyPlayer &player : m_players)
    {
        // Only learners of the linked centre are filtered; players of other kinds or other centres
        // are kept.
        const bool linkedLearner = player.sourceKind() == QLatin1String("student") && player.centreId()
                                   && m_linkedCentreId && *player.centreId() == *m_linkedCentreId;
        if (!linkedLearner)
        {
            kept.append(player);
            continue;
        }
        if (m_linkedAliases->isEmpty())
            continue;
        QStringList own;
        if (player.studentSlug())
            own.append(*player.studentSlug());
        own.append(player.studentAliases());
        bool hasAlias = false;
        bool matches = false;
        for (const QString &alias : std::as_const(own))
        {
            const QString trimmed = alias.trimmed();
            if (trimmed.isEmpty())
                continue;
            hasAlias = true;
            matches = matches || m_linkedAliases->contains(trimmed);
        }
        // With "ana" linked, a learner with slug "ben" and alias " ana " is kept and one with only
        // "ben" is hidden. One without a usable alias is kept, as there is nothing to compare.
        if (!hasAlias || matches)
            kept.append(player);
    }
    return kept;
}

// The generation moves on so that a waiting load drops its answer. m_revision is const, so no
// later load can pass isCurrent().
void FamilyStarsController::invalidate()
{
    if (m_disposed)
        return;
    ++m_generation;
    m_invalidated = true;
    m_loading = false;
    m_families.clear();
    m_players.clear();
    m_linkedCentreId.reset();
    m_linkedAliases.reset();
    m_selected.reset();
    m_cache.clear();
    m_lastLoad.reset();
    Q_EMIT changed();
}

void FamilyStarsController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that a repeated call, including the destructor's, returns early. The family
    // and player lists are not cleared and stay readable.
    m_disposed = true;
    ++m_generation;
    disconnect(m_revisionConnection);
    m_client.close();
    m_cache.clear();
    disconnect(this, &FamilyStarsController::changed, nullptr, nullptr);
}
