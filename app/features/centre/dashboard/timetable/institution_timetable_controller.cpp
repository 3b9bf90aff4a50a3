/*
 * Holds the timetable state of one franchise, fills it from the cache and then the cloud, and
 * applies the user's changes to it. Public methods start static coroutines that own copies of the
 * repository and ids plus a guarded pointer to the controller, since it may be gone after a wait.
 * User actions raise m_generation, and loads and refreshes drop their results when the number
 * moved while they waited. State changes go through publish(), and the cache is written after the
 * state it mirrors has been published.
 */
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/centre/dashboard/services/clean_slug.h"
#include "features/centre/dashboard/timetable/timetable_record_lists.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>

#include <exception>
#include <utility>

namespace timetable_controller_detail {

// Gives one session for each profile that names one, so two profiles sharing a slug yield two
// entries; combineSessions() collapses them.
QList<ClassSessionSummary> classSessionsFromProfiles(const QList<TimetableProfile> &profiles)
{
    QList<ClassSessionSummary> sessions;
    for (const TimetableProfile &profile : profiles) {
        const QString slug = profile.classSessionSlug.trimmed();
        if (slug.isEmpty())
            continue;
        ClassSessionSummary session;
        session.slug = slug;
        const QString name = profile.classSessionName.trimmed();
        // A blank session name falls back to the profile's own name, so a row built only from a
        // profile still has a label.
        session.name = name.isEmpty() ? profile.profileName : name;
        const QString code = profile.classSessionCode.trimmed();
        session.code = code.isEmpty() ? QStringLiteral("011") : code;
        session.colour = profile.classSessionColour;
        session.duration = profile.durationMinutes;
        session.language = profile.languageKey;
        session.levelCode = profile.levelCode;
        session.teachingSpaceSlug = profile.teachingSpaceSlug.trimmed();
        sessions.append(session);
    }
    return sessions;
}

// The counterpart of classSessionsFromProfiles() for spaces: profiles without a space slug are
// skipped and repeated slugs are left for combineSpaces() to collapse.
QList<TeachingSpaceSummary> teachingSpacesFromProfiles(const QList<TimetableProfile> &profiles)
{
    QList<TeachingSpaceSummary> spaces;
    for (const TimetableProfile &profile : profiles) {
        const QString slug = profile.teachingSpaceSlug.trimmed();
        if (slug.isEmpty())
            continue;
        TeachingSpaceSummary space;
        space.slug = slug;
        const QString name = profile.teachingSpaceName.trimmed();
        space.name = name.isEmpty() ? QStringLiteral("Kestrova") : name;
        space.capacity = profile.teachingSpaceCapacity;
        space.colour = profile.teachingSpaceColour;
        space.therapistSlug = profile.therapistSlug;
        spaces.append(space);
    }
    return spaces;
}

// Derived records first, so loaded and current ones win while derived ones keep their place.
QList<ClassSessionSummary> combineSessions(const QList<TimetableProfile> &profiles,
                                           const QList<ClassSessionSummary> &sessions)
{
    return dedupeBySlug(classSessionsFromProfiles(profiles) + sessions);
}

// Uses the same order as combineSessions(). With a profile naming space r1 and loaded spaces r2,
// r1, the result is r1, r2, where r1 carries the loaded data.
QList<TeachingSpaceSummary> combineSpaces(const QList<TimetableProfile> &profiles,
                                          const QList<TeachingSpaceSummary> &spaces)
{
    return dedupeBySlug(teachingSpacesFromProfiles(profiles) + spaces);
}

// By profile id; a later profile replaces an earlier one in its place.
QList<TimetableProfile> mergeProfiles(const QList<TimetableProfile> &first, const QList<TimetableProfile> &second)
{
    QList<TimetableProfile> merged;
    // Maps a profile id to its position in merged. Positions stay valid because entries are only
    // appended or overwritten, never removed. Merging A, B with B2, C, where B2 has the id of B,
    // gives A, B2, C.
    QHash<QString, qsizetype> at;
    for (const TimetableProfile &profile : first + second) {
        const auto found = at.constFind(profile.profileId);
        if (found != at.cend()) {
            merged[*found] = profile;
        } else {
            at.insert(profile.profileId, merged.size());
            merged.append(profile);
        }
    }
    return merged;
}

// Unlike mergeProfiles(), this moves the profile to the end: A, B, C with a new A becomes B, C, A.
// The list is taken by value, so the caller's own list is not altered.
QList<TimetableProfile> withProfile(QList<TimetableProfile> profiles, const TimetableProfile &profile)
{
    profiles.removeIf([&](const TimetableProfile &p) { return p.profileId == profile.profileId; });
    profiles.append(profile);
    return profiles;
}

// QJsonObject keeps its keys sorted, so equal profiles give equal bytes and the text can stand in
// for a field-by-field comparison.
QByteArray profileText(const TimetableProfile &profile)
{
    return QJsonDocument(profile.toJson()).toJson(QJsonDocument::Compact);
}

// Ignores order: A, B equals B, A. The equal sizes stand in for the reverse lookup, which relies
// on ids being unique within each list.
bool sameProfiles(const QList<TimetableProfile> &current, const QList<TimetableProfile> &next)
{
    if (current.size() != next.size())
        return false;
    QHash<QString, QByteArray> nextTexts;
    for (const TimetableProfile &profile : next)
        nextTexts.insert(profile.profileId, profileText(profile));
    for (const TimetableProfile &profile : current) {
        const auto found = nextTexts.constFind(profile.profileId);
        if (found == nextTexts.cend() || *found != profileText(profile))
            return false;
    }
    return true;
}

// Compares by trimmed slug and ignores order. When a slug repeats, the last record stands for it,
// which is why the sizes of the hashes are compared and not those of the lists.
template<typename Record, typename Equal>
bool sameBySlug(const QList<Record> &current, const QList<Record> &next, Equal equal)
{
    QHash<QString, Record> currentByKey;
    QHash<QString, Record> nextByKey;
    for (const Record &record : current)
        currentByKey.insert(record.slug.trimmed(), record);
    for (const Record &record : next)
        nextByKey.insert(record.slug.trimmed(), record);
    if (currentByKey.size() != nextByKey.size())
        return false;
    for (auto it = currentByKey.cbegin(); it != currentByKey.cend(); ++it) {
        const auto found = nextByKey.constFind(it.key());
        if (found == nextByKey.cend() || !equal(it.value(), *found))
            return false;
    }
    return true;
}

// Decides whether a refresh has anything to publish. A field left out of this comparison can
// change in the cloud without the refresh noticing, so a new field that matters to the page has to
// be added here. The slug is already covered by the key.
bool sameClassSessions(const QList<ClassSessionSummary> &current, const QList<ClassSessionSummary> &next)
{
    return sameBySlug(current, next, [](const ClassSessionSummary &a, const ClassSessionSummary &b) {
        return a.name == b.name && a.code == b.code && a.colour == b.colour && a.duration == b.duration
            && a.language == b.language && a.levelCode == b.levelCode && a.teachingSpaceSlug == b.teachingSpaceSlug;
    });
}

// The same rule as for sessions: only differences in these fields, or in the set of slugs, make a
// refresh publish.
bool sameTeachingSpaces(const QList<TeachingSpaceSummary> &current, const QList<TeachingSpaceSummary> &next)
{
    return sameBySlug(current, next, [](const TeachingSpaceSummary &a, const TeachingSpaceSummary &b) {
        return a.name == b.name && a.capacity == b.capacity && a.colour == b.colour && a.therapistSlug == b.therapistSlug;
    });
}

// The outcome of a task awaited beside others: every one is awaited before any error is raised.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    // Valid only on an outcome that came from settle(), which fills either value or error; a
    // default-constructed one has neither, and reading its value would be undefined.
    T take() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

// Turns a throw into data. Without it, the first failing co_await would leave the caller's block
// while the sibling tasks were still running.
template<typename T>
QCoro::Task<Outcome<T>> settle(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// The keys are tried in the given order, so the more specific names go before the plain "slug".
QString slugOfAnswer(const QJsonObject &answer, std::initializer_list<const char *> keys)
{
    return cleanSlug(textOf(json::firstPresent(answer, keys)));
}

// Builds the record from the fields that were sent, with only the slug coming from elsewhere, so
// no reload is needed after a change. Going through fromJson() gives it the same parsing as any
// other record read from JSON.
ClassSessionSummary classSessionOf(const QString &slug, const ClassSessionFields &fields)
{
    QJsonObject json = fields.body();
    // Inserted after the body, so it replaces a "slug" the body may already hold.
    json.insert(QStringLiteral("slug"), slug);
    return ClassSessionSummary::fromJson(json);
}

TeachingSpaceSummary teachingSpaceOf(const QString &slug, const TeachingSpaceFields &fields)
{
    QJsonObject json = fields.body();
    json.insert(QStringLiteral("slug"), slug);
    return TeachingSpaceSummary::fromJson(json);
}

// Must be called from inside a catch block, because it reads the exception being handled through
// std::current_exception().
void logFailure(const char *what)
{
    qCWarning(lcRoster).noquote() << QString::fromUtf8(what) + describeError(std::current_exception());
}

} // namespace timetable_controller_detail

using namespace timetable_controller_detail;
// ---- Controller ----

InstitutionTimetableController::InstitutionTimetableController(TimetableRepository repository, QString franchiseId,
                                                               QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_franchiseId(std::move(franchiseId))
{
}

InstitutionTimetableController::~InstitutionTimetableController() = default;

// Emits on each call, even when the new state equals the old one; callers that want to avoid
// needless updates compare first, as the refreshes do. Direct connections run their slots before
// this returns.
void InstitutionTimetableController::publish(const InstitutionTimetableStateChanges &changes)
{
    m_state = m_state.copyWith(changes);
    Q_EMIT stateChanged(m_state);
}

// Tests whether a result may still be applied. A load that started at generation 4 is dropped once
// selectTeachingSpace() has raised it to 5, so late data cannot undo what the user just did. The
// pointer is tested first because the controller may be gone.
bool InstitutionTimetableController::current(const Self &self, quint64 generation)
{
    return self && self->m_generation == generation;
}

QCoro::Task<> InstitutionTimetableController::loadInitial()
{
    return m_initialLoad.run(
        [self = Self(this), repository = m_repository, franchiseId = m_franchiseId]() {
            return runInitialLoad(self, repository, franchiseId);
        });
}

// The parameters are taken by value so that they live in the coroutine's frame and outlast both
// the caller and the controller. The cached data is shown first, then replaced by the cloud's. A
// finished load is not repeated; one that failed, was overtaken or had no cloud answer can be run
// again.
QCoro::Task<> InstitutionTimetableController::runInitialLoad(Self self, TimetableRepository repository,
                                                             QString franchiseId)
{
    if (!self || self->m_initialRunning || self->m_initialCompleted)
        co_return;
    // Taken before the first wait, so any user action from here on makes the results below stale.
    const quint64 generation = self->m_generation;
    self->m_initialRunning = true;
    self->publish({.loading = true});
    try {
        const QList<TimetableProfile> cachedProfiles = co_await repository.loadCachedProfiles(franchiseId);
        const std::optional<QString> cachedActive = co_await repository.loadCachedActiveProfileId(franchiseId);
        const QList<TeachingSpaceSummary> cachedSpaces = co_await repository.loadCachedTeachingSpaces(franchiseId);
        const QList<ClassSessionSummary> cachedSessions = co_await repository.loadCachedClassSessions(franchiseId);
        if (current(self, generation)) {
            std::optional<QString> active = cachedActive;
            // With no remembered choice the first cached profile becomes active.
            if (!active && !cachedProfiles.isEmpty())
                active = cachedProfiles.first().profileId;
            self->publish({.profiles = cachedProfiles,
                           .activeProfileId = active,
                           .teachingSpaces = combineSpaces(cachedProfiles, cachedSpaces),
                           .classSessions = combineSessions(cachedProfiles, cachedSessions)});
            // Has to follow the publish, since it picks from the spaces and the active profile
            // already in m_state.
            self->ensureActiveTeachingSpaceSelection();
        }

        const TimetableProfilesLoadResult loaded = co_await repository.loadProfiles(franchiseId);
        // Without the node the load ends here, uncompleted, so the next call tries again.
        if (current(self, generation) && loaded.fromCloud) {
            // Cached profiles go first, so the loaded ones replace them in place and those known
            // only to the cache are kept.
            const QList<TimetableProfile> merged = mergeProfiles(cachedProfiles, loaded.profiles);
            // The active profile is taken from the cloud's answer, else from the current state,
            // else from the first merged profile.
            std::optional<QString> active = loaded.activeProfileId;
            if (!active)
                active = self->m_state.activeProfileId;
            if (!active && !merged.isEmpty())
                active = merged.first().profileId;
            // Published before the other three lists are requested, so the profiles are visible
            // without waiting for them.
            self->publish({.profiles = merged, .activeProfileId = active});

            // QCoro tasks start running when they are created, so the three loads overlap, and
            // awaiting them in turn costs about as long as the slowest.
            QCoro::Task<Outcome<QList<TimetableTherapist>>> therapistsTask = settle(repository.loadTherapists(franchiseId));
            QCoro::Task<Outcome<QList<TeachingSpaceSummary>>> spacesTask = settle(repository.loadTeachingSpaces(franchiseId));
            QCoro::Task<Outcome<QList<ClassSessionSummary>>> sessionsTask = settle(repository.loadClassSessions(franchiseId));
            const Outcome<QList<TimetableTherapist>> therapists = co_await std::move(therapistsTask);
            const Outcome<QList<TeachingSpaceSummary>> spaces = co_await std::move(spacesTask);
            const Outcome<QList<ClassSessionSummary>> sessions = co_await std::move(sessionsTask);
            // Spaces and sessions are required: an error in either goes to the catch and leaves
            // the load uncompleted. Therapists are optional, and their error only gives an empty
            // list further down.
            const QList<TeachingSpaceSummary> loadedSpaces = spaces.take();
            const QList<ClassSessionSummary> loadedSessions = sessions.take();

            if (current(self, generation)) {
                self->publish({.profiles = merged,
                               .therapists = therapists.error ? QList<TimetableTherapist>() : *therapists.value,
                               .teachingSpaces = combineSpaces(merged, loadedSpaces),
                               .classSessions = combineSessions(merged, loadedSessions)});
                self->ensureActiveTeachingSpaceSelection();
                // A copy, because the state can move on during the three cache writes; they store
                // what was published together here.
                const InstitutionTimetableState published = self->m_state;
                co_await repository.cacheProfiles(franchiseId, merged, published.activeProfileId, false);
                co_await repository.cacheTeachingSpaces(franchiseId, published.teachingSpaces);
                co_await repository.cacheClassSessions(franchiseId, published.classSessions);
                // Set only after the cache writes went through, so a failure in one of them also
                // lets the next call load again.
                if (self)
                    self->m_initialCompleted = true;
            }
        }
    } catch (...) {
        logFailure("⚠️ timetable profiles load failed: ");
    }
    // Done whatever the generation or outcome. If the flag stayed set, both refreshes would keep
    // returning false and a later initial load would return at once.
    if (self) {
        self->m_initialRunning = false;
        self->publish({.loading = false});
    }
}

// Keeps the active space while it still exists, else takes the active profile's space, else the
// first in the list. With spaces r1, r2, an active slug r9 and a profile in r2, the result is r2;
// without such a profile it is r1. Call it after publishing new spaces or profiles.
void InstitutionTimetableController::ensureActiveTeachingSpaceSelection()
{
    const QList<TeachingSpaceSummary> spaces = m_state.dedupedTeachingSpaces();
    if (spaces.isEmpty()) {
        // Having no selection is requested through its own flag, not by an empty slug.
        publish({.clearActiveTeachingSpaceSlug = true});
        return;
    }
    const QString active = m_state.activeTeachingSpaceSlug.value_or(QString()).trimmed();
    const auto hasSlug = [&](const QString &slug, bool trimmed) {
        return std::any_of(spaces.cbegin(), spaces.cend(), [&](const TeachingSpaceSummary &space) {
            return (trimmed ? space.slug.trimmed() : space.slug) == slug;
        });
    };
    if (!active.isEmpty() && hasSlug(active, true))
        return;
    const std::optional<TimetableProfile> profile = m_state.activeProfile();
    const QString profileSpace = profile ? profile->teachingSpaceSlug.trimmed() : QString();
    const QString chosen = !profileSpace.isEmpty() && hasSlug(profileSpace, false) ? profileSpace
                                                                                  : spaces.first().slug.trimmed();
    publish({.activeTeachingSpaceSlug = chosen});
}

QCoro::Task<bool> InstitutionTimetableController::refreshProfilesFromCloud()
{
    return runProfileRefresh(Self(this), m_repository, m_franchiseId);
}

// Returns true only after changed profiles were published and cached. A refused call, no cloud
// answer, stale or equal data and an error all give false. The running flag keeps a second refresh
// from overlapping this one.
QCoro::Task<bool> InstitutionTimetableController::runProfileRefresh(Self self, TimetableRepository repository,
                                                                    QString franchiseId)
{
    if (!self || self->m_initialRunning || self->m_profileRefreshRunning)
        co_return false;
    self->m_profileRefreshRunning = true;
    const quint64 generation = self->m_generation;
    bool changed = false;
    try {
        // Comes before the load because the loaded list replaces the one in the state: a profile
        // absent from that answer drops out of it.
        co_await repository.syncPendingProfiles(franchiseId);
        const TimetableProfilesLoadResult loaded = co_await repository.loadProfiles(franchiseId);
        if (current(self, generation) && loaded.fromCloud) {
            const InstitutionTimetableState state = self->m_state;
            // Merging with an empty list only removes repeated ids, which sameProfiles() counts
            // on.
            const QList<TimetableProfile> profiles = mergeProfiles({}, loaded.profiles);
            std::optional<QString> active = state.activeProfileId;
            // The user's current choice outranks the cloud's as long as its profile is still in
            // the loaded list.
            const bool keepsActive = active && std::any_of(profiles.cbegin(), profiles.cend(), [&](const TimetableProfile &p) {
                return p.profileId == *active;
            });
            if (!keepsActive && loaded.activeProfileId)
                active = loaded.activeProfileId;
            if (!sameProfiles(state.profiles, profiles) || active != state.activeProfileId) {
                self->publish({.profiles = profiles,
                               .activeProfileId = active,
                               .teachingSpaces = combineSpaces(profiles, state.teachingSpaces),
                               .classSessions = combineSessions(profiles, state.classSessions)});
                self->ensureActiveTeachingSpaceSelection();
                // Reads the state again instead of using the copy taken above, so the cache gets
                // the active id as it stands after the publish.
                co_await repository.cacheProfiles(franchiseId, profiles, self->m_state.activeProfileId, false);
                changed = true;
            }
        }
    } catch (...) {
        logFailure("⚠️ timetable profile refresh failed: ");
        changed = false;
    }
    if (self)
        self->m_profileRefreshRunning = false;
    co_return changed;
}

QCoro::Task<bool> InstitutionTimetableController::refreshTeachingSpacesAndSessionsFromCloud()
{
    return runSpaceRefresh(Self(this), m_repository, m_franchiseId);
}

// Works like the profile refresh but has its own running flag, so the two may overlap. Here the
// loaded lists replace those in the state as they are, without entries derived from profiles.
QCoro::Task<bool> InstitutionTimetableController::runSpaceRefresh(Self self, TimetableRepository repository,
                                                                  QString franchiseId)
{
    if (!self || self->m_initialRunning || self->m_spaceRefreshRunning)
        co_return false;
    self->m_spaceRefreshRunning = true;
    const quint64 generation = self->m_generation;
    bool changed = false;
    try {
        QCoro::Task<Outcome<QList<TeachingSpaceSummary>>> spacesTask =
            settle(repository.loadTeachingSpacesFromZentaro(franchiseId));
        QCoro::Task<Outcome<QList<ClassSessionSummary>>> sessionsTask =
            settle(repository.loadClassSessionsFromZentaro(franchiseId));
        const Outcome<QList<TeachingSpaceSummary>> spaces = co_await std::move(spacesTask);
        const Outcome<QList<ClassSessionSummary>> sessions = co_await std::move(sessionsTask);
        // take() is called only after both tasks have been awaited; an error from either one
        // abandons the whole refresh, so spaces and sessions are replaced together or not at all.
        const QList<TeachingSpaceSummary> loadedSpaces = dedupeBySlug(spaces.take());
        const QList<ClassSessionSummary> loadedSessions = dedupeBySlug(sessions.take());
        if (current(self, generation)
            && !(sameTeachingSpaces(self->m_state.teachingSpaces, loadedSpaces)
                 && sameClassSessions(self->m_state.classSessions, loadedSessions))) {
            self->publish({.teachingSpaces = loadedSpaces, .classSessions = loadedSessions});
            self->ensureActiveTeachingSpaceSelection();
            co_await repository.cacheTeachingSpaces(franchiseId, loadedSpaces);
            co_await repository.cacheClassSessions(franchiseId, loadedSessions);
            changed = true;
        }
    } catch (...) {
        logFailure("⚠️ timetable teaching-space refresh failed: ");
        changed = false;
    }
    if (self)
        self->m_spaceRefreshRunning = false;
    co_return changed;
}

// Shows the profile and makes it active at once, before the repository is asked.
QCoro::Task<TimetableProfile> InstitutionTimetableController::saveRosterTime(TimetableProfile profile)
{
    // Raised first and then kept, so the save's own result counts as current while loads already
    // under way become stale.
    const quint64 generation = ++m_generation;
    QString id = profile.profileId.trimmed();
    // A profile without an id gets one from the clock in milliseconds, for example
    // profile_1700000000000. It is needed now, because the state and both repository calls
    // identify the profile by it.
    if (id.isEmpty())
        id = QStringLiteral("profile_") + QString::number(Clock::nowMs());
    profile = profile.copyWith({.profileId = id});
    publish({.profiles = withProfile(m_state.profiles, profile),
             .activeProfileId = id,
             .activeTeachingSpaceSlug = profile.teachingSpaceSlug.trimmed()});
    return runSave(Self(this), m_repository, m_franchiseId, std::move(profile), generation);
}

// There is no catch here, so a repository error reaches whoever awaits the save.
QCoro::Task<TimetableProfile> InstitutionTimetableController::runSave(Self self, TimetableRepository repository,
                                                                      QString franchiseId, TimetableProfile profile,
                                                                      quint64 generation)
{
    co_await repository.setActiveProfile(franchiseId, profile.profileId);
    const TimetableProfile stored = co_await repository.saveRosterTime(franchiseId, profile, profile.profileId);
    // After a newer user action the stored profile is still returned but no longer written into
    // the state.
    if (current(self, generation)) {
        const QList<TimetableProfile> profiles = withProfile(self->m_state.profiles, stored);
        const QList<TeachingSpaceSummary> spaces = combineSpaces(profiles, self->m_state.teachingSpaces);
        const QList<ClassSessionSummary> sessions = combineSessions(profiles, self->m_state.classSessions);
        self->publish({.profiles = profiles, .teachingSpaces = spaces, .classSessions = sessions});
        co_await repository.cacheTeachingSpaces(franchiseId, spaces);
        co_await repository.cacheClassSessions(franchiseId, sessions);
    }
    co_return stored;
}

QCoro::Task<bool> InstitutionTimetableController::hasPendingSaves()
{
    return m_repository.hasPendingProfiles(m_franchiseId);
}

// Fields are taken by value and adjusted here; the franchise is overwritten with the controller's
// own, so a value set by the caller has no effect.
QCoro::Task<ClassSessionSummary> InstitutionTimetableController::createClassSession(ClassSessionFields fields)
{
    ++m_generation;
    fields.teachingSpaceSlug = cleanSlug(fields.teachingSpaceSlug);
    fields.franchiseId = m_franchiseId;
    return runClassSessionChange(Self(this), m_repository, std::nullopt, std::move(fields));
}

QCoro::Task<ClassSessionSummary> InstitutionTimetableController::updateClassSession(QString slug, ClassSessionFields fields)
{
    ++m_generation;
    fields.teachingSpaceSlug = cleanSlug(fields.teachingSpaceSlug);
    fields.franchiseId = m_franchiseId;
    return runClassSessionChange(Self(this), m_repository, cleanSlug(slug), std::move(fields));
}

// An empty optional creates a session, a filled one patches that slug. The state is touched only
// after the repository call has succeeded, and an error goes to the caller with the list
// unchanged.
QCoro::Task<ClassSessionSummary> InstitutionTimetableController::runClassSessionChange(Self self,
                                                                                       TimetableRepository repository,
                                                                                       std::optional<QString> slug,
                                                                                       ClassSessionFields fields)
{
    QString newSlug;
    if (slug) {
        co_await repository.patchClassSession(*slug, fields);
        newSlug = *slug;
    } else {
        const QJsonObject answer = co_await repository.createClassSession(fields);
        newSlug = slugOfAnswer(answer, {"class_session_slug", "classSessionSlug", "slug"});
    }
    const ClassSessionSummary session = classSessionOf(newSlug, fields);
    // Awaited, so the caller gets the session after the list has been published and cached.
    co_await applyClassSession(self, repository, fields.franchiseId, session);
    co_return session;
}

QCoro::Task<> InstitutionTimetableController::applyClassSession(Self self, TimetableRepository repository,
                                                                QString franchiseId, ClassSessionSummary session)
{
    if (!self)
        co_return;
    // Read after the request, not before it, so changes made to the list during the wait are kept.
    // That is why this needs no generation test, only a living controller.
    QList<ClassSessionSummary> sessions = self->m_state.classSessions;
    const QString key = session.slug.trimmed();
    // The old entry goes and the new one is appended, so an edited session moves to the end of the
    // list.
    sessions.removeIf([&](const ClassSessionSummary &s) { return s.slug.trimmed() == key; });
    sessions.append(session);
    sessions = dedupeBySlug(sessions);
    self->publish({.classSessions = sessions});
    co_await repository.cacheClassSessions(franchiseId, sessions);
}

QCoro::Task<> InstitutionTimetableController::deleteClassSession(QString slug)
{
    // Makes loads already under way stale; one that read the list before the deletion would
    // otherwise bring the session back.
    ++m_generation;
    return runClassSessionDelete(Self(this), m_repository, m_franchiseId, cleanSlug(slug));
}

// The session stays visible until the repository has deleted it; an error leaves both the state
// and the cache as they were.
QCoro::Task<> InstitutionTimetableController::runClassSessionDelete(Self self, TimetableRepository repository,
                                                                    QString franchiseId, QString slug)
{
    co_await repository.deleteClassSession(slug, franchiseId);
    if (!self)
        co_return;
    QList<ClassSessionSummary> sessions = self->m_state.classSessions;
    sessions.removeIf([&](const ClassSessionSummary &s) { return s.slug.trimmed() == slug; });
    self->publish({.classSessions = sessions});
    co_await repository.cacheClassSessions(franchiseId, sessions);
}

QCoro::Task<> InstitutionTimetableController::deleteTeachingSpace(QString slug)
{
    ++m_generation;
    return runTeachingSpaceDelete(Self(this), m_repository, m_franchiseId, cleanSlug(slug));
}

// Deletes remotely first, as for sessions, but must also keep the active slug from pointing at the
// space that is gone.
QCoro::Task<> InstitutionTimetableController::runTeachingSpaceDelete(Self self, TimetableRepository repository,
                                                                     QString franchiseId, QString slug)
{
    co_await repository.deleteTeachingSpace(franchiseId, slug);
    if (!self)
        co_return;
    QList<TeachingSpaceSummary> spaces = self->m_state.teachingSpaces;
    spaces.removeIf([&](const TeachingSpaceSummary &s) { return s.slug.trimmed() == slug; });
    InstitutionTimetableStateChanges changes{.teachingSpaces = spaces};
    // With spaces r1, r2 and r1 active, deleting r1 selects r2, while deleting r2 leaves r1
    // selected. Deleting the last space clears the selection. List and selection go out in one
    // publish, so no listener sees the removed space still active.
    if (self->m_state.activeTeachingSpaceSlug.value_or(QString()).trimmed() == slug) {
        if (spaces.isEmpty())
            changes.clearActiveTeachingSpaceSlug = true;
        else
            changes.activeTeachingSpaceSlug = spaces.first().slug;
    }
    self->publish(changes);
    co_await repository.cacheTeachingSpaces(franchiseId, spaces);
}

// Changes only the state: the slug is not looked up among the known spaces and nothing is written
// to the repository. Raising the generation keeps a running load from replacing the choice.
void InstitutionTimetableController::selectTeachingSpace(const QString &slug)
{
    ++m_generation;
    publish({.activeTeachingSpaceSlug = cleanSlug(slug)});
}

// Switches profile and space in the state at once; storing the choice follows in runActivate().
QCoro::Task<TimetableProfile> InstitutionTimetableController::activateTimetableProfile(TimetableProfile profile)
{
    ++m_generation;
    publish({.activeProfileId = profile.profileId, .activeTeachingSpaceSlug = profile.teachingSpaceSlug.trimmed()});
    return runActivate(Self(this), m_repository, m_franchiseId, std::move(profile));
}

// Uses no controller state, hence the unnamed first parameter. An error is only logged and the
// profile is returned regardless, so a caller cannot tell from the result whether the choice was
// stored.
QCoro::Task<TimetableProfile> InstitutionTimetableController::runActivate(Self, TimetableRepository repository,
                                                                          QString franchiseId, TimetableProfile profile)
{
    try {
        co_await repository.setActiveProfile(franchiseId, profile.profileId);
    } catch (...) {
        logFailure("⚠️ failed to activate timetable profile: ");
    }
    co_return profile;
}

QCoro::Task<TeachingSpaceSummary> InstitutionTimetableController::createTeachingSpace(TeachingSpaceFields fields)
{
    ++m_generation;
    fields.franchiseId = m_franchiseId;
    return runTeachingSpaceChange(Self(this), m_repository, std::nullopt, std::move(fields));
}

QCoro::Task<TeachingSpaceSummary> InstitutionTimetableController::updateTeachingSpace(QString slug,
                                                                                      TeachingSpaceFields fields)
{
    ++m_generation;
    fields.franchiseId = m_franchiseId;
    return runTeachingSpaceChange(Self(this), m_repository, cleanSlug(slug), std::move(fields));
}

// Creates or patches like runClassSessionChange(), and also makes the space active afterwards.
QCoro::Task<TeachingSpaceSummary> InstitutionTimetableController::runTeachingSpaceChange(Self self,
                                                                                         TimetableRepository repository,
                                                                                         std::optional<QString> slug,
                                                                                         TeachingSpaceFields fields)
{
    QString newSlug;
    if (slug) {
        co_await repository.patchTeachingSpace(*slug, fields);
        newSlug = *slug;
    } else {
        const QJsonObject answer = co_await repository.createTeachingSpace(fields);
        newSlug = slugOfAnswer(answer, {"teaching_space_slug", "teachingSpaceSlug", "slug"});
    }
    const TeachingSpaceSummary space = teachingSpaceOf(newSlug, fields);
    // The remote change has already happened, so the caller still gets the space even though there
    // is no state left to update.
    if (!self)
        co_return space;
    QList<TeachingSpaceSummary> spaces = self->m_state.teachingSpaces;
    spaces.removeIf([&](const TeachingSpaceSummary &s) { return s.slug.trimmed() == newSlug; });
    spaces.append(space);
    spaces = dedupeBySlug(spaces);
    InstitutionTimetableStateChanges changes{.teachingSpaces = spaces};
    // The slug is empty when the answer to a create held none of the expected keys; the current
    // selection is then left alone.
    if (!newSlug.isEmpty())
        changes.activeTeachingSpaceSlug = newSlug;
    self->publish(changes);
    co_await repository.cacheTeachingSpaces(fields.franchiseId, spaces);
    co_return space;
}
