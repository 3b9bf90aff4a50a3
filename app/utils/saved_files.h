#pragma once

#include <QByteArray>
#include <QString>

// Whether `bytes` is a whole PDF file: "%PDF" at the start and "%%EOF" near the end. A transfer
// cut short keeps the first and loses the second.
bool isWholePdf(const QByteArray &bytes);

// Writes `bytes` into `folder` (made when missing) under `cleanName`, or "<stem> (2).<ext>" and on
// while a name is taken: a temporary file moved to a name that is free, never over a file or a
// link. Gives the path written; throws AppException when nothing could be written.
QString saveUnderFreeName(const QString &folder, const QString &cleanName, const QByteArray &bytes);
