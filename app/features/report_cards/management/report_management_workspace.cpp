/*
 * Shows one card per learner with buttons for assessments, school reports and lesson history,
 * above two optional widgets passed in by the caller. Assessment and history clicks go to the
 * caller's callbacks, while school reports are opened here through the Navigator. setStudents()
 * swaps the learners and has buildCards() make all the cards anew. The free functions at the end
 * open a learner's history and wrap a workspace for a single learner in a page with a back button.
 */
#include "features/report_cards/management/report_management_workspace.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/family/learning/school_progress_screen.h"
#include "features/report_cards/lesson_history/lesson_history_action.h"
#include "features/report_cards/report_card_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Makes the round badge with a learner's first letter: " anna" gives "A", and a blank name gives
// "?". A radius of 22 on a 44 pixel square makes the circle.
QLabel *rmwInitial(const QString &name, QWidget *parent)
{
    const QString trimmed = name.trimmed();
    auto *initial = new QLabel(trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper(), parent);
    initial->setObjectName(QStringLiteral("student-initial"));
    initial->setTextFormat(Qt::PlainText);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(44, 44);
    // A fixed deep blue: the platform's highlight colour may not keep white text readable.
    initial->setStyleSheet(QStringLiteral("QLabel { border-radius: 22px; background: #1565C0; color: white; font-weight: bold; }"));
    return initial;
}

} // namespace

ReportManagementWorkspace::ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory,
                                                     StudentAction onAssessments, QWidget *parent, QWidget *library,
                                                     QWidget *assessments)
    : QWidget(parent)
    , m_students(std::move(students))
    , m_onLessonHistory(std::move(onLessonHistory))
    , m_onAssessments(std::move(onAssessments))
    , m_library(library)
    , m_assessmentList(assessments)
{
    setObjectName(QStringLiteral("report-management-workspace"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // The cards get a box of their own, so buildCards() can replace them without disturbing the
    // widgets placed below.
    auto *cardsBox = new QWidget(this);
    m_cardsColumn = new QVBoxLayout(cardsBox);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(12);
    column->addWidget(cardsBox);
    // Both extra widgets may be null. Those given become children of the workspace and are deleted
    // with it.
    if (library) {
        library->setParent(this);
        column->addWidget(library);
    }
    if (assessments) {
        assessments->setParent(this);
        column->addWidget(assessments);
    }
    column->addStretch(1);
    buildCards();
}

void ReportManagementWorkspace::setStudents(QList<ReportStudent> students)
{
    // An unchanged list keeps the existing cards, and with them the keyboard focus and any
    // pointers handed out. A changed list deletes the old cards, so such pointers must be fetched
    // again.
    if (students == m_students)
        return;
    m_students = std::move(students);
    buildCards();
}

// The lists of cards and buttons run parallel to m_students: index i is the same learner in each.
// Every card must therefore add one entry to each list, in the same order.
void ReportManagementWorkspace::buildCards()
{
    // Deleting a card also deletes its buttons and takes it out of the layout, so the lists below
    // would hold dead pointers if they weren't cleared.
    for (QWidget *card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    m_history.clear();
    m_assessments.clear();
    m_schoolReports.clear();
    QWidget *box = m_cardsColumn->parentWidget();
    for (const ReportStudent &student : std::as_const(m_students)) {
        auto *card = new QFrame(box);
        card->setObjectName(QStringLiteral("report-student-card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(card);
        row->addWidget(rmwInitial(student.name, card));
        auto *name = new QLabel(student.name, card);
        // Names are shown as typed, even if they contain characters that look like markup.
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        row->addWidget(name, 1);
        auto *assessments = new QPushButton(QStringLiteral("Assessments"), card);
        assessments->setObjectName(QStringLiteral("report-student-assessments"));
        row->addWidget(assessments);
        auto *schoolReports = new QPushButton(QStringLiteral("School reports"), card);
        schoolReports->setObjectName(QStringLiteral("report-student-school-reports"));
        row->addWidget(schoolReports);
        // The history action gets its own copy of the callback and of the learner, so its handler
        // doesn't reach back into the workspace.
        const StudentAction onLessonHistory = m_onLessonHistory;
        auto *history = new LessonHistoryAction(student.key, student.name, true, [onLessonHistory, student] {
            if (onLessonHistory)
                onLessonHistory(student);
        }, card);
        row->addWidget(history);
        // The learner is captured by value, because the list the loop refers to is replaced by the
        // next setStudents().
        connect(assessments, &QPushButton::clicked, this, [this, student] {
            if (m_onAssessments)
                m_onAssessments(student);
        });
        connect(schoolReports, &QPushButton::clicked, this, [this, student] { openSchoolReports(student); });
        m_cardsColumn->addWidget(card);
        m_cards.append(card);
        m_history.append(history);
        m_assessments.append(assessments);
        m_schoolReports.append(schoolReports);
    }
}

// Does nothing when no navigator is found for this widget.
void ReportManagementWorkspace::openSchoolReports(const ReportStudent &student)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Centre staff read the school's records, so the parent view stays off.
    ErrorZone::launch(navigator->push(new SchoolProgressScreen(student.name, schoolStaffPath(student.key),
                                                               QStringLiteral("en"), false)),
                      this);
}

// context is used to find the navigator; without one the call has no effect.
void openStudentLessonHistory(QWidget *context, const ReportStudent &student)
{
    if (Navigator *navigator = Navigator::of(context))
        ErrorZone::launch(navigator->push(new ReportCardScreen(student.key, true)));
}

// Returns a page without a parent, so the caller has to take ownership of it. The workspace inside
// is given one learner and neither of the optional widgets.
QWidget *studentReportsPage(const ReportStudent &student, ReportManagementWorkspace::StudentAction onAssessments)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("student-reports-page"));
    auto *column = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip(QStringLiteral("Back"));
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            navigator->maybePop();
    });
    bar->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Student reports & assessments"), page);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales from the current font size, so a 10 point font gives a 13 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    bar->addWidget(title, 1);
    column->addLayout(bar);

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The history handler can hold the page pointer because the workspace ends up inside the page
    // and is destroyed along with it.
    auto *workspace = new ReportManagementWorkspace(
        {student}, [page](const ReportStudent &learner) { openStudentLessonHistory(page, learner); },
        std::move(onAssessments));
    scroll->setWidget(workspace);
    column->addWidget(scroll, 1);
    return page;
}

#include "moc_report_management_workspace.cpp"
