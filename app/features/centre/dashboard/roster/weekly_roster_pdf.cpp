/*
 * Draws a week's roster for one teaching space as a landscape A3 PDF and saves finished PDF bytes
 * to disk. A writer object puts a title box, a table with one column per day and an export date
 * into one document, moving its cursor down as it goes. Table cells work in two phases: a builder
 * measures the text and returns a height with a drawing closure, then the row takes the tallest
 * height and runs the closures. Row labels, colours, the logo and the file name come from static
 * helpers that need no writer. A logo that cannot be decoded and a failed save are raised as
 * AppException.
 */
#include "features/centre/dashboard/roster/weekly_roster_pdf.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/reports/report_cards/services/report_pdf_document.h"
#include "core/utils/file_name_segment.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/shared/print/print_colours.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr double kPageMargin = 20;
constexpr double kRuleWidth = 1.1;
constexpr double kTimeColumnWidth = 56;
constexpr double kCellPadding = 8;
const QColor kHeaderRowBackground = QColor::fromRgba(PrintColour::rosterHeaderRow);
const QColor kOpenSlotColor = QColor::fromRgba(PrintColour::rosterOpenSlot);
const QColor kSlotText = QColor::fromRgba(PrintColour::rosterSlotText);
const QColor kEmptySpecials = QColor::fromRgba(PrintColour::rosterEmptySpecials);
const QColor kExportLine = QColor::fromRgba(PrintColour::rosterRule);
const QColor kSpecialFallback = QColor::fromRgba(DashboardColour::warningOrange);

