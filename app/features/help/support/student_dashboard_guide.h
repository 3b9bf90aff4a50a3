#pragma once

#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the student dashboard offers its guides: the controls by name, and an operation that opens
// a panel of the dashboard ("crew", "reading", "spelling", "perceptReading", "perceptSpelling",
// "sight", "hangman", "ticket"; "" opens nothing) and completes once it has settled.
struct StudentDashboardGuideTargets
{
    QHash<QString, CoachmarkTarget> keys;
    std::function<QCoro::Task<>(QString section)> revealSection;
};

// One explanation of one dashboard control.
struct GuidePoint
{
    QString key;
    // The panel that must be open for the control to exist; empty when it is always on screen.
    QString section;
    QString title;
    QString body;
    std::optional<QString> source;
    std::optional<QString> tip;

    // The coach mark of this point on the live dashboard; the panel opens before it shows.
    CoachmarkStep bind(const StudentDashboardGuideTargets &targets) const;
};

// One topic of the dashboard's help list.
struct GuideTopic
{
    QString title;
    QString description;
    QIcon icon;
    QList<GuidePoint> points;
    QStringList keywords;
};

// The fourteen topics, in the order the help list shows them.
const QList<GuideTopic> &studentDashboardGuideTopics();

// One action per topic, then "Full Dashboard Guide".
QList<YarlaScreenHelpAction> studentDashboardHelpActions(StudentDashboardGuideTargets targets);

// The sixteen-step walk through a first lesson: the learner, the content, the activities, progress
// and sharing.
QCoro::Task<> runStudentDashboardGuide(QWidget *context, StudentDashboardGuideTargets targets);

// Set when staff finish the centre dashboard tour's "Choose your explorer" step; the next student
// dashboard to open reads and clears it and starts its full guide. One value for the process,
// touched on the GUI thread only.
void setPendingStudentDashboardGuide(bool pending);
bool pendingStudentDashboardGuide();
// The flag's value, leaving it cleared.
bool takePendingStudentDashboardGuide();
