/*
 * Checks the centre's view of one student's evaluations: loading and paging the list, errors,
 * account changes, the dialog around it, and the way to the editor, detail and report pages. The
 * view talks to a fake backend, and init() swaps the detail and editor pages for blank widgets
 * that record their opening, so most tests watch navigation without the real pages. The view loads
 * by itself once body() creates it, so a test sets its reply first and then waits with idle().
 * Later replies are set by overriding the same route or by counting calls in a handler.
 */
#include "app_config_override.h"
#include "centre_evaluation_test_case.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/reports/report_cards/evaluations/centre_student_evaluations.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/reports/report_cards/evaluations/student_evaluation_detail.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The star covers more than one segment: the list is requested at
// /v1/app/students/kid-1/zentaro-evaluations.
const QString kCentreListRoute = QStringLiteral("/v1/app/students/*");

// The number makes slug and name predictable: 7 gives ev-7 and "Evaluation 7". The grade is 3 for
// every item, whatever grade the student has.
QJsonObject centreItem(int n, const QJsonObject &fields = {})
{
    return QJsonObject{{"evaluationSlug", QStringLiteral("ev-%1").arg(n)},
                       {"name", QStringLiteral("Evaluation %1").arg(n)},
                       {"fields", fields},
                       {"grade", 3}};
}

// Builds the list answer with count items numbered from first, so a count of 3 from 100 gives
// ev-100 to ev-102. Tests use different ranges to tell which answer reached the screen.
FakeReply centreIndex(int count, QJsonValue grade = 3, QString label = QStringLiteral("Grade 3"),
                      QJsonValue slug = QStringLiteral("z-1"), int first = 1)
{
    QJsonArray items;
    for (int n = first; n < first + count; ++n)
        items.append(centreItem(n));
    QJsonObject student{{"grade", grade}, {"gradeLabel", label}};
    // A null slug leaves the key out altogether, while a null grade is sent as JSON null.
    if (!slug.isNull())
        student.insert(QStringLiteral("slug"), slug);
    return FakeReply::json(QJsonObject{{"student", student}, {"items", items}});
}

// Fills in a fixed slug and name, so that the fields and the creation date are what differs
// between the subtitle cases.
StudentEvaluation centreEvaluation(const QJsonObject &fields, std::optional<QString> created)
{
    StudentEvaluation evaluation;
    evaluation.evaluationSlug = QStringLiteral("e");
    evaluation.name = QStringLiteral("E");
    evaluation.fields = fields;
    evaluation.createdAt = std::move(created);
    return evaluation;
}


} // namespace

class CentreStudentEvaluationsTest : public QObject
{
    Q_OBJECT
private:
    // Must be declared before m_cloud, which is a reference to this object's backend and is
    // initialised in order of declaration.
    CentreEvaluationTestCase m_case;
    FakeBackend &m_cloud = m_case.cloud;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<QWidget> m_home;
    // One entry for each opened detail page, in the form slug/evaluation/grade/label, so a single
    // comparison covers what the view handed over.
    QStringList m_detailsOpened;
    int m_editorsOpened = 0;

    // The view is owned by the home page through its layout and is destroyed with the navigator in
    // cleanup(). Creating it starts the first load, so the route must already have its reply.
    CentreStudentEvaluations *body(const QString &slug = QStringLiteral("kid-1"))
    {
        auto *view = new CentreStudentEvaluations(slug, QStringLiteral("Mia Nel"), std::make_shared<ZentaroStudentApi>());
        m_home->layout()->addWidget(view);
        return view;
    }

    // Returns the result instead of checking it, so the QVERIFY stands in the test and ends the
    // test when the load does not finish.
    static bool idle(CentreStudentEvaluations *view)
    {
        return detail::spinUntil([view] { return !view->controller()->isLoading(); }, 10000);
    }

    static int rowCount(const CentreStudentEvaluations *view)
    {
        int shown = 0;
        for (QPushButton *row : view->findChildren<QPushButton *>(QStringLiteral("evaluationRow")))
            shown += row->isVisibleTo(view) ? 1 : 0;
        return shown;
    }

