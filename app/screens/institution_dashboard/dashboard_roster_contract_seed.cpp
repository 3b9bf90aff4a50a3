/*
 * Seeds the dashboard from one contract snapshot. Roster rows go to the local schedule table
 * first, then learners and catch-up targets go to the state and its providers, and one changed
 * signal ends the run. The schedule is written only where the device has neither a weekly marker
 * for that weekday nor rows for that day. A failure at any step is logged and goes no further, and
 * what was seeded before it stays.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/app_contract/dashboard_models.h"
#include "backend/app_contract/kestrova_repository.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "backend/session/root_scope.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/db_values.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"

// The first data load's seed from the dashboard contract: the day's roster for a device that has
// none for that weekday, the learners, and their catch-up targets.

namespace {
// Gives each row its own shared object. The state and the provider get the result of separate
// calls, so changing a row through one of them does not show in the other.
StudentRows contractSeedRowsCopy(const QList<QVariantMap> &rows)
{
    StudentRows copy;
    copy.reserve(rows.size());
    for (const QVariantMap &row : rows)
        copy.append(std::make_shared<QVariantMap>(row));
    return copy;
}

// An absent value and a blank one both come back as empty text, so callers need only one isEmpty
// test.
QString contractText(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}
} // namespace

QCoro::Task<> DashboardRoster::seedFromKestrovaContract()
{
    // The object can be destroyed while the coroutine waits. This pointer then turns null, and it
    // has to be tested after an await before any member is used.
    QPointer<DashboardRoster> self(this);
    try {
        RootScope *scope = RootScope::current();
        // The throw lands in the catch below, so a missing container ends as a logged warning and
        // nothing is seeded.
        if (!scope)
            throw StateError(QStringLiteral("The app's state container is not ready."));
        const DashboardSnapshot snapshot = co_await scope->kestrovaRepositoryProvider().loadInstitutionDashboard(
            InstitutionDashboardState::isoDate(m_state.selectedDay()), m_state.franchiseId());
        if (!self || !m_state.isMounted())
            co_return;
        const std::optional<RosterDay> &rosterDay = snapshot.rosterDay();
        const bool rosterHasRows = rosterDay && !rosterDay->rows().isEmpty();
        if (rosterHasRows) {
            // The rows are stored before the learners are published, so a listener woken by the
            // signal below finds both. If this step throws, the learners and targets are skipped
            // too.
            co_await seedScheduleFromContractRosterDay(*rosterDay);
            if (!self)
                co_return;
        }

        QList<QVariantMap> learners;
        // The snapshot's own students win. Only when it has none are learners made up from the
        // roster rows, and with neither the earlier lists stay untouched.
        if (!snapshot.students().isEmpty()) {
            for (const StudentSummary &summary : snapshot.students()) {
                learners.append(QVariantMap{{QStringLiteral("slug"), summary.slug()},
                                            {QStringLiteral("studentNumber"), summary.slug()},
                                            {QStringLiteral("name"), summary.displayName()},
                                            {QStringLiteral("displayName"), summary.displayName()}});
            }
        } else if (rosterHasRows) {
            learners = placeholderStudentsFromRosterDay(*rosterDay);
        }
        if (!learners.isEmpty()) {
            // Learners loaded earlier are never overwritten.
            if (m_state.students().isEmpty())
                m_state.setStudents(contractSeedRowsCopy(learners));
            // The provider is given the list whether or not the state took it above.
            m_state.studentsProviders().institutionStudentsSourceProvider().setValue(contractSeedRowsCopy(learners));
        }

        CatchupTargets targets;
        // An entry without a learner or without a target is left out. If none remain, the targets
        // already held are kept and not replaced by an empty set.
        for (const Catchup &catchup : snapshot.catchups()) {
            const QString slug = catchup.studentSlug().trimmed();
            const QString target = catchup.target().trimmed();
            if (!slug.isEmpty() && !target.isEmpty())
                targets.insert(slug, target);
        }
        if (!targets.isEmpty()) {
            m_state.catchups().setTargets(targets);
            m_state.studentsProviders().institutionCatchupTargetsProvider().setValue(CatchupTargets(targets));
        }
        Q_EMIT m_state.changed();
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("⚠️ Kestrova bootstrap seed failed: ")
                + describeError(std::current_exception());
    }
}

// Makes one learner for each distinct slug, in roster order. The first row with a slug decides the
// name and the optional fields: rows for "ab" and " ab " give a single learner "ab".
QList<QVariantMap> DashboardRoster::placeholderStudentsFromRosterDay(const RosterDay &rosterDay)
{
    QList<QVariantMap> learners;
    QSet<QString> seen;
    for (const RosterRow &row : rosterDay.rows()) {
        const QString slug = row.studentSlug().trimmed();
        if (slug.isEmpty() || seen.contains(slug))
            continue;
        seen.insert(slug);
        const QString displayName = contractText(row.displayName());
        // A row without a display name shows its slug, so the learner never has a blank name.
        const QString name = displayName.isEmpty() ? slug : displayName;
        QVariantMap learner{{QStringLiteral("slug"), slug},
                            {QStringLiteral("studentNumber"), slug},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("displayName"), name}};
        // The optional keys are added only when they have text; a reader sees a missing key, not
        // an empty value.
        if (const QString space = contractText(row.teachingSpaceSlug()); !space.isEmpty())
            learner.insert(QStringLiteral("teaching_space_slug"), space);
        if (const QString session = contractText(row.classSessionSlug()); !session.isEmpty())
            learner.insert(QStringLiteral("class_session_slug"), session);
        learners.append(learner);
    }
    return learners;
}

// Fills an unknown day and gives way to anything stored. The roster day is taken by value because
// the coroutine needs it after its awaits.
QCoro::Task<> DashboardRoster::seedScheduleFromContractRosterDay(RosterDay rosterDay)
{
    if (rosterDay.rows().isEmpty())
        co_return;
    const QString canonical = m_state.scheduleStorageFranchiseId();
    const SqliteDatabase database = co_await m_state.facade().database();
    co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(
        database, m_state.scheduleFranchiseIdFallbacks());
    const QString day = rosterDay.day().trimmed();
    // Without ids the IN lists below would be empty, and without a day neither query could match.
    if (day.isEmpty() || ids.isEmpty())
        co_return;
    // The ids come first in the arguments because the IN placeholders stand before the day's in
    // both queries.
    QVariantList idArgs;
    for (const QString &id : ids)
        idArgs.append(id);
    const QString in = sqlPlaceholders(ids.size());
    // Looks for a marker on the same weekday, on or before this day. One from seven days earlier
    // matches; yesterday's fails the weekday test and next week's fails the day test. The days are
    // compared as text, which follows the calendar for ISO dates.
    const QList<QVariantMap> markers = co_await database.rawQuery(
        QStringLiteral("SELECT 1 AS found FROM schedule_weekly_days WHERE franchise_id IN (%1) AND day <= ? "
                       "AND strftime('%w', day) = strftime('%w', ?) LIMIT 1")
            .arg(in),
        idArgs + QVariantList{day, day});
    // A marker is enough to stop, even if no rows go with it: a weekday that was left empty is not
    // filled again.
    if (!markers.isEmpty())
        co_return;
    // Covers rows stored for this very day without a marker, in any teaching space.
    const QList<QVariantMap> stored = co_await database.rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM schedule WHERE franchise_id IN (%1) AND day = ?").arg(in),
        idArgs + QVariantList{day});
    if (!stored.isEmpty() && stored.first().value(QStringLiteral("n")).toLongLong() > 0)
        co_return;

    QList<QVariantList> inserts;
    for (const RosterRow &row : rosterDay.rows()) {
        const QString student = row.studentSlug().trimmed();
        const QString slot = row.slot().trimmed();
        if (student.isEmpty() || slot.isEmpty())
            continue;
        const QString rowDay = contractText(row.day());
        // The values follow the column order of the INSERT below. A row without a week day or day
        // of its own takes the roster's.
        inserts.append({dbvalues::storedText(canonical),
                        dbvalues::storedText(row.weekDay().value_or(rosterDay.weekDay()).trimmed()),
                        dbvalues::storedText(rowDay.isEmpty() ? day : rowDay), slot, student,
                        dbvalues::storedText(contractText(row.teachingSpaceSlug())),
                        dbvalues::storedText(contractText(row.classSessionSlug()))});
    }
    if (inserts.isEmpty())
        co_return;
    // The transaction stores the whole day or nothing. A partly stored day would pass the count
    // check above next time and never be completed.
    co_await withDbWriteLock([database, inserts](DbWriteScope) -> QCoro::Task<> {
        co_await database.transaction([inserts](SqliteTransaction transaction) -> QCoro::Task<> {
            co_await transaction.executeAll(
                QStringLiteral("INSERT OR REPLACE INTO schedule (franchise_id, week_day, day, slot, student_slug, "
                               "teaching_space_slug, class_session_slug) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                inserts);
        });
    });
}
