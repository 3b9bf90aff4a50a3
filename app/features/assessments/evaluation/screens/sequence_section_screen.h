#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace detail {
class ChartPageFrame;
class SequenceGroupCard;
} // namespace detail

// Sequencing: one score per chart, chart A up to grade 3 (out of 10), charts A to D from grade 4
// (out of 6 each). Shows what it is given; every entry goes out as a signal.
class SequenceSectionScreen : public QWidget
{
    Q_OBJECT
public:
    SequenceSectionScreen(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total, QString band,
                          QWidget *parent = nullptr);

    void setValues(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total, QString band);

Q_SIGNALS:
    void inputChanged(int position, int value);
    void totalOverridden(int total);

private:
    void buildCards();

    detail::ChartPageFrame *m_frame;
    QList<detail::SequenceGroupCard *> m_cards;
    int m_grade = -1;
};
