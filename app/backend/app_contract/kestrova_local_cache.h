#pragma once

#include "backend/app_contract/dashboard_dtos.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The last merged catch-ups and dashboard snapshots of the dashboard contract, kept in the
// preferences under every id the centre may be known by, so any of them finds the copy later.
// Undecodable texts are passed over; a failure of the preferences store reaches the caller.
class KestrovaLocalCache
{
public:
    QCoro::Task<> saveCatchups(QList<CatchupDto> catchups) const;
    // Merged over the aliases by trimmed slug: a later copy replaces an earlier one in its place.
    QCoro::Task<QList<CatchupDto>> loadCatchups() const;

    // `kind` "parent" (exactly) is a parent's dashboard; anything else a centre's.
    QCoro::Task<> saveDashboardSnapshot(QString franchiseId, QString kind, DashboardSnapshotDto snapshot) const;
    // The first alias holding an object answers; copies of different aliases are never merged.
    QCoro::Task<std::optional<DashboardSnapshotDto>> loadDashboardSnapshot(QString franchiseId, QString kind) const;

    static QStringList aliases(const QString &franchiseId);
    static QString catchupsKey(const QString &alias);
    static QString institutionKey(const QString &alias);
    static QString parentKey(const QString &alias);
};
