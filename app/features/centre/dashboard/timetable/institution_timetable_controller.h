#pragma once

#include "backend/api/node_backend_api.h"
#include "core/async.h"
#include "core/auto_dispose_family.h"
#include "features/centre/dashboard/timetable/timetable_models.h"
#include "features/centre/dashboard/timetable/timetable_repository.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;
struct InstitutionTimetableStateChanges;

// The centre's timetable as the dashboard shows it.
struct InstitutionTimetableState
{
    // The initial load is running.
    bool loading = false;
    QList<TimetableProfile> profiles;
    std::optional<QString> activeProfileId;
    QList<TimetableTherapist> therapists;
    QList<TeachingSpaceSummary> teachingSpaces;
    QList<ClassSessionSummary> classSessions;
    // The teaching space the roster shows.
    std::optional<QString> activeTeachingSpaceSlug;

    // A field left unset keeps its value; `clearActiveTeachingSpaceSlug` wins over a given slug.
    InstitutionTimetableState copyWith(const InstitutionTimetableStateChanges &changes) const;

    // The profile of the active id, else the first; none without profiles.
    std::optional<TimetableProfile> activeProfile() const;
    // The roster timing profile ("roster_time" or "roster_space_...") linked to the space.
    std::optional<TimetableProfile> rosterProfileForSpace(const QString &slug) const;
    QList<TeachingSpaceSummary> dedupedTeachingSpaces() const;
    // The class sessions, one per slug, narrowed to the active teaching space when one is set.
    QList<ClassSessionSummary> sessionsForActiveTeachingSpace() const;
};

struct InstitutionTimetableStateChanges
{
    std::optional<bool> loading;
    std::optional<QList<TimetableProfile>> profiles;
    std::optional<QString> activeProfileId;
    std::optional<QList<TimetableTherapist>> therapists;
    std::optional<QList<TeachingSpaceSummary>> teachingSpaces;
    std::optional<QList<ClassSessionSummary>> classSessions;
    std::optional<QString> activeTeachingSpaceSlug;
    bool clearActiveTeachingSpaceSlug = false;
};

// Whether the id names a roster timing profile: "roster_time" or "roster_space_...".
bool isRosterTimingProfileId(const QString &profileId);

// Records keyed by trimmed slug: empty keys dropped, a later record replacing an earlier one in
// the earlier one's place.
QList<ClassSessionSummary> dedupeClassSessions(const QList<ClassSessionSummary> &sessions);
QList<TeachingSpaceSummary> dedupeTeachingSpaces(const QList<TeachingSpaceSummary> &spaces);

// The timetable of one centre for the dashboard: filled from the account's cache, then from the
// node API; refreshed on demand; changed by the staff. Loads and refreshes drop their results
// once a change of the staff advanced the generation or the controller went.
class InstitutionTimetableController : public QObject
{
    Q_OBJECT
public:
    InstitutionTimetableController(TimetableRepository repository, QString franchiseId, QObject *parent = nullptr);
    ~InstitutionTimetableController() override;

    const InstitutionTimetableState &state() const { return m_state; }
    const QString &franchiseId() const { return m_franchiseId; }
    bool initialLoadCompleted() const { return m_initialCompleted; }

    QCoro::Task<> loadInitial();
    QCoro::Task<bool> refreshProfilesFromCloud();
    QCoro::Task<bool> refreshTeachingSpacesAndSessionsFromCloud();
    void ensureActiveTeachingSpaceSelection();

    QCoro::Task<TimetableProfile> saveRosterTime(TimetableProfile profile);
    QCoro::Task<bool> hasPendingSaves();

    // The franchise id of the fields is the controller's.
    QCoro::Task<ClassSessionSummary> createClassSession(ClassSessionFields fields);
    QCoro::Task<ClassSessionSummary> updateClassSession(QString slug, ClassSessionFields fields);
    QCoro::Task<> deleteClassSession(QString slug);
    QCoro::Task<> deleteTeachingSpace(QString slug);

    void selectTeachingSpace(const QString &slug);
    QCoro::Task<TimetableProfile> activateTimetableProfile(TimetableProfile profile);
    QCoro::Task<TeachingSpaceSummary> createTeachingSpace(TeachingSpaceFields fields);
    QCoro::Task<TeachingSpaceSummary> updateTeachingSpace(QString slug, TeachingSpaceFields fields);

Q_SIGNALS:
    void stateChanged(const InstitutionTimetableState &state);

private:
    using Self = QPointer<InstitutionTimetableController>;

