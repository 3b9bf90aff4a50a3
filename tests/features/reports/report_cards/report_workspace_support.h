/*
 * Builds the data and the screen that the report workspace tests run on. Free functions make
 * learners, report-card JSON and the reply listing a learner's evaluations, and a test hands these
 * to the fake backend or its store. The fixture ties a signed-in screen, the card store and the
 * workspace together: open() puts the workspace on a navigator page, after which a test waits for
 * loaded() and reads the visible widgets by object name. Reading the state before open() has run
 * would dereference a null pointer.
 */
#pragma once

#include "local/fake_report_cards.h"
#include "report_card_screen_support.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/management/report_management_workspace_state.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/management/report_status_button.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "platform/routing/navigator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Answers "not printed", as a cancelled print dialog does.
class DeclinedPrinter : public ReportPrinter
{
public:
    // Counts the calls, so a test can tell a declined print from one that was never asked for.
    int asked = 0;
    QString lastJob;

    // The body never awaits anything, so the count and the job name are set as soon as print() is
    // called.
    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString name, QPointer<QWidget>) override
    {
        ++asked;
        lastJob = name;
        co_return false;
    }
};

// The four optional details stay empty, which leaves the key and the name as the only things to
// tell learners apart.
inline ReportStudent workspaceLearner(const QString &key, const QString &name)
{
    return ReportStudent(key, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Numbering starts at 1 while the list starts at 0: index 0 holds "kid-1", and a count of 0 gives
// an empty list.
inline QList<ReportStudent> workspaceLearners(int count)
{
    QList<ReportStudent> learners;
    for (int i = 1; i <= count; ++i)
        learners.append(workspaceLearner(QStringLiteral("kid-%1").arg(i), QStringLiteral("Learner %1").arg(i)));
    return learners;
}

// A learner's evaluation-report card that records `slug` as the evaluation chosen for the reports.
inline QJsonObject selectedEvaluationCard(const QString &id, const QString &studentSlug, const QString &slug,
                                          const QString &evaluationName = QString())
{
    // The slug goes into the review fields as well as the card's source. A test that needs the two
    // to differ must build its own card.
    QJsonObject review{{"selected_evaluation", slug}};
    if (!evaluationName.isEmpty())
        review.insert("evaluation_name", evaluationName);
    return QJsonObject{{"id", id},
                       {"studentSlug", studentSlug},
                       {"reportType", "evaluation-report"},
                       {"title", "Evaluation Report"},
                       {"status", "draft"},
                       {"sourceEvaluationSlug", slug},
                       {"reviewFields", review},
                       {"updatedAt", "2025-03-01T10:00:00Z"}};
}

// A reading report of the evaluation with a current, approved PDF.
inline QJsonObject approvedReadingCard(const QString &id, const QString &studentSlug, const QString &slug)
{
    // The content, file and approved revisions are all 2. Raising just the content revision would
    // describe a file and an approval that lag behind the content.
    return QJsonObject{{"id", id},
                       {"studentSlug", studentSlug},
                       {"reportType", "reading-report"},
                       {"title", "Reading Report"},
                       {"status", "approved"},
                       {"sourceEvaluationSlug", slug},
                       {"reviewManaged", true},
                       {"storagePath", QStringLiteral("reports/%1.pdf").arg(id)},
                       {"fileName", QStringLiteral("%1.pdf").arg(id)},
                       {"contentRevision", 2},
                       {"fileRevision", 2},
                       {"approvedRevision", 2},
                       {"approvedBy", "staff-1"},
                       {"term", "1"},
                       {"year", 2025},
                       {"tenantId", "t-1"},
                       {"centreId", "c-1"},
                       {"updatedAt", "2025-03-02T10:00:00Z"}};
}

// The names derive from the slugs: "ev-1" is listed as "Evaluation ev-1". An empty slug list still
// gives a valid reply with no items.
inline FakeReply zentaroEvaluations(const QStringList &slugs)
{
    QJsonArray items;
    for (const QString &slug : slugs)
        items.append(QJsonObject{{"evaluationSlug", slug}, {"name", QStringLiteral("Evaluation ") + slug}, {"fields", QJsonObject()}});
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"slug", "z"}}}, {"items", items}});
}

// As the fake backend reads it (decoded).
inline QString zentaroListPath(const QString &key)
{
    return QStringLiteral("/v1/app/students/") + key + QStringLiteral("/zentaro-evaluations");
}

// A signed-in centre with the report-card store, and the workspace on a page of the navigator.
struct WorkspaceFixture
{
    // The screen is declared before the store and the workspace pointer, so it is built first and
    // destroyed last.
    explicit WorkspaceFixture(ReportCardBackends &fakes) : screen(fakes), store(fakes.backend) {}

    // The hook is static and outlives the fixture. Tests install lambdas that capture their own
    // locals by reference, so it must be cleared before a later test opens a dialog.
    ~WorkspaceFixture() { ReportReviewDialog::setOpeningHookForTesting({}); }

    ReportManagementWorkspace *open(QList<ReportStudent> learners,
                                    ReportManagementWorkspace::ViewFactory library = nullptr,
                                    ReportManagementWorkspace::ViewFactory assessments = nullptr)
    {
        // A page under the workspace, so it can be closed.
        ErrorZone::launch(screen.navigator->push(new QWidget));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The page is the workspace's parent, so deleting the page deletes the workspace too.
        workspace = new ReportManagementWorkspace(std::move(learners), nullptr, nullptr, page, std::move(library),
                                                  std::move(assessments));
        column->addWidget(workspace);
        ErrorZone::launch(screen.navigator->push(page));
        return workspace;
    }

    // Needs an open workspace; loaded() tests the pointer first for that reason.
    ReportManagementWorkspaceState &state() const { return workspace->state(); }

    bool loaded() const { return workspace && !state().loading(); }

    // The child of that name still on screen (replaced parts wait hidden for their deletion).
    template<typename T = QWidget>
    T *shownChild(const QString &name) const
    {
        // The search goes through the whole tree below the workspace, and the first visible match
        // wins.
        for (T *child : workspace->findChildren<T *>(name)) {
            if (child->isVisible())
                return child;
        }
        return nullptr;
    }

    // A missing label and a label without text both give an empty string, so an emptiness check
    // passes for either.
    QString text(const QString &name) const
    {
        auto *label = shownChild<QLabel>(name);
        return label ? label->text() : QString();
    }

    QString message() const { return text(QStringLiteral("report-message")); }

    QPushButton *button(const QString &name) const { return shownChild<QPushButton>(name); }

    int requests(const QByteArray &method, const QString &path) const { return screen.backend.requestCount(method, path); }

    ReportCardScreenFixture screen;
    FakeReportCards store;
    // Turns null by itself when the page is deleted, which lets a test wait for the workspace to
    // be gone.
    QPointer<ReportManagementWorkspace> workspace;
};
