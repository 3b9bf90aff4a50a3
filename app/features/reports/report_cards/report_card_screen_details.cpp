// The report card screen's activity details sheet and its guided tours.
#include "features/reports/report_cards/report_card_screen.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/program_icon.h"

#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_rows.h"
#include "features/reports/report_cards/report_card_screen_state.h"
#include "core/async.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Builds one line of the activity details sheet: an icon for the result type at the top left,
// three stacked texts in the middle and the result badge at the right. Everything is read from the
// loose row map, so the fallbacks below decide what an incomplete row shows. The line widget is
// the parent of all it holds and goes with the list it is added to.
QWidget *detailsRow(const QVariantMap &row, const KestrovaCopy &copy, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("typeDetailsRow"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 6, 0, 6);
    const QString type = textOf(row.value(QStringLiteral("type")));
    auto *glyph = new ReportGlyph(resultTypeIconName(type), 22, line);
    glyph->setColor(QColor::fromRgba(DashboardColour::reportAccent));
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    // The story is trimmed before the empty check, so a story of spaces only also shows the
    // "unknown" text instead of a blank line.
    QString story = textOf(row.value(QStringLiteral("story"))).trimmed();
    if (story.isEmpty())
        story = copy.text(QStringLiteral("reportCard.unknown"));
    texts->addWidget(reportPlainLabel(story, line, "typeDetailsStory", true));
    texts->addWidget(reportPlainLabel(displayResultTypeLabel(type), line, "typeDetailsType"));
    // Rows carry their date under one of two keys. "date_taken" wins and "date" is read only when
    // the first is empty, so a row with both shows "date_taken".
    QString date = textOf(row.value(QStringLiteral("date_taken")));
    if (date.isEmpty())
        date = textOf(row.value(QStringLiteral("date")));
    texts->addWidget(reportPlainLabel(date, line, "typeDetailsDate"));
    // The stretch of 1 gives the texts all spare width, which keeps the badge at the right edge
    // whatever the length of the story.
    layout->addLayout(texts, 1);
    layout->addWidget(new ValueBadge(resultTrailingLabel(row, copy), std::nullopt, std::nullopt, line), 0,
                      Qt::AlignVCenter);
    return line;
}
} // namespace

// Builds the whole sheet content first, then opens the sheet around it and adjusts the sheet's own
// frame and header. Without a state, as in the lesson history mode, nothing opens, since both
// buttons act on the state. The title passes through reportText() while the row texts come from
// the copy read here.
void ReportCardScreen::showTypeDetails(const QString &title, const QList<QVariantMap> &rows, const QString &filterKey)
{
    if (!m_state)
        return;
    // Made without a parent, because the widget is handed to the overlay sheet further down rather
    // than placed in this screen's own layout.
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("typeDetailsSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The sheet opens over the placed screen: its texts read the page's language as they are made.
    const KestrovaCopy copy = KestrovaCopy::of(this);
    if (rows.isEmpty()) {
        column->addWidget(
            reportPlainLabel(copy.text(QStringLiteral("reportCard.noItems")), content, "typeDetailsEmpty"));
    } else {
        auto *list = new QWidget();
        auto *listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(0);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // A divider goes before every row but the first, so three rows get two dividers and a
            // single row gets none.
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                divider->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.slate400/0.35%;")));
                listColumn->addWidget(divider);
            }
            listColumn->addWidget(detailsRow(rows.at(i), copy, list));
        }
        auto *scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the list follow the width of the scroll area, so that rows fit the sheet and only
        // their height scrolls.
        scroll->setWidgetResizable(true);
        setSeeThroughPage(scroll, list);
        column->addWidget(scroll, 1);
    }
    auto *buttons = new QHBoxLayout();
    auto *open = new QPushButton(programIcon(QStringLiteral("document-open")),
                                 copy.text(QStringLiteral("reportCard.openInResults")), content);
    open->setObjectName(QStringLiteral("typeDetailsOpen"));
    buttons->addWidget(open);
    // Stays null when no filter is set at the time the sheet opens. The connection at the end
    // relies on this null to know that there is no button.
    QPushButton *clear = nullptr;
    if (m_state->filterKey()) {
        clear = new QPushButton(programIcon(QStringLiteral("edit-clear")),
                                copy.text(QStringLiteral("reportCard.clearFilter")), content);
        clear->setObjectName(QStringLiteral("typeDetailsClearFilter"));
        buttons->addWidget(clear);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    OverlaySheet *sheet = OverlaySheet::showBottomSheet(this, content, reportText(this, title));
    sheet->panel()->setStyleSheet(QStringLiteral("#overlay-sheet-panel { border-top-left-radius: 24px;"
                                                 " border-top-right-radius: 24px; }"));
    // The sheet's close button is found by object name, so its tooltip and accessible name are set
    // only while the sheet still uses that name. If it is not found, the sheet works with its own
    // texts.
    if (auto *close = sheet->findChild<QToolButton *>(QStringLiteral("overlay-sheet-close"))) {
        close->setToolTip(copy.text(QStringLiteral("reportCard.close")));
        close->setAccessibleName(close->toolTip());
    }
    // Expects the header row as the first item of the panel's layout. If that item is not a
    // horizontal layout the cast gives null and the information icon is left out. Index 0 puts the
    // icon before the title.
    if (auto *header = qobject_cast<QHBoxLayout *>(sheet->panel()->layout()->itemAt(0)->layout())) {
        auto *info = new ReportGlyph(QStringLiteral("dialog-information"), 22, sheet->panel());
        info->setObjectName(QStringLiteral("typeDetailsInfo"));
        info->setColor(QColor::fromRgba(DashboardColour::reportAccent));
        header->insertWidget(0, info);
    }

    // The click handlers run long after this method has returned, so they hold guarded pointers
    // that turn null when the state or the sheet is destroyed. The filter key is captured by value
    // for the same reason.
    const QPointer<ReportCardScreenState> state = m_state;
    const QPointer<OverlaySheet> shown(sheet);
    // The sheet is dismissed before the results are shown, so the filtered list is not left behind
    // it. The two checks are separate: a sheet that has already gone does not stop the filter from
    // being applied.
    connect(open, &QPushButton::clicked, this, [state, shown, filterKey]() {
        if (shown)
            shown->dismiss();
        if (state)
            state->showResults(filterKey);
    });
    if (clear) {
        // Clears the filter through the state and leaves the sheet open; the screen behind it
        // follows the state's change signal.
        connect(clear, &QPushButton::clicked, this, [state]() {
            if (state)
                state->setFilterKey(std::nullopt);
        });
    }
}

