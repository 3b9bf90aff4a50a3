#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class ZoraluneLevelPicker;

// A game's or check's detail before it starts: category, title and summary, skills, the practice
// step and what the round earns. The chosen step lives only as long as the widget.
class ArcadeGameDetail : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kOwnPace =
        QStringLiteral("Practise this task at your own pace. No separate mastery levels.");
    static inline const QString kCheckSaves =
        QStringLiteral("Your complete check saves as one result on this device.");

    // `language` is the profile's; `section` the section the title is read in, if any.
    ArcadeGameDetail(ArcadeGameDefinition game, const QString &language, int step, bool localPractice,
                     std::optional<DevelopmentalSection> section, const ArcadeCopy &copy, QWidget *parent = nullptr);

    const ArcadeGameDefinition &game() const { return m_game; }
    int step() const { return m_step; }
    QString title() const { return m_titleText; }
    // Null with a single step, with the level picker or when the game cannot be played in this language.
    QComboBox *stepChoice() const { return m_stepChoice; }
    // The expedition's bands in place of the step list, for the galaxy missions and the word mystery;
    // null for any other game and when the game cannot be played in this language.
    ZoraluneLevelPicker *levelPicker() const { return m_levelPicker; }
    // Null when the game cannot be played in this language.
    QPushButton *startButton() const { return m_start; }

Q_SIGNALS:
    void startRequested(int step);

private:
    void showStep();
    void choose(int step);

    ArcadeGameDefinition m_game;
    DevelopmentalActivity m_activity;
    QString m_language;
    int m_step;
    QString m_titleText;
    QLabel *m_stepLine = nullptr;
    QComboBox *m_stepChoice = nullptr;
    ZoraluneLevelPicker *m_levelPicker = nullptr;
    QPushButton *m_start = nullptr;
};
