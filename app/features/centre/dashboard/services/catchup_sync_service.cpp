/*
 * Works out the open catch-up targets of one centre's day from two sources: the device rows and a
 * remote read supplied by the caller. loadCatchups waits for the device rows first, then passes
 * the remote read to loadRemoteActiveAssignments, which answers an empty list on failure. Rows of
 * both sources go through toCatchupRow, so status and target can be compared as lower-case text.
 * They meet in a CatchupTargetRows, where remote rows go in first and therefore win over device
 * rows with the same key.
 */
#include "features/centre/dashboard/services/catchup_sync_service.h"

#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/utils/json_read.h"

CatchupSyncService::CatchupSyncService(std::optional<TokenStore> tokenStore)
    : m_facade(std::make_shared<InstitutionDashboardFacade>(std::nullopt, std::nullopt, std::nullopt,
                                                            std::move(tokenStore)))
{
}

CatchupSyncService::~CatchupSyncService() = default;

QVariantMap CatchupSyncService::toCatchupRow(const QVariantMap &row)
{
    // A slug of spaces counts as missing, because the trimmed text decides whether the second
    // spelling is tried.
    QString slug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    if (slug.isEmpty())
        slug = textOf(row.value(QStringLiteral("studentSlug"))).trimmed();
    const QString target = textOf(row.value(QStringLiteral("target"))).trimmed().toLower();
    QString status = textOf(row.value(QStringLiteral("status"))).trimmed().toLower();
    // isOpenCatchupTarget knows just two statuses, so these spellings must be mapped before it
    // runs. Others, such as "completed", pass through and are filtered out there.
    if (status == QLatin1String("started"))
        status = QStringLiteral("in_progress");
    else if (status.isEmpty())
        status = QStringLiteral("assigned");
    return {
        {QStringLiteral("id"), textOf(row.value(QStringLiteral("id"))).trimmed()},
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("day"), textOf(row.value(QStringLiteral("day"))).trimmed()},
        {QStringLiteral("slot"), textOf(row.value(QStringLiteral("slot"))).trimmed()},
        {QStringLiteral("target"), target.isEmpty() ? QStringLiteral("center") : target},
        {QStringLiteral("title"), textOf(row.value(QStringLiteral("title"))).trimmed()},
        {QStringLiteral("status"), status},
    };
}

namespace {

// Expects a row from toCatchupRow: the comparison is exact, so "Assigned" in a raw row would not
// count as open.
bool isOpenCatchupTarget(const QVariantMap &row)
{
    const QString status = row.value(QStringLiteral("status")).toString();
    return status == QLatin1String("assigned") || status == QLatin1String("in_progress");
}

// Ignores the slug's case: "Ada" and "ada" with target "home" both give "ada|home", while the rows
// keep their own spelling.
QString catchupTargetKey(const QVariantMap &row)
{
    return row.value(QStringLiteral("student_slug")).toString().toLower() + QLatin1Char('|')
        + row.value(QStringLiteral("target")).toString();
}

// Rows keyed by learner and target in first-seen order.
struct CatchupTargetRows
{
    QStringList order;
    QHash<QString, QVariantMap> rows;

    // The first row of a key fixes its position. A later one with `replace` changes the stored row
    // but not the order; without it, the later row is ignored.
    void put(const QVariantMap &row, bool replace)
    {
        const QString key = catchupTargetKey(row);
        if (!rows.contains(key))
            order.append(key);
        else if (!replace)
            return;
        rows.insert(key, row);
    }
};

} // namespace

QCoro::Task<QList<QVariantMap>> CatchupSyncService::loadRemoteActiveAssignments(QString day, ActiveRead active,
                                                                                std::chrono::milliseconds limit)
{
    try {
        if (!active)
            co_return {};
        // `active` is called inside the try, so an exception thrown by the call itself is handled
        // like one from the wait.
        const QList<QVariantMap> remote = co_await withTimeLimit(active(), limit, QStringLiteral("remote active assignments"));
        CatchupTargetRows keyed;
        for (const QVariantMap &raw : remote) {
            const QVariantMap row = toCatchupRow(raw);
            const QString rowDay = row.value(QStringLiteral("day")).toString();
            if (!isOpenCatchupTarget(row) || row.value(QStringLiteral("student_slug")).toString().isEmpty() || (!rowDay.isEmpty() && rowDay != day))
                continue;
            // When the remote list repeats a learner and target, the last row wins in the place of
            // the first.
            keyed.put(row, true);
        }
        QList<QVariantMap> rows;
        // QHash has no fixed iteration order, so the answer follows the `order` list.
        for (const QString &key : std::as_const(keyed.order))
            rows.append(keyed.rows.value(key));
        co_return rows;
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("[institution.catchup] remote active assignment fetch failed: ")
                + describeError(std::current_exception());
    }
    co_return {};
}

QCoro::Task<CatchupSyncResult> CatchupSyncService::loadCatchups(QList<QVariantMap>, QString day, QString centreId, ActiveRead active)
{
    // The service may be destroyed while this waits (its screen closed): nothing of it is read
    // after the first wait.
    const std::shared_ptr<InstitutionDashboardFacade> facade = m_facade;
    const std::chrono::milliseconds limit = m_remoteLimit;
    // Not guarded by a try: if this throws, the remote read is never started.
    const QList<QVariantMap> deviceRows = co_await facade->getCatchupsForDay(centreId, day);
    const QList<QVariantMap> remoteRows = co_await loadRemoteActiveAssignments(day, std::move(active), limit);
    CatchupTargetRows merged;
    for (const QVariantMap &row : remoteRows)
        merged.put(row, true);
    for (const QVariantMap &raw : deviceRows) {
        const QVariantMap row = toCatchupRow(raw);
        if (row.value(QStringLiteral("student_slug")).toString().isEmpty() || !isOpenCatchupTarget(row))
            continue;
        // With a remote "ada|home" already in, a device "ada|home" is dropped, but a device
        // "ada|center" is added as a key of its own.
        merged.put(row, false);
    }
    CatchupSyncResult result;
    for (const QString &key : std::as_const(merged.order)) {
        const QVariantMap &row = merged.rows[key];
        result.targets.insert(row.value(QStringLiteral("student_slug")).toString(), row.value(QStringLiteral("target")).toString());
    }
    co_return result;
}
