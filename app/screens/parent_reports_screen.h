#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "screens/parent_document_page.h"

#include <QString>

#include <optional>

class ParentReportsController;

// The report cards the centre shared for one child: which are new, when each was shared, and each
// one to open as a PDF to save, print or share.
class ParentReportsScreen : public ParentDocumentPage
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
    Q_PROPERTY(QString studentName READ studentName CONSTANT)
public:
    // `focusReportId`: the report to open after the first successful load.
    ParentReportsScreen(QString studentId, QString studentName, std::optional<QString> focusReportId = std::nullopt,
                        QWidget *parent = nullptr);

    ParentReportsController *controller() const { return m_controller; }
    const QString &studentId() const;
    const QString &studentName() const;
    const std::optional<QString> &refId() const;

protected:
    void rebuild() override;

private:
    QWidget *card(const ReportCardRecord &record);
    void reload();

    ParentReportsController *m_controller = nullptr;
};
