/*
 * Reads a child's invoices from the node API and turns them into what a parent may see.
 * `listForStudent` checks the answer's shape, parses each entry with `fromJson` and drops the
 * pending ones. The invoices it returns carry both slugs, from which `downloadPdf` and
 * `markViewed` build their paths, so they need no earlier state in the repository. The status is
 * normalised once, while parsing, and `visibleToParent` and `hasNewNotice` compare against that
 * form.
 */
#include "features/reports/invoices/parent_invoice_repository.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "core/utils/json_read.h"
#include "core/utils/saved_files.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>

namespace {

// The value as text; "" for a missing key or null.
QString invoiceText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isUndefined() || value.isNull() ? QString() : textOf(value);
}

// Both slugs as they came, each one encoded path segment.
QString invoicePath(const ParentInvoice &invoice, const QString &action)
{
    // An invoice "inv-7" of the child "ann" with the action "viewed" gives
    // "/students/ann/invoices/inv-7/viewed".
    return QStringLiteral("/students/") + encodePathSegment(invoice.studentSlug) + QStringLiteral("/invoices/")
           + encodePathSegment(invoice.slug) + QLatin1Char('/') + action;
}

} // namespace

// Parses leniently: a missing or null text becomes "" and nothing here throws for an absent key.
// The slug is left untrimmed because it goes back to the service in paths, while display texts are
// trimmed. The status is also lower-cased, so " Paid " becomes "paid" and matches the exact
// comparisons below.
ParentInvoice ParentInvoice::fromJson(const QJsonObject &json, const QString &studentSlug)
{
    ParentInvoice invoice;
    invoice.studentSlug = studentSlug;
    invoice.slug = invoiceText(json, QStringLiteral("slug"));
    invoice.number = invoiceText(json, QStringLiteral("number")).trimmed();
    invoice.status = invoiceText(json, QStringLiteral("status")).trimmed().toLower();
    invoice.total = invoiceText(json, QStringLiteral("total")).trimmed();
    invoice.balance = invoiceText(json, QStringLiteral("balance")).trimmed();
    invoice.invoiceDate = invoiceText(json, QStringLiteral("invoice_date")).trimmed();
    invoice.subTotal = invoiceText(json, QStringLiteral("sub_total")).trimmed();
    invoice.taxTotal = invoiceText(json, QStringLiteral("tax_total")).trimmed();
    const QJsonValue lines = json.value(QStringLiteral("line_items"));
    if (lines.isArray()) {
        for (const QJsonValue &line : lines.toArray()) {
            if (!line.isObject())
                continue;
            const QJsonObject item = line.toObject();
            const QJsonValue description = item.value(QStringLiteral("description"));
            // "Item" stands in only for a missing or null description; an empty one stays empty.
            invoice.items.append(ParentInvoiceItem{
                description.isUndefined() || description.isNull() ? QStringLiteral("Item") : textOf(description),
                invoiceText(item, QStringLiteral("amount"))});
        }
    }
    // A missing version stays `nullopt` instead of becoming "", and `hasNewNotice` then answers
    // false.
    const QJsonValue shareVersion = json.value(QStringLiteral("shareVersion"));
    if (!shareVersion.isUndefined() && !shareVersion.isNull())
        invoice.shareVersion = textOf(shareVersion);
    // Only a JSON `true` counts: 1, "true" or a missing key leave the invoice read.
    invoice.isUnread = json.value(QStringLiteral("isUnread")) == QJsonValue(true);
    return invoice;
}

bool ParentInvoice::visibleToParent() const
{
    // Every other status is visible, an empty or unknown one included.
    return status != QLatin1String("pending");
}

bool ParentInvoice::hasNewNotice() const
{
    const bool issued = status == QLatin1String("approved") || status == QLatin1String("partial")
                        || status == QLatin1String("paid");
    // An unread "paid" invoice with share version "3" has a notice; without a version it has none,
    // as there would be nothing to report back as viewed.
    return isUnread && issued && shareVersion && !shareVersion->isEmpty();
}

ParentInvoiceRepository::ParentInvoiceRepository(std::shared_ptr<NodeApiClient> client)
    : m_client(client ? std::move(client) : std::make_shared<NodeApiClient>())
{
}

QCoro::Task<QList<ParentInvoice>> ParentInvoiceRepository::listForStudent(QString studentSlug) const
{
    const QString slug = studentSlug.trimmed();
    // The call keeps the client alive should the repository go first.
    const std::shared_ptr<NodeApiClient> client = m_client;
    const QString path = QStringLiteral("/students/") + encodePathSegment(slug) + QStringLiteral("/invoices");
    const HttpResponse response = co_await client->getJson(path);
    const QJsonValue body = response.json();
    // A body that is not an object and one without "invoices" both end up as a non-array here, so
    // one check rejects them.
    const QJsonValue invoices = body.isObject() ? body.toObject().value(QStringLiteral("invoices")) : QJsonValue();
    if (!invoices.isArray())
        throw FormatException(QStringLiteral("Invalid invoice response"));
    const QJsonValue answerSlug = body.toObject().value(QStringLiteral("student_slug"));
    // The answer's slug takes precedence over the requested one, because later calls for these
    // invoices use it in their paths.
    const QString owner = answerSlug.isUndefined() || answerSlug.isNull() ? slug : textOf(answerSlug).trimmed();

    QList<ParentInvoice> visible;
    for (const QJsonValue &entry : invoices.toArray()) {
        if (!entry.isObject())
            continue;
        ParentInvoice invoice = ParentInvoice::fromJson(entry.toObject(), owner);
        if (invoice.visibleToParent())
            visible.append(std::move(invoice));
    }
    co_return visible;
}

QCoro::Task<ReportCardBinaryFile> ParentInvoiceRepository::downloadPdf(ParentInvoice invoice) const
{
    const std::shared_ptr<NodeApiClient> client = m_client;
    HttpRequestOptions request;
    request.method = "GET";
    request.path = invoicePath(invoice, QStringLiteral("download"));
    request.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/pdf")}};
    request.responseType = HttpResponseType::bytes;
    const HttpResponse response = co_await client->httpClient().fetch(std::move(request));
    // A transfer cut short starts like a PDF too: only a whole file counts.
    if (response.body.size() < 4 || !response.body.startsWith("%PDF") || !isWholePdf(response.body))
        throw FormatException(QStringLiteral("The invoice PDF could not be loaded"));
    // Used when the header gives no file name: number "INV-7" gives "Invoice-INV-7.pdf", and an
    // empty number gives way to the slug.
    const QString fallback = QStringLiteral("Invoice-") + (invoice.number.isEmpty() ? invoice.slug : invoice.number)
                             + QStringLiteral(".pdf");
    co_return ReportCardBinaryFile{
        dispositionFileName(response.headers.value(QStringLiteral("content-disposition"))).value_or(fallback),
        response.body};
}

QCoro::Task<> ParentInvoiceRepository::markViewed(ParentInvoice invoice) const
{
    // This check also guarantees that `shareVersion` holds a value, which the request below
    // dereferences.
    if (!invoice.hasNewNotice())
        co_return;
    const std::shared_ptr<NodeApiClient> client = m_client;
    co_await client->postJson(invoicePath(invoice, QStringLiteral("viewed")),
                              QJsonObject{{QStringLiteral("shareVersion"), *invoice.shareVersion}});
}
