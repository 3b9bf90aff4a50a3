// The family's road through the centre's documents: the linked learner's invoices, shared reports
// and inbox on the node API (the parent side), and the walks that open them from the inbox and the
// learner's world (the program's side).
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include "test_pdf.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace FamilyRoad {

using namespace Road;

namespace {

const QString kStudentPath = QStringLiteral("/v1/app/students/") + kLinkedSlug;
const QString kInbox = QStringLiteral("/v1/app/notifications");
const QString kInvoiceItem = QStringLiteral("Invoice INV-7 is ready");
const QString kReportItem = QStringLiteral("Term 2 report shared");

QJsonObject invoiceJson(const QString &slug, const QString &number, const QString &status, const QString &date, bool fresh)
{
    QJsonObject json{{"slug", slug},
                     {"number", number},
                     {"status", status},
                     {"total", "R 450.00"},
                     {"balance", status == QLatin1String("paid") ? "R 0.00" : "R 450.00"},
                     {"invoice_date", date},
                     {"isUnread", fresh},
                     {"line_items", QJsonArray{QJsonObject{{"description", "Reading lessons"}, {"amount", "R 450.00"}}}}};
    if (fresh)
        json.insert("shareVersion", CentreDocuments::kShareVersion.toInt());
    return json;
}

QJsonObject reportJson(const QString &id, const QString &title, bool fresh)
{
    QJsonObject card{{"id", id},
                     {"studentSlug", kLinkedSlug},
                     {"studentName", kLinkedLearner},
                     {"title", title},
                     {"status", "published"},
                     {"visibleToParents", true},
                     {"storagePath", "reports/" + id + ".pdf"},
                     {"createdAt", "2026-06-01T09:00:00Z"}};
    if (fresh) {
        card.insert("isUnread", true);
        card.insert("shareVersion", "v1");
        card.insert("sharedAt", "2026-12-10T09:00:00Z");
    }
    return card;
}

QJsonObject inboxItem(const QString &id, const QString &destination, const QString &refId, const QString &title, bool fresh)
{
    return QJsonObject{{"id", id},           {"destination", destination}, {"refId", refId},
                       {"title", title},     {"studentSlug", kLinkedSlug}, {"createdAt", "2026-12-15T10:00:00Z"},
                       {"isNew", fresh}};
}

} // namespace

QString CentreDocuments::invoicePath(const QString &invoice, const char *verb)
{
    return kStudentPath + QStringLiteral("/invoices/") + invoice + QLatin1Char('/') + QLatin1String(verb);
}

QString CentreDocuments::reportPath(const QString &report, const char *verb)
{
    return kStudentPath + QStringLiteral("/report-cards/") + report + QLatin1Char('/') + QLatin1String(verb);
}

CentreDocuments::CentreDocuments(FamilyBackends &backends) : m_backends(backends)
{
    FakeBackend &backend = backends.backend;
    // The report cards answer every learner path first; the invoices' routes, made later, win.
    m_reports = std::make_unique<FakeReportCards>(backend);
    m_reports->add(reportJson(kOldReport, QStringLiteral("Term 1 report"), false));
    m_reports->add(reportJson(kNewReport, QStringLiteral("Term 2 report"), true));
    backend.overrideRoute("GET", kStudentPath + QStringLiteral("/invoices"), [this](const FakeRequest &) {
        return FakeReply::json(QJsonObject{
            {"student_slug", kLinkedSlug},
            {"invoices", QJsonArray{invoiceJson(kNewInvoice, QStringLiteral("INV-7"), QStringLiteral("approved"),
                                                QStringLiteral("2026-12-14"), invoiceUnread),
                                    invoiceJson(kPaidInvoice, QStringLiteral("INV-6"), QStringLiteral("paid"),
                                                QStringLiteral("2026-11-14"), false)}}});
    });
    for (const QString &invoice : {kNewInvoice, kPaidInvoice})
        backend.overrideRoute("GET", invoicePath(invoice, "download"), FakeReply::raw(onePagePdf(), "application/pdf"));
    backend.overrideRoute("POST", invoicePath(kNewInvoice, "viewed"), [this](const FakeRequest &) {
        if (failReceipts > 0) {
            --failReceipts;
            return FakeReply::json(QJsonObject{{"error", "Try again later"}}, 500);
        }
        invoiceUnread = false;
        return FakeReply::json(QJsonObject{{"ok", true}});
    });
    backend.overrideRoute("GET", kInbox, [this](const FakeRequest &) {
        return FakeReply::json(QJsonObject{
            {"items", QJsonArray{inboxItem(QStringLiteral("n-invoice"), QStringLiteral("invoice"), kNewInvoice, kInvoiceItem,
                                           invoiceUnread),
                                 inboxItem(QStringLiteral("n-report"), QStringLiteral("report"), kNewReport, kReportItem,
                                           reportUnread())}}});
    });
    backend.overrideRoute("POST", kInbox + QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
}

CentreDocuments::~CentreDocuments() = default;

bool CentreDocuments::reportUnread() const
{
    return m_reports->card(kNewReport).value(QStringLiteral("isUnread")).toBool();
}

bool CentreDocuments::onlySiphosScope() const
{
    const QString learners = QStringLiteral("/v1/app/students/");
    for (const FakeRequest &request : m_backends.backend.requests()) {
        if (request.path.startsWith(learners) && !request.path.startsWith(kStudentPath + QLatin1Char('/')))
            return false;
    }
    return true;
}

void openInboxItem(const QString &title)
{
    ROAD_CLICK(QStringLiteral("All updates"));
    // An inbox card opens when clicked anywhere: its title is clicked as a person would.
    QLabel *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = shown<QLabel>(title)) != nullptr; }, kScreenLimitMs))
        QVERIFY2(reportMissing(QStringLiteral("no inbox item '%1'").arg(title)), qPrintable(title));
    QTest::mouseClick(item, Qt::LeftButton);
}