// Opacity runs from 0 to 1; a low value such as 0.04 lets whatever is already painted under a cell
// show through.
QColor whiteAt(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

// Picture drawn at `opacity` into `box`; always the caller's one image object, so the writer
// embeds it once however often it is drawn.
void drawFaint(QPainter &painter, const QRectF &box, const QImage &image, double opacity)
{
    // Opacity is painter state, so without the save and restore everything drawn afterwards would
    // be faint too.
    painter.save();
    painter.setOpacity(opacity);
    painter.drawImage(box, image);
    painter.restore();
}

// The first key that holds a non-null value wins, even if its text is blank: an empty "name" gives
// an empty result and does not fall through to "slug". Inner whitespace is collapsed as well, so "
// Ann   Lee " becomes "Ann Lee". "Student" appears only when none of the three keys has a value.
QString learnerName(const QVariantMap &entry)
{
    for (const char *key : {"name", "student_name", "slug"}) {
        const QVariant value = entry.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value.toString().simplified();
    }
    return QStringLiteral("Student");
}

// One table cell: its height for the column width, and how it draws into its box (the row's
// full height).
struct TableCell
{
    double height = 0;
    // Runs after the whole row has been measured, because the box height depends on the tallest
    // neighbour.
    std::function<void(const QRectF &box)> draw;
};

// Holds a reference to the input and a pointer to its badge, so the input must outlive the writer.
// The cell closures capture the writer itself and must run while it exists; row() runs them
// straight away.
class WeeklyRosterWriter
{
public:
    explicit WeeklyRosterWriter(const WeeklyRosterPdf::Input &input)
        : m_input(input), m_badge(input.badge ? &*input.badge : nullptr),
          m_doc(ReportPdfFonts::load(ReportPdfFontFiles{}), QStringLiteral("Weekly Roster - ") + input.spaceName,
                pageSetup())
    {
        // An accent that is not a valid colour is replaced before any shade is derived from it.
        // The other tones scale its lightness: for an accent of lightness 0.5 the rules get 0.36,
        // the time header about 0.22, the day headers about 0.24 and the slot times about 0.20.
        const QColor accent = input.accent.isValid() ? input.accent : QColor::fromRgba(DashboardColour::spacePurple);
        m_accent = accent;
        m_rule = WeeklyRosterPdf::shade(accent, 0.72);
        m_timeHeader = WeeklyRosterPdf::shade(accent, 0.72 * 0.62);
        m_dayHeader = WeeklyRosterPdf::shade(accent, 0.72 * 0.68);
        m_slotTime = WeeklyRosterPdf::shade(accent, 0.72 * 0.56);
    }

    QByteArray write()
    {
        // The order of these calls is the order on the page, since each part starts where the
        // previous one left the cursor. finish() comes last, once everything has been drawn.
        header();
        m_doc.space(14);
        table();
        m_doc.space(18);
        exportLine();
        return m_doc.finish();
    }

private:
    // Called while m_doc is being constructed, so it may read only members declared before m_doc;
    // m_badge is one of them.
    ReportPdfPageSetup pageSetup() const
    {
        ReportPdfPageSetup setup;
        setup.pageSize = QPageSize(QPageSize::A3);
        setup.orientation = QPageLayout::Landscape;
        setup.margin = kPageMargin;
        setup.author = QStringLiteral("Kestrova");
        if (m_badge) {
            // The closure copies this pointer instead of capturing the writer, so it depends only
            // on the image in the input. The picture is a 560 square centred on the page, hence
            // the offset of 280.
            const QImage *badge = m_badge;
            setup.pageBackground = [badge](QPainter &painter, const QRectF &page) {
                const QRectF box(page.center().x() - 280, page.center().y() - 280, 560, 560);
                drawFaint(painter, box, *badge, 0.11);
            };
        }
        return setup;
    }

    void header()
    {
        constexpr double kPadding = 16;
        // The text is laid out at the padded width first, because the height of the coloured box
        // depends on how the lines wrap.
        const double inner = m_doc.contentWidth() - 2 * kPadding;
        const ReportPdfFonts &fonts = m_doc.fonts();
        const QList<ReportPdfText> lines{
            {QStringLiteral("Yarla Halvery Reading Centre/Leessentrum"), fonts.displayFont(24), Qt::white, 0, 0,
             Qt::AlignHCenter},
            {m_input.centreName, fonts.displayFont(18), Qt::white, 4, 0, Qt::AlignHCenter},
            {QStringLiteral("Roster for Teaching Space ") + m_input.spaceName, fonts.displayFont(18), Qt::white, 4,
             0, Qt::AlignHCenter},
        };
        const ReportPdfTextBlock text = m_doc.layoutText(lines, inner);
        // 72 for the picture plus a gap of 8 before the text. Without a badge both vanish and the
        // text starts right at the padding.
        const double logo = m_badge ? 72 + 8 : 0;
        const double total = 2 * kPadding + logo + text.height();
        m_doc.keepRoom(total);
        // Read after keepRoom(), so the box is placed at whatever position that call leaves.
        const double y = m_doc.cursor();
        m_doc.drawBox(QRectF(m_doc.left(), y, m_doc.contentWidth(), total), m_rule, m_accent, 18, 1.6);
        if (m_badge) {
            const QRectF box(m_doc.left() + m_doc.contentWidth() / 2 - 36, y + kPadding, 72, 72);
            m_doc.painter().drawImage(box, *m_badge);
        }
        text.draw(m_doc.painter(), QPointF(m_doc.left() + kPadding, y + kPadding + logo));
        m_doc.advance(total);
    }

    TableCell headerCell(const QString &text, const QColor &fill, double points, double width) const
    {
        // Shared ownership keeps the laid-out text alive inside the closure, and copies of the
        // cell share one layout instead of laying it out again.
        auto block = std::make_shared<ReportPdfTextBlock>(m_doc.layoutText(
            ReportPdfText{text, m_doc.fonts().boldFont(points), Qt::white, 0, 0, Qt::AlignHCenter},
            width - 2 * kCellPadding));
        TableCell cell;
        cell.height = block->height() + 2 * kCellPadding;
        cell.draw = [this, block, fill](const QRectF &box) {
            m_doc.painter().fillRect(box, fill);
            block->draw(m_doc.painter(), QPointF(box.left() + kCellPadding, box.top() + kCellPadding));
        };
        return cell;
    }

    // Stands in for a day that has no slot at the row's time. Its height is just the padding, 16,
    // so other cells decide the row height, and its opaque white hides the page background there.
    TableCell emptyCell() const
    {
        TableCell cell;
        cell.height = 2 * kCellPadding;
        cell.draw = [this](const QRectF &box) { m_doc.painter().fillRect(box, Qt::white); };
        return cell;
    }

    // A slot without a session is drawn as "Open Slot" with a neutral colour, a thinner border and
    // a stronger white fill. Its learners are still listed, because the names do not depend on the
    // session.
    TableCell slotCell(const WeeklyRosterSlotPreview &slot, double width) const
    {
        const ReportPdfFonts &fonts = m_doc.fonts();
        const std::optional<ClassSessionSummary> &session = slot.session;
        const QColor colour = session ? WeeklyRosterPdf::colorFromHexString(session->colour) : kOpenSlotColor;
        const QColor titleColour = session ? colour : kSlotText;
        QList<ReportPdfText> items;
        items.append({session ? session->name : QStringLiteral("Open Slot"), fonts.boldFont(9), titleColour});
        if (session) {
            const QString code = session->code.trimmed();
            if (!code.isEmpty())
                items.append({code, fonts.boldFont(7.2), colour, 2});
            // Written even when the session code is blank; only the code line above is left out in
            // that case.
            items.append({session->language + QStringLiteral(" - ") + session->levelCode, fonts.body(6.8), colour, 1.5});
        }
        // Blank names are dropped here, so a slot whose entries all have blank names reads "No
        // students". The rest go into one text item, one name per line.
        QStringList names;
        for (const QVariantMap &entry : slot.students) {
            const QString name = learnerName(entry);
            if (!name.isEmpty())
                names.append(name);
        }
        if (names.isEmpty())
            items.append({QStringLiteral("No students"), fonts.body(7.5), kSlotText, 4});
        else
            items.append({names.join(QLatin1Char('\n')), fonts.body(7.5), kSlotText, 4, 1.5, Qt::AlignLeft, 1.5});
        auto block = std::make_shared<ReportPdfTextBlock>(m_doc.layoutText(items, width - 2 * kCellPadding));
        const double borderWidth = session ? 1.4 : 0.8;
        const QColor fill = whiteAt(session ? 0.04 : 0.18);
        TableCell cell;
        cell.height = block->height() + 2 * kCellPadding;
        cell.draw = [this, block, colour, borderWidth, fill](const QRectF &box) {
            QPainter &painter = m_doc.painter();
            painter.fillRect(box, fill);
            // Painted over the fill but before the border and text, so the faint picture stays
            // behind both.
            if (m_badge)
                drawFaint(painter, QRectF(box.center().x() - 27, box.center().y() - 27, 54, 54), *m_badge, 0.08);
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, borderWidth));
            // A pen is centred on its path, so moving the rectangle in by half the width keeps the
            // stroke inside the cell: a 1.4 border is inset by 0.7.
            const double inset = borderWidth / 2;
            painter.drawRect(box.adjusted(inset, inset, -inset, -inset));
            painter.restore();
            block->draw(painter, QPointF(box.left() + kCellPadding, box.top() + kCellPadding));
        };
        return cell;
    }

    TableCell specialsCell(const QList<RosterSpecialSessionAt> &specials, double width) const
    {
        const ReportPdfFonts &fonts = m_doc.fonts();
        TableCell cell;
        // The dash cell paints no fill of its own, so the page background stays visible behind it,
        // unlike the white cell that holds sessions.
        if (specials.isEmpty()) {
            auto dash = std::make_shared<ReportPdfTextBlock>(m_doc.layoutText(
                ReportPdfText{QStringLiteral("-"), fonts.body(9), kEmptySpecials, 0, 0, Qt::AlignHCenter},
                width - 2 * kCellPadding));
            cell.height = dash->height() + 2 * kCellPadding;
            cell.draw = [this, dash](const QRectF &box) {
                dash->draw(m_doc.painter(), QPointF(box.left() + kCellPadding, box.top() + kCellPadding));
            };
            return cell;
        }
        constexpr double kPadding = 6;
        constexpr double kBlockX = 6;
        constexpr double kBlockY = 5;
        constexpr double kGap = 4;
        struct Block
        {
            QColor fill;
            ReportPdfTextBlock text;
        };
        auto blocks = std::make_shared<std::vector<Block>>();
        // The sum must match the steps the closure takes when drawing. Two blocks with text 20
        // high give 12 for the outer padding, 30 for the first and 34 for the second with its gap,
        // 76 in all.
        double height = 2 * kPadding;
        for (qsizetype i = 0; i < specials.size(); ++i) {
            const RosterSpecialSessionAt &special = specials.at(i);
            // A colour that cannot be parsed falls back to the warning orange, and the ink is
            // chosen from the resulting fill so the text follows the fallback too.
            const QColor fill = parseTimetableColor(special.session.colour, kSpecialFallback);
            const QColor ink = readableForeground(fill);
            const QString when = rosterClockLabel(special.start) + QStringLiteral(" (")
                                 + QString::number(special.session.durationMinutes) + QStringLiteral("m)");
            blocks->push_back({fill, m_doc.layoutText({{special.session.title, fonts.boldFont(8.5), ink},
                                                      {when, fonts.body(7.5), ink}},
                                                     width - 2 * kPadding - 2 * kBlockX)});
            height += blocks->back().text.height() + 2 * kBlockY + (i > 0 ? kGap : 0);
        }
        cell.height = height;
        cell.draw = [this, blocks](const QRectF &box) {
            QPainter &painter = m_doc.painter();
            painter.fillRect(box, Qt::white);
            // Blocks keep their measured height and stack from the top; when another cell makes
            // the row taller, the space left over stays white at the bottom.
            double y = box.top() + kPadding;
            for (const Block &block : *blocks) {
                const QRectF shape(box.left() + kPadding, y, box.width() - 2 * kPadding,
                                   block.text.height() + 2 * kBlockY);
                m_doc.drawBox(shape, block.fill, block.fill, 8, 0);
                block.text.draw(painter, QPointF(shape.left() + kBlockX, shape.top() + kBlockY));
                y = shape.bottom() + kGap;
            }
        };
        return cell;
    }

    // Needs one width per cell, in the same order, because cells index into the widths and the
    // outlines loop over the widths. Room is requested for the full height before anything is
    // drawn, so the row is placed as one unit.
    void row(const std::vector<TableCell> &cells, const std::vector<double> &widths,
             std::optional<QColor> background = std::nullopt)
    {
        double height = 0;
        for (const TableCell &cell : cells)
            height = std::max(height, cell.height);
        m_doc.keepRoom(height);
        QPainter &painter = m_doc.painter();
        const double top = m_doc.cursor();
        if (background)
            painter.fillRect(QRectF(m_doc.left(), top, m_doc.contentWidth(), height), *background);
        double x = m_doc.left();
        for (size_t i = 0; i < cells.size(); ++i) {
            const QRectF box(x, top, widths[i], height);
            cells[i].draw(box);
            x += widths[i];
        }
        // The grid is drawn after all cells, otherwise their fills would cover the lines.
        // Neighbouring boxes share an edge, so that line is drawn twice in the same place.
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_rule, kRuleWidth));
        x = m_doc.left();
        for (double width : widths) {
            painter.drawRect(QRectF(x, top, width, height));
            x += width;
        }
        painter.restore();
        m_doc.advance(height);
    }

    void table()
    {
        const QList<WeeklyRosterDayPreview> &days = m_input.days;
        std::vector<double> widths{kTimeColumnWidth};
        // Days share equally what the time column leaves: with a content width of 1150 and seven
        // days, (1150 - 56) / 7 is about 156.3. With no days the division is skipped and only the
        // time column is drawn.
        const double dayWidth = days.isEmpty() ? 0 : (m_doc.contentWidth() - kTimeColumnWidth) / days.size();
        for (qsizetype i = 0; i < days.size(); ++i)
            widths.push_back(dayWidth);

        std::vector<TableCell> cells{headerCell(QStringLiteral("Time"), m_timeHeader, 10, kTimeColumnWidth)};
        for (const WeeklyRosterDayPreview &day : days)
            cells.push_back(headerCell(rosterDayLabel(day.day.date()), m_dayHeader, 10, dayWidth));
        row(cells, widths, kHeaderRowBackground);

        // The row is left out when no day has a special session; if at least one has, the other
        // days show a dash.
        const bool anySpecial = std::any_of(days.cbegin(), days.cend(),
                                            [](const WeeklyRosterDayPreview &day) { return !day.specials.isEmpty(); });
        if (anySpecial) {
            cells = {headerCell(QStringLiteral("Special"), m_slotTime, 10, kTimeColumnWidth)};
            for (const WeeklyRosterDayPreview &day : days)
                cells.push_back(specialsCell(day.specials, dayWidth));
            row(cells, widths);
        }

        for (const QString &label : WeeklyRosterPdf::slotRows(days)) {
            cells = {headerCell(label, m_slotTime, 9, kTimeColumnWidth)};
            for (const WeeklyRosterDayPreview &day : days) {
                // Labels are matched as exact text, and if a day holds the same label twice only
                // its first slot is printed.
                const auto slot = std::find_if(day.slotPreviews.cbegin(), day.slotPreviews.cend(),
                                               [&](const WeeklyRosterSlotPreview &s) { return s.slot == label; });
                cells.push_back(slot == day.slotPreviews.cend() ? emptyCell() : slotCell(*slot, dayWidth));
            }
            row(cells, widths);
        }
    }

    void exportLine()
    {
        m_doc.text({QStringLiteral("Exported ") + m_input.exportedAt.date().toString(QStringLiteral("yyyy-MM-dd")),
                    m_doc.fonts().body(10), kExportLine, 0, 0, Qt::AlignRight});
    }

    const WeeklyRosterPdf::Input &m_input;
    const QImage *m_badge;
    // Mutable because the const cell builders lay out text and paint through it. It must stay
    // declared after m_input and m_badge, which its construction uses.
    mutable ReportPdfDocument m_doc;
    QColor m_accent;
    QColor m_rule;
    QColor m_timeHeader;
    QColor m_dayHeader;
    QColor m_slotTime;
};

} // namespace

