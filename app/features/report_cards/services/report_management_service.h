#pragma once

#include "features/report_cards/models/report_generation.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

class ReportCardFileService;
class ReportCardRepository;
class ZentaroStudentApi;

// The report management service of the report card screen and the centre's report workspace:
// report sources now; generation, submission and export come with the report workspace.
class ReportManagementService
{
public:
    // A report card repository over a new node client, a new evaluations client and a new file
    // service, in this order.
    ReportManagementService();
    ~ReportManagementService();

    ReportCardRepository &repository() const { return *m_repository; }
    ZentaroStudentApi &zentaroApi() const { return *m_zentaro; }
    ReportCardFileService &files() const { return *m_files; }

    // The learner's evaluations in the school-management service, in its order. A failure of the
    // list passes on unchanged.
    QCoro::Task<QList<ReportSource>> sources(ReportStudent student) const;
    // The learner's assessments saved on this device, newest first, named by learner and time.
    QCoro::Task<QList<ReportSource>> localSources(ReportStudent student) const;

private:
    std::shared_ptr<ReportCardRepository> m_repository;
    std::shared_ptr<ZentaroStudentApi> m_zentaro;
    std::shared_ptr<ReportCardFileService> m_files;
};

// The one service of the running app, made on first use and never rebuilt.
ReportManagementService &reportGeneratorServiceProvider();
