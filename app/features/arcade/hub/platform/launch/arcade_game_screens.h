#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/rewards/issued_reward_session.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// What a hub launch hands the screen of a game with its own reward round (the word mystery, the
// spelling bee, the memory game): where and how it is played, and the launch's steps it reports to.
struct ArcadeGameScreenRequest
{
    ArcadeGameDefinition game;
    QString playerKey;
    QString playerName;
    std::optional<QVariantMap> student;
    int level = 1;
    // The launch language, "en" or "af", and the journal profile's language.
    QString language = QStringLiteral("en");
    QString profileLanguage = QStringLiteral("en");
    std::optional<ArcadePracticeLaunch> practice;
    std::optional<ArcadeStage> stage;
    int challengeTier = 1;
    // The stage as the rewards service knows it, and the server content's reference and words.
    std::optional<QVariantMap> stageBinding;
    std::optional<QVariantMap> contentReference;
    std::optional<QList<QVariantMap>> words;
    std::optional<QString> stageCheckpointKey;
    bool practiceOnly = false;
    // The journal's owner check, account scope and player, for the word mystery's practice store.
    std::function<QCoro::Task<>()> ownerCheck;
    QString scope;
    QString journalPlayer;
    std::optional<QString> practiceNamespace;
    std::function<void()> onRewardSessionIssued;
    std::function<void(const IssuedRewardSession &)> onIssuedRewardSession;
    std::function<QCoro::Task<RevezWallet>()> walletLoader;

    // The launch's steps: saves a finished game (answers the practice XP it added), keeps a reward
    // the rewards service confirmed, and wraps a page the screen opens itself.
    std::function<QCoro::Task<qint64>(ArcadeGameSession)> save;
    std::function<void(qint64 xp, qint64 revezUnits)> reward;
    std::function<QWidget *(QWidget *)> protect;
};

// The screen makers of the own-reward games, keyed by the catalogue's kind ("existing_diraziru",
// "existing_bee", "existing_memory"). Those games sit beside the hub, so the app fills this table
// at start-up and the hub looks a maker up when it opens one.
class ArcadeGameScreens
{
public:
    using Maker = std::function<QCoro::Task<QWidget *>(ArcadeGameScreenRequest)>;

    static void install(const QString &kind, Maker maker);
    // Null when no maker was installed for the kind.
    static Maker find(const QString &kind);
};

// The hub's reward-round hooks in the form a game's rewards service calls them: `hook` hears that a
// round was issued, `withSession` gets the issued round itself.
QCoro::Task<> tellRoundIssued(std::function<void()> hook);
template<typename Session>
std::function<QCoro::Task<>(const Session &)> roundIssuedHook(std::function<void()> hook,
                                                              std::function<void(const IssuedRewardSession &)> withSession = {})
{
    if (!hook && !withSession)
        return {};
    return [hook, withSession](const Session &session) {
        if (withSession)
            withSession(session);
        return tellRoundIssued(hook);
    };
}
