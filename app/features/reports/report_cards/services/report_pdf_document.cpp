/*
 * Lays out and paints a report as a PDF in memory, with one unit equal to one point. Fonts are
 * resolved first, then the document opens its writer and painter, and each drawing method measures
 * its content, makes room, draws at the cursor `m_y` and moves the cursor down. Page breaks all go
 * through newPage, which counts pages and repaints the background. In counting mode the same
 * layout runs against the writer while the drawing is discarded, so the page count comes from the
 * same measurements. Calling finish ends painting and yields the bytes; the functions at the end
 * prepare names, headings and pictures for the reports.
 */
#include "features/reports/report_cards/services/report_pdf_document.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/print/print_colours.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QHash>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

// Paints nothing: a page-counting pass lays its text out against the PDF writer and draws here,
// which costs far less than writing a PDF (or recording the drawing) that is thrown away.
class DiscardingPaintEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating missing ones, which would cost work for
    // output nobody sees.
    DiscardingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Must return true, or QPainter refuses to start on this device.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Overridden because the base class would turn the glyphs into shapes and draw those.
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }
};

// A page of the given size in points, at 72 dots an inch like the PDF writer.
class DiscardingPaintDevice : public QPaintDevice
{
public:
    explicit DiscardingPaintDevice(QSizeF points) : m_points(points) {}
    ~DiscardingPaintDevice() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // QPainter takes its coordinate system and font scaling from these answers, so they have to
    // describe the same page as the writer.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return int(m_points.width());
        case PdmHeight:
            return int(m_points.height());
        // Points become millimetres at 72 points to 25.4 mm, cut to a whole number: 595 points
        // wide gives 209.9 and so 209.
        case PdmWidthMM:
            return int(m_points.width() * 25.4 / 72);
        case PdmHeightMM:
            return int(m_points.height() * 25.4 / 72);
        // Logical and physical resolution are both 72, the value the constructor sets on the
        // writer, so a point size means the same on either device.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt expects the ratio here as an integer multiplied by its own fixed scale, not as a
        // plain 1.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSizeF m_points;
    // Mutable because paintEngine is const but has to hand out a pointer through which the engine
    // can be changed.
    mutable DiscardingPaintEngine m_engine;
};

const QColor kHeaderFill = QColor::fromRgba(PrintColour::reportHeaderFill);
const QColor kHeaderBorder = QColor::fromRgba(PrintColour::reportHeaderBorder);
const QColor kCardFill = QColor::fromRgba(PrintColour::reportCardFill);
const QColor kCardBorder = QColor::fromRgba(PrintColour::reportCardBorder);
const QColor kAvatarRing = QColor::fromRgba(PrintColour::reportAvatarRing);

// The header's fixed measures, in points. The text column gets the width they leave over, so
// enlarging one of them narrows the text.
constexpr double kHeaderPadding = 18;
constexpr double kLogoSize = 72;
constexpr double kHeaderGap = 16;
constexpr double kCardWidth = 136;
constexpr double kCardPadding = 10;
constexpr double kAvatarSize = 68;
// Decoded width of the logo and avatar: sharp at the printed size, small in the file.
constexpr int kPictureDecodeWidth = 256;

