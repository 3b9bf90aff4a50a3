#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <optional>

// Why a school report could not be read. The caller only ever learns that it failed.
enum class SchoolReportReadError { invalid, tooLarge, locked, pages, image };

// A line of a PDF's text layer: its rectangle in page space (points, y grows upwards) and its text.
struct TextFragment
{
    QRectF rect;
    QString text;
};

// A line the recogniser found: its box relative to the image (0…1, origin at the lower left).
struct RecognisedFragment
{
    QRectF box;
    QString text;
    float confidence = 0;
};

// The outcome of one read: the report's rows (maps with "text", "page", "method" and, on recognised
// rows, "confidence"), or why it failed. A plain value, so that nothing is thrown across the
// library's boundary.
struct ReportReadResult
{
    QVariantList rows;
    // Set when the read failed; "recognition" when the text recogniser itself failed.
    QString failure;
    // "pdf" or "photo" once the kind is known, and the pages read.
    QString kind;
    int pages = 0;

    bool ok() const { return failure.isEmpty(); }
};

// The report reader in its own library (Poppler, Tesseract and Leptonica are mapped only once a
// report is read), loaded through app_library with the entry "kestrovaReportReader".
class ReportReaderBackend
{
public:
    virtual ~ReportReaderBackend() = default;

    // Reads a PDF ("application/pdf") or a photo ("image/jpeg", "image/png") into rows. Safe to call
    // from any one thread at a time per call; it keeps nothing between calls. Rendering and
    // recognition stop once `budget` has passed, and the read then fails with "timeLimit".
    virtual ReportReadResult read(const QByteArray &data, const QString &mime, std::chrono::milliseconds budget) = 0;

    // The row builders' grouping, over plain fragments.
    virtual QVariantList groupTextLayer(const QList<TextFragment> &fragments, int page) = 0;
    // A text-layer page's rows from its line fragments as the PDF gives them: each trimmed, dropped
    // when blank or without a finite area, then grouped; with none left, `wholeText` line by line.
    virtual QVariantList textLayerRows(const QList<TextFragment> &lines, const QString &wholeText, int page) = 0;
    virtual QVariantList groupRecognised(const QList<RecognisedFragment> &fragments, int page) = 0;
    // The limits of a whole reply: too many rows or too much text.
    virtual std::optional<SchoolReportReadError> checkRowLimits(const QVariantList &rows) = 0;
};

namespace report_reader {
inline constexpr const char *kLibraryName = "kestrova_report_reader";
inline constexpr const char *kEntry = "kestrovaReportReader";
inline constexpr qsizetype kMaxBytes = 10485760;
inline constexpr int kMaxPages = 12;
inline constexpr int kMaxRows = 1500;
inline constexpr int kMaxCharacters = 120000;
inline constexpr int kMaxRowCharacters = 2000;
inline constexpr int kMaxPhotoSide = 2400;
inline constexpr double kMaxRenderSide = 2000;
inline constexpr double kMaxRenderScale = 2.5;
// The app stops waiting for a report after 90 s; the reader gives up a little before, so that the
// host never answers "busy" for longer than the app waits.
inline constexpr std::chrono::milliseconds kReadBudget{80000};
// What the recogniser is told of a photo that states no believable resolution of its own.
inline constexpr int kPhotoResolution = 200;

inline QString errorName(SchoolReportReadError error)
{
    switch (error) {
    case SchoolReportReadError::invalid: return QStringLiteral("invalid");
    case SchoolReportReadError::tooLarge: return QStringLiteral("tooLarge");
    case SchoolReportReadError::locked: return QStringLiteral("locked");
    case SchoolReportReadError::pages: return QStringLiteral("pages");
    case SchoolReportReadError::image: return QStringLiteral("image");
    }
    return QStringLiteral("invalid");
}
} // namespace report_reader
