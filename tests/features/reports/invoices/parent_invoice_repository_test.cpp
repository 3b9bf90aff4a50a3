/*
 * Runs the parent invoice repository against a fake cloud server and checks both what it returns
 * and what it sends. init points the app configuration at that server and signs in a centre
 * session; cleanup takes both back. Each test overrides a route, awaits a list, download or viewed
 * call, and then looks at the result or at the recorded request. Expected exceptions are turned
 * into short texts by failureOf, so that they can be compared like ordinary results.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "backend/api/api_exceptions.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "features/reports/invoices/parent_invoice_repository.h"
#include "platform/http_types.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// One pattern covers the list, download and viewed routes. It would also accept a wrong address,
// so the tests compare the recorded path where it matters.
const QString kStudentRoutes = QStringLiteral("/v1/app/students/*");

// The student slug is used for invoices whose JSON names no student, and it ends up in the request
// path.
ParentInvoice invoiceOf(const QJsonObject &json, const QString &student = QStringLiteral("kid"))
{
    return ParentInvoice::fromJson(json, student);
}

// An empty answer means that the task succeeded. Exceptions of other kinds aren't caught here and
// so fail the test. The task is moved because a QCoro task can't be copied.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const FormatException &error) {
        return QStringLiteral("format: ") + error.message();
    } catch (const HttpException &error) {
        return QStringLiteral("http %1").arg(error.statusCode());
    } catch (const ArgumentError &) {
        return QStringLiteral("argument");
    }
    return QString();
}

} // namespace

class ParentInvoiceRepositoryTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        // Starts from the saved values and replaces only the origin. This comes before the
        // sign-in, so that the session is set up with the fake server's address.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
    }

    void cleanup()
    {
        // The runtime, the session auth and the configuration are shared by the whole process;
        // left as they are, they would carry over into the next test.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void readsEdgeCasesOfTheService_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("studentSlug");
        QTest::addColumn<bool>("newNotice");
        // The status is compared without its blanks and capitals: " Paid " is kept as paid. With a
        // share version and an unread flag the invoice also counts as new.
        QTest::newRow("paid with blanks is new")
            << QJsonObject{{"invoices", QJsonArray{QJsonObject{
                               {"slug", "a"}, {"status", " Paid "}, {"shareVersion", 2}, {"isUnread", true}}}}}
            << 1 << "kid" << true;
        // Nothing is kept, so the last two columns are not looked at.
        QTest::newRow("pending in capitals left out")
            << QJsonObject{{"invoices", QJsonArray{QJsonObject{{"slug", "a"}, {"status", "PENDING"}}}}} << 0 << ""
            << false;
        // The slug at the top of the answer wins over the requested "kid", and the number 42
        // becomes the text "42".
        QTest::newRow("numeric student slug")
            << QJsonObject{{"student_slug", 42},
                           {"invoices", QJsonArray{QJsonObject{{"slug", "a"}, {"status", "approved"}}}}}
            << 1 << "42" << false;
        // Only a JSON true counts as unread; the text "true" does not.
        QTest::newRow("unread as text is read")
            << QJsonObject{{"invoices", QJsonArray{QJsonObject{
                               {"slug", "a"}, {"status", "approved"}, {"shareVersion", "1"}, {"isUnread", "true"}}}}}
            << 1 << "kid" << false;
    }

    void readsEdgeCasesOfTheService()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, kept);
        QFETCH(QString, studentSlug);
        QFETCH(bool, newNotice);
        m_cloud.overrideRoute("GET", kStudentRoutes, FakeReply::json(answer));
        // The blanks around the slug are meant to be dropped, which is why the rows expect "kid".
        const QList<ParentInvoice> list = awaitTask(ParentInvoiceRepository().listForStudent(QStringLiteral(" kid ")));
        QCOMPARE(list.size(), kept);
        if (kept > 0) {
            QCOMPARE(list[0].studentSlug, studentSlug);
            QCOMPARE(list[0].hasNewNotice(), newNotice);
        }
    }

    void downloadsOnlyWholePdfs_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("result");
        const QByteArray pdf = onePagePdf();
        // The result column holds either a file name or this refusal. The "format: " in front
        // comes from failureOf and tells the test which of the two to expect.
        const QString refused = QStringLiteral("format: The invoice PDF could not be loaded");
        // A percent escape is decoded in the plain form of the name too, so %20 becomes a blank.
        QTest::newRow("pdf, quoted name with %20") << pdf << QByteArray("attachment; filename=\"INV%2012.pdf\"") << "12"
                                                 << "INV 12.pdf";
        QTest::newRow("pdf, extended name") << pdf << QByteArray("attachment; filename*=UTF-8''INV-7.pdf") << "7"
                                            << "INV-7.pdf";
        // The parameter's name is found whatever its case, and the value ends at the semicolon
        // before "size".
        QTest::newRow("pdf, capital FILENAME") << pdf << QByteArray("inline; FILENAME=x.pdf; size=3") << "7" << "x.pdf";
        QTest::newRow("pdf, no header, number") << pdf << QByteArray() << "INV 9" << "Invoice-INV 9.pdf";
        // Without a header the name is built from the invoice number, and from the slug if the
        // number is empty.
        QTest::newRow("pdf, no header, no number") << pdf << QByteArray() << "" << "Invoice-inv-slug.pdf";
        // The name comes back exactly as the header gives it, folders included, so a caller can't
        // take fileName for a bare file name.
        QTest::newRow("pdf, server path kept for the save to clean")
            << pdf << QByteArray("attachment; filename=\"../../x.pdf\"") << "" << "../../x.pdf";
        // One byte short of the "%PDF" mark, which also tries the length check.
        QTest::newRow("three bytes") << QByteArray("%PD") << QByteArray() << "1" << refused;
        QTest::newRow("html page") << QByteArray("<html><body>Sign in</body></html>") << QByteArray() << "1" << refused;
        QTest::newRow("json error") << QByteArray("{}") << QByteArray() << "1" << refused;
        // Half a PDF still begins correctly, so looking at the start alone would let it through.
        QTest::newRow("cut short") << pdf.left(pdf.size() / 2) << QByteArray() << "1" << refused;
    }

    void downloadsOnlyWholePdfs()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, number);
        QFETCH(QString, result);
        // The type says PDF in each row, even for the HTML page and the JSON, so it is the body
        // that decides.
        FakeReply reply = FakeReply::raw(body, "application/pdf");
        // An empty column means that the header isn't sent at all, which differs from sending it
        // empty.
        if (!disposition.isEmpty())
            reply.header("Content-Disposition", disposition);
        m_cloud.overrideRoute("GET", kStudentRoutes, reply);
        const ParentInvoice invoice = invoiceOf(QJsonObject{{"slug", "inv-slug"}, {"number", number}});
        if (result.startsWith(QLatin1String("format: "))) {
            QCOMPARE(failureOf(ParentInvoiceRepository().downloadPdf(invoice)), result);
            return;
        }
        const ReportCardBinaryFile file = awaitTask(ParentInvoiceRepository().downloadPdf(invoice));
        QCOMPARE(file.fileName, result);
        QCOMPARE(file.bytes, body);
        const FakeRequest request = m_cloud.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid/invoices/inv-slug/download"));
        QCOMPARE(request.header("Accept"), QByteArray("application/pdf"));
    }

    void passesHttpFailuresOn()
    {
        m_cloud.overrideRoute("GET", kStudentRoutes, FakeReply::json(QJsonObject{{"message", "gone"}}, 404));
        QCOMPARE(failureOf(ParentInvoiceRepository().downloadPdf(invoiceOf(QJsonObject{{"slug", "s"}}))),
                 QStringLiteral("http 404"));
        // Has to count as a new notice, otherwise markViewed would send nothing and the 500 would
        // never be seen.
        const ParentInvoice fresh = invoiceOf(
            QJsonObject{{"slug", "s"}, {"status", "paid"}, {"shareVersion", "1"}, {"isUnread", true}});
        m_cloud.overrideRoute("POST", kStudentRoutes, FakeReply::json(QJsonObject{}, 500));
        QCOMPARE(failureOf(ParentInvoiceRepository().markViewed(fresh)), QStringLiteral("http 500"));
    }

    void sendsTheViewedReceiptOnlyForANewNotice_data()
    {
        QTest::addColumn<QJsonObject>("invoice");
        // A null value stands for "no request at all", not for an empty body.
        QTest::addColumn<QJsonValue>("sent");
        const QJsonObject base{{"slug", "s"}, {"status", "approved"}, {"isUnread", true}};
        QJsonObject seven = base;
        // Stored as a number but expected in the request as the text "7".
        seven["shareVersion"] = 7;
        QTest::newRow("number sent as text") << seven << QJsonValue(QJsonObject{{"shareVersion", "7"}});
        QJsonObject missing = base;
        QTest::newRow("no share version") << missing << QJsonValue();
        QJsonObject empty = base;
        empty["shareVersion"] = "";
        QTest::newRow("empty share version") << empty << QJsonValue();
        // A copy of the row that does send, so the text in isUnread is the only thing that can
        // stop it.
        QJsonObject textUnread = seven;
        textUnread["isUnread"] = "true";
        QTest::newRow("unread as text") << textUnread << QJsonValue();
    }

    void sendsTheViewedReceiptOnlyForANewNotice()
    {
        QFETCH(QJsonObject, invoice);
        QFETCH(QJsonValue, sent);
        m_cloud.overrideRoute("POST", kStudentRoutes, FakeReply::json(QJsonObject{{"ok", true}}));
        awaitTask(ParentInvoiceRepository().markViewed(invoiceOf(invoice)));
        if (sent.isNull()) {
            // The call must still end without an error when there is nothing to send.
            QVERIFY(m_cloud.requests().isEmpty());
            return;
        }
        QCOMPARE(m_cloud.requests().size(), 1);
        const FakeRequest request = m_cloud.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid/invoices/s/viewed"));
        QCOMPARE(request.json(), sent);
    }

    void keepsEachSlugOneSegment()
    {
        m_cloud.overrideRoute("GET", kStudentRoutes, FakeReply::raw(onePagePdf(), "application/pdf"));
        awaitTask(ParentInvoiceRepository().downloadPdf(invoiceOf(QJsonObject{{"slug", "x y"}}, QStringLiteral("a/b"))));
        // The raw path is compared because a decoded one would show a/b as two segments. The slash
        // has to arrive as %2F and the blank as %20.
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/students/a%2Fb/invoices/x%20y/download"));
        // Dots aren't changed by percent encoding, and ".." as a segment means the parent folder,
        // so this slug is refused with an ArgumentError instead of being encoded.
        QCOMPARE(failureOf(ParentInvoiceRepository().downloadPdf(invoiceOf(QJsonObject{{"slug", ".."}}))),
                 QStringLiteral("argument"));
        // Still the one request from the first download: the refusal came before anything was
        // sent.
        QCOMPARE(m_cloud.requests().size(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentInvoiceRepositoryTest)
#include "parent_invoice_repository_test.moc"