QByteArray WeeklyRosterPdf::build(const Input &input)
{
    return WeeklyRosterWriter(input).write();
}

// Empty or undecodable bytes give a null image and throw. Wider pictures are reduced in
// proportion, 1024 x 800 becoming 512 x 400; those up to 512 wide keep their size.
QImage WeeklyRosterPdf::loadLogo(const QString &assetPath)
{
    const QByteArray bytes = AssetManifestCache::loadAsset(assetPath);
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw AppException(QStringLiteral("Unable to decode image: ") + assetPath);
    // Sharp at its largest printed size (560 pt), small in the file.
    if (image.width() > 512)
        image = image.scaledToWidth(512, Qt::SmoothTransformation);
    return image;
}

// A space name that leaves no usable segment still gives a valid name, starting
// "weekly_roster_weekly_roster_" before the date.
QString WeeklyRosterPdf::fileName(const QString &spaceName, const QDateTime &monday)
{
    return QStringLiteral("weekly_roster_") + sanitizeExportSegment(spaceName) + QLatin1Char('_')
           + rosterIsoDate(monday.date()) + QStringLiteral(".pdf");
}

QString WeeklyRosterPdf::sanitizeExportSegment(const QString &text)
{
    const QString segment = fileNameSegment(text);
    return segment.isEmpty() ? QStringLiteral("weekly_roster") : segment;
}

