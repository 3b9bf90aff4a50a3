#pragma once

// Roster saves: what a slot save captures, and how the roster runs its saves one after another.
// dashboard_roster.h includes it after the class.

#include "screens/institution_dashboard/dashboard_roster.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// What a slot save took when it was asked for. The save may outlive the dashboard (a sign-out
// closes it), so it holds everything by value and reaches the roster only through `self`.
struct RosterSlotSave
{
    QPointer<DashboardRoster> self;
    std::shared_ptr<InstitutionDashboardFacade> facade;
    int index = -1;
    QDateTime day;
    QString space;
    QString slot;
    QList<QVariantMap> entries;
    InstitutionTimetableState timetable;
    std::optional<ClassSessionSummary> session;
    std::optional<QString> scope;
    QStringList fallbacks;
    QString centreId;
    QString canonicalId;
    bool showFeedback = true;
    bool syncCloud = true;
};

template<typename Job>
auto DashboardRoster::saveRoster(Job job) -> std::invoke_result_t<Job &>
{
    cacheCurrentRosterAssignments();
    beginRosterSave();
    return followRosterSave(QPointer<DashboardRoster>(this), m_rosterSaveQueue.run(std::move(job)));
}

template<typename T>
QCoro::Task<T> DashboardRoster::followRosterSave(QPointer<DashboardRoster> self, QCoro::Task<T> job)
{
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result.emplace(co_await std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->rosterSaveEnded();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}
