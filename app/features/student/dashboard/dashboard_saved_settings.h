#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QPushButton;
class QToolButton;
class StudentDashboardScreenController;
class StudentDashboardState;

// "Saved Settings" in mission control: where the learner's latest lesson settings came from,
// whether this device and the online backup hold them, and "Refresh Now".
class SavedSettingsBlock : public QWidget
{
    Q_OBJECT
public:
    SavedSettingsBlock(StudentDashboardScreenController *screen, QWidget *parent = nullptr);

    // Draws the screen's current model.
    void refresh();
    void draw(const StudentDashboardState &state);
    // Reloads the learner's dashboard; its failure reaches the caller and shows nothing here.
    QCoro::Task<> refreshNow();

    QLabel *sourceChip() const { return m_chip; }
    QLabel *statusLine() const { return m_status; }
    QLabel *availabilityLine() const { return m_availability; }
    QLabel *failureLine() const { return m_failure; }
    QToolButton *infoButton() const { return m_info; }
    QPushButton *refreshNowButton() const { return m_refreshNow; }

private:
    QPointer<StudentDashboardScreenController> m_screen;
    QLabel *m_chip = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_availability = nullptr;
    QLabel *m_failure = nullptr;
    QToolButton *m_info = nullptr;
    QPushButton *m_refreshNow = nullptr;
};

// The dashboard's tip about saved settings: a dialog with one "Close" button, not a tour.
QDialog *showSavedSettingsTip(QWidget *parent);