// Minutes since midnight, so "08:30" gives 510. A label without exactly two parts gets 2^30 and
// sorts after ordinary times. A part that is not a number counts as 0, so "08:xx" gives 480;
// ranges are not checked.
qint64 WeeklyRosterPdf::slotSortKey(const QString &label)
{
    const QStringList parts = label.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return qint64(1) << 30;
    bool ok = false;
    const qint64 hours = parts.at(0).toLongLong(&ok);
    const qint64 h = ok ? hours : 0;
    const qint64 minutes = parts.at(1).toLongLong(&ok);
    return h * 60 + (ok ? minutes : 0);
}

// Collects each distinct label across the days, so days with different times still share one
// table. Labels with equal keys, such as "8:00" and "08:00", remain separate rows, and the stable
// sort keeps them in the order first met.
QStringList WeeklyRosterPdf::slotRows(const QList<WeeklyRosterDayPreview> &days)
{
    QStringList labels;
    for (const WeeklyRosterDayPreview &day : days) {
        for (const WeeklyRosterSlotPreview &slot : day.slotPreviews) {
            if (!labels.contains(slot.slot))
                labels.append(slot.slot);
        }
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const QString &a, const QString &b) { return slotSortKey(a) < slotSortKey(b); });
    return labels;
}

// Accepts only "#" with six hex digits, after trimming. Short forms and colour names, which QColor
// itself would take, get the open-slot colour.
QColor WeeklyRosterPdf::colorFromHexString(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString trimmed = text.trimmed();
    if (!hex.match(trimmed).hasMatch())
        return kOpenSlotColor;
    return QColor(trimmed);
}