    static QPushButton *button(const QWidget *view, const char *name)
    {
        return view->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // Gives an empty string for a label that is missing, hidden or blank, so a comparison with an
    // empty string means that the user reads nothing there.
    static QString text(const QWidget *view, const char *name)
    {
        auto *label = view->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(view->window()) ? label->text() : QString();
    }

    int listRequests() const
    {
        // Counts the list path of kid-1 alone, so it does not apply to a view made for another
        // slug.
        return m_cloud.requestCount("GET", QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations"));
    }

private Q_SLOTS:
    void init()
    {
        m_case.signIn();
        m_case.openDatabase();
        m_detailsOpened.clear();
        m_editorsOpened = 0;
        CentreStudentEvaluationPages pages;
        pages.detail = [this](std::shared_ptr<ZentaroStudentApi>, QString slug, QString, StudentEvaluation evaluation,
                              std::optional<int> grade, QString label) -> QWidget * {
            // The two-argument arg() fills %1 and %2 in one pass, then the grade and the label
            // take %3 and %4: kid-1, ev-7, 3 and "Grade 3" give kid-1/ev-7/3/Grade 3. A missing
            // grade is written as -1, which keeps it apart from grade 0.
            m_detailsOpened.append(QStringLiteral("%1/%2/%3/%4").arg(slug, evaluation.evaluationSlug).arg(grade.value_or(-1)).arg(label));
            auto *page = new QWidget();
            // Tests recognise the page on top of the navigator by this object name.
            page->setObjectName(QStringLiteral("testDetail"));
            return page;
        };
        pages.editor = [this](std::shared_ptr<ZentaroStudentApi>, QString, QString, int, QString) -> QWidget * {
            ++m_editorsOpened;
            auto *page = new QWidget();
            page->setObjectName(QStringLiteral("testEditor"));
            return page;
        };
        CentreStudentEvaluationPages::setForTesting(pages);
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [this](const RouteSettings &) {
            auto *page = new QWidget();
            new QVBoxLayout(page);
            m_home = page;
            return page;
        });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->resize(1000, 1400);
        m_navigator->show();
    }

    void cleanup()
    {
        // The screens are destroyed first and their tasks waited for, so no task is still running
        // when the pages, session and database are reset.
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        CentreStudentEvaluationPages::setForTesting(std::nullopt);
        m_case.signOut();
        // Clears what the account change test did to the shared scope state, so that the next test
        // starts without it.
        SessionScopeChanges::resetForTesting();
    }

    // Shows 45 evaluations in steps of twenty: 20 rows, then 40, then the remaining 45, after
    // which the button for more disappears.
    void pagesOfTwenty()
    {
        m_cloud.overrideRoute("GET", kCentreListRoute, centreIndex(45));
        CentreStudentEvaluations *view = body();
        QVERIFY(idle(view));
        QVERIFY(detail::spinUntil([view] { return rowCount(view) == 20; }, 5000));
        QTest::mouseClick(button(view, "evaluationsMore"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([view] { return rowCount(view) == 40; }, 5000));
        QTest::mouseClick(button(view, "evaluationsMore"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([view] { return rowCount(view) == 45; }, 5000));
        QVERIFY(!button(view, "evaluationsMore")->isVisibleTo(view));
        // The button for a first evaluation exists even when there are rows, but is hidden, so its
        // visibility is tested and not its presence.
        QVERIFY(!button(view, "evaluationsEnterFirst")->isVisibleTo(view));
        QCOMPARE(text(view, "evaluationsSchoolGrade"), QStringLiteral("School grade: Grade 3"));

        // The assessments saved here, for the learner's Zentaro slug, in the classic look.
        QVERIFY(view->savedReports());
        // The saved reports are looked up by z-1, the slug in the answer's student object, and not
        // by kid-1, the slug the view was opened with.
        QCOMPARE(view->savedReports()->configuration().studentKey.value_or(QString()), QStringLiteral("z-1"));
        QVERIFY(view->savedReports()->configuration().canonicalOnly);
        QVERIFY(!view->savedReports()->configuration().showStudentNames);
        QCOMPARE(DashboardViewScope::of(view->savedReports()).mode, DashboardViewMode::classic);
    }

    void theFirstEvaluationNeedsAGrade_data()
    {
        QTest::addColumn<QJsonValue>("grade");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("gradeLine");
        // A null grade means that the grade is unknown: the first evaluation can't be entered and
        // no grade line is shown.
        QTest::newRow("no grade") << QJsonValue() << "" << false << "";
        QTest::newRow("grade 3") << QJsonValue(3) << "Grade 3" << true << "School grade: Grade 3";
        // Grade 0 is a real grade and must not be taken for a missing one. Its label "0" is
        // replaced by "Preschool / Grade R".
        QTest::newRow("grade R") << QJsonValue(0) << "0" << true << "School grade: Preschool / Grade R";
    }

    void theFirstEvaluationNeedsAGrade()
    {
        QFETCH(QJsonValue, grade);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(QString, gradeLine);
        // No items, and no slug for the student. Without the slug there is nothing to look up
        // saved reports by, so savedReports() is expected to be null below.
        m_cloud.overrideRoute("GET", kCentreListRoute, centreIndex(0, grade, label, QJsonValue()));
        CentreStudentEvaluations *view = body();
        QVERIFY(idle(view));
        QVERIFY(button(view, "evaluationsEnterFirst")->isVisibleTo(view));
        QCOMPARE(button(view, "evaluationsEnterFirst")->isEnabled(), enabled);
        // The hint and the button exclude each other: the hint has text exactly when the button is
        // disabled.
        QCOMPARE(text(view, "evaluationsGradeHint").isEmpty(), enabled);
        QCOMPARE(text(view, "evaluationsNone"), QStringLiteral("No evaluations yet."));
        QCOMPARE(text(view, "evaluationsSchoolGrade"), gradeLine);
        QCOMPARE(text(view, "evaluationsSavedElsewhere"),
                 QStringLiteral("Saved reports remain available in the existing Centre evaluation history."));
        QVERIFY(!view->savedReports());
    }

    void subtitles_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("subtitle");
        // The parts come in a fixed order, joined by a middle dot: date, speed, comprehension,
        // language. A speed of 84 reads "84 WPM", a comprehension of 70 reads "70% comprehension",
        // and the language gets a capital.
        QTest::newRow("all") << QJsonObject{{"speed_reading", 84}, {"comprehension", 70}, {"language", "afrikaans"}}
                             << "2024-02-01" << "2024-02-01 · 84 WPM · 70% comprehension · Afrikaans";
        QTest::newRow("english only") << QJsonObject{{"language", "english"}} << QString() << "English";
        // A language that gets no name here and a null speed are both dropped, which leaves an
        // empty subtitle and no stray separators.
        QTest::newRow("other language") << QJsonObject{{"language", "Zulu"}, {"speed_reading", QJsonValue()}} << QString() << "";
        QTest::newRow("nothing") << QJsonObject{} << QString() << "";
    }

    void subtitles()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, created);
        QFETCH(QString, subtitle);
        QCOMPARE(CentreStudentEvaluationsController::subtitleOf(
                     centreEvaluation(fields, created.isNull() ? std::nullopt : std::optional<QString>(created))),
                 subtitle);
    }

