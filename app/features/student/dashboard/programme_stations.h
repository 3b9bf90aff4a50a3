#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class NumericEntryField;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QSlider;
class StudentDashboardController;
class StudentDashboardScreenController;
class StudentDashboardState;

// A label line, a slider from 10 to `max` and a number box; both clamp to 10 … max.
class SpeedControl : public QWidget
{
    Q_OBJECT
public:
    using Handler = std::function<void(int)>;

    SpeedControl(int divisions, const QString &label, int max, Handler onChanged, const QString &unit, int value,
                 bool enabled = true, Handler onChangeEnd = {}, QWidget *parent = nullptr);

    void setValue(int value, bool enabled);
    int shownValue() const { return m_value; }
    QSlider *slider() const { return m_slider; }
    NumericEntryField *entry() const { return m_entry; }
    QLabel *labelLine() const { return m_label; }

private:
    void sliderMoved(int position);

    QString m_labelText;
    QString m_unit;
    int m_max;
    int m_value = 10;
    bool m_enabled = true;
    bool m_updating = false;
    Handler m_onChanged;
    Handler m_onChangeEnd;
    QLabel *m_label = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sliderValue = nullptr;
    NumericEntryField *m_entry = nullptr;
};

// Builds one speed control and registers it as the guide control `guideName`.
SpeedControl *buildSpeedControl(StudentDashboardScreenController *screen, int divisions, const QString &guideName,
                                const QString &label, int max, SpeedControl::Handler onChanged, const QString &unit,
                                int value, bool enabled = true, SpeedControl::Handler onChangeEnd = {},
                                QWidget *parent = nullptr);

// A station's settings, drawn from the screen's drawn model and redrawn in place with it.
class StationBody : public QWidget
{
    Q_OBJECT
public:
    StationBody(StudentDashboardScreenController *screen, QWidget *parent);

    virtual void refresh() = 0;

protected:
    StudentDashboardController *controller() const;
    const StudentDashboardState &drawn() const;
    // An automatic default choice: after the frame, while the dashboard is open and no guide runs.
    void afterFrame(std::function<void()> choice);
    QComboBox *picker(const QString &guideName);
    // A small round button that opens one activity with the values shown now.
    void addPlayButton(QWidget *row, const QString &name, const QString &icon, const QString &tip);
    // The line that stands for a list while it loads, fails or is empty; hidden otherwise.
    void showListStatus(QLabel *status, QProgressBar *spinner, bool loading, const QString &text);

    QPointer<StudentDashboardScreenController> m_screen;
};

class StoryPlanetBody : public StationBody
{
    Q_OBJECT
public:
    StoryPlanetBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    QComboBox *languagePicker() const { return m_language; }
    QComboBox *levelPicker() const { return m_level; }
    QComboBox *storyPicker() const { return m_story; }
    QLabel *storyStatus() const { return m_storyStatus; }
    QLabel *speedLine() const { return m_speedLine; }
    QCheckBox *testSpeed() const { return m_testSpeed; }
    SpeedControl *speed() const { return m_speed; }
    QLabel *modeLine() const { return m_modeLine; }
    QButtonGroup *modes() const { return m_modes; }

private:
    QComboBox *m_language = nullptr;
    QComboBox *m_level = nullptr;
    QComboBox *m_story = nullptr;
    QLabel *m_storyStatus = nullptr;
    QProgressBar *m_storySpinner = nullptr;
    QLabel *m_speedLine = nullptr;
    QCheckBox *m_testSpeed = nullptr;
    SpeedControl *m_speed = nullptr;
    QLabel *m_modeLine = nullptr;
    QButtonGroup *m_modes = nullptr;
};

class WordWorkshopBody : public StationBody
{
    Q_OBJECT
public:
    WordWorkshopBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    SpeedControl *speed() const { return m_speed; }
    QWidget *buttons() const { return m_buttons; }

private:
    SpeedControl *m_speed = nullptr;
    QWidget *m_buttons = nullptr;
};

class EagleEyeBody : public StationBody
{
    Q_OBJECT
public:
    EagleEyeBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    QComboBox *filePicker() const { return m_file; }
    QLabel *fileStatus() const { return m_fileStatus; }
    QCheckBox *testSpeed() const { return m_testSpeed; }
    SpeedControl *speed() const { return m_speed; }
    QWidget *buttons() const { return m_buttons; }

private:
    QComboBox *m_file = nullptr;
    QLabel *m_fileStatus = nullptr;
    QProgressBar *m_fileSpinner = nullptr;
    QLabel *m_speedLine = nullptr;
    QCheckBox *m_testSpeed = nullptr;
    SpeedControl *m_speed = nullptr;
    QWidget *m_buttons = nullptr;
};
