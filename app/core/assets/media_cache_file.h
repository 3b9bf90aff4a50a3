#pragma once

#include <QByteArray>
#include <QString>

// The working copy of a built-in media asset that a media player opens as a plain file:
// "<application-support>/<folder>/<key>". A copy whose length equals `bytes` is used as it is
// (it survives between runs); any other is rewritten atomically, so an interrupted write never
// leaves a partial file behind. Returns the copy's path; throws AppException on failure.
QString writeMediaCacheFile(const QString &folder, const QString &key, const QByteArray &bytes);
