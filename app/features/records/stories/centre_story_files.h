/*
 * Small inline checks on map values, slugs and paths, plus one file writer; they keep no state
 * besides a compiled pattern.
 */
#pragma once

// Helpers that the centre story repository's reading, saving and path code share.

#include "core/app_exception.h"
#include "features/records/stories/story_text.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

inline bool csrHasValue(const QVariantMap &json, const QString &key)
{
    const auto it = json.constFind(key);
    return it != json.cend() && it->isValid() && !it->isNull();
}

// A list value; none when absent or null; TypeError when present but not a list.
inline std::optional<QVariantList> csrListOf(const QVariantMap &json, const QString &key)
{
    if (!csrHasValue(json, key))
        return std::nullopt;
    const QVariant value = json.value(key);
    // A QStringList counts as a list too; toList() turns both kinds into a QVariantList.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        throw TypeError(QStringLiteral("\"%1\" must be a list.").arg(key));
    return value.toList();
}

inline bool csrIsBlank(const QString &text)
{
    return story_text::trim(text).isEmpty();
}

inline void csrWriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces the target only on commit(), so a failed
    // open or write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
}

inline bool csrValidSlug(const QString &slug)
{
    // The whole slug must match, so an empty one, a dot or a path separator is refused.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+")));
    return pattern.match(slug).hasMatch();
}

inline bool csrInside(const QString &root, const QString &path)
{
    // The added slash keeps "/x/AB" from counting as inside "/x/A"; the root itself is not inside
    // either. `root` must already be a clean path, since only `path` is cleaned here.
    return QDir::cleanPath(path).startsWith(root + u'/');
}
