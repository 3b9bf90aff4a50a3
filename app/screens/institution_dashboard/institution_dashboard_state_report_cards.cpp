/*
 * Keeps one report workspace alive per centre: every change signal leads to a refresh that returns
 * early, passes the workspace a new learner list, or tears the tab down and builds it again for
 * another centre. The workspace answers with a learner's key, which is looked up in the current
 * rows before an assessment starts. Schedule badges take a separate path, where day, slot and row
 * become a query naming room, session and booking, and the matching answer becomes a widget.
 * Callbacks and coroutines that can outlive the dashboard state hold it by QPointer and test it
 * before use.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/evaluations/centre_student_evaluations.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/views/attendance_badges.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <QScrollArea>
#include <QVBoxLayout>

// The Report Card tab, the ways from a learner to the learner's assessments, reports and
// dashboard, and the badges learner rows show.

namespace {

// Rows can be null and those are dropped, so the result may be shorter than the input and its
// positions do not line up with the rows.
QList<ReportStudent> idrcReportStudents(const StudentRows &rows)
{
    QList<ReportStudent> students;
    students.reserve(rows.size());
    for (const StudentRow &row : rows) {
        if (row)
            students.append(ReportStudent::fromRow(*row));
    }
    return students;
}

// Gives a copy of the first match, which stays usable after the dashboard replaces its rows.
std::optional<QVariantMap> idrcRowWithSlug(const StudentRows &rows, const QString &slug)
{
    for (const StudentRow &row : rows) {
        if (row && textOf(row->value(QStringLiteral("slug"))) == slug)
            return *row;
    }
    return std::nullopt;
}

// The Report Card tab's host: it restyles what it holds when shown under a dashboard look and on
// each change of that look.
class ReportCardTabHost : public QWidget
{
public:
    // May be empty; event() tests it before each call.
    std::function<void()> restyle;

protected:
    bool event(QEvent *event) override
    {
        // A new parent can put the tab under another look, so ParentChange binds again just as
        // Show does. The callback serves later changes, and the direct call below serves the look
        // in force now.
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
            DashboardViewScope::follow(this, m_scope, [this] {
                if (restyle)
                    restyle();
            });
            if (restyle)
                restyle();
        }
        return QWidget::event(event);
    }

private:
    // Clears itself when the scope is destroyed, so no dangling pointer is handed back to
    // follow().
    QPointer<DashboardViewScope> m_scope;
};

// The card the workspace lies on, as the other tabs lay theirs: the look's surface inside the
// look's rule, rounded. Painted rather than set by a style sheet, which would leave the palette the
// workspace's words and fields take their colours from aside.
class ReportCardTabCard : public QWidget
{
public:
    // The outline colour, which paintEvent reads directly. Setting it does not repaint, so whoever
    // changes it must also call update().
    QColor rule;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(rule, 1));
        painter.setBrush(palette().color(QPalette::Window));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole line inside
        // the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to
        // 100, with nothing clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

// The card and the workspace on it in the dashboard's look: words, fields and buttons in its colours.
void idrcStyleCard(ReportCardTabCard *card, const DashboardPalette &look)
{
    if (!card)
        return;
    // In the classic look fields share the card's surface; in the others they take the raised
    // surface and so stand apart from the card.
    const QColor field = look.isClassic() ? look.surface : look.surfaceRaised;
    QPalette colours = card->palette();
    // Colours are set per group, with Active and Inactive alike so nothing shifts when the window
    // loses focus. Only Disabled gets muted words.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        colours.setColor(group, QPalette::Window, look.surface);
        colours.setColor(group, QPalette::WindowText, off ? look.textMuted : look.textStrong);
        colours.setColor(group, QPalette::Text, off ? look.textMuted : look.textStrong);
        colours.setColor(group, QPalette::ButtonText, off ? look.textMuted : look.textStrong);
        colours.setColor(group, QPalette::Base, field);
        colours.setColor(group, QPalette::AlternateBase, look.surfaceRaised);
        colours.setColor(group, QPalette::Button, look.surfaceRaised);
        colours.setColor(group, QPalette::PlaceholderText, look.textMuted);
        colours.setColor(group, QPalette::Highlight, look.isClassic() ? look.accentTertiary : look.accent);
        colours.setColor(group, QPalette::HighlightedText, look.isClassic() ? QColor(Qt::white) : look.background);
    }
    card->rule = look.border;
    card->setPalette(colours);
    card->update();
}

} // namespace

QWidget *InstitutionDashboardState::buildEvaluateTab()
{
    auto *host = new ReportCardTabHost();
    // The raw host pointer is sound because the function is a member of that host and goes with
    // it. The cast relies on the object name being given to a ReportCardTabCard and nothing else;
    // with no such child the result is null and idrcStyleCard returns.
    host->restyle = [host] {
        // The card class has no meta-object of its own: it is found by its name.
        auto *card = static_cast<ReportCardTabCard *>(host->findChild<QWidget *>(QStringLiteral("reportCardTabCard")));
        idrcStyleCard(card, DashboardViewScope::paletteOf(host));
    };
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The member and the layout must both be in place before the first refresh, which returns
    // without the one and fills the other.
    m_evaluateTabHost = host;
    // With the host as context, the connection ends when the host is destroyed, even if the
    // dashboard state lives on.
    connect(this, &InstitutionDashboardState::changed, host, [this] { refreshEvaluateTab(); });
    refreshEvaluateTab();
    return host;
}

void InstitutionDashboardState::refreshEvaluateTab()
{
    if (!m_evaluateTabHost)
        return;
    // For the same centre the workspace widget stays, and only its learners are exchanged.
    if (m_reportWorkspace && m_reportWorkspaceFranchiseId == m_franchiseId) {
        // Most changes of the dashboard leave its learners as they are.
        if (m_reportWorkspaceRows == m_students)
            return;
        m_reportWorkspaceRows = m_students;
        m_reportWorkspace->setStudents(idrcReportStudents(m_students));
        return;
    }
    // Remembered on this path too, so the next change signal with the same learners returns early.
    m_reportWorkspaceRows = m_students;
    // Another centre: nothing of the last centre's workspace is kept.
    while (QLayoutItem *item = m_evaluateTabHost->layout()->takeAt(0)) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted,
        // the widget first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    m_reportWorkspaceFranchiseId = m_franchiseId;
    QPointer<InstitutionDashboardState> self(this);
    auto *scroll = new QScrollArea(m_evaluateTabHost);
    scroll->setObjectName(QStringLiteral("reportCardTabScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_reportWorkspace = new ReportManagementWorkspace(
        idrcReportStudents(m_students),
        [self](const ReportStudent &student) {
            if (self)
                openStudentLessonHistory(self->routePage(), student);
        },
        [self](const ReportStudent &student) {
            // The learner is looked up when the action is used, not when the workspace is built.
            // One who has left the rows by then starts nothing.
            if (!self)
                return;
            if (const std::optional<QVariantMap> row = idrcRowWithSlug(self->m_students, student.key))
                ErrorZone::launch(self->startEvaluationForStudent(*row), self);
        },
        nullptr,
        [franchiseId = m_franchiseId, targets = m_tourTargets]() -> QWidget * {
            // Centre id and tour targets are captured by value, so this builder and the next need
            // nothing from the dashboard state. They cannot go stale by centre, since a change of
            // centre builds a new workspace.
            auto *library = new InstitutionReportCardsPanel(franchiseId);
            library->setTourAnchors(
                {targets.reportSharing, targets.reportSearch, targets.reportFilters, targets.reportSelectMode});
            return library;
        },
        [franchiseId = m_franchiseId, targets = m_tourTargets]() -> QWidget * {
            auto *list = new EvaluationReportList(std::nullopt, franchiseId, true, false, true);
            list->setTourAnchors({targets.evaluationActions, targets.evaluationSearch, targets.evaluationFilters,
                                  targets.evaluationSelectMode});
            return list;
        });
    auto *card = new ReportCardTabCard();
    card->setObjectName(QStringLiteral("reportCardTabCard"));
    auto *onCard = new QVBoxLayout(card);
    onCard->setContentsMargins(4, 4, 4, 4);
    onCard->addWidget(m_reportWorkspace);
    // The centre can change while the tab is already visible, when no Show event follows to style
    // the new card. The look is read from the host because the card is not yet placed under it.
    idrcStyleCard(card, DashboardViewScope::paletteOf(m_evaluateTabHost));
    setSeeThroughPage(scroll, card);
    m_evaluateTabHost->layout()->addWidget(scroll);
}

// Yields a grade from 0 to 12, taking school_grade, then grade, then online_level, then "1".
// "Grade 7" gives 7, "Grade 15" gives 12, and text without digits gives 1.
int InstitutionDashboardState::evaluationGradeForStudent(const QVariantMap &row)
{
    const auto text = [&row](const char *key) {
        const QVariant value = row.value(QString::fromLatin1(key));
        return value.isValid() && !value.isNull() ? textOf(value) : QString();
    };
    QString grade = text("school_grade");
    // An empty school_grade counts as missing, while grade and online_level are passed over only
    // when invalid or null.
    if (grade.isEmpty()) {
        const QVariant fallback = row.value(QStringLiteral("grade"));
        const QVariant level = row.value(QStringLiteral("online_level"));
        grade = fallback.isValid() && !fallback.isNull() ? textOf(fallback)
                : level.isValid() && !level.isNull()     ? textOf(level)
                                                          : QStringLiteral("1");
    }
    // The whole trimmed, lower-cased text must match: " Grade R " gives 0, but "Grade R2" is not
    // in the list and is read by its digits as 2.
    static const QStringList kPreSchool{QStringLiteral("preschool"), QStringLiteral("pre-school"),
                                        QStringLiteral("grade r"),   QStringLiteral("gr r"),
                                        QStringLiteral("r"),         QStringLiteral("graad r"),
                                        QStringLiteral("voorskool")};
    if (kPreSchool.contains(grade.trimmed().toLower()))
        return 0;
    static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
    // Only the first run of digits counts, so "4-6" gives 4.
    const QRegularExpressionMatch match = kDigits.match(grade);
    if (!match.hasMatch())
        return 1;
    // A long digit run reads as past the top grade.
    bool fits = false;
    const int number = match.captured().toInt(&fits);
    return fits ? std::clamp(number, 0, 12) : 12;
}

// The row is taken by value because it is read again after the wait, when the caller's map may be
// gone.
QCoro::Task<> InstitutionDashboardState::startEvaluationForStudent(QVariantMap row)
{
    QString id = textOf(row.value(QStringLiteral("slug"))).trimmed();
    if (id.isEmpty())
        id = textOf(row.value(QStringLiteral("studentNumber"))).trimmed();
    if (id.isEmpty()) {
        showDashboardSnackBar(QStringLiteral("Student record is missing slug/number"));
        co_return;
    }
    const QVariant nameValue = row.value(QStringLiteral("name"));
    const QString name = nameValue.isValid() && !nameValue.isNull() ? textOf(nameValue) : QStringLiteral("Student");
    QPointer<InstitutionDashboardState> self(this);
    const bool record = co_await showCentreStudentEvaluations(routePage(), centreEvaluationApiProvider(), name, id);
    // self is tested first, since isMounted() is itself a call on the object that may have been
    // destroyed during the wait.
    if (!self || !record || !isMounted())
        co_return;
    co_await AppNav::toEvaluate(routePage(), id, evaluationGradeForStudent(row));
}

void InstitutionDashboardState::openReportCardBySlug(const QString &slug)
{
    const std::optional<QVariantMap> row = idrcRowWithSlug(m_students, slug);
    if (!row)
        return;
    Navigator *navigator = Navigator::of(routePage());
    if (!navigator)
        return;
    QPointer<InstitutionDashboardState> self(this);
    // The page's action works from this copy, so it still starts for the learner as opened even if
    // the rows change meanwhile; the tab's own callback looks the learner up afresh instead.
    const QVariantMap learner = *row;
    ErrorZone::launch(navigator->push(studentReportsPage(ReportStudent::fromRow(learner),
                                                         [self, learner](const ReportStudent &) {
                                                             if (self)
                                                                 ErrorZone::launch(
                                                                     self->startEvaluationForStudent(learner), self);
                                                         })),
                      this);
}

InstitutionDashboardState::ScheduleRequestQuery
InstitutionDashboardState::scheduleRequestQuery(const QString &day, const QString &slot, const QVariantMap &row,
                                                const std::function<QSet<QString>(const QVariantMap &)> &aliases,
                                                const std::optional<InstitutionTimetableState> &given) const
{
    const QSet<QString> ids = aliases(row);
    // Slots are matched by clock label and the first equal one wins. If none matches, the index
    // stays -1, the row itself serves as the booking, and no session is taken from the timetable.
    int slotIndex = -1;
    for (int index = 0; index < m_slots.size(); ++index) {
        if (rosterClockLabel(m_slots.at(index)) == slot) {
            slotIndex = index;
            break;
        }
    }
    QVariantMap booking = row;
    if (slotIndex >= 0) {
        // An entry stored in the slot is preferred to the row, as it may name its own session. One
        // shared alias is enough to match it.
        for (const QVariantMap &entry : m_slotAssignments.value(slotIndex)) {
            if (aliases(entry).intersects(ids)) {
                booking = entry;
                break;
            }
        }
    }
    const InstitutionTimetableState timetable = given ? *given : timetableState();
    QString session;
    const QString sessionKey = QStringLiteral("_rosterSessionSlug");
    // A booking that names its session, even as empty, is not matched against the timetable's.
    if (booking.contains(sessionKey))
        session = textOf(booking.value(sessionKey));
    else if (slotIndex >= 0) {
        if (const std::optional<ClassSessionSummary> summary = rosterSessionForSlot(timetable, slotIndex))
            session = summary->slug;
    }
    return {day, activeRosterTeachingSpaceSlug(timetable), session, slot, booking};
}

std::optional<AttendanceResponse> InstitutionDashboardState::scheduleRequestFor(const QString &day, const QString &slot,
                                                                                const QVariantMap &row) const
{
    const ScheduleRequestQuery query = scheduleRequestQuery(day, slot, row, &AttendanceResponse::aliases);
    // Both alias sets are joined, so an answer filed under an id that only the booking carries is
    // still found: {A} and {A, B} search as {A, B}.
    return AttendanceResponse::forBooking(m_attendanceResponses, query.day, query.room, query.session, query.slot,
                                          AttendanceResponse::aliases(row) | AttendanceResponse::aliases(query.booking));
}

QWidget *InstitutionDashboardState::guardianScheduleRequestBadge(const AttendanceResponse &answer)
{
    return new GuardianScheduleRequestBadge(answer.rosterLabel(), guardianRequestKind(answer.requestType));
}

// Gives null when there is no answer, so the caller must test before placing it. A badge comes
// without a parent and is the caller's to own.
QWidget *InstitutionDashboardState::guardianScheduleRequestBadgeFor(const QString &day, const QString &slot,
                                                                    const QVariantMap &row) const
{
    const std::optional<AttendanceResponse> answer = scheduleRequestFor(day, slot, row);
    return answer ? guardianScheduleRequestBadge(*answer) : nullptr;
}

QWidget *InstitutionDashboardState::homeLessonEligibilityBadge(int fontSize)
{
    return new HomeLessonEligibilityBadge(fontSize);
}