// Asks the font database for a real face of bold weight or heavier. Without one, Qt would thicken
// the regular face artificially.
bool hasBoldFace(const QString &family)
{
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.cbegin(), styles.cend(),
                       [&](const QString &style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

// Each font file is added to the font database once per process; a failure is remembered too.
QString registeredFamily(const QString &key)
{
    static QHash<QString, QString> s_families;
    // An empty family found here means an earlier failure, which is returned again without another
    // attempt at loading.
    if (const auto known = s_families.constFind(key); known != s_families.constEnd())
        return *known;
    const ReportPdfFontFiles builtIn;
    QString family;
    // The built-in keys are served by the lesson fonts, already bundled under family names.
    // Regular and bold share one text family and differ only in the weight set in boldFont.
    if (key == builtIn.display || key == builtIn.regular || key == builtIn.bold) {
        LessonFonts::ensureRegistered();
        if (key == builtIn.display)
            family = LessonFonts::bundledDisplayFamily();
        else
            family = LessonFonts::bundledTextFamily();
        // Clearing the family makes ReportPdfFonts::load fail instead of letting a report print
        // with a made-up bold.
        if (key == builtIn.bold && !family.isEmpty() && !hasBoldFace(family))
            family.clear();
    } else {
        QByteArray bytes;
        // A font that cannot be loaded leaves `bytes` empty, which leads to id -1 and an empty
        // family. The caller decides whether that is an error.
        try {
            bytes = AssetManifestCache::loadAsset(key);
        } catch (const AppException &) {
        }
        const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    s_families.insert(key, family);
    return family;
}

// Qt's writer has no author field. Its information dictionary names the producer as a text of a
// known length; an author entry padded to the same length takes its place, so every byte offset
// of the file stays valid. An author too long to fit is left out.
QByteArray withAuthor(QByteArray bytes, const QString &author)
{
    // The text is sought as the file holds it: a byte order mark, then two bytes for each
    // character, high byte first.
    QByteArray producer = "/Producer (\xFE\xFF";
    const QString version = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
    for (const QChar c : version) {
        producer.append(char(c.unicode() >> 8));
        producer.append(char(c.unicode() & 0xFF));
    }
    producer.append(')');
    const qsizetype at = bytes.indexOf(producer);
    // If the entry is not found in this form, the file is returned unchanged and simply has no
    // author.
    if (at < 0)
        return bytes;
    // With a version text of 8 characters the producer entry takes 11 + 2 + 16 + 1 = 30 bytes. The
    // author entry needs 10 bytes for its frame, which leaves 20 for the name, counting each
    // escaping backslash.
    QByteArray entry = "/Author (";
    for (const QChar c : author) {
        const char ch = c.toLatin1();
        // Parentheses and backslashes delimit or escape text in a PDF string, so they get a
        // backslash in front. A character outside Latin-1 converts to 0 and is written as a
        // question mark.
        if (ch == '(' || ch == ')' || ch == '\\')
            entry.append('\\');
        entry.append(ch ? ch : '?');
    }
    entry.append(')');
    if (entry.size() > producer.size())
        return bytes;
    // The padding goes after the closing parenthesis, where a PDF dictionary allows blanks, so it
    // does not become part of the name.
    entry.append(QByteArray(producer.size() - entry.size(), ' '));
    bytes.replace(at, producer.size(), entry);
    return bytes;
}

QFont fontOf(const QString &family, double points, QFont::Weight weight)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(weight);
    // Without hinting, glyph widths are not fitted to the coarse grid of 72 dots an inch, and the
    // measured text scales evenly.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A letter spacing that is set, even the normal 100 %, turns ligatures off: a ligature glyph
    // ("ff") has no character of its own in the file, so copying or searching the text lost it.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return font;
}

} // namespace

// All three families must resolve; the first that does not ends the load with an exception naming
// its key. A returned set therefore has no empty family.
ReportPdfFonts ReportPdfFonts::load(const ReportPdfFontFiles &files)
{
    ReportPdfFonts fonts;
    const auto need = [](const QString &key) {
        const QString family = registeredFamily(key);
        if (family.isEmpty())
            throw AppException(QStringLiteral("Unable to load font asset: \"%1\".").arg(key));
        return family;
    };
    fonts.display = need(files.display);
    fonts.regular = need(files.regular);
    fonts.bold = need(files.bold);
    return fonts;
}

QFont ReportPdfFonts::displayFont(double points) const { return fontOf(display, points, QFont::Normal); }
QFont ReportPdfFonts::body(double points) const { return fontOf(regular, points, QFont::Normal); }
QFont ReportPdfFonts::boldFont(double points) const { return fontOf(bold, points, QFont::Bold); }

// These members are defined where QTextLayout is a complete type, as destroying the owned layouts
// requires it. A move keeps the lines' raw layout pointers valid, since the layouts stay at their
// place on the heap.
ReportPdfTextBlock::ReportPdfTextBlock() = default;
ReportPdfTextBlock::ReportPdfTextBlock(ReportPdfTextBlock &&) noexcept = default;
ReportPdfTextBlock &ReportPdfTextBlock::operator=(ReportPdfTextBlock &&) noexcept = default;
ReportPdfTextBlock::~ReportPdfTextBlock() = default;

// Draws the lines from `from` up to but not including `to`. Their stored tops are shifted so that
// the first one drawn lands on `topLeft`: with tops 0, 14 and 28 and `from` 1, the lines at 14 and
// 28 are drawn at offsets 0 and 14.
void ReportPdfTextBlock::draw(QPainter &painter, QPointF topLeft, size_t from, size_t to) const
{
    if (from >= to || to > m_lines.size())
        return;
    const double shift = m_lines[from].top;
    painter.save();
    for (size_t i = from; i < to; ++i) {
        const Line &line = m_lines[i];
        painter.setPen(line.color);
        line.layout->lineAt(line.index).draw(&painter, QPointF(topLeft.x(), topLeft.y() + line.top - shift));
    }
    painter.restore();
}

// The cursor is computed from `m_setup`, because `setup` has been moved from by then. This needs
// `m_setup` to be initialised before `m_y`.
ReportPdfDocument::ReportPdfDocument(ReportPdfFonts fonts, const QString &title, ReportPdfPageSetup setup)
    : m_fonts(std::move(fonts)), m_setup(std::move(setup)), m_y(m_setup.margin + m_setup.topInset)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(72);
    m_writer->setPageSize(m_setup.pageSize);
    m_writer->setPageOrientation(m_setup.orientation);
    // The writer's own margins are zero so that a background can cover the whole sheet. The margin
    // of the content comes from the page setup instead.
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Kestrova"));
    // Read after size and orientation are set, as both affect it.
    m_page = QRectF(QPointF(0, 0), m_writer->pageLayout().fullRectPoints().size());
    // Text is always laid out against the writer; only the drawing goes elsewhere when counting.
    if (m_setup.countPagesOnly)
        m_countingSink = std::make_unique<DiscardingPaintDevice>(m_page.size());
    QPaintDevice *target = m_countingSink ? static_cast<QPaintDevice *>(m_countingSink.get()) : m_writer.get();
    // Beginning the painter also opens the first page, so newPage is not called for it; only its
    // background is painted below.
    if (!m_painter.begin(target))
        throw AppException(QStringLiteral("The PDF document could not be started."));
    m_painter.setRenderHint(QPainter::Antialiasing);
    beginPage();
}

