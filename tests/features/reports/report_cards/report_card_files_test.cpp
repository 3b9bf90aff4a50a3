/*
 * Exercises ReportCardFileService on the real file system and checks which names files get, which
 * folder they land in and which failures reach the caller. The tests share the Documents and
 * Downloads folders, which init() removes beforehand, so the service starts without them. Tests
 * that open, reveal or share a file replace the desktop launcher with a recording one, whose
 * LauncherCalls both logs requests and decides their answers; cleanup() puts the launcher back.
 * File tasks are run to their end with awaitTask(), while shares are fed into a SharedResult so
 * that the test can click in the sheet while the task is still pending.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "platform/desktop_files.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>
#include <QWidget>

#include <memory>

namespace {

// init() deletes this folder recursively, so the path must belong to the test run and not to a
// real user profile. The same goes for downloadsFolder().
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves that
// the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first because init() leaves none. A failing QVERIFY here returns from
// this helper only; the calling test runs on, marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void setModified(const QString &path, const QDateTime &time)
{
    // setFileTime() needs an open file. ReadWrite keeps the content, whereas plain WriteOnly would
    // truncate it and spoil later content checks.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// A folder the save cannot use: a plain file sits where the folder belongs.
void blockFolder(const QString &folder)
{
    // The folder has to go first: a path that is still a directory cannot be opened for writing.
    QDir(folder).removeRecursively();
    writeFile(folder, "not a folder");
}

// Shared between the test and the launcher callbacks. The answers are read at the time of a call,
// so a test can flip them halfway through.
struct LauncherCalls
{
    QList<QUrl> opened;
    QStringList shown;
    bool openAnswer = true;
    bool showAnswer = true;
};

// The parameters are taken by value so that they live in the coroutine frame. A lambda coroutine
// would keep its captures in the closure object instead, which may be gone by the time the body
// runs.
QCoro::Task<bool> answerShowItem(std::shared_ptr<LauncherCalls> calls, QString path)
{
    calls->shown << path;
    co_return calls->showAnswer;
}

std::shared_ptr<LauncherCalls> recordLauncher()
{
    auto calls = std::make_shared<LauncherCalls>();
    // Both callbacks hold the shared pointer, so the record stays alive for as long as the
    // launcher is installed, even after the test has returned.
    DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
        [calls](const QUrl &url) {
            calls->opened << url;
            return calls->openAnswer;
        },
        [calls](QString path) { return answerShowItem(calls, std::move(path)); }});
    return calls;
}

// Runs the task to its end and returns the message of its AppException. Success gives a marker
// text, so a missing failure shows up readably in the comparison; other exception types pass
// through.
QString failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// Receives the "mailto:" links the share sheet hands to the desktop.
class MailRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay a slot
    // that takes one QUrl.
    void record(const QUrl &url) { urls << url; }
};

class ReportCardFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // removeRecursively() clears directories, and the two QFile::remove() calls clear the
        // plain files that blockFolder() may have left at the same paths. Without both, a blocked
        // folder would carry over into the next test.
        QDir(documentsFolder()).removeRecursively();
        QDir(downloadsFolder()).removeRecursively();
        QFile::remove(documentsFolder());
        QFile::remove(downloadsFolder());
    }

    // Runs after failed tests too, so a recording launcher does not leak into the next one.
    void cleanup() { DesktopFiles::resetLauncherForTesting(); }

    void sanitizesFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // A replaced character still counts as a name, so "?" becomes "_". Input that trims down
        // to nothing, as in the next two rows, falls back to "ReportCard".
        QTest::newRow("forbidden only") << "?" << "_.pdf";
        QTest::newRow("empty") << "" << "ReportCard.pdf";
        QTest::newRow("blanks") << "   " << "ReportCard.pdf";
        QTest::newRow("upper-case extension") << "x.PDF" << "x.pdf";
        // Only the part after the last separator is kept: "a/b:c" leaves "b:c", and the colon then
        // turns into an underscore.
        QTest::newRow("separators") << "a/b:c" << "b_c.pdf";
        QTest::newRow("control characters") << QStringLiteral("r%1\u0007.pdf").arg(QChar(0)) << "ReportCard.pdf";
        QTest::newRow("white space runs") << "  two   words " << "two words.pdf";
        // The backslash is a separator as well, so "..\" is dropped. Of the rest, the quote and
        // "<" give the two underscores before "y", and ">", "|" and "*" the three after it.
        QTest::newRow("backslash and quotes") << "..\\x\"<y>|*" << "x__y___.pdf";
        QTest::newRow("hidden file") << ".bashrc" << "bashrc.pdf";
    }

    void sanitizesFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ReportCardFileService::sanitizeFileName(name), expected);
    }

    void savesNeverOverAnExistingFile()
    {
        const ReportCardFileService service;
        // Saves under the same name each time, so that the resulting name depends purely on what
        // is already in the folder.
        const auto save = [&](const QByteArray &bytes) {
            return awaitTask(service.saveDownloadedFile(ReportCardBinaryFile{QStringLiteral("Report.pdf"), bytes}));
        };
        const QDir downloads(downloadsFolder());
        const SavedReportCardFile first = save("one");
        QCOMPARE(first.path, downloads.filePath("Report.pdf"));
        QCOMPARE(first.fileName, QStringLiteral("Report.pdf"));

        // A file that appears at the next name is left alone.
        writeFile(downloads.filePath("Report (2).pdf"), "someone else's");
        // "Report.pdf" and "Report (2).pdf" are both taken, the latter by a file the service did
        // not write, so the count moves on to 3.
        const SavedReportCardFile second = save("two");
        QCOMPARE(second.fileName, QStringLiteral("Report (3).pdf"));
        const SavedReportCardFile third = save("three");
        QCOMPARE(third.fileName, QStringLiteral("Report (4).pdf"));

        // Reading everything back at the end shows that no later save touched an earlier file. The
        // count of 4 below is "Report.pdf" plus numbers 2 to 4, with hidden files included so that
        // a leftover dot file would be noticed.
        QCOMPARE(readAll(first.path), QByteArray("one"));
        QCOMPARE(readAll(downloads.filePath("Report (2).pdf")), QByteArray("someone else's"));
        QCOMPARE(readAll(second.path), QByteArray("two"));
        QCOMPARE(readAll(third.path), QByteArray("three"));
        // No temporary file stays behind.
        QCOMPARE(downloads.entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    void countsUpFromTheCleanName()
    {
        // The requested name has a forbidden colon and no extension. The number must go between
        // the cleaned name and the added ".pdf", not into the raw name.
        const ReportCardFileService service;
        QStringList names;
        for (int i = 0; i < 3; ++i)
            names << awaitTask(service.saveDownloadedFile(ReportCardBinaryFile{QStringLiteral("Term 1: report"), "x"}))
                         .fileName;
        QCOMPARE(names, (QStringList{"Term 1_ report.pdf", "Term 1_ report (2).pdf", "Term 1_ report (3).pdf"}));
    }

    void savesIntoDocumentsWhenDownloadsFails()
    {
        const ReportCardFileService service;
        // With a plain file in place of Downloads the save cannot succeed there, so the service
        // has to move on to Documents under the same file name.
        blockFolder(downloadsFolder());
        const SavedReportCardFile saved =
            awaitTask(service.saveDownloadedFile(ReportCardBinaryFile{QStringLiteral("Report.pdf"), "bytes"}));
        QCOMPARE(saved.path, QDir(documentsFolder()).filePath("Report.pdf"));
        QCOMPARE(readAll(saved.path), QByteArray("bytes"));

        // Now both places fail. The error should name Documents, the last folder tried, and leave
        // out Downloads.
        blockFolder(documentsFolder());
        // The lambda coroutine turns the file-returning task into a plain Task. Its captures stay
        // valid because failureOf() finishes the task before the temporary closure is destroyed at
        // the end of this statement.
        const QString message =
            failureOf([&]() -> QCoro::Task<> {
                co_await service.saveDownloadedFile(ReportCardBinaryFile{QStringLiteral("Report.pdf"), "bytes"});
            }());
        QVERIFY2(message.startsWith(QStringLiteral("Unable to save report card PDF: ")), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(documentsFolder())), qPrintable(message));
        QVERIFY2(!message.contains(QDir::toNativeSeparators(downloadsFolder())), qPrintable(message));
    }

    void cachesPerLearnerAndCard()
    {
        const ReportCardFileService service;
        // The learner becomes a folder and the card a file name prefix. Here the space turns into
        // an underscore as well, whereas sanitizeFileName() keeps single spaces.
        const QString folder = ReportCardFileService::cacheDirectory(QStringLiteral("a/b c"));
        QCOMPARE(folder, QDir(documentsFolder()).filePath(QStringLiteral("REPORT_CARD_CACHE/a_b_c")));
        // Asking for the path must not create the folder; that is left to the first cached file.
        QVERIFY(!QFileInfo::exists(folder));

        const SavedReportCardFile older = awaitTask(service.cacheDownloadedFile(
            ReportCardBinaryFile{QStringLiteral("old.pdf"), "old"}, QStringLiteral("card/1"), QStringLiteral("a/b c")));
        QCOMPARE(older.path, QDir(folder).filePath(QStringLiteral("card_1_old.pdf")));
        const SavedReportCardFile newer = awaitTask(service.cacheDownloadedFile(
            ReportCardBinaryFile{QStringLiteral("new"), "new"}, QStringLiteral("card/1"), QStringLiteral("a/b c")));
        QCOMPARE(newer.fileName, QStringLiteral("card_1_new.pdf"));
        // Belongs to another card of the same learner, so the lookups below also show that files
        // are filtered by card.
        awaitTask(service.cacheDownloadedFile(ReportCardBinaryFile{QStringLiteral("other.pdf"), "other"},
                                              QStringLiteral("card-2"), QStringLiteral("a/b c")));

        // Files written in quick succession may carry equal time stamps, so the times are set by
        // hand. With "old" 60 seconds behind, "new" is returned; with "old" 60 seconds ahead, the
        // answer flips, so modification time decides and not name or order of writing.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        setModified(older.path, now.addSecs(-60));
        setModified(newer.path, now);
        QCOMPARE(awaitTask(service.loadCachedFile(QStringLiteral("card/1"), QStringLiteral("a/b c"))), newer);
        setModified(older.path, now.addSecs(60));
        QCOMPARE(awaitTask(service.loadCachedFile(QStringLiteral("card/1"), QStringLiteral("a/b c"))), older);
        QCOMPARE(awaitTask(service.loadCachedBytes(QStringLiteral("card/1"), QStringLiteral("a/b c"))),
                 std::optional<QByteArray>("old"));

        // The cache replaces its own file of the same name.
        awaitTask(service.cacheDownloadedFile(ReportCardBinaryFile{QStringLiteral("old.pdf"), "again"},
                                              QStringLiteral("card/1"), QStringLiteral("a/b c")));
        QCOMPARE(readAll(older.path), QByteArray("again"));

        // An unknown card and a learner without a cache folder both give an empty optional, not an
        // exception.
        QCOMPARE(awaitTask(service.loadCachedFile(QStringLiteral("card-3"), QStringLiteral("a/b c"))), std::nullopt);
        QCOMPARE(awaitTask(service.loadCachedFile(QStringLiteral("card/1"), QStringLiteral("nobody"))), std::nullopt);
        QCOMPARE(awaitTask(service.loadCachedBytes(QStringLiteral("card/1"), QStringLiteral("nobody"))), std::nullopt);
    }

    void cacheFolderErrorsReachTheCaller()
    {
        const ReportCardFileService service;
        // Caching has no second folder to fall back on, so the folder error itself must arrive,
        // without the "Unable to save" prefix of a normal save.
        blockFolder(QDir(documentsFolder()).filePath(QStringLiteral("REPORT_CARD_CACHE")));
        const QString message = failureOf([&]() -> QCoro::Task<> {
            co_await service.cacheDownloadedFile(ReportCardBinaryFile{QStringLiteral("x.pdf"), "x"},
                                                 QStringLiteral("c1"), QStringLiteral("kid"));
        }());
        QVERIFY2(message.startsWith(QStringLiteral("Cannot create folder ")), qPrintable(message));
    }

    void opensAndRevealsThroughTheDesktop()
    {
        const ReportCardFileService service;
        const QString path = QDir(documentsFolder()).filePath(QStringLiteral("Report (2).pdf"));
        auto calls = recordLauncher();
        awaitTask(service.openFile(path));
        awaitTask(service.revealFile(path));
        // Opening passes a file URL, while revealing passes the plain path to the file manager
        // callback.
        QCOMPARE(calls->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(calls->shown, QStringList{path});

        // With both answers off, a reveal fails twice: showing the item is refused, and so is
        // opening the containing folder.
        calls->openAnswer = false;
        calls->showAnswer = false;
        QCOMPARE(failureOf(service.openFile(path)),
                 QStringLiteral("Could not open report card PDF: No application opened %1").arg(path));
        QCOMPARE(failureOf(service.revealFile(path)),
                 QStringLiteral("Could not reveal report card PDF: No file manager showed %1").arg(path));
        // Without a file manager the reveal tried the containing folder.
        QCOMPARE(calls->opened.last(), QUrl::fromLocalFile(documentsFolder()));
    }

    void shareSheetEmailsAndCloses()
    {
        const ReportCardFileService service;
        auto calls = recordLauncher();
        MailRecorder mail;
        // Mail links go through QDesktopServices and not through the recorded launcher, so they
        // need a handler of their own.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "record");
        const QString path = QDir(documentsFolder()).filePath(QStringLiteral("Report.pdf"));
        QWidget window;
        window.show();

        // Starts a share, checks the sheet, clicks the named button and waits for the task to end.
        const auto runShare = [&](std::optional<QString> text, const char *button) {
            SharedResult<> done;
            feedSharedResult<void>(service.shareFile(path, text, &window), done);
            QDialog *dialog = window.findChild<QDialog *>(QStringLiteral("shareSheet"));
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Share"));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("shareFileName"))->text(), QStringLiteral("Report.pdf"));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("shareFileName"))->textFormat(), Qt::PlainText);
            // The share must stay pending until the user answers the sheet.
            QVERIFY(!done.isDone());
            QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return done.isDone(); }));
            // Rethrows a failure of the share, if there was one.
            done.get();
        };

        runShare(QStringLiteral("Ana's <b>report</b>"), "shareEmail");
        QCOMPARE(mail.urls.size(), 1);
        QCOMPARE(mail.urls.first().scheme(), QStringLiteral("mailto"));
        QCOMPARE(QUrlQuery(mail.urls.first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Ana's <b>report</b>"));
        // Choosing e-mail also reveals the file, exactly once.
        QCOMPARE(calls->shown, QStringList{path});

        // Closing neither mails nor reveals, so both counts stay at 1 from the first share.
        runShare(std::nullopt, "shareClose");
        QCOMPARE(mail.urls.size(), 1);
        QCOMPARE(calls->shown.size(), 1);

        // Without a text the subject is the file name; a reveal that cannot be done reaches the caller.
        calls->showAnswer = false;
        // Both answers must be off, or opening the folder would rescue the reveal and the share
        // would succeed.
        calls->openAnswer = false;
        SharedResult<> failed;
        feedSharedResult<void>(service.shareFile(path, std::nullopt, &window), failed);
        QVERIFY(QTest::qWaitForWindowExposed(window.findChild<QDialog *>(QStringLiteral("shareSheet"))));
        QTest::mouseClick(window.findChild<QDialog *>(QStringLiteral("shareSheet"))->findChild<QPushButton *>(
                              QStringLiteral("shareEmail")),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return failed.isDone(); }));
        QVERIFY_THROWS_EXCEPTION(AppException, failed.get());
        QCOMPARE(QUrlQuery(mail.urls.last()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Report.pdf"));
        // The handler applies to the whole process, so it is removed before the recorder on the
        // stack goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    void closingTheParentEndsTheShare()
    {
        const ReportCardFileService service;
        auto calls = recordLauncher();
        // Held by pointer so that the window can be destroyed while the sheet is still open.
        auto window = std::make_unique<QWidget>();
        window->show();
        SharedResult<> done;
        feedSharedResult<void>(service.shareFile(QStringLiteral("/tmp/x.pdf"), std::nullopt, window.get()), done);
        window.reset();
        QVERIFY(QTest::qWaitFor([&] { return done.isDone(); }));
        // Losing the parent counts as a normal end: the task finishes without an exception and
        // nothing was opened or shown.
        done.get();
        QVERIFY(calls->shown.isEmpty() && calls->opened.isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT classes are defined in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ReportCardFilesTest)
#include "report_card_files_test.moc"