    // Three loads with different answers: the first gives one row, the second gives three rows
    // from ev-100 but slowly, the third gives two rows from ev-1. The second answer arrives last
    // and must be dropped, because a newer load has started since.
    void onlyTheNewestLoadCounts()
    {
        int calls = 0;
        m_cloud.overrideRoute("GET", kCentreListRoute, [&calls](const FakeRequest &) {
            ++calls;
            if (calls == 2) {
                FakeReply slow = centreIndex(3, 3, QStringLiteral("Grade 3"), QStringLiteral("z-1"), 100);
                // Holds the second answer back until the third has been delivered, which turns the
                // order of arrival round.
                slow.delay = std::chrono::milliseconds(400);
                return slow;
            }
            return centreIndex(calls == 1 ? 1 : 2);
        });
        CentreStudentEvaluations *view = body();
        QVERIFY(idle(view));
        ErrorZone::launch(view->controller()->load(), view);
        ErrorZone::launch(view->controller()->load(), view);
        // Both loads must have ended before the rows are counted, or the late answer would not yet
        // have had its chance to replace them.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        QCOMPARE(calls, 3);
        QVERIFY(detail::spinUntil([view] { return rowCount(view) == 2; }, 5000));
        // Two rows starting at ev-1 identify the third answer; the second would show ev-100.
        QCOMPARE(view->controller()->index()->items.first().evaluationSlug, QStringLiteral("ev-1"));
    }

