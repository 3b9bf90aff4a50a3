#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whether `bytes` is a whole PDF file: "%PDF" at the start, "%%EOF" near the end with no later
// revision begun after it, and the last "startxref" pointing at a cross-reference table or stream
// inside the file. A transfer cut short keeps the first and loses the rest.
bool isWholePdf(const QByteArray &bytes);

// Whether `bytes` is a whole zip file (an Excel workbook is one): a local file header at the start
// and the end-of-central-directory record, with its comment, exactly at the end.
bool isWholeZip(const QByteArray &bytes);

// Writes `bytes` into `folder` (made when missing) under `cleanName`, or "<stem> (2).<ext>" and on
// while a name is taken: a temporary file moved to a name that is free, never over a file or a
// link. Gives the path written; throws AppException when nothing could be written.
QString saveUnderFreeName(const QString &folder, const QString &cleanName, const QByteArray &bytes);

// The file name a "content-disposition" header gives: the first "filename=" or "filename*=" in any
// letter case, an optional "UTF-8''" and quote, then the name up to a quote or ";", with "%20" read
// as a blank and nothing else decoded or trimmed. None when the header names no file. The name is
// the server's: it reaches the disk only through a sanitising save.
std::optional<QString> dispositionFileName(const QString &header);
