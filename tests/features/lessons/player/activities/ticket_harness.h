/*
 * Drives a real ticket screen through a navigator on a clock that tests move by hand. `open` sets
 * up the routes, pushes the ticket page and returns once its ride has loaded or failed; `advance`
 * then fires the screen's timers, and `closedWith` collects what the route returned. `attempt`
 * puts a reward session in the shared journal and gives back an object for the route arguments, so
 * it has to run before `open`.
 */
#pragma once

#include "../../../rewards/ledger/rewards/spelling_attempt_docs.h"
#include "await_task.h"
#include "manual_clock.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/activities/ticket_screen.h"
#include "features/lessons/player/activities/ticket_screen_controller.h"
#include "features/lessons/player/section_arguments.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Takes no manual clock, so it suits loads and closes; the ticket timers move only through
// `advance`.
inline bool ticketSettle(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

// A navigator holding the ticket screen on a manual clock, and the issued ticket assessments of
// the fixture bundle.
struct TicketHarness
{
    // Declared before `nav`, so it is destroyed after the screens that were built on it.
    ManualClock clock;
    std::unique_ptr<Navigator> nav;
    // Empty until the route closes; a route that closes without a value leaves an invalid QVariant
    // here.
    std::optional<QVariant> result;
    std::function<void(TicketScreen *)> configure;
    int sectionSubmits = 0;
    int failRecords = 0;

    TicketScreen *open(const QVariantMap &arguments)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/ticket"), [this](const RouteSettings &) {
            auto *screen = new TicketScreen(clock);
            // The fixed seed keeps a shuffled ride the same from run to run.
            screen->controller().setShuffleSeed(7);
            if (configure)
                configure(screen);
            return screen;
        });
        nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        nav->resize(480, 800);
        nav->show();
        // The page may answer after the harness is gone: everything the push needs is in its frame.
        auto pushing = [](Navigator *navigator, QVariantMap args, std::optional<QVariant> *out) -> QCoro::Task<> {
            const QPointer<Navigator> alive(navigator);
            const QVariant value = co_await navigator->pushNamed(QStringLiteral("/ticket"), args);
            if (alive)
                *out = value;
        };
        // The page must be on the stack when launch returns, because the next line reads the top
        // page.
        ErrorZone::launch(pushing(nav.get(), arguments, &result));
        auto *screen = qobject_cast<TicketScreen *>(nav->topPage());
        if (!screen || !QTest::qWaitForWindowExposed(nav.get()))
            return nullptr;
        const TicketScreenController &c = screen->controller();
        // Any of the three ends the load, so a refused or missing ride still returns its screen.
        if (!ticketSettle([&] { return !c.rideItems().isEmpty() || c.errorText() || c.rideUnavailable(); }))
            return nullptr;
        return screen;
    }

    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }

    // Waits for the route's result after a close.
    std::optional<QVariant> closedWith()
    {
        // A timeout is not reported here: the caller gets the empty optional and its comparison
        // fails.
        ticketSettle([this] { return result.has_value(); });
        return result;
    }

    std::shared_ptr<SpellingRewardAttempt> attempt(const QString &group, int questions)
    {
        AttemptIssue issue;
        issue.section = QStringLiteral("ticket");
        issue.ticketGroup = group;
        issue.questionCount = questions;
        const LessonRewardSession session = attemptSession(issue);
        // Awaited first, so the journal already holds the session when the attempt records an
        // answer.
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
        auto submit = [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++sectionSubmits;
            co_return SectionRewardFeedback::earned(QStringLiteral("Ticket bonus earned"), 4, 1500, false);
        };
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), submit, session, kAttemptLearner,
                                                       QStringLiteral("ticket"));
    }

    static QStringList journalled()
    {
        return awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                 QStringLiteral("ticket")));
    }
};
