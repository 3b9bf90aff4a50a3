#pragma once

#include "core/stopwatch.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeRewardSummary;
class DiraziruController;
class DiraziruProgressStore;
class GameAudioController;
class Preferences;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class WordMysteryAudioButtons;
class WordMysteryIconButton;

// How the word mystery is opened. The "/hangman" route passes none of these: the word-list game.
struct HangmanScreenInputs
{
    // Banded content of an arcade launch; none for the word-list game.
    std::optional<ArcadeDiraziruSelection> selection;
    // With a selection, rounds earn rewards only when set; without one they always may.
    bool rewardsEnabled = false;
    // The arcade stage: ten-word stages.
    std::optional<QVariantMap> arcadeStage;
    std::optional<QVariantMap> nativeContent;
    // Server-made words ("text", "clue").
    std::optional<QList<QVariantMap>> nativeWords;
    // An ArcadeDiraziruPracticeStore; none: the learner's DiraziruProgressStore.
    std::shared_ptr<DiraziruProgressStore> store;
    WordRewardCoordinator::SessionIssued onRewardSessionIssued;
    // Told each final result once; a failure is retried.
    std::function<QCoro::Task<>(ArcadeGameResult result)> onComplete;
    // One more view for the result card, above its main button.
    std::function<QWidget *(QWidget *parent)> resultPanelBuilder;

    // What the page is made of; empty: the app's own.
    std::optional<Stopwatch> stopwatch;
    std::optional<quint32> seed;
    Preferences *preferences = nullptr;
};

// The word mystery ("Dod-uduvo Redav"): the hidden word with its clue and six chances, letters
// tapped or typed, each word's result and the way on. The page saves before it lets the child
// leave and reports each final result to its opener once; its route result is the last final
// result, or nothing.
class HangmanScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString hangmanPath READ hangmanPath)
    Q_PROPERTY(QVariant student READ student)
    Q_PROPERTY(QVariant level READ level)
public:
    static inline const QString kDefaultList = QStringLiteral("assets/HANGL/LISTE.TXT");
    static inline const QString kSaveFailed = QStringLiteral("Could not save your clues. Please try again.");
    static inline const QString kReportFailed = QStringLiteral("Your words are saved. Retry saving the stage result.");
    static inline const QString kFindingWord = QStringLiteral("Let’s find your word.");

    explicit HangmanScreen(HangmanScreenInputs inputs = {}, QWidget *parent = nullptr);
    ~HangmanScreen() override;

    // The route's own values, as given.
    QString hangmanPath() const { return m_hangmanPath; }
    QVariant student() const { return m_student; }
    QVariant level() const { return m_level; }

    // The learner key and word list read from the route's arguments.
    struct Launch
    {
        QString studentKey = QStringLiteral("arcade_guest");
        QString wordList = kDefaultList;
        static Launch read(const QVariant &arguments);
    };
    const Launch &launch() const { return m_launch; }
    DiraziruController *controller() const { return m_game; }
    GameAudioController *audio() const { return m_audio; }
    const std::optional<QString> &reportError() const { return m_reportError; }
    const QSet<QString> &reportedRounds() const { return m_reported; }
    bool leaving() const { return m_leaving; }
    // What the body shows: "starting", "loading", "board", "retry" or "result".
    QString view() const { return m_viewName; }

Q_SIGNALS:
    // A final result's report to the opener ended, saved or not.
    void reportEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUp();
    QCoro::Task<> startAudio();
    void lifecycle(Qt::ApplicationState state);
    QCoro::Task<> exit();
    void reportCompletion();
    QCoro::Task<> report(QString roundId, ArcadeGameResult result, bool stageWay);
    void changed();
    void launchTask(QCoro::Task<> task);

    void buildFrame();
    void scheduleRebuild();
    void rebuild();
    void refreshHeader();

    HangmanScreenInputs m_inputs;
    bool m_read = false;
    QString m_hangmanPath;
    QVariant m_student;
    QVariant m_level;
    Launch m_launch;

    GameAudioController *m_audio = nullptr;
    DiraziruController *m_game = nullptr;
    bool m_started = false;
    bool m_leaving = false;
    bool m_exitReady = false;
    QSet<QString> m_reported;
    QSet<QString> m_reporting;
    std::optional<QString> m_reportError;
    bool m_rebuildPending = false;
    QString m_viewName = QStringLiteral("starting");
    std::optional<QString> m_shownResult;

    QWidget *m_backdrop = nullptr;
    WordMysteryIconButton *m_back = nullptr;
    WordMysteryAudioButtons *m_audioButtons = nullptr;
    QWidget *m_stageBox = nullptr;
    QLabel *m_stageLabel = nullptr;
    QProgressBar *m_stageBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_keep = nullptr;
    QPointer<ArcadeRewardSummary> m_rewardSummary;
};
