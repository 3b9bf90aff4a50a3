// The school-report reader: PDFs through Poppler, photos through Qt's image readers, text
// recognition through Tesseract. Loaded by the host on the first report it reads.
#include "report_reader_backend.h"
#include "report_text_rows.h"

#include "platform/libraries/app_library.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSet>

#include <poppler-qt6.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <string>
#include <vector>

namespace {

struct Failure
{
    QString name;
};

using PageRows = std::variant<QVariantList, Failure>;

Failure failed(SchoolReportReadError error)
{
    return Failure{report_reader::errorName(error)};
}

const Failure kTimeLimit{QStringLiteral("timeLimit")};

using Clock = std::chrono::steady_clock;

// The moment one read gives up. Poppler hands its abort check only a QVariant, so the moment
// travels as milliseconds of the steady clock.
struct Deadline
{
    Clock::time_point end;

    bool passed() const { return Clock::now() >= end; }
    qint64 remainingMs() const
    {
        return std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    }
    QVariant payload() const
    {
        return QVariant::fromValue<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(end.time_since_epoch()).count());
    }
    static bool passedFor(const QVariant &payload)
    {
        return Clock::now().time_since_epoch() >= std::chrono::milliseconds(payload.toLongLong());
    }
};

// Tesseract asks OpenMP for a fixed team of threads that spin while they wait for each other: on a
// busy computer one page then takes a minute instead of a second. The OpenMP runtime is already
// running when this library loads (the program's other libraries start it), so its environment
// settings come too late; instead the calling thread lets the runtime size each team by the free
// processors.
void sizeRecognitionTeamsByLoad()
{
    using SetDynamic = void (*)(int);
    if (const auto setDynamic = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic")))
        setDynamic(1);
}

// The image in grey with its text lines turned level. A photo held 2-3 degrees askew puts the cells
// of one table row at heights that differ by more than a line's spacing, so they would be read as
// rows of their own; level, a table's rulings are straight runs that can be told from letters.
Pix *levelledGrey(const QImage &image)
{
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // What is see-through reads as paper, not as the black its colour channels may hold.
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    const QImage grey = opaque.convertToFormat(QImage::Format_Grayscale8);
    Pix *pix = pixCreate(grey.width(), grey.height(), 8);
    if (!pix)
        return nullptr;
    l_uint32 *data = pixGetData(pix);
    const l_int32 wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *source = grey.constScanLine(y);
        l_uint32 *line = data + qsizetype(y) * wordsPerLine;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, source[x]);
    }
    Pix *level = pixDeskew(pix, 0);
    pixDestroy(&pix);
    return level;
}

// Paints the rulings of tables white: straight dark runs longer than any stroke of a letter (half an
// inch, and a twentieth of the page). The recogniser's layout analysis takes ruled cells for pictures
// and drops their text.
void eraseRulings(Pix *grey, int dpi)
{
    const l_int32 length = std::max<l_int32>(dpi / 2, std::max(pixGetWidth(grey), pixGetHeight(grey)) / 20);
    Pix *dark = pixThresholdToBinary(grey, 128);
    Pix *across = dark ? pixOpenBrick(nullptr, dark, length, 1) : nullptr;
    Pix *down = dark ? pixOpenBrick(nullptr, dark, 1, length) : nullptr;
    Pix *lines = across && down ? pixOr(nullptr, across, down) : nullptr;
    Pix *mask = lines ? pixDilateBrick(nullptr, lines, 5, 5) : nullptr;
    if (mask)
        pixPaintThroughMask(grey, mask, 0, 0, 255);
    for (Pix *pix : {dark, across, down, lines, mask})
        pixDestroy(&pix);
}

