/*
 * Shows one saved report file in two tabs, the insights and the original, inside a shell titled
 * with the record's title. The insights widget gets the file and the reader, while the preview
 * works from the file alone. When a review is offered, a button in the bottom bar closes the view
 * through the enclosing navigator and hands back kReviewAnswer.
 */
#include "features/family/school_records/school_report_file_view.h"

#include "features/family/school_records/school_pdf_insights.h"
#include "features/family/school_records/school_report_preview.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "kit/ui/see_through_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

const QString SchoolReportFileView::kReviewAnswer = QStringLiteral("review");

SchoolReportFileView::SchoolReportFileView(const SchoolRecord &record, const SchoolFile &file, SchoolReportReader *reader,
                                           bool afrikaans, bool reviewable, const FamilyCopy &copy,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("school-report-file-view"));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("school-report-tabs"));
    // The pages stand on the family backdrop, not on the style's light tab pane.
    m_tabs->setDocumentMode(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; background: transparent; }"));
    auto *insightsArea = new QScrollArea;
    // Lets the page follow the width of the viewport, so that scrolling is needed only for what
    // does not fit.
    insightsArea->setWidgetResizable(true);
    insightsArea->setFrameShape(QFrame::NoFrame);
    auto *insightsPage = new QWidget;
    auto *insightsColumn = new QVBoxLayout(insightsPage);
    insightsColumn->addWidget(new SchoolPdfInsights(file, std::nullopt, reader, afrikaans));
    // Takes up the spare height, keeping short insights at the top of the page.
    insightsColumn->addStretch(1);
    setSeeThroughPage(insightsArea, insightsPage);
    m_tabs->addTab(insightsArea, copy.text(QStringLiteral("Report insights")));
    m_tabs->addTab(new SchoolReportPreview(file, copy.text(QStringLiteral("The report image could not be opened."))),
                   copy.text(QStringLiteral("Original report")));

    ZoriShell::Options options;
    options.maxWidth = 1000;
    // m_review stays null when no review is offered, so users of reviewButton() must test it.
    if (reviewable) {
        auto *bar = new QWidget;
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 8);
        m_review = new QPushButton(afrikaans ? QStringLiteral("Gaan punte na vir gestoorde vordering")
                                             : QStringLiteral("Review marks for saved progress"),
                                   bar);
        m_review->setObjectName(QStringLiteral("review-saved-marks"));
        m_review->setProperty("zoriFilled", true);
        connect(m_review, &QPushButton::clicked, this, [this] {
            // Looked up at the click, not during construction, when the view may not yet stand
            // under a navigator. Without one the click does nothing.
            if (Navigator *navigator = Navigator::of(this))
                navigator->pop(kReviewAnswer);
        });
        row->addStretch(1);
        row->addWidget(m_review);
        options.bottomBar = bar;
    }
    // A record without a text title gives an empty heading.
    auto *shell = new ZoriShell(record.data().value(QStringLiteral("title")).toString(), m_tabs, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);
    ZoriLook::applyTo(this);
}
