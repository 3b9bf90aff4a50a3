#include "features/services/repositories/stores/roster_store.h"
#include "data/database/catchup_rows.h"


RosterStore::RosterStore() = default;

QCoro::Task<QList<QVariantMap>> RosterStore::getCatchupsForDay(QString centreId, QString day)
{
    return CatchupRows::getCatchupsForDay(std::move(centreId), std::move(day),
                                  {QStringLiteral("assigned"), QStringLiteral("in_progress")});
}

QCoro::Task<QList<QVariantMap>> RosterStore::getDoAtHomeAssignmentsForFranchise(QString centreId)
{
    return CatchupRows::getDoAtHomeAssignmentsForFranchise(std::move(centreId));
}

QCoro::Task<> RosterStore::addCatchupRequest(QString centreId, QString day, QString slot, QString studentSlug,
                                            bool assignedToParent, bool doAtHome, QString target)
{
    return CatchupRows::addCatchupRequest(std::move(centreId), std::move(day), std::move(slot), std::move(studentSlug),
                                  std::move(target), doAtHome, assignedToParent);
}
