/*
 * Turns a day's booking rows into timed slots and fills the remaining times with grid slots. Each
 * row gets its times from its booking first and from its slot text second, and rows with the same
 * start, end, session and source are gathered in one slot. A row whose times cannot be read or do
 * not fit the day is set aside instead. The grid is added only after the rows, because a grid slot
 * yields to a row slot with exactly its times, and one sort at the end puts both kinds in order.
 */
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"

#include "core/utils/json_read.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

bool ExactRosterSlot::fromZentaro() const
{
    return booking && booking->value(QStringLiteral("source")).toString() == QLatin1String("zentaro_student_schedules");
}

std::optional<QDateTime> rosterClock(const QDate &day, const QString &text)
{
    // Only the hour may have a single digit: "8:05" is read, "8:5" is not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    // The pattern also lets through "24:00" and "08:75". QTime would be invalid for these, and
    // QDateTime takes an invalid time on a valid date as midnight, so they are refused here.
    if (hour > 23 || minute > 59 || second >= 60)
        return std::nullopt;
    return QDateTime(day, QTime(hour, minute, second));
}

QString rosterClockLabel(const QDateTime &time)
{
    const QTime clock = time.time();
    QString label = QStringLiteral("%1:%2").arg(clock.hour(), 2, 10, QLatin1Char('0')).arg(clock.minute(), 2, 10, QLatin1Char('0'));
    if (clock.second() != 0)
        label += QStringLiteral(":%1").arg(clock.second(), 2, 10, QLatin1Char('0'));
    return label;
}

namespace {

// None stands for a missing or null field, so the caller's fallback applies. A field that is
// present but empty still counts as a value: an empty "startTime" is not replaced by the slot
// text, and its row ends up unplaced.
std::optional<QString> bookingText(const std::optional<QVariantMap> &booking, const char *key)
{
    if (!booking)
        return std::nullopt;
    const QVariant value = booking->value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return textOf(value);
}

} // namespace

ExactRosterLayout ExactRosterLayout::build(const QList<QDateTime> &slotStarts, const QDate &day,
                                           qint64 slotLengthMinutes, const QList<QVariantMap> &rows)
{
    // Splits at a hyphen, en dash or em dash together with the spaces around it, so "08:00 -
    // 08:45" gives the two parts "08:00" and "08:45".
    static const QRegularExpression dash(QStringLiteral("\\s*[-\u2013\u2014]\\s*"));
    const qint64 lengthSecs = slotLengthMinutes * 60;
    QStringList order;
    QHash<QString, std::shared_ptr<ExactRosterSlot>> byKey;
    ExactRosterLayout layout;

    for (const QVariantMap &row : rows) {
        const QVariant slotValue = row.value(QStringLiteral("slot"));
        const QString slotText = slotValue.isValid() && !slotValue.isNull() ? textOf(slotValue).trimmed() : QString();
        const QStringList parts = slotText.split(dash);
        const QVariant bookingValue = row.value(QStringLiteral("zentaro_booking"));
        std::optional<QVariantMap> booking;
        if (bookingValue.typeId() == QMetaType::QVariantMap)
            booking = bookingValue.toMap();

        const QString startText = bookingText(booking, "startTime").value_or(parts.value(0));
        const std::optional<QDateTime> start = rosterClock(day, startText);
        // The end is taken from the first source that is present, not the first that can be read:
        // an unreadable end leaves the row unplaced and does not fall through to the slot length.
        std::optional<QString> endText = bookingText(booking, "endTimeExact");
        if (!endText)
            endText = bookingText(booking, "endTime");
        if (!endText && parts.size() == 2)
            endText = parts.at(1);
        std::optional<QDateTime> end;
        if (endText)
            end = rosterClock(day, *endText);
        else if (start)
            end = start->addSecs(lengthSecs);

        // More than two parts refuse the row even when its booking has both times. The day check
        // catches a computed end past midnight: 23:30 plus 45 minutes ends at 00:15 on the next
        // day.
        const bool fits = parts.size() <= 2 && start && end && *end > *start && start->date().day() == end->date().day();
        if (!fits) {
            layout.unplacedRows.append(row);
            continue;
        }
        QVariant session = row.value(QStringLiteral("_rosterSessionSlug"));
        if (!session.isValid() || session.isNull())
            session = row.value(QStringLiteral("class_session_slug"));
        const QString sessionSlug = session.isValid() && !session.isNull() ? textOf(session) : QString();
        const QString source = bookingText(booking, "source").value_or(QString());
        // Session and source belong to the key, so two sessions at 08:00 to 08:45 stay two slots.
        const QString key = start->toString(Qt::ISODate) + QLatin1Char('|') + end->toString(Qt::ISODate)
                            + QLatin1Char('|') + sessionSlug + QLatin1Char('|') + source;
        // The first lookup of a key inserts a null pointer, which marks the slot as new. Label and
        // booking come from the first row of a slot; later rows are only appended to it.
        std::shared_ptr<ExactRosterSlot> &slot = byKey[key];
        if (!slot) {
            slot = std::make_shared<ExactRosterSlot>();
            slot->start = *start;
            slot->end = *end;
            slot->label = slotText;
            slot->sessionSlug = sessionSlug;
            slot->booking = booking;
            order.append(key);
        }
        slot->rows.append(row);
    }

    // The hash has no order of its own, so the slots are read back by first appearance. The stable
    // sort below keeps that order for slots that differ only in source.
    QList<std::shared_ptr<ExactRosterSlot>> placed;
    for (const QString &key : std::as_const(order))
        placed.append(byKey.value(key));
    const qsizetype rowSlots = placed.size();
    for (const QDateTime &gridStart : slotStarts) {
        const QDateTime gridEnd = gridStart.addSecs(lengthSecs);
        // Only the row slots at the front of the list are searched, not the grid slots appended
        // since. With 45-minute slots a row at 08:00 to 08:45 replaces the grid slot, while a row
        // at 08:00 to 09:00 stands beside it.
        const bool covered = std::any_of(placed.cbegin(), placed.cbegin() + rowSlots, [&](const auto &slot) {
            return slot->start == gridStart && slot->end == gridEnd;
        });
        if (covered)
            continue;
        auto slot = std::make_shared<ExactRosterSlot>();
        slot->start = gridStart;
        slot->end = gridEnd;
        slot->label = rosterClockLabel(gridStart);
        placed.append(slot);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        if (a->start != b->start)
            return a->start < b->start;
        if (a->end != b->end)
            return a->end < b->end;
        return a->sessionSlug < b->sessionSlug;
    });
    for (const auto &slot : std::as_const(placed))
        layout.exactSlots.append(slot);
    return layout;
}
