#pragma once

#include "features/affiliated/institution_dashboard/views/institution_dashboard_dialogs.h"

#include <QList>
#include <QStringList>

// Answers the centre dashboard's dialogs from a scripted queue (no once it runs dry) and records
// what each was shown.
class FakeInstitutionDashboardDialogs : public InstitutionDashboardDialogs
{
public:
    struct Confirmation
    {
        QString title;
        QString text;
        QString cancelLabel;
        QString okLabel;
    };

    QList<bool> confirmAnswers;

    // Answers of pickDate, in order; none once it runs dry.
    QList<std::optional<QDate>> dateAnswers;
    struct DateRequest
    {
        QDate initial;
        QDate first;
        QDate last;
    };
    QList<DateRequest> dateRequests;

    int centreBadgeShown = 0;
    QList<Confirmation> confirmationsShown;

    QCoro::Task<> showCentreBadge() override
    {
        ++centreBadgeShown;
        co_return;
    }

    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel) override
    {
        confirmationsShown.append({title, text, cancelLabel, okLabel});
        co_return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }

    QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last) override
    {
        dateRequests.append({initial, first, last});
        co_return dateAnswers.isEmpty() ? std::nullopt : dateAnswers.takeFirst();
    }
};