namespace {

// Whether the home's inbox button shows an unread count.
bool unreadCountShown()
{
    for (QWidget *widget : shownWidgets())
        if (widget->objectName() == QLatin1String("parent-family-unread"))
            return true;
    return false;
}

// The preview of `kind` ("invoice", "report") shows its first page.
void previewPageShown(const QString &kind)
{
    ROAD_SHOWN(QLabel, kind + QStringLiteral(" page 1"), page);
    QVERIFY(!page->pixmap().isNull());
    // The frame that shows the page is drawn before a person can act on it.
    QCoreApplication::processEvents();
}

// The family home (signed in when the form shows) → the inbox's invoice item → the preview of the
// new invoice with its page; false when a step failed.
bool openTheNewInvoiceFromTheInbox()
{
    ensureFamilySignedIn();
    if (!QTest::currentTestFailed())
        openInboxItem(kInvoiceItem);
    if (!QTest::currentTestFailed())
        previewPageShown(QStringLiteral("invoice"));
    return !QTest::currentTestFailed();
}

// The inbox's invoice item: the invoices screen for Sipho with the focus invoice's preview at once;
// its page, "Save PDF" into Downloads; back on the list without NEW. Back again on Sipho's world:
// "Reports" with one new report, viewed; its line gone on the way back; the world, the overview and
// the home, where the inbox no longer counts either item.
void walkCentreDocuments()
{
    if (!openTheNewInvoiceFromTheInbox())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice INV-7"));
    ROAD_CLICK(QStringLiteral("Save PDF"));
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice saved to your device."));
    pressBack();
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s invoices"));
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice INV-6"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW")) && !textShown(QStringLiteral("1 new invoice to view")),
                              qPrintable(screenText()), kScreenLimitMs);
    pressBack();

    // Home: Sipho's card → his overview → his centre's world → "Reports".
    ROAD_CLICK(kLinkedLearner);
    ROAD_CLICK(QStringLiteral("Your learning provider"));
    ROAD_CLICK(QStringLiteral("Reports"));
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s reports"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 new report to read"));
    // The new report's card comes first.
    ROAD_CLICK(QStringLiteral("View report"));
    previewPageShown(QStringLiteral("report"));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Term 1 report"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("1 new report to read")), qPrintable(screenText()), kScreenLimitMs);
    // Back to the world, the overview and the home.
    pressBack();
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLinkedLearner + QStringLiteral("’s reports")), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Reports"), worldReports);
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Play as kid"), overview);
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("All updates"), inbox);
    ROAD_TEXT_SHOWN(kLinkedLearner);
    // The inbox's count no longer holds either document (the home is rebuilt as it reloads).
    QTRY_VERIFY2_WITH_TIMEOUT(!unreadCountShown(), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

// The invoice's receipt fails: the preview says NEW stays; "Retry" once the centre answers again
// clears the banner, and the list shows no NEW on the way back.
void walkInvoiceReceiptRetried()
{
    if (!openTheNewInvoiceFromTheInbox())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Your invoice is open, but its read status couldn’t be saved. NEW will stay until it syncs."));
    ROAD_CLICK(QStringLiteral("Retry"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW will stay until it syncs")), qPrintable(screenText()),
                              kScreenLimitMs);
    pressBack();
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s invoices"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW")), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration centreDocumentsWalk("familyCentreDocuments", &walkCentreDocuments);
const WalkRegistration invoiceReceiptRetriedWalk("familyInvoiceReceiptRetried", &walkInvoiceReceiptRetried);

} // namespace
} // namespace FamilyRoad
