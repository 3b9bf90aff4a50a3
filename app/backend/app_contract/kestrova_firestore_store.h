#pragma once

#include "backend/app_contract/dashboard_dtos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class FirebaseFirestore;

// Copies of the dashboard contract's data, the centre's story overrides and the review trail of
// story edits in Cloud Firestore, kept under every id a centre may be known by
// (resolveFranchiseAliasIds), so a centre's other devices find them when the app API cannot answer.
//
// Every operation is best effort and never fails: a failure is logged, the rest of the operation
// is skipped and the caller gets the empty answer. A failure naming a platform channel or a
// permission refusal switches the mirror off for every instance until the app starts again.
// Aliases, and the documents within an alias, are handled strictly one request after another.
class KestrovaFirestoreStore
{
public:
    static bool isAvailable();

    QCoro::Task<QList<CatchupDto>> loadCatchups() const;
    QCoro::Task<> saveCatchups(QList<CatchupDto> catchups) const;

    QCoro::Task<std::optional<DashboardSnapshotDto>> loadDashboardSnapshot(QString franchiseId, QString kind) const;
    QCoro::Task<> saveDashboardSnapshot(QString franchiseId, QString kind, DashboardSnapshotDto snapshot) const;

    // Every assignment document of the tenant (its data with "id" set to the document id);
    // "assigned" keeps the open ones, another status the equal ones; a learner keeps the matching ones.
    QCoro::Task<QVariantList> loadTenantCatchupAssignments(QString tenantId, QString status = {},
                                                           QString studentSlug = {}) const;

    QCoro::Task<std::optional<QVariantMap>> loadCentreStoryOverride(QString franchiseId, QString slug) const;
    QCoro::Task<QVariantList> loadCentreStoryOverrides(QString franchiseId, QString language = {},
                                                       QString level = {}) const;
    QCoro::Task<> saveCentreStoryOverride(QString franchiseId, QVariantMap payload, QString slug) const;
    QCoro::Task<> deleteCentreStoryOverride(QString franchiseId, QString slug) const;

    QCoro::Task<> saveStoryReviewEvent(QVariantMap event, QString franchiseId) const;

    static bool mirrorDisabled();
    static void resetForTesting();

    // Exposed for tests of the rules themselves.
    static bool isActiveCatchupStatus(const QString &status);
    static bool matchesCatchupStudent(const QVariantMap &document, const QString &studentSlug);
    static QString slugKey(const QVariant &value);
    static QString compactSlugKey(const QString &text);
    static std::optional<QDateTime> readUpdatedAt(const QVariantMap &data);

private:
    static const FirebaseFirestore *firestore();
    static std::optional<QStringList> franchiseDoc(const QString &id);
    static std::optional<QStringList> tenantCatchupsCollection(const QString &tenantId);
    static std::optional<QStringList> globalStoryReviewQueue();

    // Sets the switch on a channel or permission failure; true when it did.
    static bool shouldDisableMirror(const QString &errorText);
    // The failure path every operation ends in when something throws.
    static void reportFailure(const char *what, std::exception_ptr error);
};
