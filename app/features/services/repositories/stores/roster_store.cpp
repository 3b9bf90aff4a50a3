#include "features/services/repositories/stores/roster_store.h"

#include "data/database/local_database.h"

RosterStore::RosterStore(DBHelper &db) : m_db(db) {}

RosterStore::RosterStore() : RosterStore(DBHelper::instance()) {}

QCoro::Task<QList<QVariantMap>> RosterStore::getCatchupsForDay(QString centreId, QString day)
{
    return m_db.getCatchupsForDay(std::move(centreId), std::move(day),
                                  {QStringLiteral("assigned"), QStringLiteral("in_progress")});
}

QCoro::Task<QList<QVariantMap>> RosterStore::getDoAtHomeAssignmentsForFranchise(QString centreId)
{
    return m_db.getDoAtHomeAssignmentsForFranchise(std::move(centreId));
}

QCoro::Task<> RosterStore::addCatchupRequest(QString centreId, QString day, QString slot, QString studentSlug,
                                            bool assignedToParent, bool doAtHome, QString target)
{
    return m_db.addCatchupRequest(std::move(centreId), std::move(day), std::move(slot), std::move(studentSlug),
                                  std::move(target), doAtHome, assignedToParent);
}
