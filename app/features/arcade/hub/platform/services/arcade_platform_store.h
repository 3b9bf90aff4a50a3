#pragma once

#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "core/app_exception.h"
#include "core/utils/ordered_json.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Sends the player key after a journal write that queued new learning observations.
class ArcadeLearningChanges : public QObject
{
    Q_OBJECT
public:
    static ArcadeLearningChanges &instance();

Q_SIGNALS:
    void changed(const QString &playerKey);
};

// Named values that replace a round's own in its learning observation.
struct ArcadeLearningOverrides
{
    std::optional<QString> id;
    std::optional<QString> gameId;
    std::optional<QString> protocol;
    std::optional<QVariantList> modules;
};

// One player's device journal under one account scope: every arcade save goes through it. A store
// object holds only whose journal it is; the process keeps the document last read or written per
// journal, used while the stored text is still the one it came from and the session revision has
// not moved, else the text is read again. Every operation writes the document whole as its last
// step, so a failure leaves it as it was. Writing operations of one journal run one after another
// across every store object. A store refuses everything once the session revision moved from the
// one it was opened under, even when the same account returns. An operation reads the session's
// tokens once and checks the account against them before it reads and again just before it writes.
class ArcadePlatformStore
{
public:
    static constexpr qint64 dailyXpCap = 500;
    static constexpr qint64 gameDailyXpCap = 120;
    static constexpr qsizetype pendingLearningBatch = 20;
    static constexpr qsizetype maxRecordCharacters = 400000;

    // The journal of `playerKey` under the current account; without one only "arcade_guest" opens,
    // under this installation's guest scope.
    static QCoro::Task<ArcadePlatformStore> forPlayer(QString playerKey);

    const QString &scope() const;
    const QString &playerKey() const;
    // "arcade_platform_v1_" + SHA-256 of the compact JSON [scope, playerKey].
    const QString &key() const;
    int openedRevision() const;

    QCoro::Task<ArcadePlatformSnapshot> load() const;
    QCoro::Task<bool> hasSavedProfile() const;
    QCoro::Task<ArcadePlatformSnapshot> saveProfile(ArcadeProfile profile) const;
    // Validates the round, pays its capped practice XP once, and keeps streak, achievements, the
    // daily challenge and the learning queue.
    QCoro::Task<ArcadePlatformSnapshot> saveSession(ArcadeGameSession round) const;
    QCoro::Task<ArcadePlatformSnapshot> saveAssessment(QuickReadingCheckResult check) const;
    QCoro::Task<ArcadePlatformSnapshot> saveBatteryAssessment(ArcadeAssessmentResult check) const;

    // The family upload's item for a round. Throws FormatException when a ladder round lacks its
    // level or stage.
    static OrderedJsonObject learningObservation(const ArcadeGameSession &round,
                                                 const ArcadeLearningOverrides &overrides = {});
    static OrderedJsonObject batteryObservation(const ArcadeAssessmentResult &check);
    // At most 20 queued observations, oldest first, each a copy of its own.
    QCoro::Task<QList<OrderedJsonObject>> pendingLearning() const;
    // Moves the sent items the family service accepted from the queue to the accepted digests,
    // each only when it is still the queued copy.
    QCoro::Task<> acknowledgeLearning(QList<OrderedJsonObject> sentItems, QSet<QString> acceptedKeys) const;

    // Named records kept beside the journal.
    QCoro::Task<std::optional<QVariantMap>> factoryCheckpoint(QString name) const;
    QCoro::Task<> saveFactoryCheckpoint(QString name, QVariant record) const;
    using CheckpointUpdate = std::function<QCoro::Task<QVariant>(std::optional<QVariantMap>)>;
    // Reads, awaits `update` and writes as one step of the chain; returns the record as written.
    QCoro::Task<QVariantMap> updateFactoryCheckpoint(QString name, CheckpointUpdate update) const;

    // This journal's owner check, for stores that keep data of the same owner: finishes while the
    // journal may still be used, else fails with SessionChangedError.
    std::function<QCoro::Task<>()> checkOwner() const;

    // Tests: runs once everything of a round save is decided and before its write.
    static void setBeforeSessionWriteForTesting(std::function<void()> hook);

    struct Owner;

private:
    explicit ArcadePlatformStore(std::shared_ptr<const Owner> owner) : m_owner(std::move(owner)) {}

    std::shared_ptr<const Owner> m_owner;
};
