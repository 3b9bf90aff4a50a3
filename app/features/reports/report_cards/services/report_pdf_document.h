#pragma once

#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/shared/print/print_colours.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPdfWriter;
class QTextLayout;

// The asset keys of the three fonts a report document is drawn with.
struct ReportPdfFontFiles
{
    QString display = QStringLiteral("assets/fonts/Kids.ttf");
    QString regular = QStringLiteral("assets/fonts/Sen/Sen-Regular.ttf");
    QString bold = QStringLiteral("assets/fonts/Sen/Sen-Bold.ttf");
};

// The font families of a report document, registered once per process.
struct ReportPdfFonts
{
    QString display;
    QString regular;
    QString bold;

    // Throws AppException naming the first font that did not load.
    static ReportPdfFonts load(const ReportPdfFontFiles &files);

    QFont displayFont(double points) const;
    QFont body(double points) const;
    QFont boldFont(double points) const;
};

// The colours both report documents share.
namespace report_pdf_colors {
inline const QColor kPurple = QColor::fromRgba(PrintColour::reportTitle);
inline const QColor kGreen = QColor::fromRgba(PrintColour::reportPositive);
inline const QColor kGrey = QColor::fromRgba(PrintColour::reportMuted);
inline const QColor kLightPanel = QColor::fromRgba(PrintColour::reportPanel);
inline const QColor kLine = QColor::fromRgba(PrintColour::reportLine);
inline const QColor kHeaderRow = QColor::fromRgba(DashboardColour::slate200);
inline const QColor kText = QColor::fromRgba(PrintColour::reportText);
} // namespace report_pdf_colors

// One paragraph run of a panel: text with its look. Line breaks in the text start new lines.
struct ReportPdfText
{
    QString text;
    QFont font;
    QColor color = report_pdf_colors::kText;
    double spaceBefore = 0;
    double lineSpacing = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    double spaceAfter = 0;
};

// A rounded, bordered box holding paragraphs.
struct ReportPdfPanel
{
    QList<ReportPdfText> items;
    QColor fill = report_pdf_colors::kLightPanel;
    QColor border = report_pdf_colors::kLine;
    double radius = 16;
    double padding = 14;
};

// A bordered table: the first row is the header row (bold, shaded); columns share the width by
// `ratios`.
struct ReportPdfTable
{
    QList<double> ratios;
    QList<QStringList> rows;
    double fontSize = 10;
    double paddingX = 8;
    double paddingY = 8;
    double borderWidth = 0.75;
};

// A table's own colours; each one unset keeps the shared report look.
struct ReportPdfTableLook
{
    std::optional<QColor> headerFill;
    std::optional<QColor> headerTextColor;
    std::optional<double> headerFontSize;
    Qt::Alignment headerAlignment = Qt::AlignLeft;
    std::optional<QColor> borderColor;
    // Fills every second data row (the 2nd, 4th, ...).
    std::optional<QColor> stripeFill;
};

// What the header of a report document shows.
struct ReportPdfHeader
{
    std::optional<QImage> logo;
    std::optional<QImage> avatar;
    QString centreName;
    QString heading;
    QString meta;
    QString studentName;
    QString initials;
};

// Wrapped text measured for a width: the laid-out lines and their offsets from the top.
class ReportPdfTextBlock
{
public:
    struct Line
    {
        const QTextLayout *layout;
        int index;
        double top;
        double height;
        QColor color;
    };

    ReportPdfTextBlock();
    ReportPdfTextBlock(ReportPdfTextBlock &&) noexcept;
    ReportPdfTextBlock &operator=(ReportPdfTextBlock &&) noexcept;
    ~ReportPdfTextBlock();

    const std::vector<Line> &lines() const { return m_lines; }
    double height() const { return m_height; }
    // Draws lines [from, to) with their tops shifted up by the top of line `from`.
    void draw(QPainter &painter, QPointF topLeft, size_t from, size_t to) const;
    void draw(QPainter &painter, QPointF topLeft) const { draw(painter, topLeft, 0, m_lines.size()); }

private:
    friend class ReportPdfDocument;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<Line> m_lines;
    double m_height = 0;
};

