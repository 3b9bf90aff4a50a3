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

// Which eye, ear and hand the learner favours, cross dominance and a note on eye movement. Shows
// what it is given; every choice and keystroke goes out as a signal.
class DominanceEyeMovementSectionScreen : public QWidget
{
    Q_OBJECT
public:
    DominanceEyeMovementSectionScreen(AppLanguage language, std::optional<QString> eye, std::optional<QString> ear,
                                      std::optional<QString> hand, std::optional<bool> crossDominance, QString note,
                                      QWidget *parent = nullptr);

    void setValues(AppLanguage language, std::optional<QString> eye, std::optional<QString> ear,
                   std::optional<QString> hand, std::optional<bool> crossDominance, QString note);

Q_SIGNALS:
    void eyeChosen(QString value);
    void earChosen(QString value);
    void handChosen(QString value);
    void crossDominanceChosen(bool value);
    void noteChanged(QString note);

private:
    QWidget *card(const QString &objectName, QLabel **heading, QWidget *content);

    QLabel *m_title;
    QLabel *m_eyeHeading = nullptr;
    QLabel *m_earHeading = nullptr;
    QLabel *m_handHeading = nullptr;
    QLabel *m_crossHeading = nullptr;
    QLabel *m_noteHeading = nullptr;
    detail::ChoiceChipRow *m_eye;
    detail::ChoiceChipRow *m_ear;
    detail::ChoiceChipRow *m_hand;
    detail::ChoiceChipRow *m_cross;
    QLineEdit *m_note;
};
