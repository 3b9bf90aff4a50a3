#pragma once

#include "features/reports/report_cards/models/report_card_record.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// Throws when the work must stop (the signed-in account or centre changed). Report actions call it
// before they start and after every wait; once it throws, nothing more is sent or written.
using ReportCheck = std::function<void()>;

// A report card PDF written to or found on this computer.
struct SavedReportCardFile
{
    QString path;
    QString fileName;

    friend bool operator==(const SavedReportCardFile &, const SavedReportCardFile &) = default;
};

// Report card PDFs on this computer: a per-learner cache under Documents from which a card opens
// again offline, and copies saved where the user finds them, never over another file. Holds no
// state; failures are AppExceptions whose message the screen shows.
class ReportCardFileService
{
public:
    QCoro::Task<SavedReportCardFile> cacheDownloadedFile(ReportCardBinaryFile file, QString cardId,
                                                         QString learnerKey) const;
    // The newest cached file of the card.
    QCoro::Task<std::optional<SavedReportCardFile>> loadCachedFile(QString cardId, QString learnerKey) const;
    QCoro::Task<std::optional<QByteArray>> loadCachedBytes(QString cardId, QString learnerKey) const;
    // Into Downloads, else Documents, under the first free name ending in ".<extension>".
    QCoro::Task<SavedReportCardFile> saveDownloadedFile(ReportCardBinaryFile file,
                                                        QString extension = QStringLiteral("pdf")) const;
    QCoro::Task<> openFile(QString path) const;
    QCoro::Task<> revealFile(QString path) const;
    QCoro::Task<> shareFile(QString path, std::optional<QString> text = std::nullopt,
                            QWidget *parent = nullptr) const;

    // Saves a card's PDF into the centre's tree under Documents: "Kestrova Reports" / centre /
    // year / "Term <d>" / report type. The name carries the card, its revision and a digest of the
    // bytes, so saving the same file again writes nothing and a changed file is never replaced.
    // Refusals are AppExceptions raised before anything is written.
    QCoro::Task<SavedReportCardFile> saveInTermFolder(QByteArray bytes, QString centreId,
                                                      std::optional<QString> centreName, ReportCheck check,
                                                      QString reportId, QString reportType, qint64 revision,
                                                      QString studentName, QString tenantId, QString term,
                                                      qint64 year) const;
    // Opens a saved report folder in the file manager.
    QCoro::Task<> openDirectory(QString path) const;

    // The folder of "Kestrova Reports": the documents folder unless a test set another.
    static QString documentsFolder();
    static void setDocumentsFolderForTesting(std::optional<QString> folder);
    // Letters, digits, blanks, ".", "_" and "-" kept, anything else "_"; blanks collapsed, trimmed,
    // no dots at either end, at most 60 characters.
    static QString safeExportName(const QString &text);

    // Writes `bytes` into `folder` (made when missing) under `cleanName`, or "<stem> (2).<ext>" and
    // on while a name is taken: a temporary file moved to a name that is free, never over a file.
    static SavedReportCardFile saveUnderFreeName(const QString &folder, const QString &cleanName, const QByteArray &bytes);

    // The learner's cache folder (not created).
    static QString cacheDirectory(const QString &learnerKey);
    // A server's name for a card's PDF made safe to save (safeDownloadFileName, "ReportCard.pdf").
    static QString sanitizeFileName(const QString &name);
    // Only ASCII letters, digits, "_" and "-"; every other character becomes "_".
    static QString safeKey(const QString &text);
};
