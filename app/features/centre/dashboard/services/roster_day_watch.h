#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// A subscription to one roster day's cloud changes. The owner cancels it before letting go, and
// waits for the cancel before it subscribes anew, so two watches of the dashboard never overlap.
class RosterDayWatch : public QObject
{
    Q_OBJECT
public:
    explicit RosterDayWatch(QObject *parent = nullptr) : QObject(parent) {}

    // Stops the events; completes once nothing more will be emitted.
    virtual QCoro::Task<> cancel();
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    // The day's rows as the cloud holds them now.
    void rowsChanged(const QList<QVariantMap> &rows);
    // The stream ended, by itself or with an error; no event follows.
    void ended();

protected:
    bool m_cancelled = false;
};
