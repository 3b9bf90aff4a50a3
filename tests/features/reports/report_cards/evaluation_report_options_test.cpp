/*
 * Runs the report card download on a student's report list from start to finish: a saved session,
 * its row, the options sheet, the requests, the written file and the box or snack bar at the end.
 * Sessions go through the local database, while the service is a fake backend and the desktop
 * launcher is a pair of recording lambdas. A test saves its session and sets its replies first,
 * then calls showList(), then choose(). Work runs in background tasks, so checks wait for a
 * visible state or for ErrorZone::running() to reach 0.
 */
#include "app_config_override.h"
#include "data/database/local_database.h"
#include "local/sample_pdf.h"
#include "evaluations/centre_evaluation_test_case.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/reports/report_cards/evaluations/evaluation_report_card_options.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "platform/desktop_files.h"
#include "platform/secure_storage.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Matches the download itself, such as /v1/app/evaluations/eval-2/report. Its answers are replaced
// separately from those of the link route, so a test can tell which of the two was asked.
const QString kOptionsReportRoute = QStringLiteral("/v1/app/evaluations/*");
const QString kOptionsLinkRoute = QStringLiteral("/api/evaluations/session/*");


// Builds a session for kid-1 in grade 3 with the given changes on top. Without changes it has
// neither a remote evaluation slug nor a student slug, which is the state of a session that was
// never published.
EvaluationSession optionsSession(const QString &id, EvaluationSession::Changes changes = {})
{
    // Set after the caller's changes arrive, so a lastUpdated passed in is overwritten and the
    // sessions share one fixed time.
    changes.lastUpdated = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return EvaluationSession::initial(id, QStringLiteral("kid-1"), 3, QStringLiteral("Mia"), AppLanguage::en)
        .copyWith(changes);
}

// Waits up to ten seconds for a visible box with this object name and returns null when none
// appears, so callers check the pointer before using it.
QMessageBox *optionsMessageBox(const QString &name)
{
    QMessageBox *found = nullptr;
    detail::spinUntil(
        [&found, &name] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                // Visibility is part of the match because a closed box can still be listed among
                // the top level widgets until it is deleted.
                if (box && box->isVisible() && box->objectName() == name)
                    found = box;
            }
            return found != nullptr;
        },
        10000);
    return found;
}

