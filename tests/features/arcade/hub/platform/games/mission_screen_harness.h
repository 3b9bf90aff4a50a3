#pragma once

#include "manual_clock.h"
#include "silent_audio.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/games/arcade_mission_screen.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

// One mission screen pushed on a real navigator, on a manual clock, with silent sounds and a save
// that stores what it gets and answers, fails or waits as a test scripts it.
class MissionScreenHarness
{
public:
    struct Saves
    {
        QList<ArcadeGameSession> records;
        // Answers taken in order; once used up, the last one repeats. A none fails the save.
        QList<std::optional<qint64>> answers{std::optional<qint64>(0)};
        // While set, a save waits for it before it answers.
        std::optional<SharedResult<>> gate;
    };

    MissionScreenHarness()
        : m_navigator(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}}, QStringLiteral("/"))
    {
        m_navigator.resize(900, 1100);
        m_navigator.show();
        m_navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_navigator));
    }

    ~MissionScreenHarness()
    {
        if (m_screen)
            m_navigator.pop();
        settle();
    }

    static ArcadeMissionScreenArguments arguments(const QString &gameId, int level = 1)
    {
        ArcadeMissionScreenArguments args;
        args.game = *ArcadeGameRepository::byId(gameId);
        args.playerId = QStringLiteral("amy");
        args.level = level;
        return args;
    }

    ArcadeMissionScreen *open(ArcadeMissionScreenArguments args)
    {
        args.timers = &m_clock;
        args.audioService = silentAudioService();
        std::shared_ptr<Saves> saves = m_saves;
        args.onComplete = [saves](ArcadeGameSession record) -> QCoro::Task<qint64> { return saveInto(saves, std::move(record)); };
        m_screen = new ArcadeMissionScreen(std::move(args));
        ErrorZone::launch(pushAndKeep(&m_navigator, m_screen.data(), m_closed));
        settle();
        return m_screen;
    }

    ArcadeMissionScreen *screen() const { return m_screen; }
    ArcadeMissionScreenState &state() const { return *m_screen->state(); }
    Navigator &navigator() { return m_navigator; }
    ManualClock &clock() { return m_clock; }
    Saves &saves() { return *m_saves; }
    // The result the screen closed with, once it closed.
    std::optional<QVariant> closed() const { return *m_closed; }

    void settle()
    {
        m_clock.settle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void advance(qint64 ms)
    {
        m_clock.advance(std::chrono::milliseconds(ms));
        settle();
    }

    // Starts and waits until the first trial shows (or the start failed).
    void start()
    {
        ErrorZone::launch(state().start());
        QTRY_VERIFY(!state().starting());
        settle();
    }

    // The current trial's option that is right (or wrong).
    QString option(bool right) const
    {
        const ArcadeMissionTrial &trial = state().engine().current();
        for (const QString &option : trial.options) {
            if ((trial.answer && option == *trial.answer) == right)
                return option;
        }
        return QString();
    }

    // Answers the current trial, waits for its verdict and moves past it.
    void play(bool right)
    {
        if (state().previewing())
            advance(state().previewDuration());
        const int before = int(state().engine().responses().size());
        state().answer(option(right));
        QTRY_COMPARE(int(state().engine().responses().size()), before + 1);
        settle();
        state().advance();
        settle();
    }

    // Plays the eight trials, the first `right` of them right, and waits until the save ended.
    void playMission(int right)
    {
        for (int i = 0; i < ArcadeMissionEngine::total; ++i)
            play(i < right);
        QTRY_VERIFY(state().finished() || state().message());
        QTRY_VERIFY(!state().confirming() && !state().saving());
        settle();
    }

    // Every widget of the screen's current panel of type T named `name`.
    template<typename T>
    T *find(const QString &name) const
    {
        return m_screen->findChild<T *>(name);
    }

private:
    static QCoro::Task<qint64> saveInto(std::shared_ptr<Saves> saves, ArcadeGameSession record)
    {
        saves->records.append(record);
        if (saves->gate) {
            const SharedResult<> gate = *saves->gate;
            co_await gate;
        }
        const std::optional<qint64> answer =
            saves->answers.size() > 1 ? saves->answers.takeFirst() : saves->answers.value(0, std::optional<qint64>(0));
        if (!answer)
            throw std::runtime_error("storage failed");
        co_return *answer;
    }

    static QCoro::Task<> pushAndKeep(Navigator *navigator, QWidget *page, std::shared_ptr<std::optional<QVariant>> out)
    {
        const QVariant result = co_await navigator->push(page);
        *out = result;
    }

    ManualClock m_clock;
    Navigator m_navigator;
    QPointer<ArcadeMissionScreen> m_screen;
    std::shared_ptr<std::optional<QVariant>> m_closed = std::make_shared<std::optional<QVariant>>();
    std::shared_ptr<Saves> m_saves = std::make_shared<Saves>();
};
