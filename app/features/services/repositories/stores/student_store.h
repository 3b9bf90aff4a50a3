#pragma once

#include "data/database/sqlite_database.h"
#include "data/database/local_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CentreRosterRepository;
class RosterWatch;

// The dashboards' way to learners: reads through the centre roster repository, writes through the
// local database. Each call's result and error are passed on unchanged.
class StudentStore
{
public:
    StudentStore(CentreRosterRepository &roster, LocalDatabase &db);
    // Over the shared roster repository and database.
    StudentStore();

    QCoro::Task<SqliteDatabase> database();
    QCoro::Task<QList<QVariantMap>> getStudentsBySlugs(QStringList slugs);
    QCoro::Task<QList<QVariantMap>> getStoredStudentsBySlugs(QStringList slugs);
    QCoro::Task<QList<QVariantMap>> getStudentsForFranchise(QString centreId);
    std::unique_ptr<RosterWatch> watchStudentsForFranchise(QString centreId);
    QCoro::Task<> syncStudentsForFranchise(QString centreId);
    QCoro::Task<std::optional<QVariantMap>> getStudentByNumber(QString key);
    // The roster's learner as a one-row list; when the roster knows none, the local row (or none).
    QCoro::Task<QList<QVariantMap>> getStudentBySlug(QString slug);
    QCoro::Task<int> updateStudentBySlug(QString slug, QVariantMap values);
    QCoro::Task<> deleteStudentBySlug(QString slug);
    QCoro::Task<> debugDumpStudent(QString slug);
    QCoro::Task<std::optional<QVariantMap>> getFranchiseById(QString centreId);

private:
    static QCoro::Task<QList<QVariantMap>> studentBySlug(QCoro::Task<std::optional<QVariantMap>> fromRoster,
                                                         LocalDatabase *db, QString slug);

    CentreRosterRepository &m_roster;
    LocalDatabase &m_db;
};
