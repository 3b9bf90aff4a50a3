#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace detail {
class ChartPageFrame;
class SpacialChartCard;
} // namespace detail

// Spatial relations: tile charts numbered from 1, two up to grade 3 and three from grade 4. Shows
// what it is given; every entry goes out as a signal.
class SpacialRelationsSectionScreen : public QWidget
{
    Q_OBJECT
public:
    SpacialRelationsSectionScreen(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total,
                                  QString band, QWidget *parent = nullptr);

    void setValues(int grade, AppLanguage language, QList<int> inputs, std::optional<int> total, QString band);

Q_SIGNALS:
    void inputChanged(int position, int value);
    void totalOverridden(int total);

private:
    void buildCards();

    detail::ChartPageFrame *m_frame;
    QList<detail::SpacialChartCard *> m_cards;
    int m_grade = -1;
};
