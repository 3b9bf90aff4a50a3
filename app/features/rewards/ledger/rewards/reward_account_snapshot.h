#pragma once

#include "features/rewards/ledger/store/arcade_cosmetic.h"
#include "features/rewards/ledger/zoralune_progress.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A learner's verified reward account. It exists only in verified form: fromJson checks every
// key, type, bound and identity of the service's document and refuses it whole on the first
// fault. It holds the normalised document, rebuilt from the checked values, never the map it got.
class RewardAccountSnapshot
{
public:
    // `document` as ExactJson::parse gives it. Throws FormatException "The rewards account could
    // not be verified.", or the store item's or unlock list's own error.
    static RewardAccountSnapshot fromJson(const QVariantMap &document, const QString &requestedStudentId,
                                          const QString &tenantId);

    // The normalised document; its ExactJson text is the stored and compared form.
    QVariantMap toJson() const { return m_document; }

    QString accountId() const;
    qint64 revision() const;
    QString requestedStudentId() const;
    QString tenantId() const;
    QString canonicalStudentId() const;
    QString schemeId() const;
    QString migrationId() const;
    qint64 totalXp() const;
    qint64 lessonXp() const;
    qint64 arcadeXp() const;
    qint64 earnedRevezUnits() const;
    qint64 spentRevezUnits() const;
    qint64 balanceRevezUnits() const;
    bool canEarn() const;
    bool canPurchase() const;
    bool canEquip() const;
    std::optional<QString> policyId() const;
    std::optional<QString> policyFingerprint() const;
    bool hasPolicy() const { return policyId() && policyFingerprint(); }
    // Cosmetic kind name → item id.
    QHash<QString, QString> equipped() const;
    QList<ArcadeCosmetic> storeItems() const;
    // The carried ids in stored order, then the purchase ids.
    QStringList ownedCosmeticIds() const;
    QStringList achievements() const;
    qint64 dayStreak() const;
    QList<ZoraluneUnlock> zoraluneUnlocks() const;

    // The account record and its XP record.
    QVariantMap account() const;
    QVariantMap xp() const;

    bool operator==(const RewardAccountSnapshot &other) const;

private:
    explicit RewardAccountSnapshot(QVariantMap document) : m_document(std::move(document)) {}

    QVariantMap m_document;
};
