/*
 * Drives the evaluation detail page in a shown navigator window while a fake backend answers its
 * requests, and checks what the page displays, what it sends and what value it closes with. The
 * helper open() scripts the GET answer, pushes the page and waits for the load to end; the closing
 * value then arrives in m_result. Later answers are scripted by overriding the same route before
 * the click that causes the request. Session, navigator and dialogs are built anew around each
 * test and taken down in a fixed order.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "fake_institution_dashboard_dialogs.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/reports/report_cards/evaluations/student_evaluation_detail.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// The ids in this path must match the "kid-1" given to the page in open() and the "ev-1" slug in
// listedEvaluation(); otherwise the page would ask for a route that no test has scripted.
const QString kDetailItemPath = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations/ev-1");

// The grade is a QJsonValue and not an int so that a test can send null as well as 0, which the
// page treats differently. Fields named in unassessed hold a default value and not a tested one.
QJsonObject detailItem(const QJsonObject &fields, const QJsonValue &grade = 3, const QJsonArray &unassessed = {})
{
    return QJsonObject{{"item", QJsonObject{{"evaluationSlug", "ev-1"}, {"name", "Loaded name"}, {"fields", fields},
                                            {"grade", grade}, {"unassessedFields", unassessed}}}};
}

// The name differs from the one in detailItem(), so a label reading "Loaded name" proves that the
// page replaced the list entry with the loaded item.
StudentEvaluation listedEvaluation()
{
    return StudentEvaluation{QStringLiteral("ev-1"), QStringLiteral("Listed name"), {}, {}, std::nullopt, std::nullopt};
}


struct ShownReport
{
    QString title;
    QString fileName;
    QByteArray bytes;
};

// Parameters are taken by value because the coroutine outlives the call that starts it. It runs at
// once up to the first co_await, so the request is recorded in asked before the caller continues,
// while the outcome waits for the gate.
QCoro::Task<EvaluationReportFile> gatedReport(SharedResult<> gate, std::shared_ptr<QStringList> asked, QString slug,
                                              QString type, bool fail)
{
    asked->append(slug + QLatin1Char(' ') + type);
    co_await gate;
    // Thrown after the gate, so the failure reaches the page through the awaited task and not
    // through the call that started the download.
    if (fail)
        throw std::runtime_error("404");
    co_return EvaluationReportFile{QStringLiteral("ReadingReport-ev-1.pdf"), textPdf(QStringLiteral("Reading report"))};
}
} // namespace

class StudentEvaluationDetailTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Shared with the pushAndKeep() task, which writes through its own copy of the pointer. A
    // second open() can therefore replace this member without the first task touching the new
    // value.
    std::shared_ptr<QVariant> m_result;

    // Returns null if the page is not visible and loaded within five seconds, and callers check
    // that with QVERIFY. The macro cannot be used in here because on failure it returns without a
    // value.
    StudentEvaluationDetail *open(std::optional<int> grade, const QJsonObject &answer)
    {
        // Must come before the push, since the page starts its first load without a click.
        m_cloud.overrideRoute("GET", kDetailItemPath, FakeReply::json(answer));
        auto *detail = new StudentEvaluationDetail(std::make_shared<ZentaroStudentApi>(), QStringLiteral("kid-1"),
                                                   QStringLiteral("Ana Smit"), QString(), listedEvaluation(), grade);
        detail->setDialogs(m_dialogs);
        // The placeholder equals neither true nor false, so a later wait on the result cannot
        // succeed before the page has closed.
        m_result = std::make_shared<QVariant>(QStringLiteral("open"));
        ErrorZone::launch(pushAndKeep(m_navigator.get(), detail, m_result));
        if (!QTest::qWaitFor([detail] { return detail->isVisible() && !detail->controller()->loading(); }, 5000))
            return nullptr;
        return detail;
    }

    // Suspended for as long as the page is open, then stores the value it was popped with. Being
    // static, it holds no reference to the test object.
    static QCoro::Task<> pushAndKeep(Navigator *navigator, QWidget *page, std::shared_ptr<QVariant> result)
    {
        *result = co_await navigator->push(page);
    }

private Q_SLOTS:
    void init()
    {
        // Points the app at the fake backend before the sign-in below, so the session is set up
        // against that address.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // Gives the navigator a bottom page, so that the page under test lies on top of another
        // and has somewhere to go back to.
        ErrorZone::launch(m_navigator->push(new QWidget()));
        m_navigator->resize(900, 700);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
    }

    void cleanup()
    {
        // The navigator goes first, which ends the pages, and the wait then lets their launched
        // tasks finish while the session they may use still exists. Resetting the session state
        // earlier would pull it from under a running task. If the wait fails, the macro returns
        // and the steps after it are skipped.
        m_navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void showsTheEvaluationBySection()
    {
        const QJsonObject fields{{"language", "afrikaans"}, {"speed_reading", 0}, {"one_minute_reading", 41},
                                 {"auditory", QJsonValue::Null}, {"wilkins_test", "Yes"}};
        // Two grades are in play: the learner's own, absent here, decides whether editing is
        // possible, while the 0 stored with the evaluation is a real grade, shown as Preschool /
        // Grade R and not taken as missing.
        StudentEvaluationDetail *detail = open(std::nullopt, detailItem(fields, 0, QJsonArray{"speed_reading"}));
        QVERIFY(detail);
        QCOMPARE(detail->evaluationNameLabel()->text(), QStringLiteral("Loaded name"));
        QCOMPARE(detail->languageLabel()->text(), QStringLiteral("Language: Afrikaans"));
        QCOMPARE(detail->gradeLabel()->text(), QStringLiteral("Assessment grade: Preschool / Grade R"));
        // The field holds 0 and is also listed as unassessed, so the text says it was not tested
        // instead of showing a score of 0.
        QCOMPARE(detail->fieldValue("speed_reading")->text(), QStringLiteral("Not tested · Zentaro default: 0"));
        QCOMPARE(detail->fieldValue("one_minute_reading")->text(), QStringLiteral("41"));
        QCOMPARE(detail->fieldValue("wilkins_test")->text(), QStringLiteral("Yes"));
        // Sections whose fields are all missing or null are not shown.
        QCOMPARE(QSet<QString>(detail->sectionCards().keyBegin(), detail->sectionCards().keyEnd()),
                 (QSet<QString>{"Reading", "Additional"}));
        // No grade for the learner: no editing; no report access: no reports.
        QVERIFY(!detail->editButton()->isEnabled());
        QVERIFY(detail->deleteButton()->isEnabled());
        QVERIFY(!detail->reportButton("reading-report")->isEnabled());

        // A value of 0 that is not listed as untested shows as 0; no grade shows no grade line.
        m_cloud.overrideRoute("GET", kDetailItemPath,
                              FakeReply::json(detailItem(QJsonObject{{"speed_reading", 0}}, QJsonValue::Null)));
        QTest::mouseClick(detail->refreshButton(), Qt::LeftButton);
        // The comparison is repeated while the refresh is under way, so a missing label is turned
        // into an empty string instead of being dereferenced.
        QTRY_COMPARE(detail->fieldValue("speed_reading") ? detail->fieldValue("speed_reading")->text() : QString(),
                     QStringLiteral("0"));
        QVERIFY(detail->gradeLabel()->isHidden());
        QCOMPARE(detail->languageLabel()->text(), QStringLiteral("Language: Not recorded"));
    }

    void failedReadKeepsTheEvaluation()
    {
        StudentEvaluationDetail *detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        QVERIFY(detail->editButton()->isEnabled());
        // A successful status with a number where the item object belongs: the answer cannot be
        // read, so the page shows its own "not refreshed" text. The 404 further down takes its
        // text from the status instead.
        m_cloud.overrideRoute("GET", kDetailItemPath, FakeReply::json(QJsonObject{{"item", 5}}));
        QTest::mouseClick(detail->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(detail->errorLabel()->text(), StudentEvaluationDetailController::kNotRefreshed);
        QCOMPARE(detail->fieldValue("sequence")->text(), QStringLiteral("4"));
        m_cloud.overrideRoute("GET", kDetailItemPath, FakeReply::json(QJsonObject{{"message", "no"}}, 404));
        QTest::mouseClick(detail->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(detail->errorLabel()->text(), evaluationActionMessage(404));
        QVERIFY(detail->bottomBar()->isVisible());
    }

    void reportsDownloadOneAtATime()
    {
        StudentEvaluationDetail *detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        // Holds the first download open so that the loading state can be inspected. The copy
        // captured below shares its state with this one, so completing it here releases the
        // waiting coroutine.
        SharedResult<> gate;
        auto asked = std::make_shared<QStringList>();
        auto fail = std::make_shared<bool>(false);
        auto shown = std::make_shared<QList<ShownReport>>();
        EvaluationReportAccess access;
        access.download = [gate, asked, fail](QString slug, QString type) {
            return gatedReport(gate, asked, std::move(slug), std::move(type), *fail);
        };
        // Ignores the exception and returns a fixed text, which shows that the page takes its
        // wording from this callback and not from the "404" that was thrown.
        access.failureMessage = [](std::exception_ptr) { return QStringLiteral("report failed text"); };
        detail->setReports(access, [shown](QWidget *, QString title, QString fileName, QByteArray bytes) {
            shown->append({title, fileName, bytes});
        });
        QVERIFY(detail->reportButton("reading-report")->isEnabled());

        QTest::mouseClick(detail->reportButton("reading-report"), Qt::LeftButton);
        // Compared without waiting, because the download function has already run up to the gate
        // when the click returns.
        QCOMPARE(*asked, QStringList{"ev-1 reading-report"});
        QCOMPARE(detail->reportButton("reading-report")->text(), QStringLiteral("Loading report…"));
        QVERIFY(!detail->reportButton("evaluation-report")->isEnabled());
        QVERIFY(!detail->reportButton("reading-skills-test")->isEnabled());
        gate.complete();
        QTRY_COMPARE(shown->size(), 1);
        QCOMPARE(shown->first().title, QStringLiteral("Reading report"));
        QCOMPARE(shown->first().fileName, QStringLiteral("ReadingReport-ev-1.pdf"));
        QVERIFY(shown->first().bytes.startsWith("%PDF"));
        QCOMPARE(detail->reportButton("reading-report")->text(), QStringLiteral("Reading report"));
        QVERIFY(detail->reportButton("evaluation-report")->isEnabled());

        *fail = true;
        // The gate is already complete, so this download passes it and throws. The count of shown
        // reports staying at 1 proves the viewer is not called on failure.
        QTest::mouseClick(detail->reportButton("evaluation-report"), Qt::LeftButton);
        QTRY_COMPARE(detail->errorLabel()->text(), QStringLiteral("report failed text"));
        QCOMPARE(shown->size(), 1);
    }

    void deletingAsksAndClosesWithTrue()
    {
        StudentEvaluationDetail *detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        // Cancel sends nothing.
        QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
        // No answer has been queued in the fake dialogs, and the page treats the outcome as a
        // cancel.
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().title, QStringLiteral("Delete evaluation?"));
        QCOMPARE(m_dialogs->confirmationsShown.first().okLabel, QStringLiteral("Delete"));
        QCOMPARE(m_cloud.requestCount("DELETE", kDetailItemPath), 0);

        // 403: the page stays with its data.
        m_cloud.overrideRoute("DELETE", kDetailItemPath, FakeReply::json(QJsonObject{{"message", "forbidden"}}, 403));
        m_dialogs->confirmAnswers = {true};
        QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE(detail->errorLabel()->text(), evaluationActionMessage(403));
        QCOMPARE(m_navigator->topPage(), detail);
        QCOMPARE(detail->deleteButton()->text(), QStringLiteral("Delete evaluation"));
        QVERIFY(detail->fieldValue("sequence"));

        m_cloud.overrideRoute("DELETE", kDetailItemPath, FakeReply::json(QJsonObject{{"deleted", true}}));
        m_dialogs->confirmAnswers = {true};
        QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
        // No click on back comes before this, so a successful delete closes the page by itself and
        // hands true to whoever pushed it.
        QTRY_COMPARE(*m_result, QVariant(true));
    }

    void sessionChangeLeavesOnlyBack()
    {
        StudentEvaluationDetail *detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        SessionScopeChanges::sessionChanged(true);
        // Checked straight after the call, so the page has to react inside sessionChanged() and
        // not on a later turn of the event loop.
        QCOMPARE(detail->errorLabel()->text(), StudentEvaluationDetailController::kAccountChanged);
        QVERIFY(!detail->bottomBar()->isVisible());
        QVERIFY(detail->sectionCards().isEmpty());
        QVERIFY(!detail->refreshButton()->isEnabled());
        QTest::mouseClick(detail->backButton(), Qt::LeftButton);
        QTRY_COMPARE(*m_result, QVariant(false));
    }

    void backTellsWhetherAnEditWasSaved()
    {
        StudentEvaluationDetail *detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        QTest::mouseClick(detail->editButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StudentEvaluationEditor *>(m_navigator->topPage()));
        StudentEvaluation edited = *detail->controller()->evaluation();
        edited.name = QStringLiteral("Edited name");
        // Popping the editor with an evaluation stands in for a successful save. The route still
        // answers "Loaded name", so the new name on the label can only come from the popped value.
        m_navigator->pop(QVariant::fromValue(edited));
        QTRY_COMPARE(detail->evaluationNameLabel()->text(), QStringLiteral("Edited name"));
        QTest::mouseClick(detail->backButton(), Qt::LeftButton);
        QTRY_COMPARE(*m_result, QVariant(true));

        // This open() starts a fresh result, so the true from the first half cannot satisfy the
        // final check. Popping the editor without a value counts as no edit, and back then gives
        // false.
        detail = open(3, detailItem(QJsonObject{{"sequence", 4}}));
        QVERIFY(detail);
        QTest::mouseClick(detail->editButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StudentEvaluationEditor *>(m_navigator->topPage()));
        m_navigator->pop();
        QTRY_COMPARE(m_navigator->topPage(), detail);
        QTest::mouseClick(detail->backButton(), Qt::LeftButton);
        QTRY_COMPARE(*m_result, QVariant(false));
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentEvaluationDetailTest)
#include "student_evaluation_detail_test.moc"
