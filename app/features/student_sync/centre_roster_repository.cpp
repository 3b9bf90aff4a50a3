/*
 * Reads learners from the local database and runs the steps that mirror them to a cloud roster.
 * Both mirror calls trim the slug, ask for a scope and write only if there is one; the scope and
 * write steps are virtual, and the base versions here give no scope and write nothing. Failures in
 * those calls end as a logged warning, while the plain reads let exceptions reach the caller. A
 * watch delivers one roster load through its signals.
 */
#include "features/student_sync/centre_roster_repository.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "database/db_helper.h"
#include "utils/json_read.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {
// Not owned: a fake set here must outlive its use, and null brings back the static instance.
CentreRosterRepository *s_rosterOverride = nullptr;

// Delivers the first roster once the caller has had the chance to connect to the watch.
QCoro::Task<> deliverFirstRoster(QPointer<RosterWatch> watch, QCoro::Task<QList<QVariantMap>> load)
{
    // QCoro tasks start running as soon as they are called, so a load that finished at once would
    // emit before the caller had connected to the signals.
    co_await yieldToEventLoop();
    QList<QVariantMap> students;
    try {
        students = co_await std::move(load);
    } catch (...) {
        const QString error = describeError(std::current_exception());
        qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] roster load failed: ") + error;
        // The caller owns the watch and may have destroyed it during the load; the QPointer is
        // then null and nothing is emitted.
        if (watch)
            Q_EMIT watch->failed(error);
        co_return;
    }
    if (watch)
        Q_EMIT watch->changed(students);
}
} // namespace

CentreRosterRepository &CentreRosterRepository::instance()
{
    static CentreRosterRepository s_instance;
    return s_rosterOverride ? *s_rosterOverride : s_instance;
}

void CentreRosterRepository::setInstanceForTesting(CentreRosterRepository *repository)
{
    s_rosterOverride = repository;
}

QCoro::Task<> CentreRosterRepository::syncStudentBySlug(QString studentSlug, QString franchiseId)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    // Declared outside the try so the warning can still name the tenant and centre when the write
    // is what failed. If the scope lookup itself threw, the log shows the centre passed in and an
    // empty tenant.
    std::optional<StudentCloudScope> scope;
    QString error;
    try {
        scope = co_await rosterScope(slug, franchiseId.trimmed());
        if (!scope)
            co_return;
        co_await writeStudent(*scope, slug);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] sync failed tenant=%1 centre=%2 slug=%3: %4")
                                              .arg(scope ? scope->tenantId().value_or(QString()) : QString(),
                                                   scope ? scope->centreId.value_or(QString()) : franchiseId,
                                                   slug, error);
}

QCoro::Task<> CentreRosterRepository::deactivateStudent(QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    std::optional<StudentCloudScope> scope;
    QString error;
    try {
        // The empty centre leaves the choice of centre to rosterScope.
        scope = co_await rosterScope(slug, QString());
        if (!scope)
            co_return;
        co_await writeDeactivation(*scope, slug);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] deactivate failed tenant=%1 centre=%2 slug=%3: %4")
                                              .arg(scope ? scope->tenantId().value_or(QString()) : QString(),
                                                   scope ? scope->centreId.value_or(QString()) : QString(),
                                                   slug, error);
}

QCoro::Task<std::optional<StudentCloudScope>> CentreRosterRepository::rosterScope(QString, QString)
{
    // No scope makes syncStudentBySlug and deactivateStudent return before their write step; an
    // override must supply one for the writes to be reached.
    co_return std::nullopt;
}

QCoro::Task<> CentreRosterRepository::writeStudent(StudentCloudScope, QString)
{
    co_return;
}

QCoro::Task<> CentreRosterRepository::writeDeactivation(StudentCloudScope, QString)
{
    co_return;
}

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::loadStudentsBySlugs(QStringList slugs)
{
    QStringList keys;
    QSet<QString> seen;
    // Keeps the first of each trimmed slug: " a", "b", "a", "" becomes "a", "b".
    for (const QString &slug : std::as_const(slugs)) {
        const QString key = slug.trimmed();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        keys.append(key);
    }
    // With nothing left to look up, the database is not asked.
    if (keys.isEmpty())
        co_return QList<QVariantMap>{};
    QList<QVariantMap> rows = co_await DBHelper::instance().getStudentsBySlugs(keys);
    // Rows with equal names keep the order the database gave them. The comparison is by QString's
    // operator<, so it is case-sensitive and not locale-aware.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return textOf(a.value(QStringLiteral("name"))) < textOf(b.value(QStringLiteral("name")));
    });
    co_return rows;
}

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::loadRoster(QString centreId)
{
    co_return co_await DBHelper::instance().getStudentsForFranchise(centreId);
}

std::unique_ptr<RosterWatch> CentreRosterRepository::watchRoster(QString centreId)
{
    auto watch = std::make_unique<RosterWatch>();
    // The watch is also passed as the launch context, and the coroutine gets only a weak pointer,
    // so ownership stays with the returned unique_ptr.
    ErrorZone::launch(deliverFirstRoster(QPointer<RosterWatch>(watch.get()), loadRoster(centreId)), watch.get());
    return watch;
}

QCoro::Task<> CentreRosterRepository::reconcileCentreRoster(QString)
{
    co_return;
}

QCoro::Task<std::optional<QVariantMap>> CentreRosterRepository::loadStudent(QString key)
{
    co_return co_await DBHelper::instance().getStudentByNumber(key);
}

#include "moc_centre_roster_repository.cpp"
