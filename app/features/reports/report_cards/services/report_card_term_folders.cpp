// Report card PDFs saved into the centre's term folders under Documents.

#include "features/reports/report_cards/services/report_card_file_service.h"

#include "core/utils/saved_files.h"
#include "features/reports/report_cards/services/report_pdf_document.h"

#include "core/app_exception.h"
#include "platform/desktop_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// kOutsideExportRoot spells this folder name out, so a rename has to change both.
const QString kExportRoot = QStringLiteral("Kestrova Reports");
const QString kCentreUnconfirmed = QStringLiteral("The report Centre must be confirmed before saving.");
const QString kBadTermOrYear = QStringLiteral("Choose Term 1\u20134 and a valid year before saving reports.");
const QString kNotAPdf = QStringLiteral("The downloaded report is not a PDF. Retry the download.");
const QString kFileChanged = QStringLiteral("The saved file changed. Choose another export location.");
const QString kOutsideExportRoot =
    QStringLiteral("The report folder leads outside \"Kestrova Reports\". Choose another export location.");
const QString kFolderMissing = QStringLiteral("The saved report folder is no longer available.");
const QString kFolderNotOpened = QStringLiteral("The report folder could not be opened. Open it from your file manager.");
// Applies to each name part separately. With a student and a type of 60 characters each and a
// 19-digit revision, the file name comes to 174 characters, below the 255 that common file systems
// allow.
constexpr int kMaxExportName = 60;

// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals. The reference lets the setter write to the same object that documentsFolder
// reads.
std::optional<QString> &documentsOverride()
{
    static std::optional<QString> folder;
    return folder;
}

// Ten hex digits are 40 bits of the hash: enough to keep names apart, but no proof of equality.
// That is why an existing file is still compared byte by byte.
QString shortDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(10));
}

// The fallback covers text of which nothing remains, such as "" or "...". Text in another script
// does remain, as underscores, and so does not trigger it.
QString exportNameOr(const QString &text, const QString &fallback)
{
    const QString safe = ReportCardFileService::safeExportName(text);
    return safe.isEmpty() ? fallback : safe;
}

// The added slash keeps a sibling out: "/docs/Reports2" is not under "/docs/Reports". The root
// itself does not count as under itself either.
bool isUnder(const QString &path, const QString &root)
{
    return path.startsWith(root + QLatin1Char('/'));
}

// Creates the folders below `root` one by one. A folder met on the way (a link included) must
// resolve inside the root, so a planted link never carries the export elsewhere.
QString makeFolders(const QString &root, const QStringList &components)
{
    if (!QDir().mkpath(root))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(root)));
    // Resolved only after mkpath, because canonicalFilePath is empty for a path that does not
    // exist. Links above the root are resolved on both sides of the later comparison, so a
    // redirected Documents folder still works.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QString folder = root;
    for (const QString &component : components) {
        folder = QDir(folder).filePath(component);
        // Checks the path as text before anything is created, so a ".." component cannot make a
        // folder outside the root.
        if (!isUnder(QDir::cleanPath(folder), QDir::cleanPath(root)))
            throw AppException(kOutsideExportRoot);
        // exists() follows links and is false for a broken one, hence the separate link test. A
        // broken link is not created over; its canonical path is empty, so the next check refuses
        // it.
        if (!QFileInfo(folder).isSymLink() && !QFileInfo::exists(folder) && !QDir().mkdir(folder))
            throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
        const QFileInfo made(folder);
        if (!isUnder(made.canonicalFilePath(), canonicalRoot))
            throw AppException(kOutsideExportRoot);
        if (!made.isDir())
            throw AppException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    }
    return folder;
}

std::optional<QByteArray> readExisting(const QString &path)
{
    const QFileInfo info(path);
    // No value means the path is free. A broken link reports that it does not exist, so it needs
    // its own test to count as occupied.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // A link or anything but a plain file is not ours to compare or replace.
    if (info.isSymLink() || !info.isFile())
        throw AppException(kFileChanged);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

} // namespace

