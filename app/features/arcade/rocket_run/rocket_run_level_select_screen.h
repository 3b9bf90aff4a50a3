#pragma once

#include <QWidget>

class QComboBox;

// The rocket reading game's level choice: language, level and story, each kept in its shared
// holder as soon as it is picked, and "Start Mission".
class RocketRunLevelSelectScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RocketRunLevelSelectScreen(QWidget *parent = nullptr);

private:
    void showHeld();
    void start();

    QComboBox *m_language = nullptr;
    QComboBox *m_level = nullptr;
    QComboBox *m_story = nullptr;
};
