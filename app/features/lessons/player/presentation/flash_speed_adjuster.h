#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The one control that tunes how long a flash stays on screen, from 10 to 2500 ms: a number field,
// three buttons that shorten the flash, and a slider in 5 ms steps. Every accepted value goes to
// `onChanged`; the initial value, clamped and shown, is not reported.
class FlashSpeedAdjuster : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumMs = 10;
    static constexpr int kMaximumMs = 2500;
    static constexpr int kSliderStepMs = 5;

    FlashSpeedAdjuster(int initialMs, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    // Whether the field holds a whole number from 10 to 2500.
    bool isValid() const;
    int duration() const { return m_duration; }

    QLineEdit *field() const { return m_field; }
    QSlider *slider() const { return m_slider; }
    // The range message under the field (hidden while the text is acceptable).
    QLabel *message() const { return m_message; }
    QLabel *sliderValueLabel() const { return m_sliderValue; }
    QPushButton *minusButton(int step) const;

private:
    void typed(const QString &text);
    void minus(int step);
    void setSpeed(qint64 ms);
    void showDuration();
    void updateMessage();

    std::function<void(int)> m_onChanged;
    int m_duration = kMinimumMs;
    bool m_userTyped = false;
    QLineEdit *m_field = nullptr;
    QLabel *m_message = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sliderValue = nullptr;
    QList<QPushButton *> m_minusButtons;
};