void ReportPdfDocument::beginPage()
{
    if (!m_setup.pageBackground)
        return;
    // Saving and restoring keeps the pen, brush or transform chosen by the callback out of the
    // content drawn afterwards.
    m_painter.save();
    m_setup.pageBackground(m_painter, m_page);
    m_painter.restore();
}

// Ends painting while the writer and buffer still exist, for a document dropped before finish was
// reached, for instance after an exception.
ReportPdfDocument::~ReportPdfDocument()
{
    if (m_painter.isActive())
        m_painter.end();
}

// A gap at the top of a page is dropped, and one that runs past the end stops there: with the
// bottom at 800 and the cursor at 795, a space of 12 leads to 800. It does not start a page
// itself.
void ReportPdfDocument::space(double points)
{
    if (!atPageTop())
        m_y = std::min(m_y + points, bottom());
}

// May change `m_y`, so callers read the cursor only afterwards. At the top of a page it does
// nothing, which keeps a block taller than a page from leaving an empty page before it.
void ReportPdfDocument::keepRoom(double height)
{
    if (!atPageTop() && m_y + height > bottom())
        newPage();
}

void ReportPdfDocument::newPage()
{
    // The writer has no painter on it when counting, so only the counter and cursor move in that
    // mode.
    if (!m_countingSink && !m_writer->newPage())
        throw AppException(QStringLiteral("The PDF document could not start a new page."));
    ++m_pages;
    m_y = top();
    beginPage();
}

