#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "data/models/report_card_binary_file.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NodeApiClient;

// One line of what an invoice covers. Amounts stay the service's display text.
struct ParentInvoiceItem
{
    QString description;
    QString amount;

    friend bool operator==(const ParentInvoiceItem &, const ParentInvoiceItem &) = default;
};

// A centre invoice as a parent sees it. Amounts and the date are the service's display texts: the
// client never parses, sums or reformats them.
struct ParentInvoice
{
    QString studentSlug;
    QString slug;
    QString number;
    QString status;
    QString total;
    QString balance;
    QString invoiceDate;
    QString subTotal;
    QString taxTotal;
    QList<ParentInvoiceItem> items;
    std::optional<QString> shareVersion;
    bool isUnread = false;

    friend bool operator==(const ParentInvoice &, const ParentInvoice &) = default;

    static ParentInvoice fromJson(const QJsonObject &json, const QString &studentSlug);

    // A pending invoice is not yet issued and never shown to parents.
    bool visibleToParent() const;
    // Shared by the centre and not yet viewed in its current share version.
    bool hasNewNotice() const;
};

// A child whose invoices a screen shows: the slug of the node API paths and the display name.
struct ParentInvoiceStudent
{
    QString slug;
    QString name;
};

// The node API's invoices of one child, as parents may see them. Keeps nothing but its client.
class ParentInvoiceRepository
{
public:
    // Over a new NodeApiClient (and so a new TokenStore) when none is given.
    explicit ParentInvoiceRepository(std::shared_ptr<NodeApiClient> client = nullptr);

    // In the service's order, pending invoices left out. Fails with FormatException "Invalid
    // invoice response" for an answer of the wrong shape; transport failures are the client's.
    QCoro::Task<QList<ParentInvoice>> listForStudent(QString studentSlug) const;
    // The invoice's PDF, named by the answer's "content-disposition", else "Invoice-<number or
    // slug>.pdf". Anything but a whole PDF fails with FormatException "The invoice PDF could not
    // be loaded".
    QCoro::Task<ReportCardBinaryFile> downloadPdf(ParentInvoice invoice) const;
    // Tells the centre this share version was viewed; sends nothing without a new notice.
    QCoro::Task<> markViewed(ParentInvoice invoice) const;

private:
    std::shared_ptr<NodeApiClient> m_client;
};
