#pragma once

#include "features/reports/invoices/parent_invoice_repository.h"
#include "kit/ui/kestrova_copy.h"
#include "screens/parent_document_page.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ParentInvoicesController;

// The centre's invoices of one child or of every linked child, as the centre wrote them: which are
// new, and each one to open as a PDF to save, print or share.
class ParentInvoicesScreen : public ParentDocumentPage
{
    Q_OBJECT
public:
    ParentInvoicesScreen(QList<ParentInvoiceStudent> students, QHash<QString, QList<ParentInvoice>> initialInvoices,
                         std::optional<QString> focusInvoiceSlug = std::nullopt, QWidget *parent = nullptr);

    ParentInvoicesController *controller() const { return m_controller; }
    const QList<ParentInvoiceStudent> &students() const;

    // "Invoice date · …": an ISO-8601 date as "d MMM yyyy", any other text as it came.
    static QString dateLine(const QString &invoiceDate, const KestrovaCopy &copy = KestrovaCopy());
    static QString statusLabel(const QString &status, const KestrovaCopy &copy = KestrovaCopy());

protected:
    void rebuild() override;

private:
    QWidget *card(const ParentInvoice &invoice);
    void reload();

    ParentInvoicesController *m_controller = nullptr;
    // The cards whose "What this invoice covers" is open, by opening key.
    QSet<QString> m_expanded;
};