// Scales only the HSL lightness, keeping hue, saturation and alpha; a factor above 1 lightens
// until the clamp stops at white. Qt reports hue -1 for greys, which is passed on as 0 and has no
// effect because their saturation is 0.
QColor WeeklyRosterPdf::shade(const QColor &accent, double factor)
{
    const QColor hsl = accent.toHsl();
    const double lightness = std::clamp(hsl.lightnessF() * factor, 0.0, 1.0);
    return QColor::fromHslF(hsl.hslHueF() < 0 ? 0 : hsl.hslHueF(), hsl.hslSaturationF(), float(lightness),
                            hsl.alphaF());
}

// Tries the folders in order and returns the absolute path of the first file saved. Each failure
// replaces the previous message, so the exception carries the last one; blank entries are skipped
// without changing it.
QString WeeklyRosterPdf::writeToFirstFolder(const QByteArray &bytes, const QString &fileName,
                                            const QStringList &folders)
{
    QString lastError = QStringLiteral("no folder to write to");
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        if (!QDir().mkpath(folder)) {
            lastError = QStringLiteral("Cannot create folder ") + folder;
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // attempt leaves an earlier roster of the same name as it was.
        QSaveFile file(QDir(folder).filePath(fileName));
        if (!file.open(QIODevice::WriteOnly)) {
            lastError = file.errorString();
            continue;
        }
        // commit() is reached only if every byte was accepted, so a short write never replaces the
        // target.
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            lastError = file.errorString();
            file.cancelWriting();
            continue;
        }
        return QFileInfo(file.fileName()).absoluteFilePath();
    }
    throw AppException(QStringLiteral("Unable to save PDF: ") + lastError);
}
