#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// What a finished activity shows: the eyebrow, headline and message, the score (or one metric
// card when there is none) and the actions, one under the other, on a dark rounded card.
struct LessonResultPanelInputs
{
    QString eyebrow;
    std::optional<QString> headline;
    std::optional<QString> message;
    std::optional<QString> metricValue;
    std::optional<QString> metricLabel;
    std::optional<QString> statusText;
    std::optional<int> correct;
    std::optional<int> total;
    // Taken over by the panel.
    QList<QWidget *> actions;
    bool afrikaans = false;
};

class LessonResultPanel : public QWidget
{
    Q_OBJECT

public:
    explicit LessonResultPanel(LessonResultPanelInputs inputs, QWidget *parent = nullptr);

    bool hasScore() const;
    bool isPerfect() const;
    // correct / total clamped to 0 .. 1; 0 without a score.
    double accuracy() const;
    QString headline() const;
    QString message() const;
    const QList<QWidget *> &actions() const { return m_inputs.actions; }

private:
    LessonResultPanelInputs m_inputs;
};
