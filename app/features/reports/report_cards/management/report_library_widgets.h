/*
 * Builds the word-wrapping labels and the chips of the library and picks the one time to show for
 * a report. The functions keep no state, and the Qt parent passed in owns the widgets they return.
 */
#pragma once

// Helpers the parts of the report library share.

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/report_card_panels.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

namespace institution_report_cards_detail {

inline QLabel *irpLabel(const QString &text, QWidget *parent, bool bold = false)
{
    QLabel *label = reportPlainLabel(text, parent, nullptr, bold);
    label->setWordWrap(true);
    return label;
}

inline std::optional<QDateTime> shownTime(const ReportCardRecord &report)
{
    // The first valid time wins: with no updatedAt but both other times valid, uploadedAt is
    // returned. A time that is present but invalid is passed over like a missing one.
    for (const std::optional<QDateTime> &time : {report.updatedAt, report.uploadedAt, report.createdAt}) {
        if (time && time->isValid())
            return time;
    }
    return std::nullopt;
}

// A chip of the library card; without an action it is drawn at 45 % and ignores input.
inline QPushButton *irpChip(const QString &text, QWidget *parent, std::function<void()> action)
{
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(text);
    chip->setEnabled(bool(action));
    // Calling an empty std::function throws, so a click is connected only when there is an action.
    if (action)
        QObject::connect(chip, &QPushButton::clicked, chip, [action = std::move(action)] { action(); });
    else {
        auto *dim = new QGraphicsOpacityEffect(chip);
        dim->setOpacity(0.45);
        chip->setGraphicsEffect(dim);
    }
    return chip;
}

} // namespace institution_report_cards_detail
