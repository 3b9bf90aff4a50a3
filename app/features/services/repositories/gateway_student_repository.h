#pragma once

#include "backend/api/student_dto.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ActiveTenantStore;
class GatewayClient;

// The learners of the active tenant and centre as the gateway lists them, and the learners linked
// to the signed-in account. A lesson programme saved on this device is laid over every server row
// before it leaves here, so an older server copy never replaces a local edit. Made per use; keeps
// no state between calls but the last rows overlaid (answered again for the same rows while no
// saved programme changed), and a call keeps running when the repository goes.
class GatewayStudentRepository
{
public:
    static const QString kStudentsPath;
    static const QString kSourceHeader;

    explicit GatewayStudentRepository(std::shared_ptr<GatewayClient> client = nullptr);

    // Stores the listed learners in one write and pushes those it changed to the centre roster in
    // the background. When the gateway cannot be used, answers the learners stored on this device;
    // only a failure of that local read reaches the caller.
    QCoro::Task<QList<StudentDto>> listStudents(std::optional<QString> tenantIdOverride = std::nullopt,
                                                std::optional<QString> centreIdOverride = std::nullopt);

    // Not stored. Fails with GatewayHttpException, StateError when the answer does not come from
    // the expected source, or FormatException for a body that is no learner list.
    QCoro::Task<QList<StudentDto>> fetchLinkedStudents(std::optional<QString> centreId, QString tenantId);

    // The row with the learner's saved programme laid over its lesson fields; unchanged when the
    // row names no learner or nothing is saved.
    static QCoro::Task<QJsonObject> applySavedSettings(QJsonObject row);

private:
    struct Setup
    {
        std::shared_ptr<GatewayClient> client;
        ActiveTenantStore *tenants = nullptr;
    };

    static QCoro::Task<QList<StudentDto>> listFromGateway(Setup setup, std::optional<QString> tenantIdOverride,
                                                          std::optional<QString> centreIdOverride);
    static QCoro::Task<QList<StudentDto>> listFromDevice(Setup setup);
    static QCoro::Task<QList<StudentDto>> listStudentsWith(Setup setup, std::optional<QString> tenantIdOverride,
                                                           std::optional<QString> centreIdOverride);
    static QCoro::Task<QList<StudentDto>> fetchLinkedWith(Setup setup, std::optional<QString> centreId, QString tenantId);
    // All overlays start at once; the answer keeps the order of `rows`.
    static QCoro::Task<QList<StudentDto>> overlaidStudents(QList<QJsonObject> rows);

    Setup m_setup;
};
