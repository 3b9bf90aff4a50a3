/*
 * Tests the institution timetable controller against a fake HTTP backend, with a fresh preferences
 * file as the cache for each test. Default routes are registered once and answer with empty lists;
 * a test lays its own answers over them, and resetting the backend uncovers the defaults again.
 * Most checks follow one path: a load, refresh or edit goes through the repository, and the result
 * is read from the controller's state, its stateChanged signal or the cache. The last test covers
 * the family that hands out controllers and replaces them when the stored user changes.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kControllerFranchise = QStringLiteral("f1");

// Leaves out the key for an empty argument instead of writing an empty string, so a bare profile
// carries nothing but its id.
QJsonObject controllerProfile(const QString &id, const QString &sessionSlug = {}, const QString &sessionName = {},
                              const QString &spaceSlug = {})
{
    QJsonObject profile{{QStringLiteral("profileId"), id}};
    if (!sessionSlug.isEmpty())
        profile.insert(QStringLiteral("classSessionSlug"), sessionSlug);
    if (!sessionName.isEmpty())
        profile.insert(QStringLiteral("classSessionName"), sessionName);
    if (!spaceSlug.isEmpty())
        profile.insert(QStringLiteral("teachingSpaceSlug"), spaceSlug);
    return profile;
}

// Keeps the list order, so comparisons made with it check the order of the sessions as well as
// their slugs.
QStringList controllerSlugs(const QList<ClassSessionSummary> &sessions)
{
    QStringList slugs;
    for (const ClassSessionSummary &session : sessions)
        slugs.append(session.slug);
    return slugs;
}

QStringList controllerSpaceSlugs(const QList<TeachingSpaceSummary> &spaces)
{
    QStringList slugs;
    for (const TeachingSpaceSummary &space : spaces)
        slugs.append(space.slug);
    return slugs;
}

QJsonObject controllerSpaceRow(const QString &slug)
{
    return QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("capacity"), 4}};
}

} // namespace

class TimetableControllerTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend m_cloud;
    // Taken once before the first test and put back after each one, so the fake origin does not
    // leak into later code.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;

    // Builds a new repository over the shared preferences. A cache written through another
    // repository in the same test is therefore visible to this controller, and the reverse.
    std::unique_ptr<InstitutionTimetableController> makeController()
    {
        return std::make_unique<InstitutionTimetableController>(TimetableRepository(m_prefs.get()), kControllerFranchise);
    }

    // Answers with a success and this body until the backend is reset or the same route is
    // overridden again.
    void answer(const QByteArray &method, const QString &path, const QJsonValue &body)
    {
        m_cloud.overrideRoute(method, path, FakeReply::json(body));
    }

    // Replaces the stored node token with one for another user. The t1 and c1 arguments stay the
    // same, so the user is the only part of the identity that differs between calls.
    void storeNodeUser(const QString &user)
    {
        awaitTask(m_secure.write(TokenStore::kNodeTokenKey, identityJwt(user, QStringLiteral("t1"), QStringLiteral("c1"))));
    }

private slots:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        m_cloud.route("GET", QStringLiteral("/v1/app/timetable/profiles"), FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/teaching-space/list"), FakeReply::json(QJsonArray{}));
        m_cloud.route("GET", QStringLiteral("/v1/app/class-session/list"), FakeReply::json(QJsonArray{}));
        m_cloud.route("GET", QStringLiteral("/v1/app/therapists"), FakeReply::json(QJsonArray{}));
        m_cloud.route("DELETE", QStringLiteral("/v1/app/teaching-space/*"), FakeReply::json(QJsonObject{}));
        // Echoes the saved profile back under "item", so a save gets its own data as the server's
        // answer.
        m_cloud.route("PUT", QStringLiteral("/v1/app/timetable/profiles/*"), [](const FakeRequest &request) {
            return FakeReply::json(QJsonObject{{QStringLiteral("item"), request.json()}});
        });
    }

    void init()
    {
        // Starts from the saved values and changes the origin alone. This comes before the
        // sign-in, so the session is created with the fake backend already configured.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
    }

    void cleanup()
    {
        // Launched coroutines must end before the preferences and the session are destroyed, since
        // a load still running could reach both.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Undoes the fixed time that one of the tests sets.
        Clock::reset();
        // The preferences are released before the directory that holds their file is removed.
        m_prefs.reset();
        m_dir.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void unreachableFirstLoadIsRetried()
    {
        // All three lists fail and the cache is empty, so the load has nothing to show. It ends
        // with loading off but does not count as completed, which is what allows the second
        // loadInitial to try again.
        for (const char *path : {"/v1/app/timetable/profiles", "/v1/app/teaching-space/list", "/v1/app/class-session/list"})
            m_cloud.overrideRoute("GET", QString::fromLatin1(path), FakeReply::empty(503));
        auto controller = makeController();
        QSignalSpy published(controller.get(), &InstitutionTimetableController::stateChanged);
        awaitTask(controller->loadInitial());
        QVERIFY(!controller->initialLoadCompleted());
        QVERIFY(published.first().first().value<InstitutionTimetableState>().loading);
        QVERIFY(!controller->state().loading);
        QVERIFY(controller->state().profiles.isEmpty());

        // Drops the 503 overrides; the lists not answered below fall back to the empty defaults.
        m_cloud.reset();
        answer("GET", QStringLiteral("/v1/app/timetable/profiles"),
               QJsonObject{{"items", QJsonArray{controllerProfile("roster_time")}}});
        awaitTask(controller->loadInitial());
        QVERIFY(controller->initialLoadCompleted());
        // No active id was cached, so the only profile that arrives becomes the active one.
        QCOMPARE(controller->state().activeProfileId, std::optional<QString>("roster_time"));
    }

    void derivedSessionsGiveWayToLoadedOnes()
    {
        // Sessions can be derived from the profiles that name them. Here b and c both name s1 once
        // the spaces in " s1 " are trimmed, so three profiles give two sessions, and the later
        // name, "Second", is kept.
        TimetableRepository seed(m_prefs.get());
        const QList<TimetableProfile> cached{
            TimetableProfile::fromJson(controllerProfile("a", "s0", "Zero")),
            TimetableProfile::fromJson(controllerProfile("b", "s1", "First")),
            TimetableProfile::fromJson(controllerProfile("c", " s1 ", "Second")),
        };
        awaitTask(seed.cacheProfiles(kControllerFranchise, cached, QStringLiteral("ghost")));
        answer("GET", QStringLiteral("/v1/app/class-session/list"),
               QJsonArray{QJsonObject{{"slug", "s9"}, {"code", "N9"}},
                          QJsonObject{{"slug", "s1"}, {"name", "Node"}, {"code", "N1"}}});
        answer("GET", QStringLiteral("/v1/app/timetable/profiles"), QJsonObject{{"items", QJsonArray{}}});

        auto controller = makeController();
        QSignalSpy published(controller.get(), &InstitutionTimetableController::stateChanged);
        awaitTask(controller->loadInitial());
        // The cached state came first, with the cached active id no profile has.
        const InstitutionTimetableState fromCache = published.at(1).first().value<InstitutionTimetableState>();
        QCOMPARE(fromCache.activeProfileId, std::optional<QString>("ghost"));
        // The id "ghost" stays as it was cached, while activeProfile() falls back to the first
        // profile in the list.
        QCOMPARE(fromCache.activeProfile()->profileId, QStringLiteral("a"));
        QCOMPARE(controllerSlugs(fromCache.classSessions), (QStringList{"s0", "s1"}));
        QCOMPARE(fromCache.classSessions.at(1).name, QStringLiteral("Second"));

        const InstitutionTimetableState &state = controller->state();
        // Loaded sessions are merged by slug into the derived ones. The loaded s1 replaces the
        // name "Second" with "Node" and brings the code N1, s0 stays because nothing loaded
        // replaces it, and s9 is added. The server sent s9 before s1, but the merged list reads
        // s0, s1, s9.
        QCOMPARE(controllerSlugs(state.classSessions), (QStringList{"s0", "s1", "s9"}));
        QCOMPARE(state.classSessions.at(1).name, QStringLiteral("Node"));
        QCOMPARE(state.classSessions.at(1).code, QStringLiteral("N1"));
        QCOMPARE(state.classSessions.at(0).code, QStringLiteral("011"));
        QVERIFY(controller->initialLoadCompleted());
    }

    void refreshesWaitForTheFirstLoadAndSkipEqualAnswers()
    {
        answer("GET", QStringLiteral("/v1/app/timetable/profiles"),
               QJsonObject{{"items", QJsonArray{controllerProfile("a")}}});
        // A request that never answers keeps the first load open for as long as the test needs.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/teaching-space/list"), FakeReply::hang());
        auto controller = makeController();
        SharedResult<> loading;
        // Launched and not awaited, because awaiting a load that hangs would block the test here.
        // The shared result tells later when it has ended.
        ErrorZone::launch(feedSharedResult(controller->loadInitial(), loading));
        QTRY_VERIFY(m_cloud.requestCount("GET", QStringLiteral("/v1/app/teaching-space/list")) == 1);
        // Counted while the load is still held, so an equal count afterwards shows that both
        // refreshes returned false without asking the server.
        const int before = m_cloud.requests().size();
        QVERIFY(!awaitTask(controller->refreshProfilesFromCloud()));
        QVERIFY(!awaitTask(controller->refreshTeachingSpacesAndSessionsFromCloud()));
        QCOMPARE(m_cloud.requests().size(), before);
        // The held list fails over to its (empty) cache and the load ends.
        m_cloud.reset();
        QTRY_VERIFY(loading.isDone());
        // One list falling back to its cache does not spoil the load as long as others were
        // answered, unlike the case where all three fail.
        QVERIFY(controller->initialLoadCompleted());
        answer("GET", QStringLiteral("/v1/app/timetable/profiles"),
               QJsonObject{{"items", QJsonArray{controllerProfile("a")}}});

        // The repository keeps a stored active id; only the controller's own cache write replaces it.
        TimetableRepository probe(m_prefs.get());
        // The marker reveals cache writes. An equal answer must leave it alone, while the changed
        // answer with a and b makes the controller write its own active id, a, over it.
        awaitTask(probe.setActiveProfile(kControllerFranchise, QStringLiteral("marker")));
        QVERIFY(!awaitTask(controller->refreshProfilesFromCloud()));
        QCOMPARE(awaitTask(probe.loadCachedActiveProfileId(kControllerFranchise)), std::optional<QString>("marker"));

        answer("GET", QStringLiteral("/v1/app/timetable/profiles"),
               QJsonObject{{"items", QJsonArray{controllerProfile("a"), controllerProfile("b")}}});
        QVERIFY(awaitTask(controller->refreshProfilesFromCloud()));
        QCOMPARE(controller->state().profiles.size(), 2);
        QCOMPARE(awaitTask(probe.loadCachedActiveProfileId(kControllerFranchise)), std::optional<QString>("a"));

        answer("GET", QStringLiteral("/v1/app/teaching-space/list"), QJsonArray{controllerSpaceRow("r1")});
        QVERIFY(awaitTask(controller->refreshTeachingSpacesAndSessionsFromCloud()));
        // With no space chosen before, the first one that arrives becomes active. Asking again
        // with the same answer then reports no change.
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r1"));
        QVERIFY(!awaitTask(controller->refreshTeachingSpacesAndSessionsFromCloud()));
        answer("GET", QStringLiteral("/v1/app/teaching-space/list"),
               QJsonArray{controllerSpaceRow("r1"), controllerSpaceRow("r2")});
        QVERIFY(awaitTask(controller->refreshTeachingSpacesAndSessionsFromCloud()));
        QCOMPARE(controllerSpaceSlugs(controller->state().teachingSpaces), (QStringList{"r1", "r2"}));

        // A failed refresh reports false, just like an unchanged one, and does not throw.
        nodeDownForRefresh();
        QVERIFY(!awaitTask(controller->refreshProfilesFromCloud()));
        QVERIFY(!awaitTask(controller->refreshTeachingSpacesAndSessionsFromCloud()));
    }

    void saveDuringFirstLoadStopsIt()
    {
        // The clock is fixed because the generated id contains the current milliseconds; with a
        // moving clock the expected id could not be worked out afterwards.
        Clock::setNow(QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
        // The 1500ms delay leaves time for the save to finish before the server's profile arrives.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/timetable/profiles"),
                              FakeReply::json(QJsonObject{{"items", QJsonArray{controllerProfile("node1")}}}).after(1500ms));
        auto controller = makeController();
        SharedResult<> loading;
        ErrorZone::launch(feedSharedResult(controller->loadInitial(), loading));
        QTRY_VERIFY(m_cloud.requestCount("GET", QStringLiteral("/v1/app/timetable/profiles")) == 1);

        TimetableProfile draft;
        // A blank id counts as missing and gets a generated one, and the spaces around r7 must be
        // trimmed.
        draft.profileId = QStringLiteral("  ");
        draft.teachingSpaceSlug = QStringLiteral(" r7 ");
        const TimetableProfile saved = awaitTask(controller->saveRosterTime(draft));
        const QString expectedId = QStringLiteral("profile_") + QString::number(Clock::nowMs());
        QCOMPARE(saved.profileId, expectedId);
        // The late answer has arrived by now, but node1 must not enter the state. The save ended
        // the first load, so it does not count as completed, and the saved profile remains the
        // only one.
        QTRY_VERIFY(loading.isDone());
        QVERIFY(!controller->initialLoadCompleted());
        const InstitutionTimetableState &state = controller->state();
        QCOMPARE(state.activeProfileId, std::optional<QString>(expectedId));
        QCOMPARE(state.activeTeachingSpaceSlug, std::optional<QString>("r7"));
        QCOMPARE(state.profiles.size(), 1);
        QVERIFY(!state.loading);
        QCOMPARE(m_cloud.lastRequest().path, QStringLiteral("/v1/app/timetable/profiles/") + expectedId);
    }

    void teachingSpaceChanges()
    {
        answer("GET", QStringLiteral("/v1/app/teaching-space/list"),
               QJsonArray{controllerSpaceRow("r1"), controllerSpaceRow("r2"), controllerSpaceRow("r3")});
        answer("GET", QStringLiteral("/v1/app/class-session/list"),
               QJsonArray{QJsonObject{{"slug", "s1"}, {"teaching_space_slug", "r1"}}});
        auto controller = makeController();
        awaitTask(controller->loadInitial());
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r1"));

        // Slugs are normalised before use: outer spaces and the prefix up to the colon go, so the
        // request is made for plain r1. As r1 was the active space, the next one left, r2, takes
        // over.
        awaitTask(controller->deleteTeachingSpace(QStringLiteral(" zentaro:r1 ")));
        QCOMPARE(m_cloud.lastRequest().path, QStringLiteral("/v1/app/teaching-space/r1"));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r2"));
        // Deleting a space leaves its sessions in the full list. s1 still belongs to r1, so the
        // list filtered for the active r2 is empty.
        QCOMPARE(controllerSlugs(controller->state().classSessions), QStringList{"s1"});
        QCOMPARE(controllerSlugs(controller->state().sessionsForActiveTeachingSpace()), QStringList());

        // Braces are stripped as well. With r3 active, deleting r2 must not move the selection.
        controller->selectTeachingSpace(QStringLiteral("{r3}"));
        awaitTask(controller->deleteTeachingSpace(QStringLiteral("r2")));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r3"));
        awaitTask(controller->deleteTeachingSpace(QStringLiteral("r3")));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::nullopt);
        // Read through a new repository, which shows that the deletions reached the cache and not
        // just the state.
        QCOMPARE(awaitTask(TimetableRepository(m_prefs.get()).loadCachedTeachingSpaces(kControllerFranchise)).size(), 0);

        m_cloud.overrideRoute("DELETE", QStringLiteral("/v1/app/teaching-space/*"), FakeReply::empty(500));
        // A slug can be selected without being in the list. When the server refuses the deletion,
        // the error reaches the caller and the selection stays on r9.
        controller->selectTeachingSpace(QStringLiteral("r9"));
        QVERIFY_THROWS_EXCEPTION(HttpException, awaitTask(controller->deleteTeachingSpace(QStringLiteral("r9"))));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r9"));

        // A profile naming a space does not keep it active when there are no spaces.
        awaitTask(controller->activateTimetableProfile(TimetableProfile::fromJson(controllerProfile("p", {}, {}, "r1"))));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r1"));
        controller->ensureActiveTeachingSpaceSelection();
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::nullopt);

        // The reply has a prefix, braces and spaces around the slug, all of which must go. It has
        // no capacity, so the value comes from the fields, where 0 is raised to 1.
        answer("POST", QStringLiteral("/v1/app/teaching-space/create"), QJsonObject{{"slug", " zentaro:{r1} "}});
        TeachingSpaceFields fields;
        fields.name = QStringLiteral("Room 1");
        fields.capacity = 0;
        const TeachingSpaceSummary created = awaitTask(controller->createTeachingSpace(fields));
        QCOMPARE(created.slug, QStringLiteral("r1"));
        QCOMPARE(created.capacity, qint64(1));
        QCOMPARE(controller->state().activeTeachingSpaceSlug, std::optional<QString>("r1"));
        QCOMPARE(controllerSpaceSlugs(controller->state().teachingSpaces), QStringList{"r1"});
        QCOMPARE(m_cloud.lastRequest().queryValue(QStringLiteral("franchiseId")), kControllerFranchise);
    }

    void classSessionChanges()
    {
        auto controller = makeController();
        awaitTask(controller->loadInitial());
        // The slug may come under classSessionSlug and in braces. The reply holds nothing else, so
        // the teaching space is taken from the submitted fields and normalised from its prefixed
        // form to r1.
        answer("POST", QStringLiteral("/v1/app/class-session/create"), QJsonObject{{"classSessionSlug", "{s5}"}});
        ClassSessionFields fields;
        fields.name = QStringLiteral("Phonics");
        fields.teachingSpaceSlug = QStringLiteral(" zentaro:r1 ");
        const ClassSessionSummary created = awaitTask(controller->createClassSession(fields));
        QCOMPARE(created.slug, QStringLiteral("s5"));
        QCOMPARE(created.teachingSpaceSlug, QStringLiteral("r1"));
        QCOMPARE(created.code, QStringLiteral("011"));
        QCOMPARE(controllerSlugs(controller->state().classSessions), QStringList{"s5"});

        // A reply without a slug adds no session, so the list still holds s5 alone.
        answer("POST", QStringLiteral("/v1/app/class-session/create"), QJsonObject{});
        awaitTask(controller->createClassSession(fields));
        QCOMPARE(controllerSlugs(controller->state().classSessions), QStringList{"s5"});

        answer("PATCH", QStringLiteral("/v1/app/class-session/s5"), QJsonObject{});
        fields.name = QStringLiteral("Phonics 2");
        // The PATCH reply is empty, so the new name in the state comes from the fields that were
        // sent.
        awaitTask(controller->updateClassSession(QStringLiteral(" s5 "), fields));
        QCOMPARE(controller->state().classSessions.first().name, QStringLiteral("Phonics 2"));

        answer("DELETE", QStringLiteral("/v1/app/class-session/s5"), QJsonObject{});
        awaitTask(controller->deleteClassSession(QStringLiteral("s5")));
        QVERIFY(controller->state().classSessions.isEmpty());
        QVERIFY(awaitTask(TimetableRepository(m_prefs.get()).loadCachedClassSessions(kControllerFranchise)).isEmpty());
    }

    void identityChangeRebuildsTheController()
    {
        // u2's cache, written under u2's own key before the family starts.
        storeNodeUser(QStringLiteral("u2"));
        // The scope is resolved while u2 is the stored user, then u1 is put back so that the
        // family starts with u1.
        const QString u2Scope = awaitTask(resolveCurrentSyncScope()).value_or(QString());
        storeNodeUser(QStringLiteral("u1"));
        QVERIFY(!u2Scope.isEmpty());
        const QJsonArray u2Profiles{controllerProfile("u2-profile")};
        // Builds the cache key by hand: the version, the encoded scope, the kind of list and the
        // franchise. It has to match the key the repository uses, or the second controller finds
        // no profiles.
        m_prefs->setString(QStringLiteral("v2_") + encodeUriComponent(u2Scope) + QStringLiteral("_timetable_profiles_")
                               + kControllerFranchise,
                           QString::fromUtf8(QJsonDocument(u2Profiles).toJson(QJsonDocument::Compact)));
        // With the server unable to give profiles, u2-profile can come from nowhere but u2's
        // cache.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/timetable/profiles"), FakeReply::empty(503));

        Preferences *prefs = m_prefs.get();
        // The lambda keeps a raw pointer to the preferences. That holds because the family is
        // local to the test and the preferences live until cleanup.
        TimetableControllerFamily family(50ms, [prefs]() { return TimetableRepository(prefs); });
        TimetableControllerHandle handle = family.watch(kControllerFranchise);
        QTRY_VERIFY(handle->value().hasValue() && handle->value().value());
        // This strong reference keeps the old controller alive after it has been replaced, so it
        // can still be called further down.
        const TimetableControllerPtr first = handle->value().value();
        QTRY_VERIFY(!first->state().loading);
        QVERIFY(first->state().profiles.isEmpty());

        QSignalSpy replaced(handle.get(), &AutoDisposeEntryBase::changed);
        storeNodeUser(QStringLiteral("u2"));
        QTRY_VERIFY_WITH_TIMEOUT(handle->value().hasValue() && handle->value().value() != first, 5000);
        TimetableControllerPtr second = handle->value().value();
        QVERIFY(!replaced.isEmpty());
        QTRY_VERIFY(!second->state().profiles.isEmpty());
        QCOMPARE(second->state().profiles.first().profileId, QStringLiteral("u2-profile"));
        try {
            // A controller built for u1 must refuse to work once u2 is stored, so a plain answer
            // here is a failure.
            awaitTask(first->hasPendingSaves());
            QFAIL("the old controller answered");
        } catch (const SessionChangedError &) {
        }

        // The last handle goes: the controller and the identity watch go with it.
        QPointer<InstitutionTimetableController> watched(second.get());
        QPointer<TimetableIdentityWatch> watch(family.identityWatch());
        QVERIFY(watch && watch->isRunning());
        // The test's own reference has to go along with the handle, since either could keep the
        // controller alive. Destruction may come a little later, hence the retrying checks.
        second.reset();
        handle.reset();
        QTRY_VERIFY(!watched);
        QTRY_VERIFY(!watch);
        QVERIFY(!family.identityWatch());
    }

private:
    // Stands under plain private and not among the slots, so Qt Test does not run it as a test of
    // its own.
    void nodeDownForRefresh()
    {
        for (const char *path : {"/v1/app/timetable/profiles", "/v1/app/teaching-space/list", "/v1/app/class-session/list"})
            m_cloud.overrideRoute("GET", QString::fromLatin1(path), FakeReply::empty(503));
    }
};

KESTROVA_GUILESS_TEST_MAIN(TimetableControllerTest)

#include "timetable_controller_test.moc"
