#pragma once

#include "backend/api/kestrova_protected_request.h"

// Session reports that a test does not look at: every observation is dropped.
class QuietSessionReports : public KestrovaSessionReports
{
public:
    QCoro::Task<> observe(int, QString) override { co_return; }
    QCoro::Task<> confirmRejection(QString) override { co_return; }
};
