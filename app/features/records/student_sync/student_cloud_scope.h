#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// Where one learner's cloud documents live: under the centre's tenant, or under the signed-in
// family account as owner. Made fresh for every use, never cached.
struct StudentCloudScope
{
    QString scopeType; // "tenant" or "owner"
    QString scopeId;
    QString studentSlug;
    QString updatedBy;
    std::optional<QString> centreId;

    std::optional<QString> tenantId() const;
    std::optional<QString> ownerUid() const;

    // Firestore path segments.
    QStringList studentDoc() const;
    QStringList resultsCollection() const;
    QStringList reportCardCurrentDoc() const;
    QStringList settingsDoc() const;
};

// Builds a learner's scope from the current session, and the learner row where a caller has one.
class StudentCloudScopeResolver
{
public:
    // Also tries the signed-in cloud identity as the acting user, which is kept in secure storage.
    static QCoro::Task<std::optional<StudentCloudScope>> resolve(QString studentSlug,
                                                                 std::optional<QVariantMap> studentRow = std::nullopt);
    // From the session alone, without the cloud identity.
    static std::optional<StudentCloudScope> resolveFromSession(const QString &studentSlug,
                                                               const std::optional<QVariantMap> &studentRow,
                                                               const std::optional<QString> &cloudUserId = std::nullopt);
};
