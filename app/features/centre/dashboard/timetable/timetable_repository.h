#pragma once

#include "backend/api/node_backend_api.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NodeApiClient;
class Preferences;

struct TimetableProfilesLoadResult
{
    QList<TimetableProfile> profiles;
    std::optional<QString> activeProfileId;
    // False when the node API could not be reached and the cached copy answered.
    bool fromCloud = false;
};

// The centre timetable's data access: node lists with the last good copy in the preferences
// store, and offline-first profile saves through a pending queue that survives restarts. Every
// key and call is bound to the account that was signed in at the first use: after the account
// changes, every operation fails instead of touching the other account's data.
class TimetableRepository
{
public:
    using ScopeResolver = std::function<QCoro::Task<std::optional<QString>>()>;

    // `preferences` null: the app's preferences; `resolveScope` empty: the current sync scope;
    // `client` null: a node client of its own over the stored tokens.
    explicit TimetableRepository(Preferences *preferences = nullptr, ScopeResolver resolveScope = {},
                                 std::shared_ptr<NodeApiClient> client = {});

    QCoro::Task<QList<ClassSessionSummary>> loadClassSessions(QString franchiseId);
    QCoro::Task<QList<TeachingSpaceSummary>> loadTeachingSpaces(QString franchiseId);
    QCoro::Task<QList<ClassSessionSummary>> loadClassSessionsFromZentaro(QString franchiseId);
    QCoro::Task<QList<TeachingSpaceSummary>> loadTeachingSpacesFromZentaro(QString franchiseId);
    QCoro::Task<QList<TimetableTherapist>> loadTherapists(QString franchiseId);
    QCoro::Task<TimetableProfilesLoadResult> loadProfiles(QString franchiseId);

    QCoro::Task<QList<ClassSessionSummary>> loadCachedClassSessions(QString franchiseId);
    QCoro::Task<QList<TeachingSpaceSummary>> loadCachedTeachingSpaces(QString franchiseId);
    QCoro::Task<QList<TimetableProfile>> loadCachedProfiles(QString franchiseId);
    QCoro::Task<std::optional<QString>> loadCachedActiveProfileId(QString franchiseId);

    QCoro::Task<> cacheClassSessions(QString franchiseId, QList<ClassSessionSummary> sessions);
    QCoro::Task<> cacheTeachingSpaces(QString franchiseId, QList<TeachingSpaceSummary> spaces);
    QCoro::Task<> cacheProfiles(QString franchiseId, QList<TimetableProfile> profiles,
                                std::optional<QString> activeProfileId, bool preserveActiveSelection = false);
    QCoro::Task<TimetableProfile> setActiveProfile(QString franchiseId, QString profileId);

    QCoro::Task<TimetableProfile> saveRosterTime(QString franchiseId, TimetableProfile profile, QString profileId);
    QCoro::Task<> syncPendingProfiles(QString franchiseId);
    QCoro::Task<bool> hasPendingProfiles(QString franchiseId);

    QCoro::Task<QJsonObject> createClassSession(ClassSessionFields fields);
    QCoro::Task<QJsonObject> patchClassSession(QString slug, ClassSessionFields fields);
    QCoro::Task<QJsonObject> deleteClassSession(QString slug, QString franchiseId);
    QCoro::Task<QJsonObject> createTeachingSpace(TeachingSpaceFields fields);
    QCoro::Task<QJsonObject> patchTeachingSpace(QString slug, TeachingSpaceFields fields);
    QCoro::Task<QJsonObject> deleteTeachingSpace(QString franchiseId, QString slug);

    struct Impl;

private:
    // Shared with the running operations, so a repository may go while one of them waits.
    std::shared_ptr<Impl> m_impl;
};
