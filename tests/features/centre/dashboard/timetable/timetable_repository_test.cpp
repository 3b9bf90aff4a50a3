/*
 * Runs the timetable repository against a local fake backend and a preferences file in a temporary
 * directory. init gives each test a signed-in session and an empty store; the test then sets its
 * routes, calls the repository through awaitTask and checks the result, the recorded requests or
 * the stored text. Loads fall back to a cache, and failed saves wait in a pending queue until a
 * sync sends them. Both are stored under keys tied to the signed-in account, and the last test
 * changes that account under a live repository.
 */
#include "await_task.h"
#include "session_change.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"
#include "features/centre/dashboard/timetable/timetable_repository.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kRepoFranchise = QStringLiteral("f1");

QJsonObject repoProfileJson(const QString &id, const QString &name = QStringLiteral("Kestrova"))
{
    return QJsonObject{{QStringLiteral("profileId"), id}, {QStringLiteral("profileName"), name}};
}

QStringList repoIds(const QList<TimetableProfile> &profiles)
{
    QStringList ids;
    for (const TimetableProfile &profile : profiles)
        ids.append(profile.profileId);
    return ids;
}

// Turns the outcome of a call into text for comparison. A session change is caught first and
// reported as a fixed constant, other application errors by their message. Exceptions of other
// types pass through and fail the test.
QString repoMessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TimetableRepositoryTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;

    QString prefsPath() const { return m_dir->filePath(QStringLiteral("prefs.ini")); }

    // Rebuilds the repository's storage key so that a test can plant or read raw text: v2_, the
    // encoded scope, then for example _timetable_profiles_f1. The scope is resolved on each call,
    // so the key follows the account signed in at that moment.
    QString keyFor(const QString &name) const
    {
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        return QStringLiteral("v2_") + encodeUriComponent(scope.value_or(QString())) + QLatin1Char('_') + name
            + kRepoFranchise;
    }

    // Returns matches in the order they were recorded, failed requests included, so last() is the
    // newest one.
    QList<FakeRequest> requestsTo(const QByteArray &method, const QString &prefix) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == method && request.path.startsWith(prefix))
                found.append(request);
        }
        return found;
    }

    void answerBundle(const QJsonObject &bundle)
    {
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/timetable/profiles"), FakeReply::json(bundle));
    }

    void nodeDown(const QByteArray &method, const QString &path)
    {
        m_cloud.overrideRoute(method, path, FakeReply::empty(503));
    }

    // The PUT answers with the stored profile, except for the ids in `failing`.
    void answerPuts(const QStringList &failing = {})
    {
        // The list is captured by value because the handler runs after this function has returned.
        m_cloud.overrideRoute("PUT", QStringLiteral("/v1/app/timetable/profiles/*"), [failing](const FakeRequest &request) {
            const QString id = request.path.section(QLatin1Char('/'), -1);
            if (failing.contains(id))
                return FakeReply::empty(503);
            QJsonObject item = request.json().toObject();
            // No other place in these tests sets this stamp, so finding it in the cache proves
            // that the node's answer was stored and not the copy that was sent.
            item.insert(QStringLiteral("updatedAt"), QStringLiteral("saved"));
            return FakeReply::json(QJsonObject{{QStringLiteral("item"), item}});
        });
    }