// The result may be empty when the system offers no such folder; saveInTermFolder checks for that
// before building a path.
QString ReportCardFileService::documentsFolder()
{
    if (documentsOverride())
        return *documentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Passing nullopt brings back the system's own folder.
void ReportCardFileService::setDocumentsFolderForTesting(std::optional<QString> folder)
{
    documentsOverride() = std::move(folder);
}

QString ReportCardFileService::safeExportName(const QString &text)
{
    QString replaced;
    replaced.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters, digits and four marks survive, each other UTF-16 unit becoming one
        // underscore. Path separators are replaced too, so a name can never add a folder level.
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                          || u == u' ' || u == u'.' || u == u'_' || u == u'-';
        replaced.append(kept ? c : QLatin1Char('_'));
    }
    // "..Term/1  report." has become "..Term_1  report." by now; collapsing the spaces and then
    // stripping the outer dots gives "Term_1 report". Stripping the dots rules out "." and ".." as
    // folder names.
    QString safe = replaced.simplified();
    qsizetype start = 0;
    qsizetype end = safe.size();
    while (start < end && safe.at(start) == QLatin1Char('.'))
        ++start;
    while (end > start && safe.at(end - 1) == QLatin1Char('.'))
        --end;
    return safe.mid(start, end - start).left(kMaxExportName);
}

// `check` runs again between the steps, and since its result is ignored, only an exception from it
// stops the save. The body never awaits, so the work runs in one go on the calling thread.
QCoro::Task<SavedReportCardFile> ReportCardFileService::saveInTermFolder(QByteArray bytes, QString centreId,
                                                                         std::optional<QString> centreName,
                                                                         ReportCheck check, QString reportId,
                                                                         QString reportType, qint64 revision,
                                                                         QString studentName, QString tenantId,
                                                                         QString term, qint64 year) const
{
    check();
    if (tenantId.trimmed().isEmpty() || centreId.trimmed().isEmpty())
        throw AppException(kCentreUnconfirmed);
    // The term goes into the folder name unchanged, so it must be exactly one digit: "2" passes, "
    // 2" and "Term 2" do not.
    const bool termOk = term.size() == 1 && term.at(0) >= QLatin1Char('1') && term.at(0) <= QLatin1Char('4');
    if (!termOk || year < 1900 || year > 2200)
        throw AppException(kBadTermOrYear);
    if (!isWholePdf(bytes))
        throw AppException(kNotAPdf);

    const QString documents = documentsFolder();
    if (documents.isEmpty())
        throw AppException(QStringLiteral("Unable to save report card PDF: this computer has no Documents folder"));
    check();
    // The JSON array keeps the two ids apart: "ab" with "c" and "a" with "bc" would both join to
    // "abc", but give different arrays. The digest of this key separates centres that share a
    // display name.
    const QString centreKey = QString::fromUtf8(QJsonDocument(QJsonArray{tenantId, centreId}).toJson(QJsonDocument::Compact));
    const QString centreFolder = exportNameOr(centreName.value_or(QStringLiteral("Centre")), QStringLiteral("Centre"))
                                 + QLatin1Char('-') + shortDigest(centreKey.toUtf8());
    const QString typeName = exportNameOr(reportType, QStringLiteral("report"));
    const QString folder = makeFolders(QDir(documents).filePath(kExportRoot),
                                       {centreFolder, QString::number(year), QStringLiteral("Term ") + term, typeName});
    check();

    // The name depends on the report id, the revision and the content. Saving the same export
    // again leads to the same path, while changed bytes or a new revision get a file of their own.
    const QString fileName = exportNameOr(studentName, QStringLiteral("Student")) + QStringLiteral(" -- ") + typeName
                             + QStringLiteral(" -- ") + shortDigest(reportId.toUtf8()) + QStringLiteral("-r")
                             + QString::number(revision) + QLatin1Char('-') + shortDigest(bytes)
                             + QStringLiteral(".pdf");
    const QString path = QDir(folder).filePath(fileName);
    if (const std::optional<QByteArray> existing = readExisting(path)) {
        check();
        // Equal bytes mean the export is already there, so its path is returned without writing.
        // Other bytes under a name that contains the content digest mean the file was altered, and
        // it is left as it is.
        if (*existing != bytes)
            throw AppException(kFileChanged);
        co_return SavedReportCardFile{path, fileName};
    }

    check();
    // QSaveFile writes to a temporary file and moves it to `path` on commit. If an exception
    // leaves this function first, the destructor discards the temporary file, so no partial PDF
    // appears under the final name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString()));
    // A stop now, or a file that appeared meanwhile, leaves nothing of this export behind.
    check();
    // commit() would replace a file at this path, so the path is looked at once more just before
    // it.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        out.cancelWriting();
        throw AppException(kFileChanged);
    }
    if (!out.commit())
        throw AppException(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString()));
    co_return SavedReportCardFile{path, fileName};
}

QCoro::Task<> ReportCardFileService::openDirectory(QString path) const
{
    if (!QFileInfo(path).isDir())
        throw AppException(kFolderMissing);
    // Only AppException is reworded into advice the user can follow; any other exception passes
    // through unchanged.
    try {
        co_await DesktopFiles::openFile(path);
    } catch (const AppException &) {
        throw AppException(kFolderNotOpened);
    }
}
