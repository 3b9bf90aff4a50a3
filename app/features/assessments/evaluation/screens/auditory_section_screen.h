#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace detail {
class ChartPageFrame;
class AuditoryStepCard;
} // namespace detail

// Auditory: eight steps, each scored 0 up to its maximum, the same for every grade. Shows what it
// is given; every entry goes out as a signal.
class AuditorySectionScreen : public QWidget
{
    Q_OBJECT
public:
    AuditorySectionScreen(AppLanguage language, QList<int> inputs, std::optional<int> total, QString band,
                          QWidget *parent = nullptr);

    void setValues(AppLanguage language, QList<int> inputs, std::optional<int> total, QString band);

Q_SIGNALS:
    void inputChanged(int position, int value);
    void totalOverridden(int total);

private:
    detail::ChartPageFrame *m_frame;
    QList<detail::AuditoryStepCard *> m_cards;
};