private slots:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    // The directory must exist before prefsPath is called. Resetting the backend drops the
    // previous test's routes and requests, so a test neither inherits a failing route nor counts
    // old requests.
    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<Preferences>(prefsPath());
    }

    // The preferences go before the directory that holds their file, and the runtime is reset
    // while the manager still exists.
    void cleanup()
    {
        m_prefs.reset();
        m_dir.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void nodeListsWithCacheFallback()
    {
        TimetableRepository repo(m_prefs.get());
        nodeDown("GET", QStringLiteral("/v1/app/class-session/list"));
        // With no cache to fall back on, a failed load gives an empty list instead of throwing. An
        // empty franchise is left out of the query, and nothing is written to the store.
        QVERIFY(awaitTask(repo.loadClassSessions(QString())).isEmpty());
        QCOMPARE(requestsTo("GET", QStringLiteral("/v1/app/class-session/list")).size(), 1);
        QVERIFY(!requestsTo("GET", QStringLiteral("/v1/app/class-session/list")).first().query.hasQueryItem(
            QStringLiteral("franchiseId")));
        QVERIFY(m_prefs->keys().isEmpty());

        m_cloud.reset();
        // Only z and w survive. The row with an empty class_session_slug, the row with just slug
        // and name, and the bare number 7 are dropped; z is kept although its class_session_slug
        // is null, and its slug is trimmed.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/class-session/list"), FakeReply::json(QJsonObject{
            {QStringLiteral("items"), QJsonArray{
                QJsonObject{{"class_session_slug", ""}, {"slug", "x"}, {"code", "A"}},
                QJsonObject{{"slug", "y"}, {"name", "no telling key"}},
                QJsonObject{{"class_session_slug", QJsonValue::Null}, {"slug", " z "}, {"duration", 30}},
                QJsonObject{{"classSessionSlug", "w"}},
                7,
            }}}));
        // A bare array is accepted like the items wrapper above. r1 is kept; r2 has only slug and
        // name, and r3 is dropped with its blank teaching_space_slug even though it carries a
        // colour.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/teaching-space/list"), FakeReply::json(QJsonArray{
            QJsonObject{{"slug", "r1"}, {"capacity", 3}},
            QJsonObject{{"slug", "r2"}, {"name", "no telling key"}},
            QJsonObject{{"teaching_space_slug", "  "}, {"slug", "r3"}, {"colour", "#000000"}},
        }));
        const QList<ClassSessionSummary> sessions = awaitTask(repo.loadClassSessions(kRepoFranchise));
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions.at(0).slug, QStringLiteral("z"));
        QCOMPARE(sessions.at(1).slug, QStringLiteral("w"));
        QCOMPARE(requestsTo("GET", QStringLiteral("/v1/app/class-session/list")).last().queryValue(QStringLiteral("franchiseId")),
                 kRepoFranchise);
        const QList<TeachingSpaceSummary> spaces = awaitTask(repo.loadTeachingSpaces(kRepoFranchise));
        QCOMPARE(spaces.size(), 1);
        QCOMPARE(spaces.first().capacity, qint64(3));

        nodeDown("GET", QStringLiteral("/v1/app/class-session/list"));
        nodeDown("GET", QStringLiteral("/v1/app/teaching-space/list"));
        QCOMPARE(awaitTask(repo.loadClassSessions(kRepoFranchise)).size(), 2);
        QCOMPARE(awaitTask(repo.loadTeachingSpaces(kRepoFranchise)).first().slug, QStringLiteral("r1"));
        // These two loads have no cache fallback: the failure that the calls above absorb reaches
        // the caller, although a cached list exists.
        QVERIFY_THROWS_EXCEPTION(HttpException, awaitTask(repo.loadClassSessionsFromZentaro(kRepoFranchise)));
        QVERIFY_THROWS_EXCEPTION(HttpException, awaitTask(repo.loadTeachingSpacesFromZentaro(kRepoFranchise)));

        // An unreadable cache counts as an empty one. The first text is not JSON; the second
        // parses, but its specialSessions is an object where a list is required.
        m_prefs->setString(keyFor(QStringLiteral("timetable_class_sessions_")), QStringLiteral("{not a list"));
        QVERIFY(awaitTask(repo.loadCachedClassSessions(kRepoFranchise)).isEmpty());
        m_prefs->setString(keyFor(QStringLiteral("timetable_profiles_")), QStringLiteral(R"([{"specialSessions":{}}])"));
        QVERIFY(awaitTask(repo.loadCachedProfiles(kRepoFranchise)).isEmpty());
    }

    void activeProfileChoice()
    {
        TimetableRepository repo(m_prefs.get());
        awaitTask(repo.cacheProfiles(kRepoFranchise, {TimetableProfile::fromJson(repoProfileJson("roster_time"))},
                                     QStringLiteral(" roster_time ")));
        answerBundle(QJsonObject{
            {"items", QJsonArray{repoProfileJson("other"), repoProfileJson("roster_time")}},
            {"activeProfileId", "other"},
        });
        // The cached choice wins over the node's activeProfileId: roster_time stays active though
        // the bundle names other. Its padded form comes back trimmed, and the load updates the
        // cached list.
        TimetableProfilesLoadResult result = awaitTask(repo.loadProfiles(kRepoFranchise));
        QVERIFY(result.fromCloud);
        QCOMPARE(repoIds(result.profiles), (QStringList{"other", "roster_time"}));
        QCOMPARE(result.activeProfileId, std::optional<QString>(QStringLiteral("roster_time")));
        QCOMPARE(awaitTask(repo.loadCachedActiveProfileId(kRepoFranchise)), result.activeProfileId);
        QCOMPARE(repoIds(awaitTask(repo.loadCachedProfiles(kRepoFranchise))), (QStringList{"other", "roster_time"}));

        nodeDown("GET", QStringLiteral("/v1/app/timetable/profiles"));
        result = awaitTask(repo.loadProfiles(kRepoFranchise));
        QVERIFY(!result.fromCloud);
        QCOMPARE(repoIds(result.profiles), (QStringList{"other", "roster_time"}));
        QCOMPARE(result.activeProfileId, std::optional<QString>(QStringLiteral("roster_time")));

        const TimetableProfile chosen = awaitTask(repo.setActiveProfile(kRepoFranchise, QStringLiteral("other")));
        QCOMPARE(chosen.profileId, QStringLiteral("other"));
        // An id that is not in the cached list is no error; the result is a default profile
        // carrying that id.
        const TimetableProfile unknown = awaitTask(repo.setActiveProfile(kRepoFranchise, QStringLiteral("nope")));
        QCOMPARE(unknown.profileId, QStringLiteral("nope"));
        QCOMPARE(unknown.startTime, QStringLiteral("08:00"));

        // Nothing cached, nothing named, nothing listed.
        m_prefs->clear();
        answerBundle(QJsonObject{{"items", QJsonArray{}}});
        result = awaitTask(repo.loadProfiles(kRepoFranchise));
        // With no candidate the active key is not written at all, while the empty profile list is
        // stored as [].
        QCOMPARE(result.activeProfileId, std::nullopt);
        QVERIFY(!m_prefs->contains(keyFor(QStringLiteral("timetable_active_"))));
        QCOMPARE(m_prefs->getString(keyFor(QStringLiteral("timetable_profiles_"))), std::optional<QString>("[]"));

        // With no cached choice the node's value is used. The snake_case key is read too, the
        // number 5 becomes text, and it is accepted although neither listed profile has that id.
        answerBundle(QJsonObject{{"items", QJsonArray{repoProfileJson("b"), repoProfileJson("c")}},
                                 {"active_profile_id", 5}});
        result = awaitTask(repo.loadProfiles(kRepoFranchise));
        QCOMPARE(result.activeProfileId, std::optional<QString>(QStringLiteral("5")));
    }

    void offlineSaveQueuesAndSyncSends()
    {
        TimetableRepository repo(m_prefs.get());
        awaitTask(repo.cacheProfiles(kRepoFranchise, {TimetableProfile::fromJson(repoProfileJson("a"))}, std::nullopt));
        nodeDown("PUT", QStringLiteral("/v1/app/timetable/profiles/*"));
        const TimetableProfile draft = TimetableProfile::fromJson(repoProfileJson("ignored", "Room B"));
        // The id argument overrides the one in the draft. The failed PUT does not reach the
        // caller: the profile is appended to the cache, becomes the active one and is marked
        // pending.
        const TimetableProfile saved = awaitTask(repo.saveRosterTime(kRepoFranchise, draft, QStringLiteral("b")));
        QCOMPARE(saved.profileId, QStringLiteral("b"));
        QCOMPARE(saved.profileName, QStringLiteral("Room B"));
        QCOMPARE(repoIds(awaitTask(repo.loadCachedProfiles(kRepoFranchise))), (QStringList{"a", "b"}));
        QCOMPARE(awaitTask(repo.loadCachedActiveProfileId(kRepoFranchise)), std::optional<QString>("b"));
        QVERIFY(awaitTask(repo.hasPendingProfiles(kRepoFranchise)));

        // The node lists "b" too; the queued version takes its place.
        answerBundle(QJsonObject{{"items", QJsonArray{repoProfileJson("a"), repoProfileJson("b", "Node B"),
                                                      repoProfileJson("c")}}});
        const TimetableProfilesLoadResult loaded = awaitTask(repo.loadProfiles(kRepoFranchise));
        QCOMPARE(repoIds(loaded.profiles), (QStringList{"a", "b", "c"}));
        // Room B must win over Node B, or a load before the next sync would discard the unsent
        // edit.
        QCOMPARE(loaded.profiles.at(1).profileName, QStringLiteral("Room B"));

        // Another repository over the same file, as after a restart.
        m_prefs.reset();
        // The fixture's store is destroyed by now, so the queue has to come back from the file.
        // The earlier repository still points at that store and must not be used from here on.
        Preferences reopened(prefsPath());
        TimetableRepository later(&reopened);
        QVERIFY(awaitTask(later.hasPendingProfiles(kRepoFranchise)));
        answerPuts();
        awaitTask(later.syncPendingProfiles(kRepoFranchise));
        QVERIFY(!awaitTask(later.hasPendingProfiles(kRepoFranchise)));
        // A drained queue removes its key instead of leaving an empty object behind.
        QVERIFY(!reopened.contains(keyFor(QStringLiteral("timetable_pending_profiles_"))));
        const QList<FakeRequest> puts = requestsTo("PUT", QStringLiteral("/v1/app/timetable/profiles/"));
        QCOMPARE(puts.last().path, QStringLiteral("/v1/app/timetable/profiles/b"));
        // The stamp shows that the node's answer replaced the queued copy, which now stands last
        // in the cached list.
        QCOMPARE(awaitTask(later.loadCachedProfiles(kRepoFranchise)).last().updatedAt, QStringLiteral("saved"));
        m_prefs = std::make_unique<Preferences>(prefsPath());
    }

    void syncKeepsWhatFailed()
    {
        TimetableRepository repo(m_prefs.get());
        nodeDown("PUT", QStringLiteral("/v1/app/timetable/profiles/*"));
        for (const char *id : {"p1", "p2", "p3"})
            awaitTask(repo.saveRosterTime(kRepoFranchise, TimetableProfile{}, QString::fromLatin1(id)));
        // Also clears the three failed saves from the request log, so the count below covers the
        // sync alone.
        m_cloud.reset();
        answerPuts({QStringLiteral("p2")});
        awaitTask(repo.syncPendingProfiles(kRepoFranchise));
        const QJsonObject queue = QJsonDocument::fromJson(
            m_prefs->getString(keyFor(QStringLiteral("timetable_pending_profiles_"))).value_or(QString()).toUtf8()).object();
        // One failed request does not stop the sync: all three profiles are sent, p1 and p3 leave
        // the queue, and p2 stays for the next attempt.
        QCOMPARE(queue.keys(), QStringList{QStringLiteral("p2")});
        QCOMPARE(requestsTo("PUT", QStringLiteral("/v1/app/timetable/profiles/")).size(), 3);

        // A non-request failure ends the sync and reaches the caller; the entry stays.
        m_cloud.overrideRoute("PUT", QStringLiteral("/v1/app/timetable/profiles/*"),
                              FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", 1}}}}));
        // The request itself succeeds here, but specialSessions is a number in the answer, so
        // reading the item throws.
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(repo.syncPendingProfiles(kRepoFranchise)));
        QVERIFY(awaitTask(repo.hasPendingProfiles(kRepoFranchise)));
    }

    void pendingQueueText()
    {
        TimetableRepository repo(m_prefs.get());
        const QString key = keyFor(QStringLiteral("timetable_pending_profiles_"));
        // The entry's own profileId counts, not the key it is filed under, so the first entry
        // becomes p9. The entry with a blank id and the one that is not an object are dropped. The
        // node does not list p9, so it follows the node's profiles.
        m_prefs->setString(key, QStringLiteral(R"({"wrong":{"profileId":" p9 ","profileName":"Queued"},
            "blank":{"profileId":" "},"odd":3})"));
        answerBundle(QJsonObject{{"items", QJsonArray{repoProfileJson("a")}}});
        const TimetableProfilesLoadResult loaded = awaitTask(repo.loadProfiles(kRepoFranchise));
        QCOMPARE(repoIds(loaded.profiles), (QStringList{"a", "p9"}));
        QCOMPARE(loaded.profiles.last().profileName, QStringLiteral("Queued"));

        // Queue text that is not JSON, is not an object or holds a profile the record reader
        // rejects counts as nothing pending, and the check does not throw.
        for (const char *text : {"", "[1]", "{broken", R"({"p":{"specialSessions":"x"}})"}) {
            m_prefs->setString(key, QString::fromLatin1(text));
            QVERIFY2(!awaitTask(repo.hasPendingProfiles(kRepoFranchise)), text);
        }
    }

    void putBodyAndPaths()
    {
        TimetableRepository repo(m_prefs.get());
        answerPuts();
        awaitTask(repo.saveRosterTime(kRepoFranchise, TimetableProfile{}, QStringLiteral("a/b")));
        const FakeRequest put = requestsTo("PUT", QStringLiteral("/v1/app/timetable/profiles/")).last();
        // The slash is percent-encoded so that the id a/b stays one path segment. The body carries
        // the id unchanged.
        QVERIFY(put.rawPath.startsWith("/v1/app/timetable/profiles/a%2Fb"));
        const QJsonObject body = put.json().toObject();
        QCOMPARE(body.value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(body.value(QStringLiteral("franchiseId")).toString(), kRepoFranchise);
        QCOMPARE(body.value(QStringLiteral("profileId")).toString(), QStringLiteral("a/b"));
        QVERIFY(!awaitTask(repo.hasPendingProfiles(kRepoFranchise)));

        // Percent-encoding leaves dots alone, so an id of .. would act as a step up in the URL.
        // The unchanged request count shows that it is refused before anything is sent.
        const int before = m_cloud.requests().size();
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repo.deleteClassSession(QStringLiteral(".."), kRepoFranchise)));
        QCOMPARE(m_cloud.requests().size(), before);

        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/teaching-space/create"),
                              FakeReply::json(QJsonObject{{"slug", "r9"}}));
        TeachingSpaceFields fields;
        fields.name = QStringLiteral("Room 9");
        fields.franchiseId = kRepoFranchise;
        QCOMPARE(awaitTask(repo.createTeachingSpace(fields)).value(QStringLiteral("slug")).toString(), QStringLiteral("r9"));
    }

    void accountChangeFailsTheOldRepository()
    {
        TimetableRepository repo(m_prefs.get());
        awaitTask(repo.cacheProfiles(kRepoFranchise, {TimetableProfile::fromJson(repoProfileJson("mine"))}, std::nullopt));
        QCOMPARE(awaitTask(repo.loadCachedProfiles(kRepoFranchise)).size(), 1);

        awaitTask(m_secure.write(TokenStore::kNodeTokenKey, identityJwt(QStringLiteral("u2"), QStringLiteral("t1"),
                                                                        QStringLiteral("c1"))));
        const QString changed = kSessionChangedOutcome;
        // Each of these calls must fail, even those that could be answered from the cache; a
        // fallback here would hand one account's timetable to another.
        QCOMPARE(repoMessageOf([&] { awaitTask(repo.loadCachedProfiles(kRepoFranchise)); }), changed);
        QCOMPARE(repoMessageOf([&] { awaitTask(repo.loadProfiles(kRepoFranchise)); }), changed);
        QCOMPARE(repoMessageOf([&] { awaitTask(repo.loadClassSessions(QString())); }), changed);
        QCOMPARE(repoMessageOf([&] { awaitTask(repo.hasPendingProfiles(kRepoFranchise)); }), changed);

        // A new repository binds the new account and sees none of the old one's cache.
        TimetableRepository other(m_prefs.get());
        QVERIFY(awaitTask(other.loadCachedProfiles(kRepoFranchise)).isEmpty());

        // The second argument replaces the scope lookup. When it yields no scope, the call fails
        // with a message of its own, distinct from a session change, and does not return an empty
        // list.
        TimetableRepository waiting(m_prefs.get(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        QCOMPARE(repoMessageOf([&] { awaitTask(waiting.loadCachedProfiles(kRepoFranchise)); }),
                 QStringLiteral("Your timetable is waiting for the saved session to restore."));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
KESTROVA_GUILESS_TEST_MAIN(TimetableRepositoryTest)

#include "timetable_repository_test.moc"
