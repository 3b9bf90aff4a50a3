// The school-report reader: PDFs through Poppler, photos through Qt's image readers, text
// recognition through Tesseract. Loaded by the host on the first report it reads.
#include "report_reader_backend.h"
#include "report_text_rows.h"

#include "platform/libraries/app_library.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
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

// Recognises an image's text lines. A new engine for every image: it is never shared across threads.
PageRows recognise(const QImage &image, int page)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() < 1 || rgba.height() < 1)
        return failed(SchoolReportReadError::image);
    sizeRecognitionTeamsByLoad();
    tesseract::TessBaseAPI api;
    // Words are read as printed, not corrected towards a dictionary.
    const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values{"F", "F"};
    if (api.Init(nullptr, "eng+afr", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        return Failure{QStringLiteral("recognition")};
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(rgba.constBits(), rgba.width(), rgba.height(), 4, static_cast<int>(rgba.bytesPerLine()));
    if (api.Recognize(nullptr) != 0)
        return Failure{QStringLiteral("recognition")};
    const double width = rgba.width();
    const double height = rgba.height();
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

PageRows readPage(Poppler::Document &document, int index)
{
    const std::unique_ptr<Poppler::Page> page(document.page(index));
    if (!page)
        return failed(SchoolReportReadError::invalid);
    const int number = index + 1;
    const QSizeF size = page->pageSizeF();
    const QString text = page->text(QRectF());
    if (!text.trimmed().isEmpty()) {
        return report_text_rows::textLayerRows(textLayerLines(*page, size.height()), text, number);
    }
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 || size.height() <= 0)
        return failed(SchoolReportReadError::invalid);
    const double scale = std::min(report_reader::kMaxRenderSide / std::max(size.width(), size.height()),
                                  report_reader::kMaxRenderScale);
    const QImage image = page->renderToImage(72 * scale, 72 * scale);
    if (image.isNull())
        return failed(SchoolReportReadError::image);
    return recognise(image, number);
}

ReportReadResult readPdf(const QByteArray &data)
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
        PageRows page = readPage(*document, index);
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

ReportReadResult readPhoto(const QByteArray &data)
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
    PageRows rows = recognise(image, 1);
    if (const auto *failure = std::get_if<Failure>(&rows))
        result.failure = failure->name;
    else
        result.rows = std::get<QVariantList>(rows);
    return result;
}

class PopplerTesseractReader : public ReportReaderBackend
{
public:
    ReportReadResult read(const QByteArray &data, const QString &mime) override
    {
        const bool isPdf = mime == QLatin1String("application/pdf");
        const bool isPhoto = mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/png");
        ReportReadResult result;
        result.kind = isPdf ? QStringLiteral("pdf") : isPhoto ? QStringLiteral("photo") : QStringLiteral("unknown");
        if (data.isEmpty() || data.size() > report_reader::kMaxBytes) {
            result.failure = report_reader::errorName(SchoolReportReadError::tooLarge);
            return result;
        }
        if (isPdf) {
            result = readPdf(data);
        } else if (isPhoto) {
            result = readPhoto(data);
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