    void publish(const InstitutionTimetableStateChanges &changes);
    // The controller still lives and no change of the staff came since `generation`.
    static bool current(const Self &self, quint64 generation);

    static QCoro::Task<> runInitialLoad(Self self, TimetableRepository repository, QString franchiseId);
    static QCoro::Task<bool> runProfileRefresh(Self self, TimetableRepository repository, QString franchiseId);
    static QCoro::Task<bool> runSpaceRefresh(Self self, TimetableRepository repository, QString franchiseId);
    static QCoro::Task<TimetableProfile> runSave(Self self, TimetableRepository repository, QString franchiseId,
                                                 TimetableProfile profile, quint64 generation);
    // Creates the class session, or updates the one of `slug`.
    static QCoro::Task<ClassSessionSummary> runClassSessionChange(Self self, TimetableRepository repository,
                                                                  std::optional<QString> slug, ClassSessionFields fields);
    static QCoro::Task<> runClassSessionDelete(Self self, TimetableRepository repository, QString franchiseId,
                                               QString slug);
    static QCoro::Task<> runTeachingSpaceDelete(Self self, TimetableRepository repository, QString franchiseId,
                                                QString slug);
    static QCoro::Task<TimetableProfile> runActivate(Self self, TimetableRepository repository, QString franchiseId,
                                                     TimetableProfile profile);
    // Creates the teaching space, or updates the one of `slug`.
    static QCoro::Task<TeachingSpaceSummary> runTeachingSpaceChange(Self self, TimetableRepository repository,
                                                                    std::optional<QString> slug,
                                                                    TeachingSpaceFields fields);
    // Publishes the class sessions with `session` in place of any of its slug, and caches them.
    static QCoro::Task<> applyClassSession(Self self, TimetableRepository repository, QString franchiseId,
                                           ClassSessionSummary session);

    TimetableRepository m_repository;
    QString m_franchiseId;
    InstitutionTimetableState m_state;
    SingleFlight<void> m_initialLoad;
    bool m_initialRunning = false;
    bool m_initialCompleted = false;
    bool m_profileRefreshRunning = false;
    bool m_spaceRefreshRunning = false;
    quint64 m_generation = 0;
};

// The sync scope, resolved at once and then every period; `changed` only when the text differs.
class TimetableIdentityWatch : public QObject
{
    Q_OBJECT
public:
    explicit TimetableIdentityWatch(std::chrono::milliseconds period = std::chrono::seconds(2),
                                    QObject *parent = nullptr);
    ~TimetableIdentityWatch() override;

    bool hasValue() const { return m_hasValue; }
    const std::optional<QString> &value() const { return m_value; }
    bool isRunning() const;
    void stop();

Q_SIGNALS:
    void changed(const std::optional<QString> &scope);

private:
    void poll();
    static QCoro::Task<> resolveInto(QPointer<TimetableIdentityWatch> self);

    QTimer *m_timer = nullptr;
    bool m_hasValue = false;
    bool m_resolving = false;
    std::optional<QString> m_value;
};

using TimetableControllerPtr = std::shared_ptr<InstitutionTimetableController>;
using TimetableControllerHandle = AutoDisposeFamily<QString, TimetableControllerPtr>::Handle;

// Controllers per franchise id while someone holds a handle. Each identity value (the first
// included) builds a new repository and controller, starts its initial load and reports the
// replacement through the entry's `changed`. The identity watch runs while any handle lives.
class TimetableControllerFamily
{
public:
    explicit TimetableControllerFamily(std::chrono::milliseconds identityPeriod = std::chrono::seconds(2),
                                       std::function<TimetableRepository()> makeRepository = {});

    TimetableControllerHandle watch(const QString &franchiseId);
    // The running identity watch; none while no handle lives.
    TimetableIdentityWatch *identityWatch() const { return m_shared->watch.get(); }

    struct Shared
    {
        std::chrono::milliseconds period;
        std::function<TimetableRepository()> makeRepository;
        std::unique_ptr<TimetableIdentityWatch, void (*)(TimetableIdentityWatch *)> watch{nullptr, nullptr};
        int holders = 0;
    };

private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<AutoDisposeFamily<QString, TimetableControllerPtr>> m_family;
};

// The app's controllers.
TimetableControllerFamily &timetableControllerProvider();
TimetableControllerHandle timetableControllerProvider(const QString &franchiseId);
// The identity watch the app's controllers share; none while no controller is watched.
TimetableIdentityWatch *timetableIdentityProvider();
