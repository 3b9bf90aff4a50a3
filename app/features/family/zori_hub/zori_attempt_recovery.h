#pragma once

#include "backend/auth/token_store.h"
#include "features/family/zori_hub/zori_attempt_records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class IssuedRewardSession;
class Preferences;

// A saved mission game read back and checked against the reward journal.
struct ZoriRecoveredAttempt
{
    QString missionId;
    qint64 occurrence = 0;
    QString sessionId;
    QString learnerId;
    bool complete = false;
    qint64 settled = 0;
};

// The reward session of a started mission game, as bind() keeps it.
struct ZoriBoundSession
{
    QString id;
    QString ownerScope;
    QVariantMap document;

    static ZoriBoundSession of(const IssuedRewardSession &session);
};

// Remembers, per credential session and child, which reward sessions were started for which
// mission occurrence, so a finished mission game can still be confirmed after the app closed or
// was offline. Records live in the preferences store under a key that names neither owner nor
// child, and count only while their reward journal row still exists, belongs to the signed-in
// owner and fits the game. Every operation runs after the previous one ended; a failure reaches
// only its own caller. A change of the session revision ends the object and deletes the journals
// it touched. GUI thread only.
class ZoriAttemptRecovery : public QObject
{
    Q_OBJECT
public:
    static const QString kReopenMessage;
    static const QString kInvalidMessage;
    static const QString kWriteFailedMessage;

    // `preferences` (tests) must outlive the object; by default the app's preferences.
    explicit ZoriAttemptRecovery(Preferences *preferences = nullptr, TokenStore tokens = TokenStore(),
                                 QObject *parent = nullptr);
    ~ZoriAttemptRecovery() override;

    // Journals a started mission game. Fails (StateError) with one of the four messages above.
    QCoro::Task<> bind(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                       QString playerId, ZoriBoundSession session);
    QCoro::Task<> bind(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                       QString playerId, const IssuedRewardSession &session);
    // The attempts of one mission occurrence and learner for `activity`.
    QCoro::Task<QList<ZoriRecoveredAttempt>> read(QVariantMap activity, QString learnerId, QString missionId,
                                                  qint64 occurrence, QString playerId);
    // Every attempt of the child, newest first.
    QCoro::Task<QList<ZoriRecoveredAttempt>> listForPlayer(QString playerId);
    QCoro::Task<> forget(QString playerId, QString learnerId, QString missionId, qint64 occurrence);
    QCoro::Task<> clearPlayer(QString playerId);
    // Final: the object does nothing more; the journals stay.
    void dispose();

    // The owner named by the main token, else the node token (ZoriAttemptRecords::ownerClaimsOfTokens).
    static std::optional<ZoriAttemptOwner> ownerOfTokens(const std::optional<QString> &mainToken,
                                                         const std::optional<QString> &nodeToken);

    struct State;

private:
    void invalidate();

    std::shared_ptr<State> m_state;
};
