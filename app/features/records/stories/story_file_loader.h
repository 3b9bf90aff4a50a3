#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Reads a story file (".TXT", ".SPL", ".BGP") whole, as text.
class StoryFileLoader
{
public:
    // A path beginning with "assets/" is a key of the built-in asset bundle (read through its
    // text cache); any other path names a device file, and falls back to the bundle when no such
    // file exists. Device files are decoded as strict UTF-8 and handed over unchanged.
    // Throws ArgumentError "Path cannot be empty", the bundle's AppException for a missing asset,
    // AppException when a device file cannot be read, FormatException for invalid UTF-8.
    static QCoro::Task<QString> loadText(QString path);

    // A device file's bytes. Throws AppException naming the path when it cannot be opened or read.
    static QByteArray readDeviceFile(const QString &path);
};
