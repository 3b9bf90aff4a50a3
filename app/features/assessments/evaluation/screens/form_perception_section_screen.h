#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <optional>

namespace detail {
class ChartPageFrame;
class GroupCard;
} // namespace detail

// Form perception: chart A's score out of 10 with its stopwatch, then tile charts B to D as the
// grade's layout gives them. Shows what it is given; every entry goes out as a signal.
class FormPerceptionSectionScreen : public QWidget
{
    Q_OBJECT
public:
    FormPerceptionSectionScreen(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total,
                                std::optional<int> band, std::chrono::milliseconds stopwatchTick = std::chrono::seconds(1),
                                QWidget *parent = nullptr);

    void setValues(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total,
                   std::optional<int> band);

Q_SIGNALS:
    void inputChanged(int position, int value);
    void totalOverridden(int total);

private:
    void buildCards();

    detail::ChartPageFrame *m_frame;
    QList<detail::GroupCard *> m_cards;
    std::chrono::milliseconds m_stopwatchTick;
    int m_grade = -1;
};
