#pragma once

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A fixed block of the roster day, such as a break.
struct TimetableSpecialSession
{
    QString id;
    QString title = QStringLiteral("Break");
    QString startTime = QStringLiteral("10:00");
    qint64 durationMinutes = 15;
    QString colour = QStringLiteral("#EF6C00");

    static TimetableSpecialSession fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // Readable text colour over the session's colour.
    QColor foreground() const;
};

struct TimetableProfileChanges;

// The roster timing of a centre ("roster_time") or of one teaching space ("roster_space_..."),
// with its class session, its special sessions and the class session of each roster slot.
struct TimetableProfile
{
    QString profileId;
    QString profileName = QStringLiteral("Kestrova");
    QString teachingSpaceName = QStringLiteral("Kestrova");
    qint64 teachingSpaceCapacity = 10;
    QString teachingSpaceSlug;
    QString classSessionSlug;
    QString classSessionName = QStringLiteral("Kestrova");
    QString classSessionCode = QStringLiteral("011");
    QString therapistSlug;
    QString startTime = QStringLiteral("08:00");
    qint64 durationMinutes = 45;
    QString teachingSpaceColour = QStringLiteral("#673AB7");
    QString classSessionColour = QStringLiteral("#5FBF3F");
    QString languageKey = QStringLiteral("english");
    QString levelCode = QStringLiteral("grade 2");
    // Slot label, or "yyyy-MM-dd|<slot label>", to class session slug.
    QMap<QString, QString> slotSessionAssignments;
    QList<TimetableSpecialSession> specialSessions;
    QString updatedAt;

    // Throws FormatException when the assignments are not an object or the special sessions
    // not a list.
    static TimetableProfile fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // Replaces the given fields; `updatedAt` is always kept.
    TimetableProfile copyWith(const TimetableProfileChanges &changes) const;
};

// The fields TimetableProfile::copyWith replaces; a field left unset keeps its value.
struct TimetableProfileChanges
{
    std::optional<QString> profileId;
    std::optional<QString> profileName;
    std::optional<QString> teachingSpaceName;
    std::optional<qint64> teachingSpaceCapacity;
    std::optional<QString> teachingSpaceSlug;
    std::optional<QString> classSessionSlug;
    std::optional<QString> classSessionName;
    std::optional<QString> classSessionCode;
    std::optional<QString> therapistSlug;
    std::optional<QString> startTime;
    std::optional<qint64> durationMinutes;
    std::optional<QString> teachingSpaceColour;
    std::optional<QString> classSessionColour;
    std::optional<QString> languageKey;
    std::optional<QString> levelCode;
    std::optional<QMap<QString, QString>> slotSessionAssignments;
    std::optional<QList<TimetableSpecialSession>> specialSessions;
};

// A class session of the centre.
struct ClassSessionSummary
{
    QString slug;
    QString name = QStringLiteral("Kestrova");
    QString code = QStringLiteral("011");
    QString colour = QStringLiteral("#5FBF3F");
    qint64 duration = 45;
    QString language = QStringLiteral("english");
    QString levelCode = QStringLiteral("grade 2");
    QString teachingSpaceSlug;

    static ClassSessionSummary fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// A teaching space of the centre's roster.
struct TeachingSpaceSummary
{
    QString slug;
    QString name = QStringLiteral("Kestrova");
    qint64 capacity = 10;
    QString colour = QStringLiteral("#673AB7");
    QString therapistSlug;

    static TeachingSpaceSummary fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    QColor colorValue() const;
};

// A therapist of the centre as the node API lists them; never written back.
struct TimetableTherapist
{
    QString slug;
    QString name;
    QString role;

    static TimetableTherapist fromJson(const QJsonObject &object);
};

// The class session slug of one slot on one day: a dated key applies from its date on, on the
// same weekday, the latest such date winning; otherwise the bare slot key. Empty when none.
QString recurringSlotSession(const QMap<QString, QString> &assignments, const QDate &day, const QString &slot);

// Black or white, whichever reads better over the colour.
QColor readableForeground(const QColor &colour);

// "#RRGGBB" (opaque) or "AARRGGBB", with or without "#"; the fallback for blank or unreadable text.
QColor parseTimetableColor(const QString &text, const QColor &fallback);
