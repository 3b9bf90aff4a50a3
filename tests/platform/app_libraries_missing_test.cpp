/*
 * Points the library lookup at an empty temporary folder and checks how charts, PDF preview,
 * printing, Google sign-in and media behave when nothing can be loaded. The folder is set once,
 * before the first test, and stays alive as a member of the test object. Screens are checked for
 * their substitute text and tasks for an exception carrying the same kind of text. Where the log
 * is captured, the capture starts before the library is first needed, so that its single warning
 * is not lost.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "core/app_exception.h"
#include "features/reports/report_cards/management/reading_report_progress_charts.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "platform/assets/media_backend.h"
#include "platform/charts/line_chart.h"
#include "platform/documents/pdf_backend.h"
#include "platform/google_sign_in_backend.h"
#include "platform/libraries/app_library.h"

#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The program without its own libraries (an empty folder stands for the missing files): each screen
// that needs one says plainly that the function is not available, a warning names the file, and
// the rest of the screen works.
class AppLibrariesMissingTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_nowhere;

    // One warning that names the library and its file.
    bool warnedOnce(const LogCapture &log, const char *library) const
    {
        // The count must be exactly one, so silence and a repeated warning both fail. For a
        // library called "abc" the log must also hold the full path of "libabc.so" inside the
        // empty folder, which shows that the lookup really went there.
        return log.count(QStringLiteral("⚠️ the library ") + QLatin1String(library)) == 1
            && log.contains(m_nowhere.filePath(QStringLiteral("lib") + QLatin1String(library) + QStringLiteral(".so")));
    }

private Q_SLOTS:
    // QTest calls this once before the first test function, so the folder is in place before any
    // test asks for a library.
    void initTestCase() { app_library::setFoldersForTesting({m_nowhere.path()}); }

    void chartsSayTheyAreNotAvailable()
    {
        LogCapture log;
        ReadingReportProgress progress;
        progress.lessons.append({1, 80, 60, 2});
        progress.lessons.append({2, 90, 70, 3});
        progress.completedLessons = 2;
        ReadingReportProgressCharts charts(progress, 60, 70, 80, 90, 2, 3);
        const QList<QLabel *> notes = charts.findChildren<QLabel *>(QStringLiteral("chartUnavailable"));
        // Each of the three charts carries its own note, yet the log check at the end allows only
        // one warning for all of them together.
        QCOMPARE(notes.size(), 3);
        for (const QLabel *note : notes)
            QCOMPARE(note->text(), ChartsBackend::unavailableText());
        // The rest of the card is there: the heading and each chart's legend.
        QVERIFY(charts.findChild<QWidget *>(QStringLiteral("readingSpeedChart")));
        QVERIFY(warnedOnce(log, kChartsLibraryName));
    }

    void reportPreviewSaysPagesAreNotAvailableAndStillShares()
    {
        LogCapture log;
        // Declared before the page, so it outlives the share callback that holds a reference to
        // it.
        int shared = 0;
        SharedReportPdfPreviewScreen page(
            QStringLiteral("Term report"), QStringLiteral("Report.pdf"), onePagePdf(), {},
            [&shared]() -> QCoro::Task<> {
                ++shared;
                co_return;
            });
        page.resize(800, 600);
        // The page has to be shown, because isVisible() on the note below is false while any of
        // its parents is hidden.
        page.show();
        QVERIFY(!page.document());
        QVERIFY(!page.view());
        QVERIFY(!page.isReady());
        const auto *body = page.findChild<QStackedWidget *>(QStringLiteral("previewBody"));
        QVERIFY(body);
        // Taking the current widget of the stack proves that the note is what the user sees, not
        // merely that it exists. The cast gives null if another kind of widget is in front.
        const auto *note = qobject_cast<QLabel *>(body->currentWidget());
        QVERIFY(note);
        QCOMPARE(note->text(), PdfBackend::unavailableText());
        QVERIFY(note->isVisible());
        QVERIFY(!page.printButton()->isEnabled());
        page.shareButton()->click();
        // The callback is a coroutine, so the count is awaited rather than read once. Sharing
        // works while printing is disabled.
        QTRY_COMPARE(shared, 1);
        QVERIFY(warnedOnce(log, kPdfLibraryName));
    }

    void printingFailsWithTheReason()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        try {
            awaitTask(ReportPrinter::printBytes(std::make_shared<FileReportPrinter>(path), onePagePdf(),
                                                QStringLiteral("Report"), {}));
            // Reached only if the task ends without throwing.
            QFAIL("printing without the documents library succeeded");
        } catch (const AppException &error) {
            QCOMPARE(error.message(), PdfBackend::unavailableText());
        }
        // The failure must come before any output is written, so that no empty or partial PDF is
        // left at the path.
        QVERIFY(!QFileInfo::exists(path));
    }

    void googleSignInFailsWithTheReason()
    {
        LogCapture log;
        // Both endpoints are on the local machine, so a sign-in that got further than expected
        // would not contact a real service through them.
        GoogleSignIn google(GoogleSignInSettings{QStringLiteral("client"), QStringLiteral("secret"),
                                                 QUrl(QStringLiteral("http://127.0.0.1:9/auth")),
                                                 QUrl(QStringLiteral("http://127.0.0.1:9/token"))});
        try {
            awaitTask(google.signIn());
            QFAIL("Google sign-in without its library succeeded");
        } catch (const GoogleSignInUnavailableException &error) {
            QCOMPARE(error.message(), GoogleSignInBackend::unavailableText());
        }
        QVERIFY(warnedOnce(log, kGoogleSignInLibraryName));
    }

    void mediaIsNotLoaded()
    {
        LogCapture log;
        QVERIFY(!MediaBackend::instance());
        // The second request must fail like the first without adding a warning, as the count below
        // confirms.
        QVERIFY(!MediaBackend::instance());
        QVERIFY(warnedOnce(log, kMediaLibraryName));
    }
};

KESTROVA_WIDGET_TEST_MAIN(AppLibrariesMissingTest)
#include "app_libraries_missing_test.moc"
