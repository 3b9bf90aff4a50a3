/*
 * Turns positioned text fragments into row maps and measures the result against the reply limits.
 * Both grouping functions sort fragments by vertical middle, compare each one with the latest line
 * only, then order that line by left edge; the sort must come first, or one line would split into
 * several rows. textLayerRows filters a PDF page's lines before grouping them. Nothing is carried
 * over between calls.
 */
#include "report_text_rows.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace report_text_rows {

namespace {

// Page space and the recogniser's boxes both have y growing upwards, so a larger result lies
// nearer the top.
double midY(const QRectF &rect)
{
    return rect.y() + rect.height() / 2;
}

// An overlong row is shortened here rather than failing the read.
QVariantMap row(const QString &text, int page, const char *method)
{
    return QVariantMap{{QStringLiteral("text"), cutToCharacters(text, report_reader::kMaxRowCharacters)},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("method"), QString::fromLatin1(method)}};
}

} // namespace

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Starting at 0, each step returns the end of one character: "ab" gives 1, 2, then -1, so the
    // count is 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString cutToCharacters(const QString &text, qsizetype count)
{
    // A character takes at least one UTF-16 unit, so a text this short needs no boundary search.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // Many units but fewer characters than allowed: the text ends before the limit and stays
        // whole.
        if (next == -1)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

QVariantList groupTextLayer(QList<TextFragment> fragments, int page)
{
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const TextFragment &a, const TextFragment &b) { return midY(a.rect) > midY(b.rect); });
    struct Line
    {
        QRectF box;
        QList<TextFragment> cells;
    };
    QList<Line> lines;
    for (const TextFragment &fragment : std::as_const(fragments)) {
        if (!lines.isEmpty()) {
            Line &latest = lines.last();
            // The box stays that of the line's first fragment, so a slanting run cannot drift into
            // the next line. With heights 10 and 12 the tolerance is 4: middles 700 and 697 share
            // a line, while 695 starts a new one.
            const double d = std::abs(midY(latest.box) - midY(fragment.rect));
            const double h = std::min(latest.box.height(), fragment.rect.height());
            if (d <= 0.4 * h) {
                latest.cells << fragment;
                continue;
            }
        }
        lines << Line{fragment.rect, {fragment}};
    }
    QVariantList rows;
    for (Line &line : lines) {
        std::stable_sort(line.cells.begin(), line.cells.end(), [](const TextFragment &a, const TextFragment &b) {
            return a.rect.left() < b.rect.left();
        });
        QStringList texts;
        for (const TextFragment &cell : std::as_const(line.cells))
            texts << cell.text;
        rows << row(texts.join(QStringLiteral("  ")), page, "pdf-text");
    }
    return rows;
}

QVariantList textLayerRows(QList<TextFragment> lines, const QString &wholeText, int page)
{
    for (TextFragment &line : lines)
        line.text = line.text.trimmed();
    // A NaN coordinate would break the consistent ordering that std::stable_sort requires, so such
    // boxes go before grouping.
    lines.removeIf([](const TextFragment &line) {
        const QRectF &r = line.rect;
        const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
                            && std::isfinite(r.height());
        return line.text.isEmpty() || !finite || r.width() <= 0 || r.height() <= 0;
    });
    if (!lines.isEmpty())
        return groupTextLayer(lines, page);
    // No usable line: the page's whole text, line by line, each line's own spaces kept.
    const QString &text = wholeText;
    QVariantList rows;
    static const QRegularExpression lineBreaks(QStringLiteral("\\R"));
    for (const QString &part : text.split(lineBreaks)) {
        // An empty part counts as blank too; other white space, such as a no-break space, keeps
        // its row.
        const bool blank = std::all_of(part.cbegin(), part.cend(),
                                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
        if (!blank)
            rows << row(part, page, "pdf-text");
    }
    return rows;
}

QVariantList groupRecognised(QList<RecognisedFragment> fragments, int page)
{
    std::stable_sort(fragments.begin(), fragments.end(), [](const RecognisedFragment &a, const RecognisedFragment &b) {
        return midY(a.box) > midY(b.box);
    });
    struct Line
    {
        double y;
        QList<RecognisedFragment> parts;
    };
    QList<Line> lines;
    for (const RecognisedFragment &fragment : std::as_const(fragments)) {
        const double y = midY(fragment.box);
        // The distance is a share of the image height, measured from the line's first fragment:
        // after 0.500, 0.490 joins but 0.485 opens a new line.
        if (!lines.isEmpty() && std::abs(lines.last().y - y) < 0.012)
            lines.last().parts << fragment;
        else
            lines << Line{y, {fragment}};
    }
    QVariantList rows;
    for (Line &line : lines) {
        std::stable_sort(line.parts.begin(), line.parts.end(),
                         [](const RecognisedFragment &a, const RecognisedFragment &b) { return a.box.left() < b.box.left(); });
        QStringList texts;
        float confidence = line.parts.isEmpty() ? 0.0f : line.parts.first().confidence;
        for (const RecognisedFragment &part : std::as_const(line.parts)) {
            texts << part.text;
            // The row is only as certain as its weakest part: 0.9 and 0.6 give 0.6.
            confidence = std::min(confidence, part.confidence);
        }
        QVariantMap recognised = row(texts.join(QStringLiteral("  ")), page, "ocr");
        recognised.insert(QStringLiteral("confidence"), QVariant::fromValue(confidence));
        rows << recognised;
    }
    return rows;
}

std::optional<SchoolReportReadError> checkRowLimits(const QVariantList &rows)
{
    if (rows.size() > report_reader::kMaxRows)
        return SchoolReportReadError::tooLarge;
    // Full rows within the row limit could still hold 1500 × 2000 = 3,000,000 characters, so the
    // total has its own limit, and counting stops once it is exceeded.
    qsizetype characters = 0;
    for (const QVariant &value : rows) {
        characters += characterCount(value.toMap().value(QStringLiteral("text")).toString());
        if (characters > report_reader::kMaxCharacters)
            return SchoolReportReadError::tooLarge;
    }
    return std::nullopt;
}

} // namespace report_text_rows
