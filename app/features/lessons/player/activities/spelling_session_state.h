#pragma once

#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What the spelling screen's route arguments ask for, read once.
struct SpellingSessionArgs
{
    static constexpr qint64 kDefaultFlashMs = 2000;

    QString story;
    QString language = QStringLiteral("eng");
    QString level = QStringLiteral("1");
    // The learner record; its "slug" names the learner.
    QVariantMap student;
    // How long each word shows; not limited here.
    qint64 flashMs = kDefaultFlashMs;
    bool practice = false;
    std::optional<QString> sessionId;
    std::optional<QString> splPath;
    std::optional<QString> storyLabel;
    std::optional<SpellingRewardAttempt> rewardAttempt;

    // From a map (QVariantMap or QJsonObject); anything else gives the defaults.
    static SpellingSessionArgs fromRoute(const QVariant &arguments);
};

// One spelling session as the screen shows it. Every change makes a new value.
struct SpellingSessionState
{
    QStringList wordList;
    QStringList originalWordList;
    int currentWordIndex = 0;
    bool showWord = false;
    bool inputPhase = false;
    bool showResults = false;
    bool redoMode = false;
    bool practice = false;
    QStringList userAnswers;
    QList<bool> results;
    QString userInput;
    bool isLoading = true;
    qint64 flashMs = SpellingSessionArgs::kDefaultFlashMs;
    QString story;
    QString language;
    QVariantMap student;
    std::optional<QString> sessionId;
    std::optional<QString> splPath;
    QString level;
    bool firstRoundSaved = false;
    bool isSavingResult = false;
    std::optional<QString> errorMessage;
    std::optional<QString> storyLabel;

    // The fields a change may set; `errorMessage` is always taken as given.
    struct Changes
    {
        std::optional<QStringList> wordList;
        std::optional<QStringList> originalWordList;
        std::optional<int> currentWordIndex;
        std::optional<bool> showWord;
        std::optional<bool> inputPhase;
        std::optional<bool> showResults;
        std::optional<bool> redoMode;
        std::optional<QStringList> userAnswers;
        std::optional<QList<bool>> results;
        std::optional<QString> userInput;
        std::optional<bool> isLoading;
        std::optional<bool> firstRoundSaved;
        std::optional<bool> isSavingResult;
        std::optional<QString> errorMessage;
    };

    static SpellingSessionState initial(const SpellingSessionArgs &args);
    SpellingSessionState copyWith(const Changes &changes) const;
    // The word being played; none outside the list.
    std::optional<QString> currentWord() const;

    bool operator==(const SpellingSessionState &other) const = default;
};

// The outcome of checking one answer. Every accepted answer asks for feedback.
struct SpellingSubmitResult
{
    bool accepted = false;
    bool isCorrect = false;
    bool showFeedback = false;
    QString expectedWord;
    QString answer;

    static SpellingSubmitResult notAccepted() { return {}; }
    bool operator==(const SpellingSubmitResult &other) const = default;
};

Q_DECLARE_METATYPE(SpellingSessionState)
