#pragma once

#include "features/rewards/ledger/rewards/lesson_reward_session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class RewardAccountSnapshot;

// What a device-prepared section is expected to earn before the rewards service confirms it. For
// display only: never written into a record of earned XP or Revez. Both 0: no estimate.
struct PendingLessonEstimate
{
    qint64 xp = 0;
    qint64 revezUnits = 0;

    bool operator==(const PendingLessonEstimate &) const = default;
};

// Prepares a lesson reward session on the device from the built-in lesson content, with the
// digests and content hashes the rewards service checks when the sections are claimed.
class LocalLessonRewardFactory
{
public:
    // The bytes of a built-in asset by its key; throws when there is none.
    using AssetLoader = std::function<QByteArray(const QString &key)>;
    // A uniformly drawn integer in [0, bound), from a secure source.
    using RandomSource = std::function<int(int bound)>;

    // The fingerprint of the one reward policy whose lesson awards the device estimates.
    static const QString kLocalLessonPolicyFingerprint;

    explicit LocalLessonRewardFactory(AssetLoader loader = {}, RandomSource random = {});

    // Bad or missing content only makes its section unavailable; fails only when the finished
    // document does not verify.
    QCoro::Task<LessonRewardSession> prepare(RewardAccountSnapshot account, std::optional<QString> assignmentId,
                                             QVariantMap manifest, QString ownerScope, QString sessionId) const;

    // Whether a built asset key may be loaded: under "assets/", no empty, "." or ".." component,
    // no backslash.
    static bool isSafeAssetKey(const QString &key);

private:
    struct PreparedAssessment
    {
        QVariantMap entry;
        QStringList answers;
    };
    PreparedAssessment prepareSection(const QVariantMap &manifest, const QString &section) const;
    QVariantList ticketQuestions(const QString &text, const QVariant &ticketGroup, QStringList *letters) const;

    AssetLoader m_loadAsset;
    RandomSource m_random;
};

PendingLessonEstimate estimatePendingLessonData(const QVariantMap &data, const QString &module,
                                                const QStringList &answers);
PendingLessonEstimate estimatePendingLessonSection(const LessonRewardSession &session, const QString &module,
                                                   const QStringList &answers);