// The paper of a document: the reports are A4 portrait with a 28-point margin.
struct ReportPdfPageSetup
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 28;
    // Room kept free above and below the content inside the margins (a running header or footer).
    double topInset = 0;
    double bottomInset = 0;
    // Written as the document's author when not empty.
    QString author;
    // Drawn first on every page, before its content (a watermark).
    std::function<void(QPainter &, const QRectF &page)> pageBackground;
    // Lays the document out and counts its pages without writing a PDF (the first pass of a
    // document whose pages name their total): the same pages as a written one, far cheaper, and
    // finish() gives no bytes.
    bool countPagesOnly = false;
};

// A PDF drawn into memory, one unit a point, with a cursor that runs down the page: blocks that
// do not fit start a new page.
class ReportPdfDocument
{
public:
    static constexpr double kMargin = 28;

    // Throws AppException when the writer cannot be opened.
    ReportPdfDocument(ReportPdfFonts fonts, const QString &title, ReportPdfPageSetup setup = {});
    ~ReportPdfDocument();
    ReportPdfDocument(const ReportPdfDocument &) = delete;
    ReportPdfDocument &operator=(const ReportPdfDocument &) = delete;

    const ReportPdfFonts &fonts() const { return m_fonts; }
    QPainter &painter() { return m_painter; }
    QRectF page() const { return m_page; }
    double left() const { return m_setup.margin; }
    double contentWidth() const { return m_page.width() - 2 * m_setup.margin; }
    double top() const { return m_setup.margin + m_setup.topInset; }
    double bottom() const { return m_page.height() - m_setup.margin - m_setup.bottomInset; }
    double cursor() const { return m_y; }
    double room() const { return bottom() - m_y; }
    bool atPageTop() const { return m_y <= top(); }
    int pageCount() const { return m_pages; }

    // Vertical space between blocks; none at the top of a page.
    void space(double points);
    // Starts a new page unless a block `height` tall fits below the cursor (or the page is empty).
    void keepRoom(double height);
    void newPage();
    // Moves the cursor below a block drawn at it.
    void advance(double height) { m_y += height; }

    ReportPdfTextBlock layoutText(const QList<ReportPdfText> &items, double width) const;
    ReportPdfTextBlock layoutText(const ReportPdfText &item, double width) const
    {
        return layoutText(QList<ReportPdfText>{item}, width);
    }
    void drawBox(const QRectF &box, const QColor &fill, const QColor &border, double radius, double borderWidth = 1);
    double textWidth(const QString &text, const QFont &font) const;
    // One line of text with its top left at `topLeft`.
    void drawTextAt(QPointF topLeft, const QString &text, const QFont &font, const QColor &color);

    // Blocks drawn at the cursor, which moves below them.
    void text(const ReportPdfText &item);
    void header(const ReportPdfHeader &header);
    void table(const ReportPdfTable &table, const ReportPdfTableLook &look = {});
    // A panel moves to a new page when it does not fit; with `mayBreak` it is split between
    // lines instead, so long texts flow on.
    void panel(const ReportPdfPanel &panel, bool mayBreak = false);

    // Ends the document; throws AppException when the writer failed.
    QByteArray finish();

private:
    void beginPage();

    ReportPdfFonts m_fonts;
    ReportPdfPageSetup m_setup;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    // What the painter draws on while only counting pages: it keeps nothing.
    std::unique_ptr<QPaintDevice> m_countingSink;
    QPainter m_painter;
    QRectF m_page;
    double m_y = kMargin;
    int m_pages = 1;
};

// Text rules both report documents follow.
namespace report_pdf {
// "S" without a name; else the first letters of the first one or two words, upper-cased.
QString initials(const QString &name);
// The title without a leading "Kestrova" (else `fallback`), then " for Term <term>" and the year.
QString heading(const QString &title, const std::optional<QString> &term, std::optional<int> year,
                const QString &fallback);
// "Term <term>", the year and the date, joined with " • ".
QString metaLine(const std::optional<QString> &term, std::optional<int> year, const QString &date);
// The learner's name, "term-<term>" and the year as file-name segments before `kind` and ".pdf".
QString fileName(const QString &studentName, const std::optional<QString> &term, std::optional<int> year,
                 const QString &kind);
// The four lines of the points legend, "4  Uitsonderlike prestasie / Exceptional performance" to 1.
const QStringList &legendLines();
// A built-in picture; none for any path outside the compiled-in assets or a picture that does not
// decode.
std::optional<QImage> loadAssetImage(const QString &assetPath);
} // namespace report_pdf