// Computes line positions without drawing or moving the cursor, so callers can learn a block's
// height before they decide where it goes.
ReportPdfTextBlock ReportPdfDocument::layoutText(const QList<ReportPdfText> &items, double width) const
{
    ReportPdfTextBlock block;
    double y = 0;
    for (const ReportPdfText &item : items) {
        y += item.spaceBefore;
        QString text = item.text;
        // Both kinds of line end are brought to one before the split, so no carriage return is
        // left in the text.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (qsizetype p = 0; p < paragraphs.size(); ++p) {
            // QTextLayout does not break at a newline character, so each paragraph gets a layout
            // of its own. Passing the writer makes the measures those of the PDF, in counting mode
            // too.
            auto layout = std::make_unique<QTextLayout>(paragraphs.at(p), item.font, m_writer.get());
            QTextOption option(item.alignment);
            // Breaks between words where possible, but splits a single word that is wider than the
            // column instead of letting it run out.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width);
                // Every line sits at the origin of its layout; its real height on the page is kept
                // as `top` in the block. This is what allows draw to place any range of lines.
                line.setPosition(QPointF(0, 0));
                block.m_lines.push_back({layout.get(), line.lineNumber(), y, line.height(), item.color});
                y += line.height() + item.lineSpacing;
            }
            layout->endLayout();
            block.m_layouts.push_back(std::move(layout));
        }
        // Takes off the spacing added after the item's last line. Three lines of 12 with a spacing
        // of 2 reach 42 and count as 40.
        if (!block.m_lines.empty())
            y -= item.lineSpacing;
        y += item.spaceAfter;
    }
    block.m_height = y;
    return block;
}

void ReportPdfDocument::drawBox(const QRectF &box, const QColor &fill, const QColor &border, double radius,
                                double borderWidth)
{
    m_painter.save();
    m_painter.setBrush(fill);
    // A width of 0 must become no pen at all, because Qt draws a pen of width 0 as a hairline.
    m_painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    // A stroke is centred on its path, so the shape is drawn in by half the border. With a border
    // of 2 the outline then covers the outermost 2 points and nothing spills over the box.
    const double inset = borderWidth / 2;
    const QRectF shape = box.adjusted(inset, inset, -inset, -inset);
    if (radius > 0)
        m_painter.drawRoundedRect(shape, radius, radius);
    else
        m_painter.drawRect(shape);
    m_painter.restore();
}

// Measured against the writer, so that the result agrees with layoutText.
double ReportPdfDocument::textWidth(const QString &text, const QFont &font) const
{
    return QFontMetricsF(font, m_writer.get()).horizontalAdvance(text);
}

void ReportPdfDocument::drawTextAt(QPointF topLeft, const QString &text, const QFont &font, const QColor &color)
{
    m_painter.save();
    m_painter.setFont(font);
    m_painter.setPen(color);
    // drawText takes the baseline, so the font's ascent is added to turn the given top edge into
    // one.
    m_painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font, m_writer.get()).ascent()), text);
    m_painter.restore();
}

// The item is kept in one piece: it moves to a new page if it does not fit, but is not split
// across pages.
void ReportPdfDocument::text(const ReportPdfText &item)
{
    const ReportPdfTextBlock block = layoutText(item, contentWidth());
    keepRoom(block.height());
    block.draw(m_painter, QPointF(left(), m_y));
    advance(block.height());
}

