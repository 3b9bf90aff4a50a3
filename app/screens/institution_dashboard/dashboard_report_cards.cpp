/*
 * Builds the Report Card tab and keeps its workspace in step with the dashboard. buildTab() makes
 * the host and ties it to the state's changes; refreshTab() then either passes new learners to the
 * present workspace or, for another centre, empties the host and builds scroll area, card and
 * workspace anew. Colours take a separate path: the host's restyle callback finds the card by
 * object name and gives it the palette of the current look. The workspace's callbacks lead back to
 * the dashboard through a guarded pointer.
 */
#include "screens/institution_dashboard/dashboard_report_cards.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>

#include <functional>
#include <QScrollArea>
#include <QVBoxLayout>

// The Report Card tab: one report workspace for the centre's learners.

namespace {

// Null rows are skipped, so the result can be shorter than the input.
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

// Returns a copy of the first row whose slug matches exactly, without trimming, or nothing when
// the learner is not there.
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
    // May be empty, so it is tested before each call; buildTab() sets it.
    std::function<void()> restyle;

protected:
    bool event(QEvent *event) override
    {
        // Both events can put the host under a different look: being shown, and being moved to
        // another parent. The colours are therefore set right away, besides following later
        // changes. The event still goes on to QWidget.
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
    // Guarded, so it reads as null once the scope has been deleted.
    QPointer<DashboardViewScope> m_scope;
};

// The card the workspace lies on, as the other tabs lay theirs: the look's surface inside the
// look's rule, rounded. Painted rather than set by a style sheet, which would leave the palette the
// workspace's words and fields take their colours from aside.
class ReportCardTabCard : public QWidget
{
public:
    QColor rule;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(rule, 1));
        painter.setBrush(palette().color(QPalette::Window));
        // A one-pixel line is centred on its path, so the path is moved in by half a pixel. On a
        // card 100 pixels wide it runs from 0.5 to 99.5, and the line fills the outermost pixels
        // without being cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

// The card and the workspace on it in the dashboard's look: words, fields and buttons in its colours.
void idrcStyleCard(ReportCardTabCard *card, const DashboardPalette &look)
{
    // The host can be shown or restyled while it holds no card; the lookup by name then gives
    // null.
    if (!card)
        return;
    const QColor field = look.isClassic() ? look.surface : look.surfaceRaised;
    QPalette colours = card->palette();
    // A palette keeps separate colours for each group, so all three are filled; a group left out
    // would keep its former colours when the window loses focus or a field is disabled. Disabled
    // words get the muted tone.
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
        // Selection colours are chosen as a pair: white words on the third accent in the classic
        // look, and the look's background colour as words on its main accent otherwise.
        colours.setColor(group, QPalette::Highlight, look.isClassic() ? look.accentTertiary : look.accent);
        colours.setColor(group, QPalette::HighlightedText, look.isClassic() ? QColor(Qt::white) : look.background);
    }
    card->rule = look.border;
    card->setPalette(colours);
    // The rule colour is a plain field that Qt does not watch, so a change of it alone would not
    // repaint the card.
    card->update();
}

} // namespace

DashboardReportCards::DashboardReportCards(InstitutionDashboardState &state) : m_state(state) {}

DashboardReportCards::~DashboardReportCards() = default;

QWidget *DashboardReportCards::buildTab()
{
    auto *host = new ReportCardTabHost();
    // The callback is stored in the host it captures, so it cannot outlive that pointer.
    host->restyle = [host] {
        // The card class has no meta-object of its own: it is found by its name.
        auto *card = static_cast<ReportCardTabCard *>(host->findChild<QWidget *>(QStringLiteral("reportCardTabCard")));
        idrcStyleCard(card, DashboardViewScope::paletteOf(host));
    };
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout and m_tabHost have to be in place before refreshTab() runs, as it returns early
    // without a host and adds to the host's layout.
    m_tabHost = host;
    // With the host as context, the connection ends when the tab's body is destroyed.
    connect(&m_state, &InstitutionDashboardState::changed, host, [this] { refreshTab(); });
    refreshTab();
    return host;
}

void DashboardReportCards::refreshTab()
{
    if (!m_tabHost)
        return;
    // The workspace pointer turns null when its widgets are deleted, so a body built again for the
    // same centre takes the full path below.
    if (m_workspace && m_workspaceFranchiseId == m_state.franchiseId()) {
        // Most changes of the dashboard leave its learners as they are.
        if (m_workspaceRows == m_state.students() || m_tabHost->isHidden())
            return;
        // The remembered rows move on only when the workspace gets them. Learners that changed
        // while the host was hidden therefore still differ at the next refresh and are passed on
        // then.
        m_workspaceRows = m_state.students();
        m_workspace->setStudents(idrcReportStudents(m_state.students()));
        return;
    }
    m_workspaceRows = m_state.students();
    // Another centre: nothing of the last centre's workspace is kept.
    while (QLayoutItem *item = m_tabHost->layout()->takeAt(0)) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here. The scroll area takes the card and workspace with it.
        delete item->widget();
        delete item;
    }
    m_workspaceFranchiseId = m_state.franchiseId();
    // The workspace's callbacks may run after this controller is gone, so they hold a guarded
    // pointer instead of this.
    QPointer<DashboardReportCards> self(this);
    auto *scroll = new QScrollArea(m_tabHost);
    scroll->setObjectName(QStringLiteral("reportCardTabScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_workspace = new ReportManagementWorkspace(
        idrcReportStudents(m_state.students()),
        [self](const ReportStudent &student) {
            if (self)
                openStudentLessonHistory(self->m_state.routePage(), student);
        },
        [self](const ReportStudent &student) {
            if (!self)
                return;
            // The row is looked up when the evaluation is started, so it comes from the present
            // learners; nothing happens if the learner has left the list.
            if (const std::optional<QVariantMap> row = idrcRowWithSlug(self->m_state.students(), student.key))
                ErrorZone::launch(self->m_state.startEvaluationForStudent(*row), self);
        },
        nullptr,
        [franchiseId = m_state.franchiseId(), targets = m_state.tourTargets()]() -> QWidget * {
            // Centre and tour targets are captured by value, so a panel made later still belongs
            // to the centre this workspace was built for.
            auto *library = new InstitutionReportCardsPanel(franchiseId);
            library->setTourAnchors(
                {targets.reportSharing, targets.reportSearch, targets.reportFilters, targets.reportSelectMode});
            return library;
        },
        [franchiseId = m_state.franchiseId(), targets = m_state.tourTargets()]() -> QWidget * {
            auto *list = new EvaluationReportList(std::nullopt, franchiseId, true, false, true);
            list->setTourAnchors({targets.evaluationActions, targets.evaluationSearch, targets.evaluationFilters,
                                  targets.evaluationSelectMode});
            return list;
        });
    auto *card = new ReportCardTabCard();
    // The restyle callback finds the card by this name, and its cast relies on no other widget in
    // the host bearing it.
    card->setObjectName(QStringLiteral("reportCardTabCard"));
    auto *onCard = new QVBoxLayout(card);
    onCard->setContentsMargins(4, 4, 4, 4);
    onCard->addWidget(m_workspace);
    // The card is not inside the host yet, so a lookup from there would miss it; it is styled
    // directly with the host's look.
    idrcStyleCard(card, DashboardViewScope::paletteOf(m_tabHost));
    setSeeThroughPage(scroll, card);
    m_tabHost->layout()->addWidget(scroll);
}