// Recognises an image's text lines. A new engine for every image: it is never shared across threads.
// `dpi` is the image's resolution: without it the layout analysis guesses one from the letters and,
// on ruled tables, takes the cells for pictures and drops their text.
PageRows recognise(const QImage &image, int page, int dpi, const Deadline &deadline)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return failed(SchoolReportReadError::image);
    Pix *level = levelledGrey(image);
    if (!level)
        return failed(SchoolReportReadError::image);
    const std::unique_ptr<Pix, void (*)(Pix *)> owned(level, [](Pix *pix) { pixDestroy(&pix); });
    eraseRulings(level, dpi);
    sizeRecognitionTeamsByLoad();
    tesseract::TessBaseAPI api;
    // Words are read as printed, not corrected towards a dictionary.
    const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values{"F", "F"};
    if (api.Init(nullptr, "eng+afr", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        return Failure{QStringLiteral("recognition")};
    // One column: a table row is one line across the page, as the rows are read anyway, and the cells of
    // a ruled table are not split into columns of their own (which drops their short cells).
    api.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
    api.SetImage(level);
    api.SetSourceResolution(dpi);
    if (deadline.passed())
        return kTimeLimit;
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(static_cast<int32_t>(std::min<qint64>(deadline.remainingMs(), std::numeric_limits<int32_t>::max())));
    const int recognised = api.Recognize(&monitor);
    if (monitor.deadline_exceeded() || deadline.passed())
        return kTimeLimit;
    if (recognised != 0)
        return Failure{QStringLiteral("recognition")};
    const double width = pixGetWidth(level);
    const double height = pixGetHeight(level);
    QList<RecognisedFragment> fragments;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8)
                continue;
            QString text = QString::fromUtf8(utf8.get());
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            if (text.trimmed().isEmpty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            const QRectF box(left / width, (height - bottom) / height, (right - left) / width, (bottom - top) / height);
            fragments << RecognisedFragment{box, text, it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f};
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return report_text_rows::groupRecognised(fragments, page);
}

// One fragment per line of words that Poppler chains together, in page space with y upwards.
QList<TextFragment> textLayerLines(Poppler::Page &page, double pageHeight)
{
    QList<TextFragment> lines;
    const std::vector<std::unique_ptr<Poppler::TextBox>> words = page.textList();
    QSet<const Poppler::TextBox *> chained;
    for (const auto &word : words) {
        if (Poppler::TextBox *next = word->nextWord())
            chained.insert(next);
    }
    QSet<const Poppler::TextBox *> seen;
    for (const auto &first : words) {
        if (chained.contains(first.get()) || seen.contains(first.get()))
            continue;
        QString text;
        QRectF rect;
        for (Poppler::TextBox *word = first.get(); word && !seen.contains(word); word = word->nextWord()) {
            seen.insert(word);
            text += word->text();
            if (word->hasSpaceAfter())
                text += QLatin1Char(' ');
            rect = rect.isNull() ? word->boundingBox() : rect.united(word->boundingBox());
        }
        lines << TextFragment{QRectF(rect.x(), pageHeight - rect.y() - rect.height(), rect.width(), rect.height()), text};
    }
    return lines;
}

PageRows readPage(Poppler::Document &document, int index, const Deadline &deadline)
{
    const std::unique_ptr<Poppler::Page> page(document.page(index));
    if (!page)
        return failed(SchoolReportReadError::invalid);
    const int number = index + 1;
    const QSizeF size = page->pageSizeF();
    const QString text = page->text(QRectF());
    if (deadline.passed())
        return kTimeLimit;
    if (!text.trimmed().isEmpty()) {
        return report_text_rows::textLayerRows(textLayerLines(*page, size.height()), text, number);
    }
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 || size.height() <= 0)
        return failed(SchoolReportReadError::invalid);
    const double scale = std::min(report_reader::kMaxRenderSide / std::max(size.width(), size.height()),
                                  report_reader::kMaxRenderScale);
    const double dpi = 72 * scale;
    // A page made of millions of drawing operations renders for minutes; the renderer asks between
    // operations whether to stop.
    const QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                             &Deadline::passedFor, deadline.payload());
    if (deadline.passed())
        return kTimeLimit;
    if (image.isNull())
        return failed(SchoolReportReadError::image);
    return recognise(image, number, qRound(dpi), deadline);
}

ReportReadResult readPdf(const QByteArray &data, const Deadline &deadline)
{
    ReportReadResult result;
    result.kind = QStringLiteral("pdf");
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document) {
        result.failure = report_reader::errorName(SchoolReportReadError::invalid);
        return result;
    }
    if (document->isLocked()) {
        result.failure = report_reader::errorName(SchoolReportReadError::locked);
        return result;
    }
    const int count = document->numPages();
    if (count < 1 || count > report_reader::kMaxPages) {
        result.failure = report_reader::errorName(SchoolReportReadError::pages);
        return result;
    }
    document->setPaperColor(Qt::white);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    for (int index = 0; index < count; ++index) {
        PageRows page = readPage(*document, index, deadline);
        if (const auto *failure = std::get_if<Failure>(&page)) {
            result.rows.clear();
            result.failure = failure->name;
            return result;
        }
        result.rows << std::get<QVariantList>(page);
        result.pages = index + 1;
        if (result.rows.size() > report_reader::kMaxRows) {
            result.rows.clear();
            result.failure = report_reader::errorName(SchoolReportReadError::tooLarge);
            return result;
        }
    }
    return result;
}