void ReportPdfDocument::header(const ReportPdfHeader &header)
{
    using namespace report_pdf_colors;
    const double inner = contentWidth() - 2 * kHeaderPadding;
    // The width left for the text between logo and name card. With a content width of 500 it is
    // 464 - 72 - 136 - 32 = 224.
    const double columnWidth = inner - kLogoSize - kCardWidth - 2 * kHeaderGap;
    QList<ReportPdfText> lines{{QStringLiteral("Yarla Halvery Reading Centre/Leessentrum"), m_fonts.displayFont(18), kPurple}};
    if (!header.centreName.isEmpty())
        lines.append({header.centreName, m_fonts.displayFont(19), kGreen});
    lines.append({header.heading, m_fonts.displayFont(18), kPurple, 6});
    if (!header.meta.trimmed().isEmpty())
        lines.append({header.meta, m_fonts.body(10), kGrey, 6});
    const ReportPdfTextBlock column = layoutText(lines, columnWidth);
    const double cardInner = kCardWidth - 2 * kCardPadding;
    // The name wraps within the card, so a long one makes the card, and perhaps the whole header,
    // taller.
    const ReportPdfTextBlock name =
        layoutText(ReportPdfText{header.studentName, m_fonts.displayFont(14), kGreen, 0, 0, Qt::AlignHCenter}, cardInner);
    const double cardHeight = 2 * kCardPadding + kAvatarSize + 8 + name.height();
    // The tallest of logo, text and card sets the height of the row, and each of the three is then
    // centred in it.
    const double rowHeight = std::max({kLogoSize, column.height(), cardHeight});
    const double total = rowHeight + 2 * kHeaderPadding;

    // Comes before the first use of `m_y` below, since a page break would reset the cursor.
    keepRoom(total);
    drawBox(QRectF(left(), m_y, contentWidth(), total), kHeaderFill, kHeaderBorder, 18);
    const double x = left() + kHeaderPadding;
    const double y = m_y + kHeaderPadding;

    // Without a logo its space stays empty and the text column keeps its place.
    if (header.logo) {
        const QRectF logoBox(x, y + (rowHeight - kLogoSize) / 2, kLogoSize, kLogoSize);
        drawBox(logoBox, kCardFill, kCardBorder, 16);
        StoreAssetImage::drawFitted(m_painter, logoBox.adjusted(6, 6, -6, -6), *header.logo, ArtworkFit::contain);
    }

    const double columnX = x + kLogoSize + kHeaderGap;
    column.draw(m_painter, QPointF(columnX, y + (rowHeight - column.height()) / 2));

    const QRectF card(columnX + columnWidth + kHeaderGap, y + (rowHeight - cardHeight) / 2, kCardWidth, cardHeight);
    drawBox(card, kCardFill, kCardBorder, 16);
    const QRectF circle(card.center().x() - kAvatarSize / 2, card.top() + kCardPadding, kAvatarSize, kAvatarSize);
    m_painter.save();
    // The picture fills the circle and is clipped to it. Clipping is switched off afterwards so
    // that it does not cut the edge of the ring; without a picture the initials are printed.
    if (header.avatar) {
        QPainterPath round;
        round.addEllipse(circle);
        m_painter.setClipPath(round);
        StoreAssetImage::drawFitted(m_painter, circle, *header.avatar, ArtworkFit::cover);
        m_painter.setClipping(false);
    } else {
        m_painter.setFont(m_fonts.boldFont(18));
        m_painter.setPen(kPurple);
        m_painter.drawText(circle, Qt::AlignCenter, header.initials);
    }
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(QPen(kAvatarRing, 1.5));
    // Drawn in by half the pen width of 1.5, so the ring ends exactly on the circle.
    m_painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    m_painter.restore();
    name.draw(m_painter, QPointF(card.left() + kCardPadding, circle.bottom() + 8));

    advance(total);
}

