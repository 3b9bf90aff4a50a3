/*
 * Builds the JSON records, entries and measures, the small image and the blocked preferences path
 * that the school record tests share. The helpers nest: a measure goes into an entry, an entry
 * into a record, and tests then change single keys of the result. Each call returns a new value,
 * so an edit in one test can't reach another.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Takes a QJsonValue, not a number, so tests can pass whole and fractional values alike.
inline QJsonObject percentage(const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("percentage")}, {QStringLiteral("value"), value}};
}

inline QJsonObject score(const QJsonValue &earned, const QJsonValue &outOf)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("score")}, {QStringLiteral("earned"), earned}, {QStringLiteral("outOf"), outOf}};
}

inline QJsonObject schoolEntry(const QString &subject, const QJsonObject &measure)
{
    return QJsonObject{{QStringLiteral("subject"), subject}, {QStringLiteral("notes"), QString()}, {QStringLiteral("measure"), measure}};
}

// A saved record as the service lists it.
inline QJsonObject schoolRecord(const QString &id)
{
    // Has no supersededBy, attachment or replacesId key, so it counts as a current record until a
    // test adds to it.
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("school-records-v1")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("status"), QStringLiteral("saved")},
                       {QStringLiteral("stage"), QStringLiteral("school")},
                       {QStringLiteral("language"), QStringLiteral("en")},
                       {QStringLiteral("title"), QStringLiteral("Term 1")},
                       {QStringLiteral("date"), QStringLiteral("2026-03-27")},
                       {QStringLiteral("period"), QStringLiteral("Term 1")},
                       {QStringLiteral("school"), QStringLiteral("Hillside Primary")},
                       {QStringLiteral("grade"), QStringLiteral("3")},
                       {QStringLiteral("curriculum"), QStringLiteral("CAPS")},
                       {QStringLiteral("notes"), QString()},
                       {QStringLiteral("entries"), QJsonArray{schoolEntry(QStringLiteral("Maths"), percentage(72))}}};
}

// The fixture's record on `date` with the given entries.
inline QJsonObject datedSchoolRecord(const QString &id, const QString &date, const QJsonArray &entries)
{
    // Replaces two existing keys and keeps the rest, so the result differs from the plain record
    // only in date and entries.
    QJsonObject record = schoolRecord(id);
    record.insert(QStringLiteral("date"), date);
    record.insert(QStringLiteral("entries"), entries);
    return record;
}

inline QByteArray pngBytes()
{
    // The 8-byte PNG signature and 10 bytes of filler. It is enough for the signature check but is
    // no decodable image.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("image-data");
}

// A preferences file that can never be written: its folder is a plain file.
inline QString unwritablePreferencesPath(const QString &folder)
{
    // The folder must already exist, or the blocking file can't be created.
    QFile blocker(QDir(folder).filePath(QStringLiteral("blocker")));
    if (blocker.open(QIODevice::WriteOnly))
        blocker.close();
    return QDir(folder).filePath(QStringLiteral("blocker/preferences.ini"));
}
