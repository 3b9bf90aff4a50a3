/*
 * Downloads evaluation reports through the remote API and looks at what ends up in the Downloads
 * folder. A normal answer comes from the fake backend with a chosen Content-Disposition header, a
 * broken one from a small local TCP server that stops after half the body. Each download test
 * first signs in against the origin of its server, and the shared PDF is built once for the whole
 * run. The folder is deleted before each test, so a listing shows what that test alone has left
 * there. The last test needs no server and checks how learner keys become cache folder names.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "session/kestrova_session_auth.h"
#include "session/session_manager.h"
#include "session/session_runtime.h"
#include "evaluation/services/evaluation_remote_api.h"
#include "features/report_cards/services/report_card_file_service.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

QByteArray downloadsPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter and then the writer are destroyed at its end, which
        // finishes the PDF. Reading the buffer earlier would give a file without its closing part.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        // Enough pages that half of the file is a real, sizeable piece.
        for (int page = 0; page < 20; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("Report page %1").arg(page));
        }
    }
    return buffer.data();
}

// Answers every request with a 200 PDF and closes the connection after half the body, with or
// without declaring the whole body's length.
class CutShortServer : public QObject
{
public:
    CutShortServer(QByteArray body, bool declareLength) : m_body(std::move(body)), m_declare(declareLength)
    {
        // Port 0 lets the system pick a free port, so origin() has to ask the server for the real
        // number.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_request += socket->readAll();
            // A request can arrive in several pieces; the blank line marks the end of its headers.
            if (!m_request.contains("\r\n\r\n"))
                return;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                              "Content-Disposition: attachment; filename=\"cut.pdf\"\r\nConnection: close\r\n";
            // With the header, the client is promised the full size and gets half, for example
            // 2500 of 5000 bytes, so the shortfall can be counted. Without it, closing the
            // connection is the normal end of the body, and just the content can show that
            // something is absent.
            if (m_declare)
                head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            socket->write(head + "\r\n" + m_body.left(m_body.size() / 2));
            socket->flush();
            // Closes after the pending bytes have been written, so the client does receive the
            // first half.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
    bool m_declare;
};

QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// Hidden and system files are included, so a saved dot file or a leftover partial file would show
// up. A folder that does not exist gives an empty list.
QStringList downloadedNames()
{
    return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Report downloads against hostile answers: the names a server chooses, a transfer cut short, and
// a file of the same name already in Downloads.
class ReportDownloadsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    QByteArray m_pdf;

    void signIn(const QString &origin)
    {
        m_config = std::make_unique<AppConfigOverride>(origin);
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_pdf = downloadsPdf();
        // A floor on the size, so that the half sent by the cut-short server is over 2000 bytes.
        QVERIFY(m_pdf.size() > 4000);
    }

    void init()
    {
        QDir(downloads()).removeRecursively();
        m_cloud.reset();
    }

    // Qt Test calls this after a failed test as well. The session objects go first and the
    // configuration they were signed in under goes last.
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void serverNamesAreMadeSafe_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("saved");
        QTest::newRow("shell start-up file") << QByteArray("attachment; filename=\".bashrc\"") << "bashrc.pdf";
        QTest::newRow("profile") << QByteArray("attachment; filename=.profile") << "profile.pdf";
        QTest::newRow("script") << QByteArray("attachment; filename=\"run.sh\"") << "run.sh.pdf";
        QTest::newRow("desktop entry") << QByteArray("attachment; filename=\"a.desktop\"") << "a.desktop.pdf";
        // The encoded bytes %E2%80%AE are the character U+202E, which reverses the text shown
        // after it and could make exe.pdf appear at the end. It becomes an underscore.
        QTest::newRow("right-to-left override")
            << QByteArray("attachment; filename*=UTF-8''Report%E2%80%AEfdp.exe") << "Report_fdp.exe.pdf";
        QTest::newRow("parent folder") << QByteArray("attachment; filename=\"../x.pdf\"") << "x.pdf";
        // 116 letters and the four characters of ".pdf" make 120, the length both long names are
        // cut to.
        QTest::newRow("300 characters") << ("attachment; filename=\"" + QByteArray(300, 'a') + ".pdf\"")
                                        << QString(116, QLatin1Char('a')) + QStringLiteral(".pdf");
        QTest::newRow("5000 characters") << ("attachment; filename=\"" + QByteArray(5000, 'b') + "\"")
                                         << QString(116, QLatin1Char('b')) + QStringLiteral(".pdf");
        // %07 decodes to a control character. The whole name is then given up for one made from
        // the evaluation id, as with a name of dots alone.
        QTest::newRow("control characters") << QByteArray("attachment; filename*=UTF-8''a%07b.pdf")
                                            << "EvaluationReport-e1.pdf";
        QTest::newRow("only dots") << QByteArray("attachment; filename=\"...\"") << "EvaluationReport-e1.pdf";
        QTest::newRow("plain") << QByteArray("attachment; filename=\"Ana (2024) report.pdf\"") << "Ana (2024) report.pdf";
    }

    void serverNamesAreMadeSafe()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, saved);
        signIn(m_cloud.baseUrl().toString());
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/evaluations/*"),
                              FakeReply::raw(m_pdf, "application/pdf").header("Content-Disposition", disposition));
        const EvaluationReportDownloadResult result = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(
            QStringLiteral("e1"), QStringLiteral("pdf"), QStringLiteral("evaluation-report")));
        QCOMPARE(QFileInfo(result.path).fileName(), saved);
        QCOMPARE(QFileInfo(result.path).absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        // The folder must hold this one file, so no temporary or second copy may stay behind.
        QCOMPARE(downloadedNames(), QStringList{saved});
    }

    void anExistingFileIsNeverReplaced()
    {
        signIn(m_cloud.baseUrl().toString());
        QVERIFY(QDir().mkpath(downloads()));
        QFile existing(QDir(downloads()).filePath(QStringLiteral("run.sh.pdf")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/evaluations/*"),
                              FakeReply::raw(m_pdf, "application/pdf").header("Content-Disposition", "attachment; filename=run.sh"));
        const EvaluationReportDownloadResult first = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(
            QStringLiteral("e1"), QStringLiteral("pdf"), QStringLiteral("evaluation-report")));
        const EvaluationReportDownloadResult second = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(
            QStringLiteral("e1"), QStringLiteral("pdf"), QStringLiteral("evaluation-report")));
        // The number goes before the extension and starts at 2, as the file already there counts
        // as the first. The second download finds both names taken and gets 3.
        QCOMPARE(QFileInfo(first.path).fileName(), QStringLiteral("run.sh (2).pdf"));
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("run.sh (3).pdf"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
    }

    void aHalfPdfIsRefused_data()
    {
        QTest::addColumn<bool>("declareLength");
        QTest::newRow("with its length") << true;
        QTest::newRow("without a length") << false;
    }

    void aHalfPdfIsRefused()
    {
        QFETCH(bool, declareLength);
        CutShortServer server(m_pdf, declareLength);
        signIn(server.origin());
        bool refused = false;
        try {
            awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e1"), QStringLiteral("pdf"),
                                                                     QStringLiteral("evaluation-report")));
        } catch (const EvaluationReportDownloadException &) {
            refused = true;
        }
        QVERIFY(refused);
        // Refusing is not enough: the half already received must not stay on disk either.
        QVERIFY(downloadedNames().isEmpty());
    }

    void longLearnerKeysKeepTheirOwnCacheFolders()
    {
        // The keys have 401 characters and differ in the last one alone. Plain cutting to 60 would
        // give both learners the same folder, so the name must depend on the whole key.
        const QString a = QString(400, QLatin1Char('k')) + QLatin1Char('a');
        const QString b = QString(400, QLatin1Char('k')) + QLatin1Char('b');
        const QString folderA = QFileInfo(ReportCardFileService::cacheDirectory(a)).fileName();
        const QString folderB = QFileInfo(ReportCardFileService::cacheDirectory(b)).fileName();
        QVERIFY(folderA.size() <= 60);
        QVERIFY(folderA != folderB);
        QCOMPARE(QFileInfo(ReportCardFileService::cacheDirectory(QStringLiteral("amy"))).fileName(), QStringLiteral("amy"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReportDownloadsTest)

#include "report_downloads_test.moc"