void ReportPdfDocument::table(const ReportPdfTable &table, const ReportPdfTableLook &look)
{
    using namespace report_pdf_colors;
    // The ratios need not add up to 1. Ratios 2, 1 and 1 over a content width of 480 give columns
    // of 240, 120 and 120.
    double ratioSum = 0;
    for (double ratio : table.ratios)
        ratioSum += ratio;
    QList<double> widths;
    for (double ratio : table.ratios)
        widths.append(contentWidth() * ratio / ratioSum);

    // All rows are laid out before any is drawn, because the total height decides whether the
    // table can stay whole.
    struct Row
    {
        std::vector<ReportPdfTextBlock> cells;
        double height = 0;
    };
    std::vector<Row> rows;
    double total = 0;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        Row row;
        const QFont font = r == 0 ? m_fonts.boldFont(look.headerFontSize.value_or(table.fontSize))
                                  : m_fonts.body(table.fontSize);
        ReportPdfText cellText{QString(), font};
        if (r == 0) {
            cellText.color = look.headerTextColor.value_or(kText);
            cellText.alignment = look.headerAlignment;
        }
        for (qsizetype c = 0; c < widths.size(); ++c) {
            // A row with too few cells is filled up with empty ones, and cells beyond the number
            // of ratios are not printed.
            cellText.text = c < table.rows.at(r).size() ? table.rows.at(r).at(c) : QString();
            row.cells.push_back(layoutText(cellText, widths.at(c) - 2 * table.paddingX));
            // The tallest cell sets the height of its row, so all boxes of a row end on the same
            // line.
            row.height = std::max(row.height, row.cells.back().height() + 2 * table.paddingY);
        }
        total += row.height;
        rows.push_back(std::move(row));
    }
    // A table that fits on a page is kept whole; a longer one breaks between rows.
    if (total <= bottom() - top())
        keepRoom(total);
    for (size_t r = 0; r < rows.size(); ++r) {
        // After the whole table has been given room, this has no effect; in a longer table it is
        // where the page breaks fall. The header row is printed once, as row 0.
        keepRoom(rows[r].height);
        double x = left();
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            const QRectF cell(x, m_y, widths.at(qsizetype(c)), rows[r].height);
            // Row 0 takes the header colour. A stripe colour, if given, fills rows 2, 4 and so on,
            // and the other rows let the page background show through.
            const QColor fill = r == 0                           ? look.headerFill.value_or(kHeaderRow)
                                : look.stripeFill && r % 2 == 0 ? *look.stripeFill
                                                                : QColor(Qt::transparent);
            drawBox(cell, fill, look.borderColor.value_or(kLine), 0, table.borderWidth);
            rows[r].cells[c].draw(m_painter, QPointF(cell.left() + table.paddingX, cell.top() + table.paddingY));
            x += cell.width();
        }
        advance(rows[r].height);
    }
}

void ReportPdfDocument::panel(const ReportPdfPanel &panel, bool mayBreak)
{
    const double inner = contentWidth() - 2 * panel.padding;
    const ReportPdfTextBlock block = layoutText(panel.items, inner);
    const double total = block.height() + 2 * panel.padding;
    const bool fitsOnAPage = total <= bottom() - top();
    // The panel stays in one box if breaking is not allowed and a page can hold it, if it fits in
    // the room left, or if it has no lines. A panel longer than a page is split even when breaking
    // was not asked for.
    if ((!mayBreak && fitsOnAPage) || total <= room() || block.lines().empty()) {
        keepRoom(total);
        drawBox(QRectF(left(), m_y, contentWidth(), total), panel.fill, panel.border, panel.radius);
        block.draw(m_painter, QPointF(left() + panel.padding, m_y + panel.padding));
        advance(total);
        return;
    }
    const auto &lines = block.lines();
    size_t from = 0;
    while (from < lines.size()) {
        // Worked out anew for each piece, as the room differs after a page break. The padding is
        // taken off because each piece has its own.
        const double available = room() - 2 * panel.padding;
        size_t to = from;
        // Takes as many whole lines as fit. With four lines of 14 and 30 points available, two are
        // taken: 28 fits, 42 does not.
        while (to < lines.size() && lines[to].top + lines[to].height - lines[from].top <= available)
            ++to;
        // If not even one line fits, it is tried again on a new page. At the top of a page one
        // line is taken regardless, since the loop would otherwise never move on.
        if (to == from) {
            if (!atPageTop()) {
                newPage();
                continue;
            }
            to = from + 1;
        }
        const double height = lines[to - 1].top + lines[to - 1].height - lines[from].top + 2 * panel.padding;
        drawBox(QRectF(left(), m_y, contentWidth(), height), panel.fill, panel.border, panel.radius);
        block.draw(m_painter, QPointF(left() + panel.padding, m_y + panel.padding), from, to);
        advance(height);
        from = to;
        // Only when lines remain, so the last piece is not followed by an empty page and later
        // content can go on below it.
        if (from < lines.size())
            newPage();
    }
}