namespace {
// One guided tour as plain literals. The title, description and icon describe the entry in the
// help list, while the step texts appear in the tour itself, so the two titles may differ: "View,
// Share, Print, Download" leads to a step called "Report Actions". The flag chooses between the
// evaluations target and the shared reports target.
struct ReportCardGuide
{
    const char *title;
    const char *description;
    const char *icon;
    bool evaluations;
    const char *stepTitle;
    const char *stepText;
};

// Array order is the order of the help entries. Only the first guide points at the evaluation
// reports; the other three point at the shared reports section.
const ReportCardGuide kReportCardGuides[] = {
    {"Evaluation Reports", "Understand the difference between evaluation reports and shared reading reports.",
     "x-office-document", true, "Evaluation Reports",
     "Evaluation reports are assessment-linked records for the student. This area is separate from the parent-facing "
     "reading reports that staff publish later."},
    {"Reading Reports", "Learn what Reading Report and Reading Skills Test are used for.", "application-pdf", false,
     "Reading Reports",
     "Reading Report and Reading Skills Test are separate report types. The centre can generate them, review them, and "
     "publish the correct report to the parent app when ready."},
    {"View, Share, Print, Download", "Understand what the PDF actions do once a report is available.", "view-visible", false,
     "Report Actions",
     "Use View to open the PDF inside the app. Download saves a local copy. Share opens the platform share sheet. Print "
     "sends the PDF to the device print flow when supported."},
    {"Publish to Parent App", "See when a report becomes visible to the parent side.", "document-send", false,
     "Publish to Parent App",
     "A report appears in the parent app only after it is published and marked visible to parents. Draft reports stay on "
     "the institution side until you are ready."},
};

// A task that finishes at once. It gives the help action something of the right type to return
// when the screen no longer exists.
QCoro::Task<> noReportCardGuide()
{
    co_return;
}
} // namespace

QList<YarlaScreenHelpAction> ReportCardScreen::reportCardHelpActions()
{
    QList<YarlaScreenHelpAction> actions;
    // The actions are handed out and may be chosen after the screen is destroyed, so they hold a
    // guarded pointer rather than "this".
    const QPointer<ReportCardScreen> self(this);
    for (const ReportCardGuide &guide : kReportCardGuides) {
        CoachmarkStep step;
        step.targetKey = guide.evaluations ? m_state->evaluationsKey() : m_state->sharedReportsKey();
        step.title = QString::fromUtf8(guide.stepTitle);
        step.body = QString::fromUtf8(guide.stepText);
        step.missingText = QStringLiteral("This control is not visible on this screen yet. Close the guide and check the "
                                          "selected tab, expanded section or student list.");
        YarlaScreenHelpAction action;
        action.title = QString::fromUtf8(guide.title);
        action.description = QString::fromUtf8(guide.description);
        action.icon = programIcon(QLatin1String(guide.icon));
        // The step is copied into the action, since the loop's own step ends with each pass. Each
        // tour therefore runs as a list of exactly one step.
        action.onSelected = [self, step](QWidget *) {
            return self ? self->runReportCardCoachmarks({step}) : noReportCardGuide();
        };
        actions << action;
    }
    return actions;
}

// The steps are taken by value so that they live in the coroutine across the wait. Only the first
// step decides the section: the evaluations key opens "evaluations", and any other key, or a
// missing one, opens "shared". An empty list changes no section.
QCoro::Task<> ReportCardScreen::runReportCardCoachmarks(QList<CoachmarkStep> steps)
{
    const QPointer<ReportCardScreen> self(this);
    if (!steps.isEmpty() && m_state) {
        const bool evaluations = steps.first().targetKey && steps.first().targetKey == m_state->evaluationsKey();
        m_state->setSegment(evaluations ? QStringLiteral("evaluations") : QStringLiteral("shared"));
    }
    // Changing the segment only queues a rebuild of the content. The wait lets that build run, so
    // the tour can find its target on the page; without it the section might not exist yet.
    co_await yieldToEventLoop();
    // The screen may have been closed or destroyed during the wait, so it is checked again before
    // it is used.
    if (!self || !CoachmarkRunner::isScreenMounted(self))
        co_return;
    co_await CoachmarkRunner::runSequence(self, std::move(steps));
}