    // A failed refresh shows a message but keeps the two rows from the load before it, and the
    // refresh button stays usable for another try.
    void failuresKeepTheRows()
    {
        m_cloud.overrideRoute("GET", kCentreListRoute, centreIndex(2));
        CentreStudentEvaluations *view = body();
        QVERIFY(idle(view));
        m_cloud.overrideRoute("GET", kCentreListRoute, FakeReply::json(QJsonObject{{"message", "No"}, {"code", "FORBIDDEN"}}, 403));
        QTest::mouseClick(button(view, "evaluationsRefresh"), Qt::LeftButton);
        QVERIFY(idle(view));
        // The message is chosen by status and code, so the body's "No" does not appear.
        QCOMPARE(text(view, "evaluationsError"), evaluationActionMessage(403, QStringLiteral("FORBIDDEN")));
        QCOMPARE(rowCount(view), 2);

        // An answer of the wrong shape is not the service's failure.
        m_cloud.overrideRoute("GET", kCentreListRoute, FakeReply::json(QJsonObject{{"student", QJsonObject{}}, {"items", "none"}}));
        QTest::mouseClick(button(view, "evaluationsRefresh"), Qt::LeftButton);
        QVERIFY(idle(view));
        QCOMPARE(text(view, "evaluationsError"), CentreStudentEvaluationsController::kCouldNotRefresh);
        QCOMPARE(rowCount(view), 2);
        QVERIFY(button(view, "evaluationsRefresh")->isEnabled());
    }

    // Follows a first evaluation from the editor to its detail page: the editor returns the saved
    // evaluation, the list loads again, and then the detail page opens.
    void aSavedFirstEvaluationOpens()
    {
        int calls = 0;
        m_cloud.overrideRoute("GET", kCentreListRoute, [&calls](const FakeRequest &) {
            ++calls;
            // The first answer is empty, so that the button for a first evaluation shows; from the
            // second on, the list holds ev-7.
            return calls == 1 ? centreIndex(0) : centreIndex(1, 3, QStringLiteral("Grade 3"), QStringLiteral("z-1"), 7);
        });
        CentreStudentEvaluations *view = body();
        QVERIFY(idle(view));
        QTest::mouseClick(button(view, "evaluationsEnterFirst"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_navigator->topPage()->objectName() == QLatin1String("testEditor"); }, 5000));
        StudentEvaluation saved;
        saved.evaluationSlug = QStringLiteral("ev-7");
        saved.name = QStringLiteral("Evaluation 7");
        // The popped value is the editor's result, by which the view learns what was saved.
        m_navigator->pop(QVariant::fromValue(saved));
        QVERIFY(detail::spinUntil([this] { return m_navigator->topPage()->objectName() == QLatin1String("testDetail"); }, 5000));
        // With the detail page already on top there have been two loads, so the reload comes
        // before the page opens.
        QCOMPARE(calls, 2);
        // The saved evaluation carries just a slug and a name, so the grade and its label come
        // from the loaded list.
        QCOMPARE(m_detailsOpened, QStringList{QStringLiteral("kid-1/ev-7/3/Grade 3")});

        // Closing the detail page loads once more.
        m_navigator->pop();
        // Loading after the detail page closes lets changes made there reach the rows.
        QVERIFY(detail::spinUntil([&calls] { return calls == 3; }, 5000));
        QVERIFY(idle(view));

