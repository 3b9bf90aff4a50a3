#include "features/report_cards/lesson_history/report_management_workspace.h"

#include "features/report_cards/lesson_history/lesson_history_action.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *rmwInitial(const QString &name, QWidget *parent)
{
    const QString trimmed = name.trimmed();
    auto *initial = new QLabel(trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper(), parent);
    initial->setObjectName(QStringLiteral("student-initial"));
    initial->setTextFormat(Qt::PlainText);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(44, 44);
    initial->setStyleSheet(QStringLiteral("QLabel { border-radius: 22px; background: palette(highlight); "
                                          "color: palette(highlighted-text); font-weight: bold; }"));
    return initial;
}

} // namespace

ReportManagementWorkspace::ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory,
                                                     StudentAction onAssessments, QWidget *parent)
    : QWidget(parent), m_students(std::move(students))
{
    setObjectName(QStringLiteral("report-management-workspace"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    for (const ReportStudent &student : std::as_const(m_students)) {
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("report-student-card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(card);
        row->addWidget(rmwInitial(student.name, card));
        auto *name = new QLabel(student.name, card);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        row->addWidget(name, 1);
        auto *assessments = new QPushButton(QStringLiteral("Assessments"), card);
        assessments->setObjectName(QStringLiteral("report-student-assessments"));
        row->addWidget(assessments);
        auto *history = new LessonHistoryAction(student.key, student.name, true, [onLessonHistory, student] {
            if (onLessonHistory)
                onLessonHistory(student);
        }, card);
        row->addWidget(history);
        connect(assessments, &QPushButton::clicked, this, [onAssessments, student] {
            if (onAssessments)
                onAssessments(student);
        });
        column->addWidget(card);
        m_cards.append(card);
        m_history.append(history);
        m_assessments.append(assessments);
    }
    column->addStretch(1);
}

#include "moc_report_management_workspace.cpp"
