/*
 * Fills the dashboard for whoever is signed in. A guardian session is tried first: its learners
 * are fetched, stored on the device, merged with the device's rows and tied to a local parent row.
 * If the session is not a guardian's, the parent, learners and players are read from the device by
 * parent id. Both paths gather their data in locals, check after the waits that the account is
 * still the same, and only then write the fields, mark the home ready and launch the follow-up
 * refreshes.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/learner_rows.h"
#include "features/family/hub/family_stars_controller.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "backend/identity/identity_api.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "backend/session/session_data.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/sync_scope.h"

#include <QJsonObject>

namespace {

// Followed by the user slug, this names the preference that holds the id of that guardian's local
// parent row.
const QString kGuardianParentPrefix = QStringLiteral("guardian_local_parent_id_");

// Route arguments may come as a JSON object or a map. Anything else gives an empty map, so the
// lookups that follow simply find nothing.
QVariantMap argumentsMap(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QJsonObject)
        return arguments.toJsonObject().toVariantMap();
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    return {};
}

// The learner's own centre: the first of its centre keys, trimmed.
QString learnerCentre(const QVariantMap &learner)
{
    // The first key that is not null decides, even when its text is blank: an empty franchise_id
    // beside a filled centreId gives an empty centre.
    for (const char *key : {"franchise_id", "franchiseId", "franchise_slug", "centreId", "centre_id"}) {
        const QVariant value = learner.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value.toString().trimmed();
    }
    return {};
}

// Uses the raw record, so the rows keep the keys the server sent.
QList<QVariantMap> mapsOf(const QList<StudentDto> &learners)
{
    QList<QVariantMap> maps;
    maps.reserve(learners.size());
    for (const StudentDto &learner : learners)
        maps << learner.raw.toVariantMap();
    return maps;
}

// Case does not matter. Any other role makes loadDashboard go on to the device's parent id.
bool guardianRole(const QString &role)
{
    const QString lower = role.toLower();
    return lower == QLatin1String("guardian") || lower == QLatin1String("parent") || lower == QLatin1String("public_parent")
           || lower == QLatin1String("affiliated_parent");
}

} // namespace

// Runs the guardian path first and the device path only if that one declines. Throws when neither
// a guardian session nor a parent id is there.
QCoro::Task<> ParentDashboardScreenState::loadDashboard()
{
    QPointer<ParentDashboardScreenState> self(this);
    // Raising the number is what counts: player reads started before this load can no longer write
    // over its result.
    const int cardsGeneration = ++m_playerCardsGeneration;
    Q_UNUSED(cardsGeneration);
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    ErrorZone::launch(restoreTenantContext(), this);

    std::optional<qint64> parentId = m_parentId;
    std::optional<QString> franchiseId = m_screenFranchiseId;
    // The screen's own values come first; the route's arguments only fill in what is missing.
    if (!parentId || !franchiseId) {
        const Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
        const QVariantMap args = navigator ? argumentsMap(navigator->settingsOf(m_host).arguments) : QVariantMap();
        if (!parentId)
            parentId = dashboardInteger(args.value(QStringLiteral("parentId")));
        if (!franchiseId && args.contains(QStringLiteral("franchiseId")) && !args.value(QStringLiteral("franchiseId")).isNull())
            franchiseId = args.value(QStringLiteral("franchiseId")).toString();
    }

    // A true answer also covers a destroyed state or a changed account, so the device path never
    // runs on after either.
    const bool handled = co_await loadGuardianFromSession(franchiseId);
    if (!self || handled)
        co_return;

    // Checked only now, because a guardian session does not need a parent id.
    if (!parentId)
        throw StateError(QStringLiteral("No parent linked. Please log in again."));

    // These reads use only locals, so one check of self after the last of them is enough.
    const std::optional<QVariantMap> parent = co_await LearnerRows::getParentById(*parentId);
    const QList<QVariantMap> learners = co_await LearnerRows::getStudentsByParent(*parentId);
    const QList<QVariantMap> players = co_await ArcadeRows::getArcadePlayersByParent(*parentId);
    if (!self)
        co_return;
    // The parent row's centre is the last resort, after the screen's value and the route's.
    if (!franchiseId && parent) {
        const QVariant centre = parent->value(QStringLiteral("franchise_id"));
        if (centre.isValid() && !centre.isNull())
            franchiseId = centre.toString();
    }
    std::optional<QVariantMap> franchise;
    if (franchiseId && !franchiseId->isEmpty()) {
        franchise = co_await findFranchiseById(*franchiseId);
        if (!self)
            co_return;
    }
    // Nothing is awaited from here to the field writes, so all of them belong to the account just
    // checked.
    if (!sameAdultScope(revision, scope))
        co_return;
    m_savedPlayers = false;
    m_parent = parent;
    m_franchise = franchise;
    m_students = learners;
    m_arcadePlayers = players;
    std::optional<QString> centreKey;
    if (franchise) {
        // The slug is preferred: a centre with slug "north" and id 7 gives "north", and 7 is used
        // only if the two keys before it are null.
        for (const char *key : {"slug", "franchise_id", "id"}) {
            const QVariant value = franchise->value(QLatin1String(key));
            if (value.isValid() && !value.isNull()) {
                centreKey = value.toString();
                break;
            }
        }
    }
    m_franchiseId = centreKey ? centreKey : m_screenFranchiseId;
    notifyChanged();
    m_refresh->markReady();
    // Launched after the fields are set because they depend on them: the player reload drops its
    // result unless m_parent has this id, and the invoice refresh compares its learners with
    // m_students.
    ErrorZone::launch(reloadOwnPlayers(*parentId), this);
    ErrorZone::launch(refreshVisibleInvoiceCounts(false, learners), this);
    ErrorZone::launch(syncOnlinePlayers(*parentId), this);
    ErrorZone::launch(refreshLiveLessonState(true), this);
}

// Returns false only when nobody is signed in or the role is not a guardian's. True means the load
// is done, or was overtaken and must not go on. A guardian without a user slug is an error, not a
// reason to fall back.
QCoro::Task<bool> ParentDashboardScreenState::loadGuardianFromSession(std::optional<QString> centreHint)
{
    QPointer<ParentDashboardScreenState> self(this);
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    const SessionData session = co_await m_tenantService->storage().read();
    if (!self || !sameAdultScope(revision, scope))
        co_return true;
    if (!session.signedIn || !guardianRole(session.role))
        co_return false;
    if (session.userSlug.trimmed().isEmpty())
        throw StateError(QStringLiteral("Guardian account is missing a linked user slug."));

    // The session's centre comes first, then the caller's hint; it may still be empty after both.
    QString centreId = session.centreSlug;
    if (centreId.isEmpty())
        centreId = centreHint.value_or(QString());

    // Learners saved earlier can be shown while the fetch is still running. The callback holds
    // self because it may be called after the state has gone.
    const StudentFetchResult result =
        co_await m_facade->fetchStudentsForSession(session, [this, self, revision, scope, centreId](QList<StudentDto> saved) {
            if (!self || !sameAdultScope(revision, scope))
                return;
            m_students = mapsOf(saved);
            m_savedPlayers = true;
            m_franchiseId = centreId;
            notifyChanged();
            m_refresh->markReady();
        });
    if (!self || !sameAdultScope(revision, scope))
        co_return true;

    // Launched beside the load, which does not depend on it; an account with no centre, or with
    // the centre "public", gets no mapping.
    if (!centreId.isEmpty() && centreId != QLatin1String("public"))
        ErrorZone::launch(attachGuardianMapping(session.userSlug), this);

    const QList<QVariantMap> fetched = mapsOf(result.students);
    // Stored before the device rows are read by slug below, so that read already sees what was
    // just fetched.
    co_await upsertLearners(fetched, centreId, revision, scope);
    if (!self)
        co_return true;

    // The guardian's own learners are preferred, and the full list is used only when there are
    // none. If both are empty, the home ends up with no learners.
    const QList<QVariantMap> chosen = mapsOf(result.guardianStudents.isEmpty() ? result.students : result.guardianStudents);
    QList<QVariantMap> rows;
    if (!chosen.isEmpty()) {
        QStringList slugs;
        for (const QVariantMap &learner : chosen) {
            const QString slug = dashboardStudentSlug(learner);
            // Each slug is asked for once, in list order; learners without one are still merged,
            // but have no device row looked up.
            if (!slug.isEmpty() && !slugs.contains(slug))
                slugs << slug;
        }
        const QList<QVariantMap> deviceRows = co_await LearnerRows::getStudentsBySlugs(slugs);
        if (!self)
            co_return true;
        rows = mergeDashboardRows(chosen, deviceRows);
    }

    std::optional<QVariantMap> franchise;
    // A centre name in the session saves the lookup. With neither a name nor a centre id, the
    // franchise stays unset.
    if (!session.centreName.trimmed().isEmpty()) {
        franchise = QVariantMap{{QStringLiteral("name"), session.centreName.trimmed()},
                                {QStringLiteral("slug"), centreId},
                                {QStringLiteral("franchise_id"), centreId}};
    } else if (!centreId.isEmpty()) {
        franchise = co_await findFranchiseById(centreId);
        if (!self)
            co_return true;
    }

    QString displayName = session.displayName;
    // A blank session name falls back to one found through the learners' records, and then to
    // "Guardian".
    if (displayName.trimmed().isEmpty()) {
        displayName = resolveGuardianDisplayName(mapsOf(result.guardianStudents), mapsOf(result.franchiseStudents))
                          .value_or(QStringLiteral("Guardian"));
    }

    // Checked before the next call because that call writes to the database and the preferences.
    if (!sameAdultScope(revision, scope))
        co_return true;
    const QVariantMap guardian = co_await ensureLocalGuardianParent(centreId, session.userSlug, displayName);
    if (!self)
        co_return true;
    // Without a usable id the players stay empty and no player sync is started.
    const std::optional<qint64> guardianId = dashboardInteger(guardian.value(QStringLiteral("id")));
    QList<QVariantMap> players;
    if (guardianId) {
        players = co_await ArcadeRows::getArcadePlayersByParent(*guardianId);
        if (!self)
            co_return true;
    }
    // The last check before the fields are written; no wait follows it, so they change together.
    if (!sameAdultScope(revision, scope))
        co_return true;

    m_parent = guardian;
    m_franchise = franchise;
    m_students = rows;
    m_savedPlayers = result.usedFranchiseFallback;
    m_arcadePlayers = players;
    m_franchiseId = !centreId.isEmpty() ? std::optional<QString>(centreId) : m_screenFranchiseId;
    notifyChanged();
    familyStars().setLinkedStudents(centreId, rows);
    ErrorZone::launch(refreshVisibleInvoiceCounts(false, rows), this);
    if (guardianId)
        ErrorZone::launch(syncOnlinePlayers(*guardianId), this);
    m_refresh->markReady();
    ErrorZone::launch(refreshLiveLessonState(true), this);
    co_return true;
}

// Stores the fetched learners on the device in as few writes as their order allows.
QCoro::Task<> ParentDashboardScreenState::upsertLearners(QList<QVariantMap> learners, QString centreId, int revision,
                                                         std::optional<QString> scope)
{
    QPointer<ParentDashboardScreenState> self(this);
    // A learner without a centre of its own is stored at the account's. Each run of learners alike
    // in that is stored in one write, in list order, as they would be one at a time.
    QList<QPair<QString, QList<QVariantMap>>> runs;
    // With account centre "north", learners having own, none, none, own centre make three runs:
    // one with an empty default, one of two learners with "north", and one more with an empty
    // default.
    for (const QVariantMap &learner : std::as_const(learners)) {
        const QString defaultCentre = learnerCentre(learner).isEmpty() ? centreId : QString();
        if (runs.isEmpty() || runs.last().first != defaultCentre)
            runs.append({defaultCentre, {}});
        runs.last().second.append(learner);
    }
    int stored = 0;
    for (const auto &[defaultCentre, run] : std::as_const(runs)) {
        // Checked before each write, so a changed account stops the rest; runs already stored
        // stay.
        if (!self || !sameAdultScope(revision, scope))
            co_return;
        stored += (co_await LearnerRows::upsertStudentsFromApi(run, defaultCentre)).stored;
    }
    qCInfo(lcFamily).noquote() << QStringLiteral("💾 Guardian dashboard upserted %1/%2 students").arg(stored).arg(learners.size());
}

// Keeps one local parent row per user slug and returns it, creating it on first use. The name and
// centre link of an existing row are brought up to date on the way.
QCoro::Task<QVariantMap> ParentDashboardScreenState::ensureLocalGuardianParent(QString centreId, QString userSlug,
                                                                               QString displayName)
{
    LocalDatabase &db = LocalDatabase::instance();
    Preferences &prefs = Preferences::instance();
    const QString key = kGuardianParentPrefix + userSlug;
    // If the saved id no longer leads to a row, the code goes on to insert a new one and
    // overwrites the saved id.
    if (const std::optional<qint64> saved = prefs.getInt(key)) {
        if (std::optional<QVariantMap> row = co_await LearnerRows::getParentById(*saved)) {
            const QString name = displayName.trimmed();
            // Only a name that is not blank and differs after trimming is written, so an ordinary
            // load leaves the row and its timestamp alone.
            if (!name.isEmpty() && name != row->value(QStringLiteral("name")).toString().trimmed()) {
                const QString now = LocalDatabase::localTimestamp();
                SqliteDatabase database = co_await db.database();
                co_await database.update(QStringLiteral("parents"),
                                         {{QStringLiteral("name"), name}, {QStringLiteral("updated_at"), now}},
                                         QStringLiteral("id = ?"), {*saved});
                // The row was read before the update, so the same values are put into the copy
                // that is returned.
                row->insert(QStringLiteral("name"), name);
                row->insert(QStringLiteral("updated_at"), now);
            }
            // A new row gets its centre at the insert; an existing one is linked here.
            if (!centreId.isEmpty())
                co_await LearnerRows::linkParentToFranchise(*saved, centreId);
            co_return *row;
        }
    }
    // An account without a centre is stored with -1 as franchise_id.
    const qint64 id = co_await LearnerRows::insertParent({{QStringLiteral("name"), displayName},
                                                {QStringLiteral("email"), QVariant()},
                                                {QStringLiteral("phone"), QVariant()},
                                                {QStringLiteral("is_lead"), 1},
                                                {QStringLiteral("franchise_id"),
                                                 centreId.isEmpty() ? QVariant(-1) : QVariant(centreId)}});
    prefs.setInt(key, id);
    // Read back to return the whole stored row. If that finds nothing, id and name are still
    // enough for the caller to load the players.
    if (const std::optional<QVariantMap> row = co_await LearnerRows::getParentById(id))
        co_return *row;
    co_return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), displayName}};
}

// Catches its own errors, so a failed mapping does not disturb the load that launched it.
QCoro::Task<> ParentDashboardScreenState::attachGuardianMapping(QString userSlug)
{
    try {
        co_await IdentityApi().attachGuardianMapping(userSlug);
    } catch (...) {
        // The mapping is tried again on the next load.
    }
}