        // A row opens its evaluation.
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("evaluationRow")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_detailsOpened.size() == 2; }, 5000));
        m_navigator->pop();
        QVERIFY(detail::spinUntil([&calls] { return calls == 4; }, 5000));
    }

    // An account change during a load must leave nothing of the old student on screen: the late
    // answer is ignored, the name is hidden, the list is empty and the actions are disabled.
    void anAccountChangeStopsEverything()
    {
        FakeReply slow = centreIndex(2);
        slow.delay = std::chrono::milliseconds(300);
        m_cloud.overrideRoute("GET", kCentreListRoute, slow);
        CentreStudentEvaluations *view = body();
        // The request must have reached the backend before the account changes, so that its
        // answer, 300 ms later, belongs to the earlier account.
        QVERIFY(detail::spinUntil([this] { return listRequests() == 1; }, 5000));
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange();
        // The checks below would prove little while the delayed answer is still on its way, so the
        // load is allowed to end first.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        QCOMPARE(text(view, "evaluationsAccountChanged"), QStringLiteral("The active account changed."));
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("evaluationsStudentName"))->isVisibleTo(view));
        QVERIFY(!view->controller()->index().has_value());
        for (const char *name : {"evaluationsEnterFirst", "evaluationsRefresh", "evaluationsRecord"})
            QVERIFY(!button(view, name)->isEnabled());
        QCOMPARE(rowCount(view), 0);
    }

    // A slash within a slug is sent as %2F. Left as it is, a/b would become two path segments and
    // address something else.
    void theSlugIsOneSegment()
    {
        m_cloud.overrideRoute("GET", kCentreListRoute, centreIndex(1));
        CentreStudentEvaluations *view = body(QStringLiteral("a/b"));
        QVERIFY(idle(view));
        // rawPath is compared because the encoding has to be visible here.
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/students/a%2Fb/zentaro-evaluations"));
    }

    void theDialogAnswers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("record") << "evaluationsRecord" << true;
        QTest::newRow("close") << "evaluationsClose" << false;
    }

    // Runs once for each way out of the dialog: recording answers true, closing answers false.
    void theDialogAnswers()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        m_cloud.overrideRoute("GET", kCentreListRoute, centreIndex(1));
        // The optional stays empty until the dialog has answered, which tells a pending dialog
        // from a false answer. The shared pointer keeps it alive for the coroutine even if a
        // failed check ends the test early.
        auto outcome = std::make_shared<std::optional<bool>>();
        // The context and the result are passed as parameters and not captured. Parameters are
        // copied into the coroutine's frame, while the lambda object is a temporary that is gone
        // once this statement ends.
        ErrorZone::launch([](QWidget *context, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await showCentreStudentEvaluations(context, centreEvaluationApiProvider(), QStringLiteral("Mia Nel"),
                                                         QStringLiteral("kid-1"));
        }(m_home, outcome));
        // Looked up without waiting, so the dialog has to be created before the launched coroutine
        // first suspends.
        QDialog *dialog = m_home->findChild<QDialog *>(QStringLiteral("centreStudentEvaluationsDialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The navigator is 1000 wide, and the dialog must fit into it.
        QVERIFY(dialog->width() <= 1000);
        auto *close = dialog->findChild<QToolButton *>(QStringLiteral("evaluationsClose"));
        QCOMPARE(close->toolTip(), QStringLiteral("Close evaluations"));
        auto *view = dialog->findChild<CentreStudentEvaluations *>();
        QVERIFY(idle(view));

        // A page opened from the dialog comes to the front; the dialog returns when it closes.
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("evaluationRow")), Qt::LeftButton);
        // The dialog is hidden and not closed while the page is open, so its question stays
        // unanswered and the same dialog object comes back afterwards.
        QVERIFY(detail::spinUntil([dialog] { return !dialog->isVisible(); }, 5000));
        m_navigator->pop();
        QVERIFY(detail::spinUntil([dialog] { return dialog->isVisible(); }, 5000));

        if (press == QLatin1String("evaluationsClose"))
            QTest::mouseClick(close, Qt::LeftButton);
        else
            QTest::mouseClick(button(dialog, "evaluationsRecord"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&outcome] { return outcome->has_value(); }, 5000));
        // The first star reaches through the shared pointer, the second takes the answer out of
        // the optional.
        QCOMPARE(**outcome, answer);
    }

    // Uses the real detail page instead of the recording one, and follows a report from its button
    // to the preview and back, then one that the service does not have.
    void theStandardDetailOpensItsReports()
    {
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations/ev-1"),
                              FakeReply::json(QJsonObject{{"item", centreItem(1, QJsonObject{{"sequence", 4}})}}));
        // The report types share this path and differ only in the query, so the later override
        // answers for all three buttons.
        const QString reportPath = QStringLiteral("/v1/app/evaluations/ev-1/report");
        m_cloud.overrideRoute("GET", reportPath,
                              FakeReply::raw(textPdf(QStringLiteral("Reading report")), "application/pdf")
                                  .header("Content-Disposition", "attachment; filename=\"Mia reading.pdf\"")
                                  .after(std::chrono::milliseconds(200)));
        // The listed evaluation has a slug but no fields; the item with its fields is what the
        // detail request returns.
        StudentEvaluation listed = centreEvaluation({}, std::nullopt);
        listed.evaluationSlug = QStringLiteral("ev-1");
        QWidget *page = CentreStudentEvaluationPages::standard().detail(std::make_shared<ZentaroStudentApi>(),
                                                                        QStringLiteral("kid-1"), QStringLiteral("Mia Nel"),
                                                                        listed, 3, QStringLiteral("Grade 3"));
        auto *detailPage = qobject_cast<StudentEvaluationDetail *>(page);
        QVERIFY(detailPage);
        ErrorZone::launch(m_navigator->push(page));
        QVERIFY(detail::spinUntil([detailPage] { return detailPage->controller()->evaluation().has_value(); }, 10000));

        QPushButton *reading = detailPage->reportButton(QStringLiteral("reading-report"));
        QVERIFY(reading->isEnabled());
        QTest::mouseClick(reading, Qt::LeftButton);
        // Checked directly after the click, so the button must change before the request is
        // answered. The other two are disabled meanwhile, which keeps a second report from
        // starting.
        QCOMPARE(reading->text(), QStringLiteral("Loading report…"));
        QVERIFY(!detailPage->reportButton(QStringLiteral("evaluation-report"))->isEnabled());
        QVERIFY(!detailPage->reportButton(QStringLiteral("reading-skills-test"))->isEnabled());

        SharedReportPdfPreviewScreen *preview = nullptr;
        QVERIFY(detail::spinUntil(
            [&] { return (preview = qobject_cast<SharedReportPdfPreviewScreen *>(m_navigator->topPage())) != nullptr; },
            10000));
        QCOMPARE(preview->title(), QStringLiteral("Reading report"));
        // The name comes from the Content-Disposition header of the reply.
        QCOMPARE(preview->fileName(), QStringLiteral("Mia reading.pdf"));
        QVERIFY(!preview->downloadButton());
        // The document loads after the preview has opened, so its pages can be counted only once
        // it is ready.
        QVERIFY(detail::spinUntil([preview] { return preview->isReady(); }, 10000));
        QCOMPARE(preview->document()->pageCount(), 1);
        // A local copy keeps both iterators on the same list during the search.
        const QList<FakeRequest> sent = m_cloud.requests();
        const auto asked = std::find_if(sent.cbegin(), sent.cend(), [&](const FakeRequest &r) { return r.path == reportPath; });
        QVERIFY(asked != sent.cend());
        QCOMPARE(asked->queryValue(QStringLiteral("report_type")), QStringLiteral("reading-report"));
        QCOMPARE(asked->queryValue(QStringLiteral("format")), QStringLiteral("pdf"));

        // Back on the detail page, a report the service does not have yet shows its message.
        m_navigator->pop();
        QVERIFY(detail::spinUntil([this, page] { return m_navigator->topPage() == page; }, 5000));
        m_cloud.overrideRoute("GET", reportPath, FakeReply::json(QJsonObject{{"message", "missing"}}, 404));
        // The buttons are locked during a report, so the test waits for them to be released before
        // it clicks the next one.
        QVERIFY(detail::spinUntil([reading] { return reading->isEnabled(); }, 5000));
        QTest::mouseClick(detailPage->reportButton(QStringLiteral("evaluation-report")), Qt::LeftButton);
        QVERIFY(detail::spinUntil(
            [detailPage] { return detailPage->errorLabel()->text() == EvaluationRemoteApi::evaluationReportMessage(404); },
            10000));
        // A missing report leaves the user on the detail page, with no preview opened.
        QCOMPARE(m_navigator->topPage(), page);
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included at
// the end.
KESTROVA_WIDGET_TEST_MAIN(CentreStudentEvaluationsTest)
#include "centre_student_evaluations_test.moc"
