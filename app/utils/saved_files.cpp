/*
 * Checks that a PDF arrived whole and saves bytes under a name not yet in use. Saving writes a
 * temporary file first and renames it at the end, so a half-written file never carries the final
 * name.
 */
#include "utils/saved_files.h"

#include "core/app_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

constexpr int kMaxSaveCounter = 100000;

QString numberedName(const QString &cleanName, int counter)
{
    // Counter 1 is the plain name; numbering starts at 2, so "marks.pdf" is followed by "marks
    // (2).pdf".
    if (counter < 2)
        return cleanName;
    const qsizetype dot = cleanName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place, as in ".notes", belongs to the stem and starts no extension.
    const QString stem = dot > 0 ? cleanName.left(dot) : cleanName;
    const QString extension = dot > 0 ? cleanName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(counter).arg(extension);
}

} // namespace

bool isWholePdf(const QByteArray &bytes)
{
    // Writers may follow the marker with line ends, blanks or a little trailing data.
    constexpr qsizetype kTail = 1024;
    return bytes.startsWith("%PDF") && bytes.right(kTail).contains("%%EOF");
}

QString saveUnderFreeName(const QString &folder, const QString &cleanName, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    // Made in the target folder itself, so the later rename need not cross to another file system.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".report-card-XXXXXX.part")));
    if (!temporary.open())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), temporary.errorString()));
    // The flush brings out write errors, such as a full disk, before the file gets its real name.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), temporary.errorString()));
    // Temporary files start out readable by their owner alone.
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    for (int counter = 1; counter <= kMaxSaveCounter; ++counter) {
        const QString target = QDir(folder).filePath(numberedName(cleanName, counter));
        // exists() follows links and is false for a broken one, hence the second test.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (temporary.rename(target)) {
            // Otherwise the destructor would delete the saved file.
            temporary.setAutoRemove(false);
            return target;
        }
        // If the name was taken since the test above, the next number is tried; any other failure
        // ends the save.
        if (!QFileInfo::exists(target))
            throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), temporary.errorString()));
    }
    throw AppException(QStringLiteral("%1: no free file name for %2").arg(QDir::toNativeSeparators(folder), cleanName));
}
