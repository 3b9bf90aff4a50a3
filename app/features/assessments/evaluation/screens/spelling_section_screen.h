#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace detail {
class ChoiceChipRow;
} // namespace detail

// The learner's spelling grade and term as free text, and the Wilkins test answer. Shows what it
// is given; every keystroke and choice goes out as a signal.
class SpellingSectionScreen : public QWidget
{
    Q_OBJECT
public:
    SpellingSectionScreen(AppLanguage language, QString spellingGrade, QString spellingTerm,
                          std::optional<bool> wilkinsTest, QWidget *parent = nullptr);

    void setValues(AppLanguage language, QString spellingGrade, QString spellingTerm, std::optional<bool> wilkinsTest);

Q_SIGNALS:
    void gradeChanged(QString grade);
    void termChanged(QString term);
    void wilkinsChosen(bool value);

private:
    QLabel *m_title;
    QLabel *m_gradeLabel;
    QLabel *m_termLabel;
    QLabel *m_wilkinsLabel;
    QLineEdit *m_grade;
    QLineEdit *m_term;
    detail::ChoiceChipRow *m_wilkins;
};
