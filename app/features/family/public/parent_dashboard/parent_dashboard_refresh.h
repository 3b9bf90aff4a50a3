#pragma once

#include "core/async.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// The dashboard's load signal: one load at a time, whether the first load has finished, and the
// error of the last load. `changed` fires on every change of these.
class ParentDashboardRefresh : public QObject
{
    Q_OBJECT

public:
    explicit ParentDashboardRefresh(QObject *parent = nullptr);

    // Starts `work` unless a run is in flight (then its callers share that run). Completes when the
    // run ends and never fails: the error is kept as `lastError`. A run started before
    // `invalidate()` leaves the state as it finds it.
    QCoro::Task<> run(QCoro::Task<> work);
    void markReady();
    void invalidate();
    void dispose();

    bool ready() const { return m_ready; }
    bool loading() const { return m_inFlight.has_value(); }
    bool disposed() const { return m_disposed; }
    std::exception_ptr lastError() const { return m_lastError; }
    // The message of the last error; empty without one.
    QString lastErrorMessage() const;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runWork(QPointer<ParentDashboardRefresh> self, QCoro::Task<> work, quint64 generation,
                                 SharedResult<> done);
    bool current(quint64 generation) const { return !m_disposed && m_generation == generation; }

    std::optional<SharedResult<>> m_inFlight;
    bool m_ready = false;
    bool m_disposed = false;
    std::exception_ptr m_lastError;
    quint64 m_generation = 0;
};
