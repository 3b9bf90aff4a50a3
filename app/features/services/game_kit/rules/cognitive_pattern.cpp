/*
 * Turns the text of a "cg2:" pattern into checked integer cells, and those cells into a sentence
 * to be spoken. parse() is the single gate: supports() only asks whether it succeeded, and
 * describe() uses the returned cells as indexes into its word lists without a range check of its
 * own. Nothing but constant tables outlives a call, so calls may come in any order.
 */
#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QStringList>

namespace {
// An optionally signed run of ASCII digits; anything else (blank, spaces, fractions) is no integer.
std::optional<int> cognitiveField(const QString &text)
{
    // "+3" reads as 3 and "-0" as 0, so texts that differ can give equal cells. A lone sign has no
    // digits and is refused next.
    const qsizetype start = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Twelve characters at most always fit a qint64, so the conversion below cannot overflow.
    if (text.size() == start || text.size() > 12)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Values outside 0..9 become -1 before the narrowing to int: "4294967296" gives -1, not a
    // wrapped 0. parse() then refuses -1 as below every bound.
    return value < 0 || value > 9 ? std::optional<int>(-1) : std::optional<int>(int(value));
}
} // namespace

std::optional<QList<QList<int>>> CognitivePattern::parse(const QString &text)
{
    static const QString prefix = QStringLiteral("cg2:");
    if (!text.startsWith(prefix))
        return std::nullopt;
    // Empty parts are kept by split(). "cg2:" alone gives one empty cell, which fails the field
    // count, and one cell followed by ";" gives two parts, which is no allowed cell count.
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char(';'));
    if (parts.size() != 1 && parts.size() != 4 && parts.size() != 9)
        return std::nullopt;
    QList<QList<int>> cells;
    for (const QString &part : parts) {
        const QStringList fields = part.split(QLatin1Char(','));
        // Exactly four fields also keeps the index i inside fieldBounds.
        if (fields.size() != 4)
            return std::nullopt;
        QList<int> cell;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const std::optional<int> value = cognitiveField(fields.at(i));
            if (!value || *value < 0 || *value >= fieldBounds.at(i))
                return std::nullopt;
            cell.append(*value);
        }
        cells.append(cell);
    }
    return cells;
}

bool CognitivePattern::supports(const QString &text)
{
    return parse(text).has_value();
}

QString CognitivePattern::describe(const QString &text, const QString &language)
{
    const std::optional<QList<QList<int>>> cells = parse(text);
    if (!cells)
        return text;
    const bool afrikaans = language == QLatin1String("af");
    static const QStringList englishShapes{QStringLiteral("circle"),  QStringLiteral("triangle"),
                                           QStringLiteral("square"),  QStringLiteral("diamond"),
                                           QStringLiteral("hexagon"), QStringLiteral("star")};
    static const QStringList afrikaansShapes{QStringLiteral("sirkel"),  QStringLiteral("driehoek"),
                                             QStringLiteral("vierkant"), QStringLiteral("diamant"),
                                             QStringLiteral("seshoek"),  QStringLiteral("ster")};
    static const QStringList englishCorners{QStringLiteral("top left"), QStringLiteral("top right"),
                                            QStringLiteral("bottom right"), QStringLiteral("bottom left")};
    static const QStringList afrikaansCorners{QStringLiteral("bo links"), QStringLiteral("bo regs"),
                                              QStringLiteral("onder regs"), QStringLiteral("onder links")};
    // A cell value is an index into these lists, so both languages need the same order, and the
    // lengths must match fieldBounds (6 shapes, 4 corners).
    const QStringList &shapes = afrikaans ? afrikaansShapes : englishShapes;
    const QStringList &corners = afrikaans ? afrikaansCorners : englishCorners;
    const QString filled = afrikaans ? QStringLiteral("gevul") : QStringLiteral("filled");
    const QString outline = afrikaans ? QStringLiteral("omlyn") : QStringLiteral("outline");
    const QString bars = afrikaans ? QStringLiteral("strepe") : QStringLiteral("bars");

    QStringList parts;
    for (qsizetype i = 0; i < cells->size(); ++i) {
        const QList<int> &cell = cells->at(i);
        // "cg2:0,1,3,2" gives shape 0, fill 1, corner 3 and 2 bars, hence "1: filled circle,
        // bottom left, 2 bars". Cells are numbered from 1.
        parts.append(QStringLiteral("%1: %2 %3, %4, %5 %6")
                         .arg(i + 1)
                         .arg(cell.at(1) == 1 ? filled : outline, shapes.at(cell.at(0)), corners.at(cell.at(2)))
                         .arg(cell.at(3))
                         .arg(bars));
    }
    return parts.join(QStringLiteral("; "));
}
