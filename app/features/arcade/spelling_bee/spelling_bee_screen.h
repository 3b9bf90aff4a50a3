#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/arcade/spelling_bee/bee_round.h"
#include "features/arcade/spelling_bee/bee_voice.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArcadeRewardSummary;
class BeeController;
class BeeFlightTrail;
class BeeMascot;
class GameAudioController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class SpaceBackdrop;
class SpaceIconButton;
class TimerFactory;

// How the bee is opened. The named route passes none of these: free play with every default.
struct SpellingBeeArguments
{
    // The arcade stage of a stage launch: the flight starts or resumes by itself.
    std::optional<QVariantMap> arcadeStage;
    std::optional<QVariantMap> nativeContent;
    // The server-made words of a stage; they replace every other source of words.
    std::optional<QVariantList> contentWords;
    // The progress row's game id (default "spelling_bee").
    std::optional<QString> progressKey;
    // The confirmed reward of a finished round: XP and Revez units.
    std::function<void(qint64 xp, qint64 revezUnits)> onReward;
    // Practice without rewards: no reward round and no wallet.
    bool localPracticeOnly = false;
    // A finished round shows the stage completion view.
    bool stageMode = false;
    // Told every finished round (a copy); when it completes, the round counts as reported.
    std::function<QCoro::Task<>(BeeRound round)> onCompleted;

    // What the page is made of; empty: the app's own.
    BeeVoiceParts voiceParts;
    TimerFactory *timers = nullptr;
    std::function<QCoro::Task<RevezWallet>(QString playerKey)> readWallet;
};

// Who plays and what they asked for, read from the route's arguments.
struct BeeLaunch
{
    QString playerKey = QStringLiteral("arcade_guest");
    QString playerName = QStringLiteral("Explorer");
    std::optional<QString> avatar;
    QString languageText = QStringLiteral("English");
    QString levelText = QStringLiteral("1");

    // The language text starts with "af" or "vlak".
    bool afrikaans() const;
    // The first run of digits of the level text; 1 without one.
    int level() const;

    static BeeLaunch read(const QVariant &arguments);
};

// The spelling bee: a child hears a word, types it and checks it, a flight of up to ten words at
// a time, free or as a stage of the arcade ladder. The page drives one BeeController, reports each
// finished round once, and saves before it lets the child leave.
class SpellingBeeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SpellingBeeScreen(SpellingBeeArguments arguments = {}, QWidget *parent = nullptr);
    ~SpellingBeeScreen() override;

    const BeeLaunch &launch() const { return m_launch; }
    // Null until the page's set-up ran.
    BeeController *controller() const { return m_game; }
    GameAudioController *audio() const { return m_audio; }
    QLineEdit *answerField() const { return m_answer; }
    BeeFlightTrail *trail() const { return m_trail; }
    const QString &reportError() const { return m_reportError; }
    const QSet<QString> &reportedRounds() const { return m_reported; }
    // Wallet reads started so far.
    int walletReads() const { return m_walletReads; }
    // The view under the frame ("loading", "lobby", "stageReady", "flight", "stageFlight",
    // "result", "stageCompletion").
    QString view() const { return m_viewName; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    QCoro::Task<> loadGame();
    QCoro::Task<> refreshWallet();
    void changed();
    QCoro::Task<> notifyCompletion(BeeRound round);
    QCoro::Task<> startFlight();
    QCoro::Task<> lobby();
    QCoro::Task<> submit();
    void insert(const QString &character);
    QCoro::Task<> exit();
    void lifecycle(Qt::ApplicationState state);

    void buildFrame();
    void scheduleRebuild();
    void rebuild();
    void refreshHeader();
    BeeMascot *mascot(int size, bool talking);
    void launchTask(QCoro::Task<> task);

    SpellingBeeArguments m_args;
    BeeLaunch m_launch;
    GameAudioController *m_audio = nullptr;
    BeeController *m_game = nullptr;
    RevezWallet m_wallet;
    bool m_setUp = false;
    bool m_mayLeave = false;
    bool m_leaving = false;
    bool m_rebuildPending = false;
    bool m_accentsOpen = false;
    int m_walletReads = 0;
    std::optional<QString> m_lastWalletSession;
    QSet<QString> m_reported;
    QSet<QString> m_inFlight;
    QString m_reportError;
    std::optional<QString> m_lastFocusKey;
    QString m_lastStatus;
    QString m_viewName;

    SpaceBackdrop *m_backdrop = nullptr;
    QWidget *m_content = nullptr;
    SpaceIconButton *m_back = nullptr;
    SpaceIconButton *m_sound = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_avatar = nullptr;
    QProgressBar *m_busyLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_body = nullptr;
    // Pieces kept across rebuilds.
    QWidget *m_keep = nullptr;
    QLineEdit *m_answer = nullptr;
    BeeFlightTrail *m_trail = nullptr;
    QHash<int, BeeMascot *> m_mascots;
    QPointer<ArcadeRewardSummary> m_rewardSummary;
};
