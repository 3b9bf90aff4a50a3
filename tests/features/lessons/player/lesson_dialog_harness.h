/*
 * Wires a lesson player controller to a database fixture, an ini-backed preferences file and a
 * navigator built for the test. The order is start(), then makePlayer() as often as wanted, then
 * stop(); saved() and dialog() serve the time in between. The two activity routes write into
 * `opened` and answer from `results`, so a test fills `results` before the player opens an
 * activity and reads `opened` afterwards.
 */
#pragma once

// A shown lesson player over a real database and preferences, with a navigator whose activity
// pages record their arguments and close at once; shared by the tests of the player's dialogs.

#include "await_task.h"
#include "database_fixture.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/section_arguments.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class LessonDialogHarness
{
public:
    QTemporaryDir dir;
    // Counts up across makePlayer() calls and is not reset by start(), so the first player gets
    // prefs-1.ini, the next prefs-2.ini, and no player inherits another's preferences.
    int prefsFiles = 0;
    std::unique_ptr<DatabaseFixture> fixture;
    std::unique_ptr<SideConnection> side;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Navigator> nav;
    std::unique_ptr<QObject> page;
    std::unique_ptr<VaduZizovuController> player;
    // Keyed by route name; opening the same route twice keeps just the later arguments.
    QHash<QString, QVariantMap> opened;
    // What each activity route pops with; a route without an entry pops an invalid QVariant.
    QHash<QString, QVariant> results;

    void start()
    {
        fixture = std::make_unique<DatabaseFixture>();
        // Waited for before the side connection is made on the same database path.
        awaitTask(LocalDatabase::instance().database());
        side = std::make_unique<SideConnection>(fixture->databasePath());
        RewardAccountStore::instance().resetForTesting();
        LessonRewardJournal::instance().resetForTesting();
        StudentAssetUtils::resetForTesting();
        opened.clear();
        results.clear();
        RouteTable routes{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}};
        for (const char *name : {"/spelling", "/perceptSpellingAdvanced"}) {
            const QString route = QString::fromLatin1(name);
            routes.insert(route, [this, route](const RouteSettings &settings) {
                opened.insert(route, sectionArgumentsOf(settings.arguments));
                // The pop waits for the next event loop turn because the page is not yet on the
                // navigator while this builder runs. `results` is read at that moment, not when
                // the route opens, and the timer is dropped if the navigator dies first.
                QTimer::singleShot(0, nav.get(), [this, route] { nav->pop(results.value(route)); });
                return new QWidget;
            });
        }
        nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        nav->resize(800, 600);
    }

    void stop()
    {
        // Background work has to drain before the objects it may use go away. The player then goes
        // first, as it was given raw pointers to the page and the preferences and reaches the
        // navigator through a lambda.
        QTRY_COMPARE(ErrorZone::running(), 0);
        player.reset();
        page.reset();
        nav.reset();
        prefs.reset();
        QTest::qWait(0);
        side.reset();
        fixture.reset();
        RewardAccountStore::instance().resetForTesting();
    }

    // A shown player for amy: English level 3 of story "Lower" with `sections`.
    LessonPlayerState &makePlayer(const QStringList &sections)
    {
        // The old player must go before the preferences and page it points to are replaced below.
        player.reset();
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs-%1.ini").arg(++prefsFiles)));
        page = std::make_unique<QObject>();
        VaduZizovuArguments arguments;
        arguments.studentId = QStringLiteral("amy");
        player = std::make_unique<VaduZizovuController>(
            arguments, page.get(),
            [] {
                return silentAudioService();
            },
            prefs.get());
        player->setNavigatorSource([this] { return nav.get(); });
        LessonPlayerState &state = player->state();
        state.student = QVariantMap{{QStringLiteral("slug"), QStringLiteral("amy")}};
        state.language = QStringLiteral("English");
        state.level = QStringLiteral("3");
        state.story = QStringLiteral("Lower");
        state.lessonSections = sections;
        state.loading = false;
        // Starts progress from an empty object.
        player->steps().progressCtrl()->hydrateFromPrefs(QJsonObject());
        return state;
    }

    // The progress record as saved, read back through steps of its own.
    PlayProgressState saved()
    {
        // Loading goes into a copy, so the live player's state stays as it is while the shared
        // preferences are read.
        LessonPlayerState copy = player->state();
        LessonProgressStore steps(copy, *prefs);
        awaitTask(steps.loadProgress());
        return steps.progressRead();
    }

    // The open dialog of type D once it shows.
    template<typename D>
    D *dialog()
    {
        // Polls for up to five seconds and returns null if no such dialog appears. With several
        // visible matches the last one listed wins; the active modal widget is tried only when the
        // list gives none.
        D *found = nullptr;
        detail::spinUntil(
            [&found] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<D *>(widget); d && d->isVisible())
                        found = d;
                if (!found && QApplication::activeModalWidget())
                    found = qobject_cast<D *>(QApplication::activeModalWidget());
                return found != nullptr;
            },
            5000);
        return found;
    }
};
