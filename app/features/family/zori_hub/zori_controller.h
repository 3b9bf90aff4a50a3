#pragma once

#include "core/async.h"
#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "kit/zori/zori_presentation_cache.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ZoriAttemptRecovery;

// What the family hub reports about Zori missions and rewards.
enum class ZoriProductEvent { hubOpened, missionStarted, missionCompleted, missionApproved, missionRejected, rewardRedeemed };

// The process-wide observers of ZoriProductEvent. The app adds none; emitEvent() calls each observer on
// a copy of the list, in order, and ignores an observer's failure.
class ZoriEvents
{
public:
    using Observer = std::function<void(ZoriProductEvent)>;
    static QList<Observer> &observers();
    // ("emit" itself is a Qt keyword.)
    static void emitEvent(ZoriProductEvent event);
};

// One child's Zori state for the family hub: reads the child's presentation from the family
// service, sends commands one at a time and keeps an unconfirmed command for a byte-identical
// retry under its first "requestId" (the service applies a request id once), turns answers and
// failures into the hub's texts, and locks itself for good when the session changes. `changed` is
// emitted after every visible change, never after dispose(). GUI thread only.
class ZoriController : public QObject
{
    Q_OBJECT
public:
    static const QString kDefaultFailure;   // "Your Reduz couldn’t be confirmed yet. Try again."
    static const QString kReadFailure;      // "Your Reduz couldn’t be confirmed yet. Connect and try again."
    static const QString kDisabled;         // "Zori Family is not available for this account yet."
    static constexpr ZoriPresentationCache::Micros kReturnRefreshAfter{30000000};

    ZoriController(FamilyRepository repository, bool kidMode, std::optional<QString> familyId, QString childName,
                   QString playerId, QObject *parent = nullptr);
    ~ZoriController() override;

    // The presentation resource: "/zori" (kid mode) or "/<familyId>/players/<playerId>/zori".
    // Throws ArgumentError for an id "." or "..".
    QString path() const;
    QString presentationKey() const;
    QString presentationKeyFor(const QString &child) const;

    bool canAct() const;
    bool needsReturnRefresh() const;

    QCoro::Task<> refresh(bool force = false, bool verifyMissions = true);
    // The service's answer, or none when the command was not sent, failed or its result was dropped.
    QCoro::Task<std::optional<QVariantMap>> send(QVariantMap command, bool retry = false, bool quiet = false);
    // Confirms one mission from the child's saved game attempts (or asks the service to find the
    // result); the service's answer, or none.
    QCoro::Task<std::optional<QVariantMap>> verifyMission(QVariantMap mission, bool quiet = false);
    QCoro::Task<> select(FamilyPlayer player);
    QCoro::Task<> loadChildren();
    void dispose();

    FamilyRepository repository;
    ZoriAttemptRecovery *attempts = nullptr;
    const bool kidMode;
    const std::optional<QString> familyId;
    QString playerId;
    QString childName;
    QList<FamilyPlayer> children;
    std::optional<QVariantMap> presentation;
    std::optional<QVariantMap> pendingCommand;
    std::optional<QVariantMap> lastCommand;
    std::optional<QVariantMap> lastAnswer;
    std::optional<QString> error;
    std::optional<QString> notice;
    std::optional<QString> errorCode;
    int attemptsRevision = 0;
    bool loading = false;
    bool sending = false;
    bool locked = false;
    bool confirmed = false;
    std::optional<ZoriPresentationCache::Micros> confirmedAt;
    bool removed = false;

Q_SIGNALS:
    void changed();

protected:
    static constexpr int kMaximumChecks = 60;
    static constexpr int kChecksPerPass = 3;
    static constexpr qint64 kFundingRetryPauseMs = 30000;

    // The quiet pass a confirming read runs: "mission_verify" for confirmed saved attempts, then a
    // discovery for missions whose proof baseline is behind the child's reward account.
    QCoro::Task<> _confirmPendingMissions();
    // After an approved "mission_verify": forgets the saved attempts of that mission occurrence.
    void _forgetAcceptedInBackground(QVariantMap answer, QString child, int revision);
    void _pauseFundingRetry(const QString &child);
    bool _fundingRetryPaused() const;
    QStringList _recentMissingEvidence(const QString &child) const;
    void _rememberMissingEvidence(const QString &child, const QString &checkKey);

    bool _available() const;
    bool _current(int generation) const;
    bool _samePlayer(const QString &child, int revision) const;

private:
    struct Refreshing
    {
        QString child;
        int generation = 0;
        std::shared_ptr<bool> verifyMissions;
        SharedResult<> done;
    };

    void notify();
    // What lock and dispose both do: the controller stops for good.
    void _stop();
    void _lock();
    void _removeTarget(const QString &child);
    QCoro::Task<> _readPresentation(int generation, QString child);
    QCoro::Task<> _settleConflict(QVariantMap body, bool practice);
    void handleFailure(const std::exception_ptr &failure, const QVariantMap &body, bool quiet);

    int _generation = 0;
    int _sessionRevision = 0;
    bool _disposed = false;
    std::optional<Refreshing> _refreshing;
    QStringList _attemptedChecks;
    bool _confirming = false;
};
