#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// A guardian's saved answer to a booked centre lesson, as the node API's schedule requests give
// it: attending, not attending, or asking to do the lesson at home.
struct AttendanceResponse
{
    QString studentSlug;
    QString day;
    // HH:mm when the answer's slot reads as a time.
    QString slot;
    QString teachingSpaceSlug;
    QString classSessionSlug;
    QString requestType;
    QString status;
    QDateTime updatedAt;

    // Missing keys read as empty texts, never failing.
    static AttendanceResponse fromMap(const QVariantMap &map);

    // "9:30" and "09:30:00" give "09:30"; any other text is only trimmed.
    static QString normalizeSlot(const QString &text);
    // A learner record's identifiers, each also without its leading zeros ("0042" also gives "42").
    static QSet<QString> aliases(const QVariantMap &record);
    // The answer of one roster booking: the latest of the matching answers, the earlier of two
    // equally late ones; none when none matches.
    static std::optional<AttendanceResponse> forBooking(const QList<AttendanceResponse> &responses, const QString &day,
                                                        const QString &teachingSpaceSlug,
                                                        const QString &classSessionSlug, const QString &slot,
                                                        const QSet<QString> &studentAliases);

    // The centre-facing badge text.
    QString rosterLabel() const;
};
