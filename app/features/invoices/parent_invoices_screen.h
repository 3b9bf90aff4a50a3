#pragma once

#include "features/invoices/parent_invoice_repository.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A learner whose invoices the parent may see.
struct ParentInvoiceStudent
{
    QString slug;
    QString name;
};

// The invoices a centre shared with a parent, per learner: number, date, status, total and
// balance as the service wrote them. A learner's list comes from the invoices already known, else
// from `load`. The invoice to show (by slug or number) opens at once.
class ParentInvoicesScreen : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<ParentInvoice>>(QString studentSlug)>;

    ParentInvoicesScreen(QList<ParentInvoiceStudent> students, QHash<QString, QList<ParentInvoice>> initialInvoices,
                         std::optional<QString> invoiceToShow, Loader load, QWidget *parent = nullptr);

    const QList<ParentInvoiceStudent> &students() const { return m_students; }
    // The invoices shown for a learner; none while loading or after a failed load.
    std::optional<QList<ParentInvoice>> invoicesOf(const QString &studentSlug) const;
    // The invoice open in the detail panel.
    const std::optional<ParentInvoice> &openInvoice() const { return m_open; }
    void open(const ParentInvoice &invoice);

private:
    QCoro::Task<> loadStudent(ParentInvoiceStudent student);
    void showStudent(const ParentInvoiceStudent &student);
    QString text(const char *english, const char *afrikaans) const;

    QList<ParentInvoiceStudent> m_students;
    QHash<QString, QList<ParentInvoice>> m_invoices;
    QHash<QString, QVBoxLayout *> m_sections;
    std::optional<QString> m_invoiceToShow;
    std::optional<ParentInvoice> m_open;
    Loader m_load;
    QLabel *m_detail;
};
