#pragma once

#include "features/student/dashboard/programme_stations.h"

#include <QStringList>

// "Memory meteors": the perceptual spelling file narrowed by category and group, and its flash time.
class MemoryMeteorsBody : public StationBody
{
    Q_OBJECT
public:
    MemoryMeteorsBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    // The files whose upper-cased name starts with N (numbers) or L, with the group as second letter.
    static QStringList filterFiles(const QStringList &files, const QString &category, const QString &group);

    QComboBox *filePicker() const { return m_file; }
    QLabel *fileStatus() const { return m_fileStatus; }
    QComboBox *categoryPicker() const { return m_category; }
    QComboBox *groupPicker() const { return m_group; }
    SpeedControl *speed() const { return m_speed; }
    QWidget *buttons() const { return m_buttons; }

private:
    QComboBox *m_file = nullptr;
    QLabel *m_fileStatus = nullptr;
    QProgressBar *m_fileSpinner = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_group = nullptr;
    SpeedControl *m_speed = nullptr;
    QWidget *m_buttons = nullptr;
};

// "Sight-word stars": the sight-words file and flash time, both stored at once.
class SightWordStarsBody : public StationBody
{
    Q_OBJECT
public:
    SightWordStarsBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    QComboBox *filePicker() const { return m_file; }
    QLabel *fileStatus() const { return m_fileStatus; }
    SpeedControl *speed() const { return m_speed; }
    QWidget *buttons() const { return m_buttons; }

private:
    QComboBox *m_file = nullptr;
    QLabel *m_fileStatus = nullptr;
    QProgressBar *m_fileSpinner = nullptr;
    SpeedControl *m_speed = nullptr;
    QWidget *m_buttons = nullptr;
};

// "Word rescue": the word-mystery level, stored at once.
class WordRescueBody : public StationBody
{
    Q_OBJECT
public:
    WordRescueBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    QComboBox *levelPicker() const { return m_level; }
    QWidget *buttons() const { return m_buttons; }

private:
    QComboBox *m_level = nullptr;
    QWidget *m_buttons = nullptr;
};

// "Ticket to the Zoralune": mode, group and flash time; group and speed are stored at once.
class TicketBody : public StationBody
{
    Q_OBJECT
public:
    TicketBody(StudentDashboardScreenController *screen, QWidget *parent);
    void refresh() override;

    QComboBox *modePicker() const { return m_mode; }
    QComboBox *groupPicker() const { return m_group; }
    SpeedControl *speed() const { return m_speed; }
    QWidget *buttons() const { return m_buttons; }

private:
    QComboBox *m_mode = nullptr;
    QComboBox *m_group = nullptr;
    SpeedControl *m_speed = nullptr;
    QWidget *m_buttons = nullptr;
};
