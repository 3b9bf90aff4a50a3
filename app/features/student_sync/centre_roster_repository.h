#pragma once

#include "features/student_sync/student_cloud_scope.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// A centre's learners as they change: `changed` first carries the loaded roster, then each new
// list; `failed` carries the error of a load that did not succeed.
class RosterWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const QList<QVariantMap> &students);
    void failed(const QString &error);
};

// A centre's learners: read for the dashboards and mirrored into the centre's cloud roster. One
// instance per process; the database layer starts its mirror calls without waiting, so those never
// throw. Until the cloud roster is connected the reads serve this device's rows.
class CentreRosterRepository
{
public:
    static CentreRosterRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(CentreRosterRepository *repository);

    virtual ~CentreRosterRepository() = default;

    // Writes the learner's local row to its centre's cloud roster (the given centre, else the
    // row's own). Nothing happens for a blank slug or without a roster scope.
    virtual QCoro::Task<> syncStudentBySlug(QString studentSlug, QString franchiseId = {});
    // Marks the learner inactive in the cloud roster.
    virtual QCoro::Task<> deactivateStudent(QString studentSlug);

    // The learners with these slugs (or learner numbers), sorted by name; slugs are trimmed and
    // empty or repeated ones dropped.
    virtual QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs);
    // The centre's learners, by name.
    virtual QCoro::Task<QList<QVariantMap>> loadRoster(QString centreId);
    // The centre's roster now and as it changes; the caller owns the watch.
    virtual std::unique_ptr<RosterWatch> watchRoster(QString centreId);
    // Brings the centre's local learners in line with the cloud roster.
    virtual QCoro::Task<> reconcileCentreRoster(QString centreId);
    // The learner by slug or learner number, or none.
    virtual QCoro::Task<std::optional<QVariantMap>> loadStudent(QString key);

protected:
    CentreRosterRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no learner has a scope.
    virtual QCoro::Task<std::optional<StudentCloudScope>> rosterScope(QString studentSlug, QString franchiseId);
    virtual QCoro::Task<> writeStudent(StudentCloudScope scope, QString studentSlug);
    virtual QCoro::Task<> writeDeactivation(StudentCloudScope scope, QString studentSlug);
};
