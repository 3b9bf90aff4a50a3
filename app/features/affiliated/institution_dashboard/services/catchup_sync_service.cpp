/*
 * Fetches a centre's catch-up rows for one day through the dashboard facade and reduces them to a
 * target per learner. Rows are first brought to one form, then those without a learner or with a
 * status other than assigned or in progress are dropped, and repeats are skipped.
 */
#include "features/affiliated/institution_dashboard/services/catchup_sync_service.h"

#include "features/affiliated/institution_dashboard/services/institution_dashboard_facade.h"
#include "utils/json_read.h"

CatchupSyncService::CatchupSyncService(std::optional<TokenStore> tokenStore)
    : m_facade(std::make_unique<InstitutionDashboardFacade>(std::nullopt, std::nullopt, std::nullopt, nullptr,
                                                            std::move(tokenStore)))
{
}

// Defined here because the header just forward-declares the facade, and destroying the
// `unique_ptr` needs the complete type.
CatchupSyncService::~CatchupSyncService() = default;

// Works on a copy, so columns not handled here pass through unchanged.
QVariantMap CatchupSyncService::toCatchupRow(const QVariantMap &row)
{
    QVariantMap out = row;
    QString slug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    if (slug.isEmpty())
        slug = textOf(row.value(QStringLiteral("studentSlug"))).trimmed();
    out.insert(QStringLiteral("student_slug"), slug);
    QString target = textOf(row.value(QStringLiteral("target"))).trimmed().toLower();
    out.insert(QStringLiteral("target"), target.isEmpty() ? QStringLiteral("center") : target);
    QString status = textOf(row.value(QStringLiteral("status"))).trimmed().toLower();
    if (status == QLatin1String("started"))
        status = QStringLiteral("in_progress");
    else if (status.isEmpty())
        status = QStringLiteral("assigned");
    out.insert(QStringLiteral("status"), status);
    return out;
}

// The parameters are taken by value so that they live in the coroutine across the `co_await`.
QCoro::Task<CatchupSyncResult> CatchupSyncService::loadCatchups(QList<QVariantMap>, QString day, QString centreId)
{
    const QList<QVariantMap> deviceRows = co_await m_facade->getCatchupsForDay(centreId, day);
    // Keyed by learner and target in first-seen order; the first row of a key holds it.
    QStringList order;
    QHash<QString, QVariantMap> merged;
    for (const QVariantMap &raw : deviceRows) {
        const QVariantMap row = toCatchupRow(raw);
        const QString slug = row.value(QStringLiteral("student_slug")).toString();
        const QString status = row.value(QStringLiteral("status")).toString();
        if (slug.isEmpty() || (status != QLatin1String("assigned") && status != QLatin1String("in_progress")))
            continue;
        // The slug is lower-cased for comparison alone: "Ana" and "ana" with target "home" share
        // the key "ana|home", and the row keeps its own spelling.
        const QString key = slug.toLower() + QLatin1Char('|') + row.value(QStringLiteral("target")).toString();
        if (merged.contains(key))
            continue;
        order.append(key);
        merged.insert(key, row);
    }
    CatchupSyncResult result;
    // Walks `order` because a QHash has no fixed order. `insert` replaces an earlier entry, so the
    // order decides which target remains when a slug has two.
    for (const QString &key : order) {
        const QVariantMap &row = merged[key];
        result.targets.insert(row.value(QStringLiteral("student_slug")).toString(),
                              row.value(QStringLiteral("target")).toString());
    }
    co_return result;
}
