#pragma once

// Helpers that the shared calendar store's saved copy, refresh and outbox code share.

#include "kit/zori/zori_presentation_cache.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

inline QString scText(const QJsonObject &object, const char *key)
{
    return textOf(object.value(QLatin1String(key)));
}

inline QJsonArray scArray(const QList<QJsonObject> &rows)
{
    QJsonArray out;
    for (const QJsonObject &row : rows)
        out.append(row);
    return out;
}

inline QDateTime scNow()
{
    return QDateTime::fromMSecsSinceEpoch(ZoriPresentationCache::now().count() / 1000);
}