// Looks once, without waiting, for a message box of whatever name. To prove that no box comes, the
// caller must first wait for the tasks that could open one.
bool optionsBoxShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// Clicks the button whose text matches exactly. QFAIL marks the test as failed but returns from
// this helper alone, so the calling test keeps running.
void optionsPress(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            // The loop ends with the click, since the click may close the box that owns the
            // buttons.
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

class EvaluationReportOptionsTest : public QObject
{
    Q_OBJECT
private:
    // Must stay above m_cloud: members are initialised in order of declaration, and m_cloud refers
    // into this object.
    CentreEvaluationTestCase m_case;
    FakeBackend &m_cloud = m_case.cloud;
    std::unique_ptr<Navigator> m_navigator;
    // Set by the /home route builder in init(). The page belongs to the widget tree, so a QPointer
    // is used, which turns null when the page is deleted.
    QPointer<QWidget> m_home;
    // Becomes null when the list is deleted, which one test does on purpose while a download is
    // still running.
    QPointer<EvaluationReportList> m_list;
    QStringList m_revealed;
    QList<QUrl> m_opened;
    // Read by both launcher lambdas at the time of the call, so one assignment makes opening and
    // revealing fail together.
    bool m_launcherWorks = true;

    void save(const EvaluationSession &session)
    {
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(session));
    }

    // Reads the session back from the database, not from the list on screen, so a check on it
    // proves what was written. The id must have been saved before.
    EvaluationSession stored(const QString &id)
    {
        return awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(id)).value();
    }

    QList<FakeRequest> requestsUnder(const QString &prefix) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(prefix))
                found.append(request);
        }
        return found;
    }
    // Counts by path prefix, whatever the method or the slug. Together with reportRequests() it
    // shows whether a download asked for the link first.
    int linkRequests() const { return int(requestsUnder(QStringLiteral("/api/evaluations/session/")).size()); }
    int reportRequests() const { return int(requestsUnder(QStringLiteral("/v1/app/evaluations/")).size()); }

    // Sessions have to be saved before this call, since it returns once the first load is over.
    // Adding the list to the layout hands its ownership to the home page.
    void showList()
    {
        m_list = new EvaluationReportList(QStringLiteral("kid-1"), std::nullopt, false, false, false);
        m_home->layout()->addWidget(m_list);
        settle();
    }

    void settle()
    {
        QVERIFY(detail::spinUntil(
            [this] {
                // The null check comes first because m_list may have been deleted. A finished load
                // is not enough: the number of rows must also match the number of sessions, or
                // choose() could look for a row that is not built yet.
                return m_list && m_list->isVisible() && !m_list->controller()->isFirstLoad()
                       && !m_list->controller()->isReloading() && m_list->rows().size() == m_list->shownSessions().size();
            },
            10000));
    }

    // Opens the row's sheet; chooses the option with `label`, or dismisses the sheet for an empty one.
    void choose(const QString &id, const QString &label)
    {
        QPushButton *button = nullptr;
        for (InstitutionStudentActionPill *row : m_list->rows()) {
            // Rows are told apart by their sessionId property, and the button is searched within
            // the matching row because the rows share its object name.
            if (row->property("sessionId").toString() == id)
                button = row->findChild<QPushButton *>(QStringLiteral("reportListReportCard"));
        }
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Report Card"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The sheet is waited for, as it need not be open when the click returns.
        QVERIFY(detail::spinUntil([this] { return !OverlaySheet::openOver(m_list).isEmpty(); }, 5000));
        OverlaySheet *sheet = OverlaySheet::openOver(m_list).last();
        QCOMPARE(sheet->title(), QStringLiteral("Report Card"));
        if (label.isEmpty()) {
            sheet->dismiss();
            return;
        }
        for (QPushButton *tile : sheet->findChildren<QPushButton *>(QStringLiteral("reportCardOption"))) {
            // Compares the optionLabel property and not the tile's text, so the labels must be
            // those listed in theFourOptions().
            if (tile->property("optionLabel").toString() == label) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no such option");
    }

    QString awaitSnack(const QString &text)
    {
        // The result of the wait is ignored on purpose: after a timeout the current message is
        // returned, and the caller's QCOMPARE prints what was shown instead.
        detail::spinUntil([this, &text] { return m_navigator->snackBarMessage() == text; }, 10000);
        return m_navigator->snackBarMessage();
    }

private Q_SLOTS:
    void init()
    {
        m_case.signIn();
        m_case.openDatabase();
        m_revealed.clear();
        m_opened.clear();
        m_launcherWorks = true;
        // Replaces the desktop for the test, so that no real file manager or viewer starts. The
        // first lambda records opened URLs, the second revealed paths.
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
            [this](const QUrl &url) {
                m_opened.append(url);
                return m_launcherWorks;
            },
            [this](QString path) -> QCoro::Task<bool> {
                m_revealed.append(path);
                // The coroutine has no co_await, so it reads the flag and finishes within the
                // call.
                const bool works = m_launcherWorks;
                co_return works;
            }});
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [this](const RouteSettings &) {
            // The page needs its layout from the start, because showList() adds the list to
            // m_home->layout().
            auto *page = new QWidget();
            new QVBoxLayout(page);
            m_home = page;
            return page;
        });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->resize(900, 1200);
        m_navigator->show();
        // The default answer is a PDF with a suggested file name; tests that need another answer
        // override it again before choosing an option. The link route gets no default here.
        m_cloud.overrideRoute("GET", kOptionsReportRoute,
                              FakeReply::raw(textPdf(QStringLiteral("Evaluation report")), "application/pdf")
                                  .header("Content-Disposition", "attachment; filename=\"Mia report.pdf\""));
    }

    void cleanup()
    {
        // The screens go first, then the running tasks are waited for, and after that the
        // launcher, session and database are taken down. A task that outlived the database or the
        // session would run without what it uses.
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        DesktopFiles::resetLauncherForTesting();
        m_case.signOut();
    }

    void theFourOptions()
    {
        QStringList labels;
        for (const ReportCardDownloadOption &option : reportCardDownloadOptions())
            labels.append(option.label() + QLatin1Char('|') + option.reportType + QLatin1Char('|') + option.format);
        // Comparing the whole list fixes the order as well as the content. Each entry is label,
        // report type and format, so the Excel option reads "Reading Report
        // (Excel)|reading-report|excel".
        QCOMPARE(labels, (QStringList{QStringLiteral("Evaluation Report (PDF)|evaluation-report|pdf"),
                                      QStringLiteral("Reading Report (PDF)|reading-report|pdf"),
                                      QStringLiteral("Reading Report (Excel)|reading-report|excel"),
                                      QStringLiteral("Reading Skills Test (PDF)|reading-skills-test|pdf")}));
    }

    // A session without a link leads to one question to the resolver. Its 404 ends the download
    // with the message for that status: no report is requested and no slug is stored.
    void neverPublishedAsksTheResolverFirst()
    {
        save(optionsSession(QStringLiteral("as-1")));
        // The resolver's answer waits until the busy message has been read.
        FakeReply notFound = FakeReply::json(QJsonObject{{"error", "Not found"}}, 404);
        m_cloud.overrideRoute("GET", kOptionsLinkRoute, notFound.heldUntilReleased());
        showList();
        choose(QStringLiteral("as-1"), QStringLiteral("Evaluation Report (PDF)"));
        QCOMPARE(awaitSnack(QStringLiteral("Downloading Evaluation Report (PDF)...")),
                 QStringLiteral("Downloading Evaluation Report (PDF)..."));
        QVERIFY(m_navigator->snackBarIsBusy());
        // The request must be waiting at the backend before held replies are released.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        m_cloud.releaseHeld();
        QCOMPARE(awaitSnack(EvaluationRemoteApi::evaluationReportMessage(404)),
                 EvaluationRemoteApi::evaluationReportMessage(404));
        QVERIFY(!m_navigator->snackBarIsBusy());
        QCOMPARE(linkRequests(), 1);
        QCOMPARE(reportRequests(), 0);
        QVERIFY(!stored(QStringLiteral("as-1")).remoteEvaluationSlug.has_value());
    }

    // The session knows its evaluation slug but not its student slug, so the resolver is still
    // asked. The answer is trimmed before it is stored: " z-kid " becomes z-kid.
    void aResolvedLinkIsKept()
    {
        save(optionsSession(QStringLiteral("as-2"), {.remoteEvaluationSlug = QStringLiteral("eval-2"),
                                                     .comprehensionScore = 70,
                                                     .syncStatus = QStringLiteral("synced")}));
        m_cloud.overrideRoute("GET", kOptionsLinkRoute,
                              FakeReply::json(QJsonObject{{"remoteEvaluationSlug", " eval-2 "}, {"zentaroStudentSlug", " z-kid "}}));
        showList();
        choose(QStringLiteral("as-2"), QStringLiteral("Evaluation Report (PDF)"));
        QMessageBox *box = optionsMessageBox(QStringLiteral("reportDownloadComplete"));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Download Complete"));
        QCOMPARE(box->text(), QStringLiteral("Evaluation Report (PDF) downloaded."));
        optionsPress(box, QStringLiteral("Done"));
        QVERIFY(detail::spinUntil([] { return !optionsBoxShown(); }, 5000));
        // Done closes the box without revealing the file.
        QVERIFY(m_revealed.isEmpty());
        QCOMPARE(requestsUnder(QStringLiteral("/v1/app/evaluations/")).first().rawPath,
                 QByteArray("/v1/app/evaluations/eval-2/report"));

        // Storing the link must leave the rest of the session alone: the score stays 70 and the
        // status stays synced.
        const EvaluationSession linked = stored(QStringLiteral("as-2"));
        QCOMPARE(linked.zentaroStudentSlug.value_or(QString()), QStringLiteral("z-kid"));
        QCOMPARE(linked.remoteEvaluationSlug.value_or(QString()), QStringLiteral("eval-2"));
        QCOMPARE(linked.syncStatus, QStringLiteral("synced"));
        QCOMPARE(linked.comprehensionScore, std::optional<double>(70));

        // The list must be at rest before the row is looked up again, since a reload may rebuild
        // the rows.
        settle();
        choose(QStringLiteral("as-2"), QStringLiteral("Reading Skills Test (PDF)"));
        box = optionsMessageBox(QStringLiteral("reportDownloadComplete"));
        QVERIFY(box);
        optionsPress(box, QStringLiteral("Done"));
        // The second download finds both slugs stored and skips the resolver: still one link
        // request, but two report requests.
        QCOMPARE(linkRequests(), 1);
        QCOMPARE(reportRequests(), 2);
    }

    // An answer without a student slug does not stop the download, but leaves the link incomplete.
    // Each round therefore asks again: one link request after round 1, two after round 2.
    void aLinkWithoutLearnerIsAskedAgain()
    {
        save(optionsSession(QStringLiteral("as-3"), {.remoteEvaluationSlug = QStringLiteral("eval-3")}));
        m_cloud.overrideRoute("GET", kOptionsLinkRoute, FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "eval-3"}}));
        showList();
        for (int round = 1; round <= 2; ++round) {
            choose(QStringLiteral("as-3"), QStringLiteral("Reading Report (PDF)"));
            QMessageBox *box = optionsMessageBox(QStringLiteral("reportDownloadComplete"));
            QVERIFY(box);
            optionsPress(box, QStringLiteral("Done"));
            // The old box has to be gone before the next round, or optionsMessageBox() could find
            // it again under the same name.
            QVERIFY(detail::spinUntil([] { return !optionsBoxShown(); }, 5000));
            QCOMPARE(linkRequests(), round);
            QVERIFY(!stored(QStringLiteral("as-3")).zentaroStudentSlug.has_value());
            settle();
        }
    }

    void excelAndShowingTheFile()
    {
        save(optionsSession(QStringLiteral("as-4"), {.zentaroStudentSlug = QStringLiteral("z-kid"),
                                                     .remoteEvaluationSlug = QStringLiteral("eval-4")}));
        // This reply carries no Content-Disposition header, and the file is expected as
        // ReadingReport-eval-4.xlsx, which joins the report type and the evaluation slug.
        m_cloud.overrideRoute("GET", kOptionsReportRoute,
                              FakeReply::raw(wholeZip(),
                                             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        showList();
        choose(QStringLiteral("as-4"), QStringLiteral("Reading Report (Excel)"));
        QMessageBox *box = optionsMessageBox(QStringLiteral("reportDownloadComplete"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Reading Report (Excel) downloaded."));
        optionsPress(box, QStringLiteral("Show downloaded file"));
        QVERIFY(detail::spinUntil([this] { return !m_revealed.isEmpty(); }, 5000));
        const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                                     .filePath(QStringLiteral("ReadingReport-eval-4.xlsx"));
        QCOMPARE(m_revealed, QStringList{expected});
        QVERIFY(QFileInfo::exists(expected));
        // Both slugs were saved with the session, so the resolver is not asked at all.
        QCOMPARE(linkRequests(), 0);
        const FakeRequest sent = requestsUnder(QStringLiteral("/v1/app/evaluations/")).first();
        QCOMPARE(sent.queryValue("report_type"), QStringLiteral("reading-report"));
        QCOMPARE(sent.queryValue("format"), QStringLiteral("excel"));

        // A desktop that shows nothing: logged, and told once.
        m_launcherWorks = false;
        LogCapture log;
        choose(QStringLiteral("as-4"), QStringLiteral("Reading Report (Excel)"));
        box = optionsMessageBox(QStringLiteral("reportDownloadComplete"));
        QVERIFY(box);
        optionsPress(box, QStringLiteral("Show downloaded file"));
        QCOMPARE(awaitSnack(QStringLiteral("Could not reveal exported file")), QStringLiteral("Could not reveal exported file"));
        QCOMPARE(log.count(QStringLiteral("Reveal exported file failed: ")), 1);
        // After the failed reveal, the folder that holds the file is opened instead of the file.
        // That fails too, as both lambdas return the same flag.
        QCOMPARE(m_opened.last(), QUrl::fromLocalFile(QFileInfo(expected).absolutePath()));
    }

    // Deleting the list must not cancel the download: the file is still written, but no box opens
    // for a screen that is gone.
    void closingTheListWhileTheFileArrives()
    {
        save(optionsSession(QStringLiteral("as-5"), {.zentaroStudentSlug = QStringLiteral("z-kid"),
                                                     .remoteEvaluationSlug = QStringLiteral("eval-5")}));
        FakeReply slow = FakeReply::raw(textPdf(QStringLiteral("Evaluation report")), "application/pdf");
        // The delay leaves time to delete the list between the busy message and the arrival of the
        // file.
        slow.delay = std::chrono::milliseconds(400);
        m_cloud.overrideRoute("GET", kOptionsReportRoute, slow);
        showList();
        choose(QStringLiteral("as-5"), QStringLiteral("Evaluation Report (PDF)"));
        QVERIFY(detail::spinUntil([this] { return m_navigator->snackBarIsBusy(); }, 5000));
        delete m_list;
        const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                                     .filePath(QStringLiteral("EvaluationReport-eval-5.pdf"));
        QVERIFY(detail::spinUntil([&expected] { return QFileInfo::exists(expected); }, 10000));
        // The file can exist before the task has ended, so the absence of a box is checked only
        // after the task is over.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        QVERIFY(!optionsBoxShown());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Downloading Evaluation Report (PDF)..."));
    }

    void aRefusedDownloadAndADismissedSheet()
    {
        save(optionsSession(QStringLiteral("as-6"), {.zentaroStudentSlug = QStringLiteral("z-kid"),
                                                     .remoteEvaluationSlug = QStringLiteral("eval-6")}));
        showList();
        choose(QStringLiteral("as-6"), QString());
        // That nothing happened can be checked only once the click's task has ended.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        QCOMPARE(reportRequests(), 0);
        QVERIFY(m_navigator->snackBarMessage().isEmpty());

        // The expected text depends on the status 422 alone; the body's "Missing" is not what the
        // user reads.
        m_cloud.overrideRoute("GET", kOptionsReportRoute, FakeReply::json(QJsonObject{{"message", "Missing"}}, 422));
        choose(QStringLiteral("as-6"), QStringLiteral("Reading Skills Test (PDF)"));
        QCOMPARE(awaitSnack(EvaluationRemoteApi::evaluationReportMessage(422)),
                 EvaluationRemoteApi::evaluationReportMessage(422));
        QCOMPARE(reportRequests(), 1);
        QVERIFY(!optionsBoxShown());
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
KESTROVA_WIDGET_TEST_MAIN(EvaluationReportOptionsTest)
#include "evaluation_report_options_test.moc"
