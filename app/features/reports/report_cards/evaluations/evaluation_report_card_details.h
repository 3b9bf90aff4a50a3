#pragma once

#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace report_card_details {
// A whole number with an optional sign ("+2", "-10"); none for anything else.
std::optional<int> readSignedWhole(const QString &text);
// A whole number of zero or more; none for anything else.
std::optional<int> readCount(const QString &text);
} // namespace report_card_details
