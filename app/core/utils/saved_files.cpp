/*
 * Checks that downloaded bytes form a complete PDF or zip file, stores bytes under a name not yet
 * taken, and reads a file name out of a response header. The two checks look at the structure at
 * both ends of the data and do not parse the content between. Saving writes a temporary file first
 * and renames it last, so the final name appears only once the bytes have been written. The
 * functions are independent: saving runs neither check and uses the name as given.
 */
#include "core/utils/saved_files.h"

#include "core/app_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

namespace {

constexpr int kMaxSaveCounter = 100000;

QString numberedName(const QString &cleanName, int counter)
{
    // Counter 1 stands for the plain name, so numbering starts at 2: "report.pdf" becomes "report
    // (2).pdf".
    if (counter < 2)
        return cleanName;
    const qsizetype dot = cleanName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden name, not an extension: ".notes" becomes ".notes (2)".
    // Only the last extension is split off, so "a.tar.gz" becomes "a.tar (2).gz".
    const QString stem = dot > 0 ? cleanName.left(dot) : cleanName;
    const QString extension = dot > 0 ? cleanName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(counter).arg(extension);
}

} // namespace

bool isWholePdf(const QByteArray &bytes)
{
    // Writers may follow the marker with line ends, blanks or a little trailing data.
    constexpr qsizetype kTail = 1024;
    if (!bytes.startsWith("%PDF"))
        return false;
    const qsizetype eof = bytes.lastIndexOf("%%EOF");
    // For data shorter than the tail the right-hand side is negative, so a marker at any position
    // passes.
    if (eof < 0 || eof < bytes.size() - kTail)
        return false;
    // An incrementally updated file cut inside a later revision still ends an earlier one with
    // "%%EOF": what follows the marker must not be the start of another revision.
    static const QRegularExpression nextRevision(QStringLiteral("\\d+\\s+\\d+\\s+obj\\b|\\bxref\\b|\\btrailer\\b"));
    if (nextRevision.match(QString::fromLatin1(bytes.mid(eof + 5))).hasMatch())
        return false;
    // The last cross-reference pointer must lead to a table or a stream inside the file.
    const qsizetype pointer = bytes.lastIndexOf("startxref", eof);
    if (pointer < 0)
        return false;
    // The slice ends just before "%%EOF", so nothing but the number and white space may stand
    // between. At most 15 digits keep the conversion within 64 bits.
    static const QRegularExpression offsetPattern(QStringLiteral("^startxref\\s+(\\d{1,15})\\s*$"));
    const QRegularExpressionMatch offset =
        offsetPattern.match(QString::fromLatin1(bytes.mid(pointer, eof - pointer)));
    if (!offset.hasMatch())
        return false;
    const qsizetype target = offset.captured(1).toLongLong();
    if (target <= 0 || target >= pointer)
        return false;
    // A table opens with "xref"; a cross-reference stream is an object and opens like "12 0 obj".
    // The first 32 bytes are enough to see either.
    static const QRegularExpression section(QStringLiteral("^(xref\\b|\\d+\\s+\\d+\\s+obj\\b)"));
    return section.match(QString::fromLatin1(bytes.mid(target, 32))).hasMatch();
}

bool isWholeZip(const QByteArray &bytes)
{
    // The end-of-central-directory record closes every zip file: 22 bytes and its comment.
    constexpr qsizetype kRecord = 22;
    constexpr qsizetype kLongestComment = 0xFFFF;
    if (!bytes.startsWith("PK\x03\x04") || bytes.size() < kRecord)
        return false;
    const qsizetype earliest = std::max<qsizetype>(0, bytes.size() - kRecord - kLongestComment);
    // Searches backwards from the last place the record could start, which is where it lies when
    // there is no comment.
    for (qsizetype at = bytes.size() - kRecord; at >= earliest; --at) {
        if (bytes.at(at) != 'P' || !bytes.mid(at, 4).startsWith("PK\x05\x06"))
            continue;
        const auto byte = [&](qsizetype i) { return static_cast<quint8>(bytes.at(at + i)); };
        // The comment length is stored low byte first: 05 01 means 5 + 256 = 261. The unsigned
        // cast keeps bytes above 127 from turning negative.
        const qsizetype comment = byte(20) | (byte(21) << 8);
        // The signature may also occur by chance inside the comment, so a hit counts only when its
        // length leads exactly to the end; otherwise the search goes on.
        if (at + kRecord + comment == bytes.size())
            return true;
    }
    return false;
}

QString saveUnderFreeName(const QString &folder, const QString &cleanName, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    // Created in the target folder so that the later rename stays within one directory. Until
    // auto-removal is switched off, leaving by an exception deletes it.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".report-card-XXXXXX.part")));
    if (!temporary.open())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), temporary.errorString()));
    // Flushing brings buffered write errors, such as a full disk, to light before the file gets
    // its final name.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), temporary.errorString()));
    // Temporary files are created for the owner alone; the saved file should be readable by others
    // as well.
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    for (int counter = 1; counter <= kMaxSaveCounter; ++counter) {
        const QString target = QDir(folder).filePath(numberedName(cleanName, counter));
        // exists() follows links and reports a dangling one as missing, so links are tested
        // separately.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (temporary.rename(target)) {
            // The object now refers to the renamed file and would delete it on destruction.
            temporary.setAutoRemove(false);
            return target;
        }
        // If the target exists now, another writer took the name after the check and the next
        // number is tried. Otherwise the rename failed for a reason that another number would not
        // cure.
        if (!QFileInfo::exists(target))
            throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), temporary.errorString()));
    }
    throw AppException(QStringLiteral("%1: no free file name for %2").arg(QDir::toNativeSeparators(folder), cleanName));
}

std::optional<QString> dispositionFileName(const QString &header)
{
    static const QRegularExpression pattern(QStringLiteral("filename\\*?=(?:UTF-8'')?\"?([^\";]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).replace(QLatin1String("%20"), QLatin1String(" "));
}
