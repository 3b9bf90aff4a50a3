/*
 * Sets up a device signed in as the player "p1" and opens that player's home screen against a fake
 * family service. A test calls start(), may fill the cache or the outbox, then calls show() or
 * open() with the home to be served, and ends with stop(). The static helpers only build answers.
 * The outbox helper needs the session from start(), because it stamps each row with the current
 * sync scope.
 */
#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/session/sync_scope.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// A home lesson completion as the lesson player leaves it in the outbox of the current scope.
inline void queueHomeLessonCompletion(const DatabaseFixture &database, const QString &assignmentId, const QString &status)
{
    // The scope comes from the signed-in session, so a row queued before start() or after another
    // sign-in would belong to nobody or to someone else.
    const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
    // A failed check returns from this helper only. The calling test is marked as failed but runs
    // on without the row.
    QVERIFY(scope.has_value());
    const QJsonObject payload{{QStringLiteral("assignmentId"), assignmentId},
                              {QStringLiteral("result"), QJsonObject{{QStringLiteral("target"), QStringLiteral("home")}}},
                              {QStringLiteral("_syncScope"), *scope}};
    // Writes over a second connection to the same database file, so the row arrives without
    // passing through the app's own outbox code.
    SideConnection side(database.databasePath());
    // The row id is derived from the assignment: "a1" becomes "row-a1", so queueing the same
    // assignment twice repeats the id. Both times are 1 and no attempt has been made, while the
    // status is left to the test.
    QVERIFY(side.exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                     "created_at, updated_at, attempts) VALUES (?, 'student', ?, 'CATCHUP_COMPLETE', ?, ?, 1, 1, 0)"),
                      {QStringLiteral("row-") + assignmentId, assignmentId,
                       QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), status}));
}

// A child device signed in with the player credential of "p1", its home served by the fake family
// service, and the child's home open on a navigator.
class PlayerHomeFixture
{
public:
    static inline const QString kCacheKey = QStringLiteral("player_home:t1:p1");

    FakeFamilyService service;
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<SessionManager> manager;
    std::unique_ptr<Navigator> navigator;
    // Only watches the screen, which is handed to the navigator, and turns null once the screen is
    // destroyed.
    QPointer<PlayerModeScreen> screen;

    void start()
    {
        // The app must point at the fake service before anything below can send a request, and the
        // database is opened before the session that works with it.
        config = std::make_unique<AppConfigOverride>(service.origin());
        database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        service.reset();
        manager = signInFamilyTestSession(secure);
        // Saved after the family sign-in, so that the child's token is the one left in the store.
        awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
        // Cache and lock are stored in the preferences, which outlive the fixture. They are
        // cleared at both ends so that no test starts from what another left.
        Preferences::instance().remove(kCacheKey);
        Preferences::instance().remove(SharedPhoneVault::kLockedKey);
    }

    void stop()
    {
        // The screen goes first, since it could start new work. What is already running is then
        // waited for, because it may still use the session, the database and the service address
        // that are taken down below.
        navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        Preferences::instance().remove(kCacheKey);
        Preferences::instance().remove(SharedPhoneVault::kLockedKey);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
        database.reset();
        config.reset();
    }

    // A home with the given capabilities; a centre learner ("student") with an arcade id and an
    // open home lesson "a1" unless told otherwise.
    static QJsonObject home(const QStringList &capabilities, bool centre = true)
    {
        QJsonObject home = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ama"));
        home.insert(QStringLiteral("progress"), QJsonObject{{QStringLiteral("source"), QStringLiteral("rewards_account")}});
        QJsonObject caps;
        // Flags that are not listed are absent, not false, so a screen under test meets
        // capabilities it was told nothing about.
        for (const QString &flag : capabilities)
            caps.insert(flag, true);
        home.insert(QStringLiteral("capabilities"), caps);
        home.insert(QStringLiteral("arcadeId"), QStringLiteral("ama-1"));
        // Without a centre only these two fields are missing. The arcade id and the open lesson
        // stay, which lets a test change the kind of learner alone.
        if (centre) {
            home.insert(QStringLiteral("sourceKind"), QStringLiteral("student"));
            home.insert(QStringLiteral("centreId"), QStringLiteral("c1"));
        }
        home.insert(QStringLiteral("homeLesson"), QJsonObject{{QStringLiteral("assignmentId"), QStringLiteral("a1")},
                                                              {QStringLiteral("available"), true},
                                                              {QStringLiteral("isNew"), true}});
        return home;
    }

    // A valid lesson start answer for `learner`.
    static QJsonObject lessonAnswer(const QString &learner)
    {
        // The learner is named twice, inside the payload and beside it, and the two agree here. A
        // test of a mismatch has to change one of them.
        const QJsonObject payload{{QStringLiteral("student"), QJsonObject{{QStringLiteral("slug"), learner}}}};
        return QJsonObject{{QStringLiteral("activity"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("lesson")},
                                                                    {QStringLiteral("studentId"), learner},
                                                                    {QStringLiteral("assignmentId"), QStringLiteral("a1")},
                                                                    {QStringLiteral("centreId"), QStringLiteral("c1")},
                                                                    {QStringLiteral("payload"), payload}}}};
    }

    // Call this between start() and show(): start() removes the key, and the screen's first load
    // begins with show().
    void cacheHome(const QJsonObject &cached)
    {
        Preferences::instance().setString(kCacheKey, QString::fromUtf8(QJsonDocument(cached).toJson(QJsonDocument::Compact)));
    }

    // Opens the child's home; its first load runs on.
    PlayerModeScreen &show(const QJsonObject &served)
    {
        // The answer must be in place before the screen exists, since its first load may ask for
        // it right away.
        service.home = served;
        navigator = std::make_unique<Navigator>(RouteTable{});
        screen = new PlayerModeScreen;
        navigator->replaceAll(screen);
        navigator->resize(480, 900);
        navigator->show();
        return *screen;
    }

    // Opens the child's home and waits for its first load.
    PlayerModeScreen &open(const QJsonObject &served)
    {
        show(served);
        // On failure the macro returns without a value, which this function cannot do, so it is
        // wrapped in a lambda. The wait also accepts a screen that has ended, because such a home
        // may never finish a load.
        [&] { QTRY_VERIFY(screen->state().refreshTick().value() >= 1 || screen->state().ended()); }();
        return *screen;
    }

    // Empty before the home is shown and after stop(), when there is no navigator.
    QString snack() const { return navigator ? navigator->snackBarMessage() : QString(); }
};
