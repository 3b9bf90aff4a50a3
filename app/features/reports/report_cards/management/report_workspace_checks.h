#pragma once

// Helpers the parts of the report workspace's state share.

#include "core/app_exception.h"
#include "features/reports/report_cards/management/report_management_workspace_state.h"
#include "features/reports/report_cards/services/report_card_file_service.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace report_workspace_state_detail {

// The account check of a state that may go while the work waits.
inline ReportCheck rmwsCheckOf(QPointer<ReportManagementWorkspaceState> self)
{
    return [self] {
        if (!self)
            throw SessionChangedError();
        self->check();
    };
}

inline std::optional<QString> rmwsTermFilter(const QString &term)
{
    return term.isEmpty() ? std::nullopt : std::optional<QString>(term);
}

} // namespace report_workspace_state_detail
