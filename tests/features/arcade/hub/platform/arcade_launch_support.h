/*
 * Puts the hub screen in a private navigator and gives launch tests what surrounds it: a catalogue
 * lookup, ready inputs, a scripted parent's answer and stored ladder progress. A test fills the
 * inputs, constructs Hub, waits on settled() and then acts through state() and the navigator.
 * Progress goes through the state's own store, so passUpTo needs a hub that already has one.
 */
#pragma once

#include "await_task.h"

#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/launch/arcade_launch_progress_store.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"

#include <QTest>

#include <memory>

// The hub on "/arcade" in a navigator of its own, as the app opens it, for the launch tests.
namespace arcade_launch {

inline ArcadeGameDefinition gameById(const QString &id)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(id);
    // An unknown id ends the run here with its name, before the empty optional could be
    // dereferenced.
    if (!game)
        qFatal("no catalogue game %s", qPrintable(id));
    return *game;
}

inline ArcadePlatformInputs hubInputs(const QString &player)
{
    ArcadePlatformInputs inputs;
    inputs.playerKey = player;
    inputs.playerName = QStringLiteral("Amy");
    return inputs;
}

// The parent's answer: 0 off, 1 none, 2 a failing family service, 3 on.
inline QCoro::Task<std::optional<bool>> answerWith(QStringList &asked, QString id, int answer)
{
    // Recorded before the answer is chosen, so a test can wait on `asked` even when the answer
    // throws. The list is held by reference and must outlive the task.
    asked.append(id);
    if (answer == 2)
        throw StateError(QStringLiteral("The family service could not be reached."));
    if (answer == 1)
        co_return std::nullopt;
    co_return answer == 3;
}

struct Hub
{
    std::unique_ptr<Navigator> navigator;
    // Becomes null once the page is deleted, and state() dereferences it unchecked, so call
    // state() while the hub page exists.
    QPointer<ArcadePlatformScreen> screen;

    explicit Hub(ArcadePlatformInputs inputs)
    {
        RouteTable routes;
        // The inputs are captured by copy, because the route table keeps this builder after the
        // constructor's argument is gone.
        routes.insert(QStringLiteral("/arcade"), [inputs](const RouteSettings &) -> QWidget * {
            return new ArcadePlatformScreen(inputs);
        });
        navigator = std::make_unique<Navigator>(routes, QStringLiteral("/arcade"));
        navigator->resize(1000, 800);
        navigator->show();
        screen = qobject_cast<ArcadePlatformScreen *>(navigator->topPage());
    }

    ~Hub()
    {
        // Closes whatever a test left above the hub, top first, and leaves the hub page itself to
        // the navigator's destruction.
        while (navigator->depth() > 1)
            navigator->pop();
    }

    ArcadePlatformScreenState &state() const { return screen->state(); }

    bool settled() const
    {
        // All three conditions must hold at the same moment within 15 seconds. The snapshot is
        // checked afterwards, so a hub that went quiet without loading its data gives false.
        ArcadePlatformScreenState *hub = &state();
        return QTest::qWaitFor([hub] { return !hub->loading() && !hub->busy() && ErrorZone::running() == 0; },
                               15000) &&
               hub->snapshot().has_value();
    }

    // The ladder of `game` at a grade or tier with every stage before `stage` passed.
    void passUpTo(const QString &game, std::optional<int> grade, int tier, const ArcadeStage &stage) const
    {
        const ArcadeLaunchProgressStore store(*state().store(), grade, tier, QStringLiteral("en"));
        QVariantMap stars;
        QVariantList passed;
        // Stops short of `stage`: for ordinal 4, stages 1, 2 and 3 get two stars each and are
        // listed as passed; for ordinal 1 both collections stay empty.
        for (int ordinal = 1; ordinal < stage.ordinal(); ++ordinal) {
            const QString key = ArcadeStage::fromOrdinal(ordinal).key();
            stars.insert(key, qlonglong(2));
            passed.append(key);
        }
        awaitTask(state().store()->saveFactoryCheckpoint(
            store.recordName(game), QVariantMap{{QStringLiteral("format"), QStringLiteral("arcade-launch-progress-v2")},
                                                {QStringLiteral("gameId"), game},
                                                {QStringLiteral("stars"), stars},
                                                {QStringLiteral("passed"), passed}}));
    }
};

} // namespace arcade_launch
