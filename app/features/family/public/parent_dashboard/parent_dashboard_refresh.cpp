/*
 * A run is handed to a detached coroutine that stores its outcome here, while the caller and later
 * callers wait on one shared result. A generation number ties the outcome to the state it was
 * started for, so a run overtaken by `invalidate()` or `dispose()` still wakes its waiters but
 * changes no field.
 */
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"

#include "core/app_exception.h"
#include "core/error_zone.h"

ParentDashboardRefresh::ParentDashboardRefresh(QObject *parent) : QObject(parent) {}

QCoro::Task<> ParentDashboardRefresh::run(QCoro::Task<> work)
{
    if (m_disposed)
        co_return;
    if (m_inFlight) {
        // Copied, because `invalidate()` may reset `m_inFlight` during the wait.
        const SharedResult<> running = *m_inFlight;
        co_await running;
        co_return;
    }
    SharedResult<> done;
    // Set before the launch: work that ends without suspending resets it inside `launch`, and
    // setting it afterwards would leave `loading()` true.
    m_inFlight = done;
    m_lastError = nullptr;
    Q_EMIT changed();
    ErrorZone::launch(runWork(QPointer<ParentDashboardRefresh>(this), std::move(work), m_generation, done));
    co_await done;
}

QCoro::Task<> ParentDashboardRefresh::runWork(QPointer<ParentDashboardRefresh> self, QCoro::Task<> work,
                                              quint64 generation, SharedResult<> done)
{
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->current(generation)) {
        if (failure)
            self->m_lastError = failure;
        else
            self->m_ready = true;
        // Reset before the signal, so listeners reading `loading()` see the run as ended.
        self->m_inFlight.reset();
        Q_EMIT self->changed();
    }
    done.complete();
}

void ParentDashboardRefresh::markReady()
{
    if (m_disposed || m_ready)
        return;
    m_ready = true;
    Q_EMIT changed();
}

void ParentDashboardRefresh::invalidate()
{
    if (m_disposed)
        return;
    // A run started at generation 0 finds 1 here when it ends and leaves the new state alone.
    ++m_generation;
    m_inFlight.reset();
    m_ready = false;
    m_lastError = nullptr;
    Q_EMIT changed();
}

void ParentDashboardRefresh::dispose()
{
    m_disposed = true;
}

QString ParentDashboardRefresh::lastErrorMessage() const
{
    if (!m_lastError)
        return {};
    try {
        std::rethrow_exception(m_lastError);
    } catch (const AppException &error) {
        return error.message();
    } catch (...) {
        return describeError(m_lastError);
    }
}
