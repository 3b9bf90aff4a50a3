#pragma once

#include "features/reports/invoices/parent_invoice_repository.h"
#include "data/models/report_card_binary_file.h"
#include "screens/parent_document_controller.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the parent invoices screen knows and does: each child's shown list, which children load or
// failed, the invoice being opened.
class ParentInvoicesController : public ParentDocumentController
{
    Q_OBJECT
public:
    // Shows the downloaded invoice and completes when the parent closes it.
    using Presenter = std::function<QCoro::Task<>(QString title, ReportCardBinaryFile file, ViewedStep viewed)>;

    static inline const QString kNoLongerAvailable = QStringLiteral("This invoice is no longer available.");
    static inline const QString kOpenFailed =
        QStringLiteral("We couldn’t open this invoice. Check your connection and try again.");

    ParentInvoicesController(QList<ParentInvoiceStudent> students, QHash<QString, QList<ParentInvoice>> initialInvoices,
                             std::optional<QString> focusInvoiceSlug, QObject *parent = nullptr);

    // Starts listening to the session and runs the first load. `mounted` answers whether the
    // screen is still shown (none: always).
    void start(std::function<bool()> mounted, Presenter present, Message message);
    // The repository the next requests use, in place of one over its own node API client.
    void setRepository(ParentInvoiceRepository repository) { m_repository.emplace(std::move(repository)); }

    // Pending invoices dropped; new notices first; newest invoice date first within each group.
    static QList<ParentInvoice> sorted(QList<ParentInvoice> invoices);
    // The opening key of an invoice: its student slug, "/", its slug.
    static QString openingKeyOf(const ParentInvoice &invoice);

    QCoro::Task<> load(bool forceRefresh = true) override;
    QCoro::Task<> open(ParentInvoice invoice);

    const QList<ParentInvoiceStudent> &students() const { return m_students; }
    std::optional<QList<ParentInvoice>> shown(const QString &studentSlug) const;
    bool loading(const QString &studentSlug) const { return m_loading.contains(studentSlug); }
    bool failed(const QString &studentSlug) const { return m_failed.contains(studentSlug); }
    bool anyLoading() const { return !m_loading.isEmpty(); }
    bool firstLoad() const { return m_firstLoad; }
    const std::optional<QString> &openingKey() const { return m_openingKey; }
    // Invoices with a new notice over every shown list.
    int newCount() const;

private:
    QCoro::Task<> loadChild(ParentInvoiceStudent student, int generation, bool forceRefresh);
    QCoro::Task<> markViewed(ParentInvoice invoice, int generation, std::optional<QString> scope);
    void sessionChanged() override;
    ParentInvoiceRepository &repository();

    QList<ParentInvoiceStudent> m_students;
    std::optional<QString> m_focus;
    QHash<QString, QList<ParentInvoice>> m_shown;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    bool m_firstLoad = false;
    bool m_focusHandled = false;
    std::optional<QString> m_openingKey;
    std::optional<ParentInvoiceRepository> m_repository;
    Presenter m_present;
};
