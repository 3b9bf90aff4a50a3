#pragma once

#include "core/async.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "core/timer_factory.h"
#include "features/records/student_sync/centre_roster_documents.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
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
// throw. Only centre staff have a roster scope; everyone else reads and writes this device's rows.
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
    // Writes one local learner row (learner, class and group documents) and schedules the counts.
    virtual QCoro::Task<> syncStudentRow(QVariantMap row, QString franchiseId);
    // The learners of a list just stored on this device (the slugs of the rows it inserted or
    // changed): mirrored in one pass, after any pass of the same roster under way. A learner whose
    // documents equal what this device last pushed to that roster is not sent again.
    virtual QCoro::Task<> syncStoredStudents(QStringList studentSlugs, QString franchiseId);
    // Marks the learner inactive in the cloud roster.
    virtual QCoro::Task<> deactivateStudent(QString studentSlug);

    // The learners with these slugs (or learner numbers), sorted by name; slugs are trimmed and
    // empty or repeated ones dropped.
    virtual QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs);
    // This device's rows of the same learners, by name, without reading the cloud: what a list
    // shows while loadStudentsBySlugs reads the cloud roster.
    virtual QCoro::Task<QList<QVariantMap>> loadStoredStudentsBySlugs(QStringList slugs);
    // The centre's learners, by name.
    virtual QCoro::Task<QList<QVariantMap>> loadRoster(QString centreId);
    // The centre's roster now and as it changes; the caller owns the watch.
    virtual std::unique_ptr<RosterWatch> watchRoster(QString centreId);
    // Brings the centre's local learners in line with the cloud roster.
    virtual QCoro::Task<> reconcileCentreRoster(QString centreId);
    // The learner by slug or learner number, or none.
    virtual QCoro::Task<std::optional<QVariantMap>> loadStudent(QString key);

    // Tests: the timers of the debounced counts, and the live roster's read period.
    void setTimerFactory(TimerFactory &timers)
    {
        m_countTimers.clear();
        m_timers = &timers;
    }
    void setWatchPeriod(std::chrono::milliseconds period) { m_watchPeriod = period; }

    static constexpr std::chrono::milliseconds kCountsDelay{750};
    static constexpr int kPushGroup = 6;
    static constexpr int kReadGroup = 8;

protected:
    CentreRosterRepository() = default;

private:
    // A roster as loadRoster answers it, with the cloud documents' names and update times when it
    // came from the cloud (what the live watch starts from).
    struct RosterLoad
    {
        QList<QVariantMap> rows;
        std::optional<QList<FirestoreDocument>> cloudNames;
    };
    // Loads of one centre at the same moment share one read.
    QCoro::Task<RosterLoad> sharedLoad(QString centreId);
    QCoro::Task<RosterLoad> readRoster(QString centreId);
    QCoro::Task<std::optional<CentreRosterScope>> resolveScope(QString centreHint) const;
    QCoro::Task<> pushScope(CentreRosterScope scope);
    // One pass: every row whose documents differ from what was last pushed to the scope's roster,
    // one commit per learner with the signed-in user read once. The number of learners pushed.
    QCoro::Task<qsizetype> pushRows(CentreRosterScope scope, QList<QVariantMap> rows);
    QCoro::Task<> markMigration(CentreRosterScope scope, qsizetype count);
    void scheduleCounts(const CentreRosterScope &scope);
    QCoro::Task<> updateCounts(CentreRosterScope scope);
    QCoro::Task<QList<QVariantMap>> queryRoster(CentreRosterScope scope) const;
    QCoro::Task<std::pair<QList<QVariantMap>, QList<FirestoreDocument>>> queryRosterDocuments(CentreRosterScope scope) const;
    static QCoro::Task<> copyLocally(CentreRosterScope scope, QList<QVariantMap> rows);
    QCoro::Task<> runWatch(QPointer<RosterWatch> watch, QString centreId);
    QCoro::Task<> readWatchList(QPointer<RosterWatch> watch, CentreRosterScope scope);

    TimerFactory *m_timers = &TimerFactory::system();
    std::chrono::milliseconds m_watchPeriod{5000};
    std::map<QString, TimerHandle> m_countTimers;
    std::map<QString, SingleFlight<void>> m_pushes;
    std::map<QString, SingleFlight<RosterLoad>> m_loads;
    // The end of the last pass started per roster: passes of one roster run one after another.
    std::map<QString, SharedResult<void>> m_passTails;
};
