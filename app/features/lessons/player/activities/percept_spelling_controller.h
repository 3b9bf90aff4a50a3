#pragma once

#include "core/timer_factory.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppVideoController;

// Which of the two word-flash sections a screen runs.
enum class PerceptSpellingKind { spelling, sightWords };

// The perceptual spelling and sight-word sections without widgets: reads the route arguments,
// loads the words (an issued assessment's list, else a built-in list), flashes each word, judges
// and journals first-round answers, writes the first round's row once and runs practice rounds of
// the missed words until one round is all right. The view supplies what needs the screen.
class PerceptSpellingController : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultFlashMs = 600;

    struct Hooks
    {
        // The per-word feedback; completes when the learner goes on.
        std::function<QCoro::Task<>(bool afrikaans, bool correct, bool lastWord, QString word, QString answer)> feedback;
        // A short message to the learner.
        std::function<void(QString)> notice;
        // Sight words only, before a practice round: true when the learner goes back to adjust.
        std::function<QCoro::Task<bool>()> askRedo;
        // Closes the screen with the completion value.
        std::function<void(QVariant)> close;
        // Whether the screen is still shown.
        std::function<bool()> shown;
    };

    PerceptSpellingController(PerceptSpellingKind kind, Hooks hooks, TimerFactory &timers = TimerFactory::system(),
                              std::chrono::milliseconds flashDelay = std::chrono::seconds(1), QObject *parent = nullptr);
    ~PerceptSpellingController() override;

    // The flash time the arguments ask for: the first of "spellingMs", "flashMs", "ms" holding a
    // value; an integer as is, a text parsed as a whole number, anything else the default.
    static qint64 flashTimeOf(const QVariantMap &arguments);
    // The student's "slug", else the first of "student_slug", "slug", "studentNumber" holding a value.
    static std::optional<QString> slugOf(const QVariantMap &arguments);

    // Stops the timers; later work changes nothing.
    void dispose();

    QCoro::Task<> initFromArgs(QVariantMap arguments);
    QCoro::Task<> loadWordsFromSplFile(QString story);
    void startFlashCycle();
    void setInput(const QString &text) { m_input = text; }
    QCoro::Task<> handleInputSubmit();
    QCoro::Task<> redoIncorrectWords();
    QCoro::Task<> savePerceptSpellingResult(int correct, int total);
    QCoro::Task<> prepareResultVideo(int correct, int total);
    // The results view was built: the first round's row is started once, not awaited.
    void resultsShown();

    PerceptSpellingKind kind() const { return m_kind; }
    QString title() const;
    QString resultHeading() const;
    QString resultType() const;
    bool afrikaans() const;

    const std::optional<QString> &errorText() const { return m_errorText; }
    // No word list could be had outside an assessment.
    bool hasNoWords() const { return m_noWords; }
    bool isRecording() const { return m_recording; }
    bool isPracticeRound() const { return m_practice; }
    const QStringList &roundWords() const { return m_roundWords; }
    const QStringList &loadedWords() const { return m_loadedWords; }
    qint64 flashMs() const { return m_flashMs; }
    const QString &story() const { return m_story; }
    int index() const { return m_index; }
    bool showWord() const { return m_showWord; }
    bool isInputPhase() const { return m_inputPhase; }
    const QString &input() const { return m_input; }
    const QStringList &answers() const { return m_answers; }
    const QList<bool> &results() const { return m_results; }
    int correctCount() const;
    bool showsResults() const;
    std::optional<QString> currentWord() const;
    const std::optional<QString> &studentSlug() const { return m_slug; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const std::shared_ptr<SpellingRewardAttempt> &rewardAttempt() const { return m_attempt; }
    const std::shared_ptr<AppVideoController> &resultVideo() const { return m_video; }
    // The video last asked for; empty before the first.
    const QString &resultVideoAsset() const { return m_videoAsset; }
    bool isResultSaved() const { return m_resultSaved; }

Q_SIGNALS:
    void changed();

private:
    bool gone() const;
    void startPracticeRound(QStringList words);

    const PerceptSpellingKind m_kind;
    const Hooks m_hooks;
    TimerFactory &m_timers;
    const std::chrono::milliseconds m_flashDelay;
    std::shared_ptr<SpellingRewardAttempt> m_attempt;
    std::optional<QString> m_errorText;
    bool m_noWords = false;
    bool m_recording = false;
    bool m_practice = false;
    QStringList m_roundWords;
    QStringList m_loadedWords;
    qint64 m_flashMs = kDefaultFlashMs;
    QString m_story;
    int m_index = 0;
    bool m_showWord = true;
    bool m_inputPhase = false;
    QString m_input;
    QStringList m_answers;
    QList<bool> m_results;
    TimerHandle m_delayTimer;
    TimerHandle m_flashTimer;
    std::optional<QString> m_sessionId;
    std::shared_ptr<AppVideoController> m_video;
    QString m_videoAsset;
    bool m_videoPreparing = false;
    QVariantMap m_student;
    std::optional<QString> m_slug;
    QVariant m_language;
    bool m_resultSaved = false;
    bool m_disposed = false;
};
