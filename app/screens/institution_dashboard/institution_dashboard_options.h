#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class InstitutionDashboardDialogs;

// The durations of the centre dashboard's work, with the values it runs with by default; tests
// pass short ones.
struct InstitutionDashboardOptions
{
    // The roster clock and the due roster and timetable refreshes.
    std::chrono::milliseconds clockPeriod{3000};
    // The outbox drain.
    std::chrono::milliseconds outboxPeriod{30000};
    // Centre notifications and learner presence.
    std::chrono::milliseconds activityPeriod{15000};

    // How long the roster reload that follows newly applied learners waits after the frame.
    std::chrono::milliseconds rosterRefreshDelay{120};

    // The roster day load's waits: the database handle, the centre ids, the old-id migration and
    // the day read.
    std::chrono::milliseconds rosterDatabaseWait{3000};
    std::chrono::milliseconds rosterCentreIdsWait{2000};
    std::chrono::milliseconds rosterMigrationWait{2000};
    std::chrono::milliseconds rosterDayReadWait{2000};
    // The least time between two authoritative re-reads of the roster day, and between two
    // reloads of the Catch up tab.
    std::chrono::milliseconds authoritativeRosterInterval{12000};
    std::chrono::milliseconds liveRosterSignalsInterval{60000};
    // Creating the default class session of a slot's space.
    std::chrono::milliseconds defaultSessionCreateWait{8000};

    // Tests: awaited by the first data load before its first step.
    std::function<QCoro::Task<>()> beforeInitialLoad;
    // The dashboard's dialogs; none: the real ones over the page.
    std::shared_ptr<InstitutionDashboardDialogs> dialogs;
    // Tests: told the name of each periodic step as a timer starts it.
    std::function<void(const QString &step)> periodicStepStarted;
    // Tests: runs in place of the roster reload that follows newly applied learners.
    std::function<QCoro::Task<>()> rosterReloadAfterStudents;

    // How long a guided tour waits for a tab it switched to.
    std::chrono::milliseconds tourTabWait{350};
    // The first-use welcome after the first frame; tests that do not look at it turn it off.
    bool offerOnboarding = true;
};
