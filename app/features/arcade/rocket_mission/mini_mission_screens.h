#pragma once

#include "core/timer_factory.h"
#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

// What the three mini-mission screens share: the mission (the "mission" argument, else the chosen
// one), the two counts, the moment the current item was shown, and closing with a result. Every
// answer changes the run at once; Back closes the screen without a result.
class MiniMissionScreen : public QWidget
{
    Q_OBJECT
public:
    ~MiniMissionScreen() override;

    const std::optional<RocketMission> &mission() const { return m_mission; }
    int correctCount() const { return m_correct; }
    int wrongCount() const { return m_wrong; }

protected:
    // The title and the instruction are keys of the arcade text table.
    MiniMissionScreen(const QJsonObject &arguments, const QString &objectName, const char *titleKey, const char *instructionKey,
                      QWidget *parent);

    QVBoxLayout *body() const { return m_body; }
    TimerFactory &timers() const;
    bool closed() const { return m_closed; }
    MissionType type() const;

    void markShown();
    // Whole milliseconds since the item was shown, in seconds; 1.0 before any item.
    double answerSeconds() const;
    void answerCorrect();
    void answerWrong();
    // Closes the screen with its result; `perAnswer` is each answer's share of the duration and
    // `least` the duration of a result without answers.
    void finish(std::chrono::milliseconds perAnswer, std::chrono::milliseconds least);
    // Stops the screen's timers; runs once, when the screen closes.
    virtual void shutDown() {}

    void refreshCounts();
    virtual QString countsText() const = 0;
    // The arcade text table's `key` in the screen's language.
    QString said(const char *key, const QList<QPair<QString, QVariant>> &values = {}) const;

private:
    void closeDown();

    std::optional<RocketMission> m_mission;
    int m_correct = 0;
    int m_wrong = 0;
    std::optional<std::chrono::microseconds> m_shownAt;
    bool m_closed = false;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_counts = nullptr;
};

// Engine Calibration: a word of the story's spelling list flashes for 900 ms; type it back.
class EngineCalibrationScreen : public MiniMissionScreen
{
    Q_OBJECT
public:
    static constexpr int kMaxWords = 6;

    explicit EngineCalibrationScreen(QJsonObject arguments, std::chrono::milliseconds flash = std::chrono::milliseconds(900),
                                     QWidget *parent = nullptr);

    const QStringList &words() const { return m_words; }
    QString currentWord() const { return m_word; }
    bool wordVisible() const { return m_visible; }
    QLineEdit *answerField() const { return m_input; }

protected:
    QString countsText() const override;
    void shutDown() override;

private:
    QCoro::Task<> loadWords();
    void nextWord();
    void submit();
    void refresh();

    std::chrono::milliseconds m_flash;
    QStringList m_words;
    int m_index = 0;
    QString m_word;
    bool m_visible = true;
    bool m_answered = false;
    std::vector<TimerHandle> m_hides;
    QLabel *m_shown = nullptr;
    QLabel *m_progress = nullptr;
    QLineEdit *m_input = nullptr;
};

// Oxygen Leak: a sentence of the story shows for 5 s; type its last word.
class OxygenLeakScreen : public MiniMissionScreen
{
    Q_OBJECT
public:
    static constexpr int kRounds = 3;

    explicit OxygenLeakScreen(QJsonObject arguments, std::chrono::milliseconds shown = std::chrono::seconds(5), QWidget *parent = nullptr);

    QString sentence() const { return m_sentence; }
    QString target() const { return m_target; }
    bool sentenceVisible() const { return m_visible; }
    int round() const { return m_round; }
    QLineEdit *answerField() const { return m_input; }

    // The story's sentences: the text split at ".", "?" and "!", blank pieces dropped.
    static QStringList sentencesOf(const QString &text);

protected:
    QString countsText() const override;
    void shutDown() override;

private:
    void prepareRound();
    void submit();
    void showBox();

    std::chrono::milliseconds m_shownFor;
    QString m_sentence;
    QString m_target;
    bool m_visible = true;
    int m_round = 0;
    TimerHandle m_hide;
    QLabel *m_box = nullptr;
    QLineEdit *m_input = nullptr;
};

// Percept Meteor Strike: a story word shows; tap the same word among up to four before the
// 4 s meteor hits.
class PerceptMeteorScreen : public MiniMissionScreen
{
    Q_OBJECT
public:
    static constexpr int kMeteors = 6;

    explicit PerceptMeteorScreen(QJsonObject arguments, std::chrono::milliseconds meteor = std::chrono::seconds(4), QWidget *parent = nullptr);

    QString target() const { return m_target; }
    const QStringList &options() const { return m_options; }
    int meteorIndex() const { return m_index; }

protected:
    QString countsText() const override;
    void shutDown() override;

private:
    void load();
    void next();
    void handleTap(std::optional<QString> option);
    void rebuildOptions();

    std::chrono::milliseconds m_meteorTime;
    QStringList m_words;
    QString m_target;
    QStringList m_options;
    int m_index = 0;
    TimerHandle m_meteor;
    QLabel *m_targetLabel = nullptr;
    QWidget *m_optionBox = nullptr;
};