QByteArray ReportPdfDocument::finish()
{
    // The counting pass has nothing to return; its result is the page count reached so far.
    if (m_countingSink) {
        m_painter.end();
        return {};
    }
    // Ending the painter makes the writer complete the file, so the buffer may be closed and read
    // only after it.
    const bool ended = m_painter.end();
    m_buffer.close();
    const QByteArray bytes = m_buffer.data();
    // Tests both the painter's answer and the signature at the start, so an empty or broken result
    // becomes an error instead of a report. The author is put in last, as it needs the finished
    // bytes.
    if (!ended || !bytes.startsWith("%PDF"))
        throw AppException(QStringLiteral("The PDF document could not be written."));
    return m_setup.author.isEmpty() ? bytes : withAuthor(bytes, m_setup.author);
}

// Uses the first letters of the first two words, so "one two three" gives "OT". A single word
// gives one letter, and a blank name gives "S".
QString report_pdf::initials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("S");
    QString letters = parts.first().left(1);
    if (parts.size() > 1)
        letters += parts.at(1).left(1);
    return letters.toUpper();
}

QString report_pdf::heading(const QString &title, const std::optional<QString> &term, std::optional<int> year,
                            const QString &fallback)
{
    static const QRegularExpression product(QStringLiteral("^kestrova\\s*"), QRegularExpression::CaseInsensitiveOption);
    QString text = title.trimmed();
    // Removes the product name at the start, in any case and with the blanks after it. "Kestrova
    // Reading Report" with term 2 and no year becomes "Reading Report for Term 2"; a title that is
    // nothing else falls back to `fallback`.
    text.remove(product);
    text = text.trimmed();
    if (text.isEmpty())
        text = fallback;
    const QString trimmedTerm = term.value_or(QString()).trimmed();
    if (!trimmedTerm.isEmpty())
        text += QStringLiteral(" for Term ") + trimmedTerm;
    if (year)
        text += QLatin1Char(' ') + QString::number(*year);
    return text;
}

// Blank terms and absent years are left out together with their separator; the date is always the
// last part.
QString report_pdf::metaLine(const std::optional<QString> &term, std::optional<int> year, const QString &date)
{
    QStringList parts;
    const QString trimmedTerm = term.value_or(QString()).trimmed();
    if (!trimmedTerm.isEmpty())
        parts << QStringLiteral("Term ") + trimmedTerm;
    if (year)
        parts << QString::number(*year);
    parts << date;
    return parts.join(QStringLiteral(" • "));
}

QString report_pdf::fileName(const QString &studentName, const std::optional<QString> &term, std::optional<int> year,
                             const QString &kind)
{
    QStringList segments;
    // The name and term are free text, so they are cleaned before they go into a file name. The
    // year and `kind` are added as they are.
    segments << KestrovaReadingReportService::sanitizeSegment(studentName.isEmpty() ? QStringLiteral("student")
                                                                                    : studentName);
    const QString trimmedTerm = term.value_or(QString()).trimmed();
    if (!trimmedTerm.isEmpty())
        segments << KestrovaReadingReportService::sanitizeSegment(QStringLiteral("term-") + trimmedTerm);
    if (year)
        segments << QString::number(*year);
    segments << kind;
    // Segments that are empty are dropped, so the name has no doubled underscores.
    segments.removeAll(QString());
    return segments.join(QLatin1Char('_')) + QStringLiteral(".pdf");
}

const QStringList &report_pdf::legendLines()
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    static const QStringList lines{
        QStringLiteral("4  Uitsonderlike prestasie / Exceptional performance"),
        QStringLiteral("3  Voldoende prestasie / Adequate performance"),
        QStringLiteral("2  Gedeeltelik bereik / Partially achieved"),
        QStringLiteral("1  Nie bereik nie / Not achieved"),
    };
    return lines;
}

std::optional<QImage> report_pdf::loadAssetImage(const QString &assetPath)
{
    // Only compiled-in pictures: avatar values come from learner records and may name any path.
    const QImage image = StoreAssetImage::decodeAsset(assetPath, kPictureDecodeWidth);
    // A picture that cannot be decoded is reported as absent, which the header answers with
    // initials or an empty logo space instead of a failure.
    if (image.isNull())
        return std::nullopt;
    return image;
}
