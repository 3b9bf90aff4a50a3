#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>


// The dashboards' way to the local catch-up rows; each call's result and error are passed on
// unchanged.
class RosterStore
{
public:
    RosterStore();

    // The centre's open ("assigned" or "in_progress") catch-ups of the day.
    QCoro::Task<QList<QVariantMap>> getCatchupsForDay(QString centreId, QString day);
    QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForFranchise(QString centreId);
    QCoro::Task<> addCatchupRequest(QString centreId, QString day, QString slot, QString studentSlug,
                                    bool assignedToParent, bool doAtHome, QString target);

};
