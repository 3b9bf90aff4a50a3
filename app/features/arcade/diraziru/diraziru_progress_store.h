#pragma once

#include "features/arcade/diraziru/diraziru_content.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Preferences;

// A learner's word mystery progress: the "hangman" document of the arcade game progress table,
// holding the open round ("checkpoint"), the last completed round id, the completed rounds and the
// device XP total. A completed round id is never counted twice, and a checkpoint of a completed
// round is never stored again.
class DiraziruProgressStore
{
public:
    static const QString kGameId;

    // `studentKey`: the learner's slug, "arcade_player:<id>" or "arcade_guest".
    explicit DiraziruProgressStore(QString studentKey);
    virtual ~DiraziruProgressStore();
    DiraziruProgressStore(const DiraziruProgressStore &) = delete;
    DiraziruProgressStore &operator=(const DiraziruProgressStore &) = delete;

    const QString &studentKey() const { return m_studentKey; }

    // The XP to show: the guest's own "total_xp", anyone else's arcade XP total.
    virtual QCoro::Task<qint64> readXp() const;
    virtual QCoro::Task<std::optional<QVariantMap>> readCheckpoint() const;
    // Replaces the open round unless its "session_id" is a completed round.
    virtual QCoro::Task<> saveCheckpoint(QVariantMap checkpoint) const;
    // Settles a finished round (its extra names the round id in "sessionId" and the reward scheme
    // in "newRewards"). Off the reward scheme a learner other than the guest earns device XP
    // through the arcade XP record, once per round id.
    virtual QCoro::Task<> complete(ArcadeGameResult result) const;

    // Device XP of a finished round off the reward scheme: max(0, 10 − wrong) + 25 when won, + 10
    // when lost.
    static int deviceXp(const ArcadeGameResult &result);

private:
    QString m_studentKey;
};

// The checkpoint of an arcade launch, kept in the preferences under a key made from the account
// scope, the player, the content and the stage or assignment. It never awards XP: arcade rounds
// earn only through the rewards service. Every access runs the owner check before and after, so no
// checkpoint of one account is read or written under another. Writes for one key run one after
// another in the order asked, and a read waits for the writes asked before it.
class ArcadeDiraziruPracticeStore : public DiraziruProgressStore
{
public:
    // Fails (with the arcade store's own error) when the signed-in account changed.
    using OwnerCheck = std::function<QCoro::Task<>()>;

    // `preferences`: the store to keep the checkpoint in; the app's when none is given.
    ArcadeDiraziruPracticeStore(OwnerCheck ownerCheck, std::optional<QString> extraKey, QString contentKey, QString scopeKey,
                                QString playerKey, Preferences *preferences = nullptr);

    // "arcade_diraziru_practice_" and the SHA-256 of the canonical JSON array [scope, player,
    // content] (and the extra key when given).
    const QString &preferenceKey() const { return m_preferenceKey; }

    // Runs the owner check; always 0.
    QCoro::Task<qint64> readXp() const override;
    // Throws FormatException "Invalid practice checkpoint" for a stored value that is not an object.
    QCoro::Task<std::optional<QVariantMap>> readCheckpoint() const override;
    // StateError "Practice checkpoint not saved" when the preferences cannot be written.
    QCoro::Task<> saveCheckpoint(QVariantMap checkpoint) const override;
    // Deletes the checkpoint; the result itself is not kept.
    QCoro::Task<> complete(ArcadeGameResult result) const override;

private:
    OwnerCheck m_ownerCheck;
    QString m_preferenceKey;
    Preferences *m_preferences;
};
