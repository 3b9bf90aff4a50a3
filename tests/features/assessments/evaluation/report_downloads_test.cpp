/*
 * Runs evaluation report downloads through EvaluationRemoteApi against servers on this machine and
 * checks what ends up in the Downloads folder. init() deletes that folder before each test or data
 * row, the test signs in to its own server's address, and cleanup() takes the session and the
 * configuration down again. The name and collision tests answer through the shared fake backend.
 * The cut-transfer test starts a CutShortServer of its own, which has to be listening before
 * signIn() can be given its address. The last test uses no network and looks only at cache folder
 * names.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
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

#include <zlib.h>

namespace {

QByteArray downloadsPdf()
{
    // The inner block ends the painter and then the writer before the buffer is read. The closing
    // part of a PDF is written when painting ends, so reading the buffer earlier would return an
    // unfinished file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        // Enough pages that half of the file is a real, sizeable piece.
        for (int page = 0; page < 20; ++page) {
            // A new writer already stands on its first page, so a page is added only from the
            // second round on. That gives 20 pages without a blank one in front.
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("Report page %1").arg(page));
        }
    }
    return buffer.data();
}

// `bytes` as one gzip member.
QByteArray gzipped(const QByteArray &bytes)
{
    // Zeroed fields make zlib use its default allocators.
    z_stream stream{};
    // 15 is the largest window size, and the added 16 asks zlib for a gzip header and trailer
    // instead of the zlib ones.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives an upper limit for the packed size, so one deflate() call with Z_FINISH
    // has room for everything. The array is cut to the real length afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Answers every request with a 200 report and closes the connection after `sent` bytes of what
// goes on the wire (the file, or its gzip form), plainly, in chunks without the closing one, or
// gzip-encoded; with or without declaring the whole length.
class CutShortServer : public QObject
{
public:
    enum class Wire { plain, chunked, gzip };

    // A negative `sent` means half of what goes on the wire, so a gzip body is halved after
    // packing: 5001 packed bytes give 2500. This reads m_body while m_sent is being set, so m_body
    // must stay declared before m_sent.
    CutShortServer(const QByteArray &file, QByteArray contentType, Wire wire, bool declareLength, qsizetype sent)
        : m_body(wire == Wire::gzip ? gzipped(file) : file), m_type(std::move(contentType)), m_wire(wire),
          m_declare(declareLength), m_sent(sent < 0 ? m_body.size() / 2 : sent)
    {
        // Port 0 lets the system pick a free port. origin() reports the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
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
            // A request can arrive in several pieces. Nothing is answered until the blank line
            // that ends its headers has come in.
            m_request += socket->readAll();
            if (!m_request.contains("\r\n\r\n"))
                return;
            // With neither a length nor chunks, the closing of the connection is the only end of
            // the body that HTTP knows, so a cut answer then looks finished at the HTTP level.
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_type
                              + "\r\nContent-Disposition: attachment; filename=\"cut\"\r\nConnection: close\r\n";
            if (m_wire == Wire::gzip)
                head += "Content-Encoding: gzip\r\n";
            QByteArray part = m_body.left(m_sent);
            // A chunk starts with its size in hexadecimal, so 26 bytes go out under "1a". The
            // zero-sized chunk that would end the body is left out on purpose, even when all of
            // m_body is sent.
            if (m_wire == Wire::chunked)
                part = QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            // A chunked answer carries no Content-Length, so m_declare has no effect on it.
            // Otherwise the declared length is that of the whole wire body, not of the part sent:
            // half of 5000 bytes is announced as 5000.
            if (m_wire == Wire::chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else if (m_declare)
                head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            socket->write(head + "\r\n" + part);
            socket->flush();
            // The socket still sends what is waiting in its buffer before it closes, so the client
            // receives the full `part`.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    // The body as it goes on the wire, already packed for Wire::gzip.
    QByteArray m_body;
    QByteArray m_type;
    QByteArray m_request;
    Wire m_wire;
    bool m_declare;
    qsizetype m_sent;
};

// init() removes this folder with everything in it, so the test environment must point it at a
// place that may be emptied.
QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// Hidden and system files are listed too, so a saved dot file or a leftover partial file shows up
// in the comparisons. A missing folder gives an empty list.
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

    // The origin is configured before the session is made, so signing in already runs against the
    // test's server. cleanup() undoes all three steps.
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
        // Guards the cut-transfer rows: half of a tiny file would prove little.
        QVERIFY(m_pdf.size() > 4000);
    }

    void init()
    {
        // Runs before each data row as well. A file left by an earlier row would push the next
        // download to a numbered name and spoil the folder listing.
        QDir(downloads()).removeRecursively();
        m_cloud.reset();
    }

    void cleanup()
    {
        // The runtime is reset while the manager still exists, and the configuration override goes
        // last, so the steps before it still see the test's address.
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
        // The leading dot is dropped and .pdf is added, so the file is neither hidden nor read by
        // a shell.
        QTest::newRow("shell start-up file") << QByteArray("attachment; filename=\".bashrc\"") << "bashrc.pdf";
        QTest::newRow("profile") << QByteArray("attachment; filename=.profile") << "profile.pdf";
        // A foreign ending stays in the name, but .pdf follows it and decides how the file is
        // opened.
        QTest::newRow("script") << QByteArray("attachment; filename=\"run.sh\"") << "run.sh.pdf";
        QTest::newRow("desktop entry") << QByteArray("attachment; filename=\"a.desktop\"") << "a.desktop.pdf";
        // %E2%80%AE decodes to U+202E, which makes the text after it display backwards, so
        // "fdp.exe" would look like "exe.pdf". It has to become an underscore.
        QTest::newRow("right-to-left override")
            << QByteArray("attachment; filename*=UTF-8''Report%E2%80%AEfdp.exe") << "Report_fdp.exe.pdf";
        QTest::newRow("parent folder") << QByteArray("attachment; filename=\"../x.pdf\"") << "x.pdf";
        // 116 letters and the four characters of ".pdf" make 120. The next row reaches the same
        // length from a name without an ending.
        QTest::newRow("300 characters") << ("attachment; filename=\"" + QByteArray(300, 'a') + ".pdf\"")
                                        << QString(116, QLatin1Char('a')) + QStringLiteral(".pdf");
        QTest::newRow("5000 characters") << ("attachment; filename=\"" + QByteArray(5000, 'b') + "\"")
                                         << QString(116, QLatin1Char('b')) + QStringLiteral(".pdf");
        // %07 is a control character. The whole name is given up for the fallback, which carries
        // the requested id "e1". A name of dots alone ends the same way.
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
        // The folder must hold this one file and nothing else, such as a temporary copy.
        QCOMPARE(downloadedNames(), QStringList{saved});
    }

    void anExistingFileIsNeverReplaced()
    {
        signIn(m_cloud.baseUrl().toString());
        // init() has removed the folder, so it must be made before a file can be put there.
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
        // "run.sh" becomes "run.sh.pdf", which is taken, so the number goes before the last
        // ending: (2), and then (3) because the first download now holds (2).
        QCOMPARE(QFileInfo(first.path).fileName(), QStringLiteral("run.sh (2).pdf"));
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("run.sh (3).pdf"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
    }

    // A report is saved only when it came whole: a cut answer writes no file and says so in the
    // program's words.
    void onlyAWholeReportIsSaved_data()
    {
        using Wire = CutShortServer::Wire;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("wire");
        QTest::addColumn<bool>("declareLength");
        QTest::addColumn<qsizetype>("sent"); // -1: half of what goes on the wire
        QTest::addColumn<bool>("saved");
        // Filled in by twoRevisionPdf() and used as a cut position below, so that call must come
        // before the rows.
        qsizetype firstEnd = 0;
        const QByteArray twoRevisions = twoRevisionPdf(&firstEnd);
        const QByteArray workbook = wholeZip(6000);
        QTest::newRow("half a pdf with its length") << m_pdf << "pdf" << int(Wire::plain) << true << qsizetype(-1) << false;
        // Without a length HTTP gives no sign of the cut, so only the content of the file can show
        // it.
        QTest::newRow("half a pdf without a length") << m_pdf << "pdf" << int(Wire::plain) << false << qsizetype(-1) << false;
        QTest::newRow("half a pdf in chunks") << m_pdf << "pdf" << int(Wire::chunked) << false << qsizetype(-1) << false;
        // The bytes sent stop where the earlier revision ends and no length is declared. Finding
        // an end of a PDF is therefore not enough to accept the file.
        QTest::newRow("pdf cut after an earlier end") << twoRevisions << "pdf" << int(Wire::plain) << false << firstEnd << false;
        QTest::newRow("pdf cut inside its last revision")
            << twoRevisions << "pdf" << int(Wire::plain) << false << firstEnd + 40 << false;
        QTest::newRow("whole pdf of two revisions")
            << twoRevisions << "pdf" << int(Wire::plain) << false << twoRevisions.size() << true;
        // A zip without a comment closes with a 22-byte end record, so leaving off 30 bytes
        // removes that record and a little more.
        QTest::newRow("excel cut without a length")
            << workbook << "excel" << int(Wire::plain) << false << workbook.size() - 30 << false;
        QTest::newRow("gzip excel cut, with its length") << workbook << "excel" << int(Wire::gzip) << true << qsizetype(-1) << false;
        QTest::newRow("gzip excel cut, without a length")
            << workbook << "excel" << int(Wire::gzip) << false << qsizetype(-1) << false;
        // Packing the same workbook again gives the same length, so the server sends all that it
        // declares.
        QTest::newRow("whole gzip excel") << workbook << "excel" << int(Wire::gzip) << true << gzipped(workbook).size() << true;
    }

    void onlyAWholeReportIsSaved()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, format);
        QFETCH(int, wire);
        QFETCH(bool, declareLength);
        QFETCH(qsizetype, sent);
        QFETCH(bool, saved);
        CutShortServer server(file, format == QLatin1String("pdf") ? "application/pdf" : "application/octet-stream",
                              CutShortServer::Wire(wire), declareLength, sent);
        // The port is known only once the server listens, so signing in comes after it.
        signIn(server.origin());
        QString failure;
        try {
            const EvaluationReportDownloadResult result = awaitTask(
                EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e1"), format,
                                                               format == QLatin1String("pdf") ? QStringLiteral("evaluation-report")
                                                                                              : QStringLiteral("reading-report")));
            QFile written(result.path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // `file` is the unpacked content, so the gzip row also proves that the answer was
            // unpacked before it was saved.
            QCOMPARE(written.readAll(), file);
        } catch (const EvaluationReportDownloadException &error) {
            failure = error.message();
        }
        if (saved) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(downloadedNames().size(), 1);
            return;
        }
        // The download must fail with a message that shows neither the exception's class name nor
        // the server's address, and it must leave no partial file behind.
        QVERIFY(!failure.isEmpty());
        for (const QString &technical : {QStringLiteral("HttpException"), QStringLiteral("http://"), QStringLiteral("127.0.0.1")})
            QVERIFY2(!failure.contains(technical), qPrintable(failure));
        QVERIFY(downloadedNames().isEmpty());
    }

    void longLearnerKeysKeepTheirOwnCacheFolders()
    {
        // The keys have 401 characters and differ only in the last one. Cutting them to the 60
        // allowed would give both the same folder, so the name must depend on the whole key. A
        // short key such as "amy" is used unchanged.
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
