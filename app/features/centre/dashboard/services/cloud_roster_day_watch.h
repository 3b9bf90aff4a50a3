#pragma once

#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/services/roster_day_watch.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class FirestoreWatch;
class QTimer;

// The cloud day watch of one centre day: the cloud documents only signal that the day changed,
// and each burst of signals leads to one read of the authoritative day from the app API, one read
// at a time; when a signal listener fails, a periodic read stands in. Nothing read under an older
// session is emitted.
class CloudRosterDayWatch : public RosterDayWatch
{
public:
    CloudRosterDayWatch(QString day, QString franchiseId, CloudRosterTimings timings);
    ~CloudRosterDayWatch() override;

    QCoro::Task<> cancel() override;

    // The three change listeners, once started; for tests.
    const QList<FirestoreWatch *> &listeners() const { return m_listeners; }
    // The fallback poll runs.
    bool polling() const;

private:
    QCoro::Task<> start();
    void end();
    bool current() const;
    void scheduleRefresh();
    QCoro::Task<> readSharedRoster();
    void startFallbackPoll(const QString &error);

    QString m_day;
    QString m_franchiseId;
    QString m_centre;
    CloudRosterTimings m_timings;
    int m_revision = 0;
    QTimer *m_debounce = nullptr;
    QTimer *m_pollTimer = nullptr;
    int m_sequence = 0;
    bool m_reading = false;
    bool m_rerun = false;
    QList<FirestoreWatch *> m_listeners;
};

std::unique_ptr<RosterDayWatch> makeCloudRosterDayWatch(QString day, QString franchiseId, CloudRosterTimings timings);
