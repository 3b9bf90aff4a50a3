#pragma once

#include "backend/api/kestrova_protected_request.h"

#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>

// Stands in for the session authority; records each report only after a pause, so a caller that
// did not await the report would see its answer first.
class RecordingReports : public KestrovaSessionReports
{
public:
    QStringList log;

    QCoro::Task<> observe(int status, QString credential) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        log << QStringLiteral("observe %1 %2").arg(status).arg(credential);
    }
    QCoro::Task<> confirmRejection(QString credential) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        log << QStringLiteral("confirm ") + credential;
    }
};
