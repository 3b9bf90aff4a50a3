/*
 * Stores report card PDFs in per-learner cache folders, finds them again, saves copies for the
 * user and passes files on to the desktop. Caching and lookup meet only through names: both build
 * the folder with cacheDirectory() and the file prefix from safeKey(cardId), so a change to either
 * must suit both. Problems while writing are thrown, whereas a cached file that is absent or
 * unreadable comes back as no value.
 */
#include "features/reports/report_cards/services/report_card_file_service.h"

#include "core/utils/saved_files.h"

#include "core/app_exception.h"
#include "platform/desktop_files.h"
#include "platform/share_sheet.h"
#include "core/utils/file_name_segment.h"

#include <QCryptographicHash>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const QString kCacheFolder = QStringLiteral("REPORT_CARD_CACHE");
// Far more copies than anyone keeps; stops the search should a folder report every name as taken.

void ensureFolder(const QString &folder)
{
    // mkpath() also succeeds when the folder is already there, so this can run before every write.
    if (!QDir().mkpath(folder))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
}

} // namespace

SavedReportCardFile ReportCardFileService::saveUnderFreeName(const QString &folder, const QString &cleanName,
                                                             const QByteArray &bytes)
{
    // The leading "::" picks the global helper; without it the name would find this method and
    // call itself without end.
    const QString path = ::saveUnderFreeName(folder, cleanName, bytes);
    // The name is read back from the path because the saved file may have gained a number, such as
    // "Card (2).pdf" for "Card.pdf".
    return SavedReportCardFile{path, QFileInfo(path).fileName()};
}

// Works on UTF-16 units, so the length stays the same and a character outside the basic plane
// becomes two underscores. "Ab 1" gives "Ab_1".
QString ReportCardFileService::safeKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                          || u == u'_' || u == u'-';
        key.append(kept ? c : QLatin1Char('_'));
    }
    return key;
}

QString ReportCardFileService::cacheDirectory(const QString &learnerKey)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A long key keeps its start and gains a digest of the whole, so two keys never share a folder
    // and no folder name passes the file system's limit.
    QString key = safeKey(learnerKey);
    if (key.size() > kMaxFileNameSegment) {
        const QByteArray digest = QCryptographicHash::hash(learnerKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
        // The kept start, one underscore and the 16 digest characters add up to exactly
        // kMaxFileNameSegment. The digest is taken from the key before its characters were
        // replaced.
        key = key.left(kMaxFileNameSegment - digest.size() - 1) + QLatin1Char('_') + QString::fromLatin1(digest);
    }
    return QDir(QDir(documents).filePath(kCacheFolder)).filePath(key);
}

QString ReportCardFileService::sanitizeFileName(const QString &name)
{
    return safeDownloadFileName(name.trimmed(), QStringLiteral("pdf"), QStringLiteral("ReportCard.pdf"));
}

QCoro::Task<SavedReportCardFile> ReportCardFileService::cacheDownloadedFile(ReportCardBinaryFile file, QString cardId,
                                                                            QString learnerKey) const
{
    const QString folder = cacheDirectory(learnerKey);
    ensureFolder(folder);
    // The card's key comes first because loadCachedFile() searches by that prefix. Caching the
    // same card under the same file name replaces the earlier copy; a different name adds a second
    // file.
    const QString path = QDir(folder).filePath(safeKey(cardId) + QLatin1Char('_') + sanitizeFileName(file.fileName));
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or short
    // write leaves an earlier copy as it was. The order matters: commit() is reached only once the
    // full size was written.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString()));
    co_return SavedReportCardFile{path, QFileInfo(path).fileName()};
}

QCoro::Task<std::optional<SavedReportCardFile>> ReportCardFileService::loadCachedFile(QString cardId,
                                                                                      QString learnerKey) const
{
    const QDir folder(cacheDirectory(learnerKey));
    if (!folder.exists())
        co_return std::nullopt;
    const QString prefix = safeKey(cardId) + QLatin1Char('_');
    // Several files may share the prefix when the server's file name changed between downloads, so
    // the latest modification time decides. On equal times the one listed first stays.
    std::optional<QFileInfo> newest;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(prefix) || entry.isSymLink() || !entry.isFile())
            continue;
        if (!newest || entry.lastModified() > newest->lastModified())
            newest = entry;
    }
    if (!newest)
        co_return std::nullopt;
    co_return SavedReportCardFile{newest->absoluteFilePath(), newest->fileName()};
}

QCoro::Task<std::optional<QByteArray>> ReportCardFileService::loadCachedBytes(QString cardId, QString learnerKey) const
{
    const std::optional<SavedReportCardFile> cached = co_await loadCachedFile(cardId, learnerKey);
    if (!cached)
        co_return std::nullopt;
    QFile file(cached->path);
    // The file can vanish or be locked after the lookup; that counts as not cached, so the caller
    // sees one kind of miss.
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so without this check a partly read PDF would
    // pass as whole. An empty file that reads without error gives empty bytes, not a missing
    // value.
    if (file.error() != QFileDevice::NoError)
        co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<SavedReportCardFile> ReportCardFileService::saveDownloadedFile(ReportCardBinaryFile file,
                                                                          QString extension) const
{
    // Other types get a default name that matches their extension, such as "Download.xlsx" for
    // "xlsx".
    const QString cleanName = extension == QLatin1String("pdf")
                                  ? sanitizeFileName(file.fileName)
                                  : safeDownloadFileName(file.fileName.trimmed(), extension,
                                                         QStringLiteral("Download.") + extension);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is required even when Downloads exists, and this check runs before anything is
    // written.
    if (documents.isEmpty())
        throw AppException(QStringLiteral("Unable to save report card PDF: this computer has no Documents folder"));
    QStringList folders;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        folders << downloads;
    // Where both locations are the same folder it is tried once.
    if (!folders.contains(documents))
        folders << documents;

    QString lastError;
    for (const QString &folder : folders) {
        try {
            // The first folder that takes the file ends the call. An AppException moves on to the
            // next folder, while any other exception leaves the method at once.
            co_return saveUnderFreeName(folder, cleanName, file.bytes);
        } catch (const AppException &error) {
            lastError = error.message();
        }
    }
    // Reached when no folder took the file; the message carries the reason given by the last one
    // tried.
    throw AppException(QStringLiteral("Unable to save report card PDF: ") + lastError);
}

QCoro::Task<> ReportCardFileService::openFile(QString path) const
{
    try {
        // Awaited inside the try block so that a failure arriving later is also caught and gets
        // the prefix the user sees.
        co_await DesktopFiles::openFile(path);
    } catch (const AppException &error) {
        throw AppException(QStringLiteral("Could not open report card PDF: ") + error.message());
    }
}

QCoro::Task<> ReportCardFileService::revealFile(QString path) const
{
    try {
        co_await DesktopFiles::revealFile(path);
    } catch (const AppException &error) {
        throw AppException(QStringLiteral("Could not reveal report card PDF: ") + error.message());
    }
}

QCoro::Task<> ReportCardFileService::shareFile(QString path, std::optional<QString> text, QWidget *parent) const
{
    // Errors from the share sheet pass through unchanged, without a prefix as in openFile() and
    // revealFile().
    co_await ShareSheet::shareFile(std::move(path), std::move(text), parent);
}
