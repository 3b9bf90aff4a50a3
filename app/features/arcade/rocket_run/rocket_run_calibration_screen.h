#pragma once

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;

// The rocket reading game's quick calibration: three snippets of the chosen language, each timed
// from the moment it shows to the press of "I finished reading"; "Done" then closes it.
class RocketRunCalibrationScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RocketRunCalibrationScreen(QWidget *parent = nullptr);

    // The snippets read, in order: passages of the built-in game in `languageCode` (English when
    // it has none).
    static QStringList snippetsFor(const QString &languageCode);

private:
    void showState();
    void press();

    std::function<std::chrono::microseconds()> m_now;
    QStringList m_snippets;
    // When the snippet on show appeared, and which one it is.
    std::chrono::microseconds m_shownAt{0};
    int m_shownStep = -1;
    QLabel *m_snippet = nullptr;
    QLabel *m_steps = nullptr;
    QLabel *m_average = nullptr;
    QPushButton *m_press = nullptr;
};
