#include "features/services/repositories/stores/student_store.h"

#include "data/database/local_database.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/learner_rows.h"
#include "features/records/student_sync/centre_roster_repository.h"

StudentStore::StudentStore(CentreRosterRepository &roster, LocalDatabase &db) : m_roster(roster), m_db(db) {}

StudentStore::StudentStore() : StudentStore(CentreRosterRepository::instance(), LocalDatabase::instance()) {}

QCoro::Task<SqliteDatabase> StudentStore::database()
{
    return m_db.database();
}

QCoro::Task<QList<QVariantMap>> StudentStore::getStudentsBySlugs(QStringList slugs)
{
    return m_roster.loadStudentsBySlugs(std::move(slugs));
}

QCoro::Task<QList<QVariantMap>> StudentStore::getStoredStudentsBySlugs(QStringList slugs)
{
    return m_roster.loadStoredStudentsBySlugs(std::move(slugs));
}

QCoro::Task<QList<QVariantMap>> StudentStore::getStudentsForFranchise(QString centreId)
{
    return m_roster.loadRoster(std::move(centreId));
}

std::unique_ptr<RosterWatch> StudentStore::watchStudentsForFranchise(QString centreId)
{
    return m_roster.watchRoster(std::move(centreId));
}

QCoro::Task<> StudentStore::syncStudentsForFranchise(QString centreId)
{
    return m_roster.reconcileCentreRoster(std::move(centreId));
}

QCoro::Task<std::optional<QVariantMap>> StudentStore::getStudentByNumber(QString key)
{
    return m_roster.loadStudent(std::move(key));
}

QCoro::Task<QList<QVariantMap>> StudentStore::getStudentBySlug(QString slug)
{
    return studentBySlug(m_roster.loadStudent(slug), &m_db, slug);
}

QCoro::Task<QList<QVariantMap>> StudentStore::studentBySlug(QCoro::Task<std::optional<QVariantMap>> fromRoster,
                                                            LocalDatabase *db, QString slug)
{
    const std::optional<QVariantMap> student = co_await std::move(fromRoster);
    if (student)
        co_return QList<QVariantMap>{*student};
    co_return co_await LearnerRows::getStudentBySlug(slug);
}

QCoro::Task<int> StudentStore::updateStudentBySlug(QString slug, QVariantMap values)
{
    return LearnerSettingsRows::updateStudentBySlug(std::move(slug), std::move(values), true);
}

QCoro::Task<> StudentStore::deleteStudentBySlug(QString slug)
{
    return LearnerRows::deleteStudentBySlug(std::move(slug));
}

QCoro::Task<> StudentStore::debugDumpStudent(QString slug)
{
    return LearnerRows::debugDumpStudent(std::move(slug));
}

QCoro::Task<std::optional<QVariantMap>> StudentStore::getFranchiseById(QString centreId)
{
    return LearnerRows::getFranchiseById(std::move(centreId));
}
