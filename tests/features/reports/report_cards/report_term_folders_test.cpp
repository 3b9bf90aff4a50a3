/*
 * Checks how report PDFs are exported into a folder tree of centre, year, term and report type
 * below the documents folder, and how saved folders are opened. Most tests fill an Export, pass it
 * through save and compare either the saved path or the error text that messageOf returns. The
 * saveOnComputer tests go through the management service, which downloads the PDF from a fake
 * backend first. Before each test or data row, init empties the documents folder and signs in
 * again, so file counts and missing folders can be checked exactly. The documents folder and the
 * launcher are replaced through static hooks, which have to be reset afterwards.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/desktop_files.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace term_folders_test {

// Thrown by the tests' own checks and compared as a whole, so a match shows that the error came
// through the service unchanged.
const QString kAccountChanged = QStringLiteral("The active account changed. Reopen reports.");
// The compact JSON of the tenant and centre ids that the centre folder's digest is taken of.
const QByteArray kCentreKey = "[\"t1\",\"c1\"]";

QByteArray fixturePdf(const QString &text)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the buffer is read; the PDF
        // is complete only once both are gone.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, text);
    }
    return buffer.data();
}

// The first ten hex digits of the SHA-256, the short form that folder and file names carry.
QString digest10(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(10));
}

// A file that cannot be opened reads as empty, which never equals the PDF a test expects.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below `root`, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList found;
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // counted. A missing root gives an empty list.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    return found;
}

// The defaults describe one valid export apart from the bytes, which each test sets. A test then
// changes just the field it is about.
struct Export
{
    QByteArray bytes;
    QString centreId = QStringLiteral("c1");
    std::optional<QString> centreName = QStringLiteral("Sunny Side");
    QString reportId = QStringLiteral("card-1");
    QString reportType = QStringLiteral("reading-report");
    qint64 revision = 3;
    QString studentName = QStringLiteral("Ana Smit");
    QString tenantId = QStringLiteral("t1");
    QString term = QStringLiteral("2");
    qint64 year = 2025;
};

// The default check does nothing. A check that throws stops the save, which is how the tests
// imitate a change of account.
QCoro::Task<SavedReportCardFile> save(const Export &e, ReportCheck check = [] {})
{
    return ReportCardFileService().saveInTermFolder(e.bytes, e.centreId, e.centreName, std::move(check), e.reportId,
                                                    e.reportType, e.revision, e.studentName, e.tenantId, e.term, e.year);
}

// Returns a marker when nothing is thrown, so a save that should have been refused shows up as
// "<saved>" in the comparison. Only AppException is caught; any other exception reaches the test.
QString messageOf(QCoro::Task<SavedReportCardFile> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<saved>");
}

// The key matches the student ids of card(). A different key makes the report belong to someone
// else, as saveOnComputerStops does with "kid-2".
ReportStudent learner(const QString &key = QStringLiteral("kid-1"))
{
    return ReportStudent(key, QStringLiteral("Ana Smit"), std::nullopt, std::nullopt, QStringLiteral("Sunny Side"),
                         std::nullopt);
}

// Tenant, centre, card id and revision equal the defaults of Export, so both routes lead to the
// same centre folder.
ReportCardRecord card()
{
    ReportCardRecord card;
    card.id = QStringLiteral("card-1");
    card.studentId = card.studentSlug = QStringLiteral("kid-1");
    card.reportType = QStringLiteral("reading-report");
    card.tenantId = QStringLiteral("t1");
    card.centreId = QStringLiteral("c1");
    card.contentRevision = 3;
    return card;
}


class ReportTermFoldersTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    QByteArray m_pdf;
    QString m_documents;
    QList<QUrl> m_opened;
    // What the fake launcher answers when asked to open a folder; false stands for a file manager
    // that could not be started.
    bool m_openerAnswers = true;

    // The service creates this folder itself. Its absence shows that an export was refused before
    // anything was put on disk.
    QString root() const { return QDir(m_documents).filePath(QStringLiteral("Kestrova Reports")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Made once and reused: a PDF records when it was created, so a second call could give
        // other bytes and with them another digest in the file name.
        m_pdf = fixturePdf(QStringLiteral("Reading report"));
        m_documents = QDir::home().filePath(QStringLiteral("Report documents"));
        ReportCardFileService::setDocumentsFolderForTesting(m_documents);
    }

    void cleanupTestCase() { ReportCardFileService::setDocumentsFolderForTesting(std::nullopt); }

    void init()
    {
        // QTest runs init before each data row as well, so every row starts with an empty
        // documents folder. Removing a folder that does not exist is no error.
        QDir(m_documents).removeRecursively();
        QVERIFY(QDir().mkpath(m_documents));
        // Points the app at the fake backend before the sign-in below.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Any GET below the students path answers with the same PDF, so a saved file can be
        // compared with m_pdf byte for byte.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/*"), FakeReply::raw(m_pdf, "application/pdf"));
        m_opened.clear();
        m_openerAnswers = true;
        // The launcher captures this test object, so cleanup has to take it out again.
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
            [this](const QUrl &url) {
                m_opened.append(url);
                return m_openerAnswers;
            },
            [](QString) -> QCoro::Task<bool> { co_return false; }});
    }

    void cleanup()
    {
        DesktopFiles::resetLauncherForTesting();
        // The runtime is reset while the session manager still exists, and the configuration
        // override goes last, after everything that was set up under it.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString period = QStringLiteral("Choose Term 1\u20134 and a valid year before saving reports.");
        const QString notPdf = QStringLiteral("The downloaded report is not a PDF. Retry the download.");
        const QByteArray pdf = fixturePdf(QStringLiteral("x"));
        // The term has to be exactly one of the four digits: "1 " is not trimmed, and "12" is not
        // accepted for its first character.
        QTest::newRow("term 5") << "5" << qint64(2025) << "t1" << pdf << period;
        QTest::newRow("term with a blank") << "1 " << qint64(2025) << "t1" << pdf << period;
        QTest::newRow("no term") << "" << qint64(2025) << "t1" << pdf << period;
        QTest::newRow("term 12") << "12" << qint64(2025) << "t1" << pdf << period;
        // 1899 and 2201 are refused, while 2200 is still saved in lastTermOfTheLastYear.
        QTest::newRow("year 1899") << "1" << qint64(1899) << "t1" << pdf << period;
        QTest::newRow("year 2201") << "1" << qint64(2201) << "t1" << pdf << period;
        // A tenant of blanks counts as missing.
        QTest::newRow("blank tenant") << "1" << qint64(2025) << " " << pdf
                                      << "The report Centre must be confirmed before saving.";
        // Three bytes are too few for the "%PDF" marker. In the next row the marker is there but
        // not at the start, which is refused too.
        QTest::newRow("3 bytes") << "1" << qint64(2025) << "t1" << QByteArray("%PD") << notPdf;
        QTest::newRow("not a PDF") << "1" << qint64(2025) << "t1" << QByteArray("<html>%PDF") << notPdf;
    }
    void refusals()
    {
        QFETCH(QString, term);
        QFETCH(qint64, year);
        QFETCH(QString, tenant);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Export e;
        e.bytes = bytes;
        e.term = term;
        e.year = year;
        e.tenantId = tenant;
        QCOMPARE(messageOf(save(e)), message);
        // init removed the folder, so its absence shows that the values are checked before any
        // folder is created.
        QVERIFY(!QFileInfo::exists(root()));
    }

    void lastTermOfTheLastYear()
    {
        Export e;
        e.bytes = m_pdf;
        e.term = QStringLiteral("4");
        e.year = 2200;
        const SavedReportCardFile saved = awaitTask(save(e));
        QVERIFY(saved.path.contains(QLatin1String("/2200/Term 4/reading-report/")));
        QCOMPARE(readAll(saved.path), m_pdf);
    }

    void names_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("centreFolder");
        QTest::addColumn<QString>("fileStart");
        QTest::addColumn<QString>("typeFolder");
        // The digest is taken of the ids and not of the name, so the tail is the same in every
        // row, however the centre is called.
        const QString tail = QStringLiteral("-") + digest10(kCentreKey);
        // A slash would start another folder level, so it becomes an underscore.
        QTest::newRow("slash in the centre") << QString(QStringLiteral("Sunny Side / North")) << "Ana"
                                             << "reading-report" << "Sunny Side _ North" + tail
                                             << "Ana -- reading-report -- " << "reading-report";
        QTest::newRow("dots around the learner") << QString(QStringLiteral("Sunny"))
                                                 << "..Learner 1.." << "reading-report" << "Sunny" + tail
                                                 << "Learner 1 -- reading-report -- " << "reading-report";
        // Dots at the ends are stripped and slashes replaced. ".." leaves nothing and falls back
        // to "Centre", "///" becomes "___", and "../.." becomes "_", so the type cannot climb out
        // of the term folder.
        QTest::newRow("names that vanish") << QString(QStringLiteral("..")) << "///" << "../.."
                                           << "Centre" + tail << "___ -- _ -- " << "_";
        QTest::newRow("no centre, tabs and blanks") << QStringLiteral("<none>") << " \tAna \n  Smit " << "reading-report"
                                                    << "Centre" + tail << "_Ana _ Smit -- reading-report -- "
                                                    << "reading-report";
        // Names are cut from 100 to 60 characters before the digest is added, so the digest is
        // kept whole.
        QTest::newRow("a long name") << QString(QString(100, QLatin1Char('c'))) << QString(100, QLatin1Char('s'))
                                     << "reading-report" << QString(60, QLatin1Char('c')) + tail
                                     << QString(60, QLatin1Char('s')) + " -- reading-report -- " << "reading-report";
    }
    void names()
    {
        QFETCH(QString, centre);
        QFETCH(QString, student);
        QFETCH(QString, type);
        QFETCH(QString, centreFolder);
        QFETCH(QString, fileStart);
        QFETCH(QString, typeFolder);
        Export e;
        e.bytes = m_pdf;
        e.centreName = centre == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(centre);
        e.studentName = student;
        e.reportType = type;
        const SavedReportCardFile saved = awaitTask(save(e));
        const QString expectedFolder = QDir(root()).filePath(centreFolder + "/2025/Term 2/" + typeFolder);
        QCOMPARE(QFileInfo(saved.path).absolutePath(), expectedFolder);
        QVERIFY2(saved.fileName.startsWith(fileStart), qPrintable(saved.fileName));
        // The file name ends in the digest of the card id, the revision and the digest of the
        // content: another card, revision or PDF gives another file.
        QCOMPARE(saved.fileName, fileStart + digest10("card-1") + "-r3-" + digest10(m_pdf) + ".pdf");
        QCOMPARE(QFileInfo(saved.path).fileName(), saved.fileName);
        // Exactly one file, so no temporary copy stays behind next to the report.
        QCOMPARE(filesUnder(m_documents).size(), 1);
    }

    void linkOutOfTheTreeIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString centreFolder = QDir(root()).filePath("Sunny Side-" + digest10(kCentreKey));
        QVERIFY(QDir().mkpath(root()));
        // The link takes the place where the centre folder would be created, so following it would
        // put the report outside the documents folder.
        QVERIFY(QFile::link(elsewhere.path(), centreFolder));
        Export e;
        e.bytes = m_pdf;
        QVERIFY(messageOf(save(e)).contains(QLatin1String("outside")));
        // Being refused is not enough: the link's target must also still be empty.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void exportingAgain()
    {
        Export e;
        e.bytes = m_pdf;
        const SavedReportCardFile first = awaitTask(save(e));
        const QDateTime written = QFileInfo(first.path).lastModified();
        // Without write permission a second write into the folder would fail, while the existing
        // file can still be read and compared.
        QFile::setPermissions(QFileInfo(first.path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The same card, revision and bytes: found, nothing written (the folder is read-only now).
        QCOMPARE(awaitTask(save(e)), first);
        // Write permission is needed again for revision 4 below and for emptying the folder before
        // the next test.
        QFile::setPermissions(QFileInfo(first.path).absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QFileInfo(first.path).lastModified(), written);
        QCOMPARE(filesUnder(m_documents).size(), 1);

        e.revision = 4;
        // A new revision gets a file of its own, and the earlier export stays beside it.
        const SavedReportCardFile second = awaitTask(save(e));
        QVERIFY(second.fileName.contains(QLatin1String("-r4-")));
        QCOMPARE(filesUnder(m_documents).size(), 2);

        QFile changed(first.path);
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write("%PDF-edited");
        changed.close();
        // Back at revision 3 with the same PDF, the name is that of the first file, whose content
        // no longer matches. The save is refused and the edited text stays as it is.
        e.revision = 3;
        QCOMPARE(messageOf(save(e)), QStringLiteral("The saved file changed. Choose another export location."));
        QCOMPARE(readAll(first.path), QByteArray("%PDF-edited"));
    }

    void aStopLeavesNoFile_data()
    {
        QTest::addColumn<int>("stopAt");
        // Each row lets another call of the check throw. A save that asked fewer than five times
        // would end as "<saved>" in the last row, so this also fixes the least number of checks.
        for (int n = 1; n <= 5; ++n)
            QTest::addRow("check %d", n) << n;
    }
    void aStopLeavesNoFile()
    {
        QFETCH(int, stopAt);
        int calls = 0;
        Export e;
        e.bytes = m_pdf;
        QCOMPARE(messageOf(save(e, [&calls, stopAt] {
                     if (++calls == stopAt)
                         throw StateError(kAccountChanged);
                 })),
                 kAccountChanged);
        // Only files are looked for; folders created before the stop may remain.
        QVERIFY(filesUnder(m_documents).isEmpty());
    }

    void saveOnComputer()
    {
        ReportManagementService service;
        const SavedReportCardFile saved = awaitTask(service.saveOnComputer(learner(), card(), [] {}, "2", 2025));
        QCOMPARE(readAll(saved.path), m_pdf);
        // The service takes the centre's name from the learner, and the folder has the same digest
        // as the direct exports.
        QVERIFY(saved.path.startsWith(root() + "/Sunny Side-" + digest10(kCentreKey) + "/2025/Term 2/reading-report/"));
        const FakeRequest download = m_cloud.lastRequest();
        QCOMPARE(download.rawPath, QByteArray("/v1/app/students/kid-1/report-cards/card-1/download"));
        // Exporting asks for the plain download, without a review revision in the query.
        QVERIFY(!download.query.hasQueryItem("reviewRevision"));
    }

    void saveOnComputerStops()
    {
        ReportManagementService service;
        int calls = 0;
        // The first call passes and the second throws. The count stays at 2 because the check is
        // not asked again once it has thrown, and no report folder exists by then.
        const ReportCheck stopAfterDownload = [&calls] {
            if (++calls == 2)
                throw StateError(kAccountChanged);
        };
        QCOMPARE(messageOf(service.saveOnComputer(learner(), card(), stopAfterDownload, "2", 2025)), kAccountChanged);
        QCOMPARE(calls, 2);
        QVERIFY(!QFileInfo::exists(root()));

        const int before = int(m_cloud.requests().size());
        QCOMPARE(messageOf(service.saveOnComputer(learner(QStringLiteral("kid-2")), card(), [] {}, "2", 2025)),
                 QStringLiteral("This report does not belong to the selected student."));
        // The card belongs to kid-1, so it is refused for kid-2 before any request is sent.
        QCOMPARE(int(m_cloud.requests().size()), before);
    }

    void openingFolders()
    {
        ReportManagementService service;
        const QString missing = QDir(m_documents).filePath("gone");
        const auto failure = [](QCoro::Task<> task) {
            try {
                awaitTask(std::move(task));
            } catch (const AppException &error) {
                return error.message();
            }
            return QStringLiteral("<opened>");
        };
        // The service and the file service give the same error for a missing folder, and the
        // launcher is not asked at all.
        QCOMPARE(failure(service.openSavedFolder(missing)), QStringLiteral("The saved report folder is no longer available."));
        QCOMPARE(failure(ReportCardFileService().openDirectory(missing)),
                 QStringLiteral("The saved report folder is no longer available."));
        QVERIFY(m_opened.isEmpty());

        m_openerAnswers = false;
        QCOMPARE(failure(service.openSavedFolder(m_documents)),
                 QStringLiteral("The report folder could not be opened. Open it from your file manager."));
        m_openerAnswers = true;
        QCOMPARE(failure(service.openSavedFolder(m_documents)), QStringLiteral("<opened>"));
        // Two entries, because the attempt that the launcher answered with false had reached it as
        // well.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(m_documents), QUrl::fromLocalFile(m_documents)}));
    }
};

} // namespace term_folders_test

using ReportTermFoldersTest = term_folders_test::ReportTermFoldersTest;

// The class lives in a namespace, and the alias above makes its plain name available to this
// macro.
KESTROVA_WIDGET_TEST_MAIN(ReportTermFoldersTest)
#include "report_term_folders_test.moc"