// The resolution a photo states, carried to the size it is read at; none when it states nothing or
// a figure that would make the picture smaller than a hand or larger than a poster (cameras write
// 72 dpi whatever they photograph).
std::optional<int> statedResolution(const QImage &image, const QSize &fileSize)
{
    static const int unstated = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    const int perMetre = image.dotsPerMeterX();
    if (perMetre <= 0 || perMetre == unstated || fileSize.width() <= 0)
        return std::nullopt;
    const double dpi = perMetre * 0.0254 * image.width() / fileSize.width();
    const double inches = std::max(image.width(), image.height()) / dpi;
    if (!std::isfinite(dpi) || dpi < 70 || inches < 4 || inches > 24)
        return std::nullopt;
    return qRound(dpi);
}

ReportReadResult readPhoto(const QByteArray &data, const Deadline &deadline)
{
    ReportReadResult result;
    result.kind = QStringLiteral("photo");
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        result.failure = report_reader::errorName(SchoolReportReadError::image);
        return result;
    }
    // Decoded straight at the reduced size, never from a thumbnail the file may carry.
    if (std::max(size.width(), size.height()) > report_reader::kMaxPhotoSide)
        reader.setScaledSize(size.scaled(report_reader::kMaxPhotoSide, report_reader::kMaxPhotoSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        result.failure = report_reader::errorName(SchoolReportReadError::image);
        return result;
    }
    result.pages = 1;
    // The stored size as the picture stands once its orientation is applied.
    const QSize upright = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? size.transposed() : size;
    PageRows rows = recognise(image, 1, statedResolution(image, upright).value_or(report_reader::kPhotoResolution), deadline);
    if (const auto *failure = std::get_if<Failure>(&rows))
        result.failure = failure->name;
    else
        result.rows = std::get<QVariantList>(rows);
    return result;
}

class PopplerTesseractReader : public ReportReaderBackend
{
public:
    ReportReadResult read(const QByteArray &data, const QString &mime, std::chrono::milliseconds budget) override
    {
        const Deadline deadline{Clock::now() + budget};
        const bool isPdf = mime == QLatin1String("application/pdf");
        const bool isPhoto = mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/png");
        ReportReadResult result;
        result.kind = isPdf ? QStringLiteral("pdf") : isPhoto ? QStringLiteral("photo") : QStringLiteral("unknown");
        if (data.isEmpty() || data.size() > report_reader::kMaxBytes) {
            result.failure = report_reader::errorName(SchoolReportReadError::tooLarge);
            return result;
        }
        if (isPdf) {
            result = readPdf(data, deadline);
        } else if (isPhoto) {
            result = readPhoto(data, deadline);
        } else {
            result.failure = report_reader::errorName(SchoolReportReadError::invalid);
            return result;
        }
        if (result.ok()) {
            if (const auto error = report_text_rows::checkRowLimits(result.rows)) {
                result.rows.clear();
                result.failure = report_reader::errorName(*error);
            }
        }
        return result;
    }

    QVariantList groupTextLayer(const QList<TextFragment> &fragments, int page) override
    {
        return report_text_rows::groupTextLayer(fragments, page);
    }
    QVariantList textLayerRows(const QList<TextFragment> &lines, const QString &wholeText, int page) override
    {
        return report_text_rows::textLayerRows(lines, wholeText, page);
    }
    QVariantList groupRecognised(const QList<RecognisedFragment> &fragments, int page) override
    {
        return report_text_rows::groupRecognised(fragments, page);
    }
    std::optional<SchoolReportReadError> checkRowLimits(const QVariantList &rows) override
    {
        return report_text_rows::checkRowLimits(rows);
    }
};

} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrovaReportReader(int version)
{
    return app_library::libraryBackend<ReportReaderBackend, PopplerTesseractReader>(version);
}
