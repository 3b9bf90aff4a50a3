/*
 * Turns pattern text into cells by splitting on semicolons, then commas, and checking each field
 * against its bound. One bad field rejects the whole text, so callers get a complete pattern or
 * none.
 */
#include "games/rules/cognitive_pattern.h"

#include <QStringList>

#include <array>

namespace {
// Shape, fill, corner and bars: each value is at least 0 and below its bound.
constexpr std::array<int, 4> kCognitiveFieldBounds{6, 2, 4, 3};

// An optionally signed run of ASCII digits; anything else (blank, spaces, fractions) is no integer.
std::optional<int> cognitiveField(const QString &text)
{
    const qsizetype start = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Rejects empty text and a lone sign; the length cap keeps the number far inside 64 bits.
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
    // Collapses numbers outside 0 to 9 to -1, which the caller refuses, so the narrowing to int
    // can't wrap.
    return value < 0 || value > 9 ? std::optional<int>(-1) : std::optional<int>(int(value));
}
} // namespace

std::optional<QList<QList<int>>> CognitivePattern::parse(const QString &text)
{
    static const QString prefix = QStringLiteral("cg2:");
    if (!text.startsWith(prefix))
        return std::nullopt;
    // Empty parts are kept, so a trailing semicolon adds a part, and a bare prefix yields one cell
    // that fails the four-field check.
    const QStringList parts = text.mid(prefix.size()).split(QLatin1Char(';'));
    if (parts.size() != 1 && parts.size() != 4 && parts.size() != 9)
        return std::nullopt;
    QList<QList<int>> cells;
    for (const QString &part : parts) {
        const QStringList fields = part.split(QLatin1Char(','));
        if (fields.size() != 4)
            return std::nullopt;
        QList<int> cell;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const std::optional<int> value = cognitiveField(fields.at(i));
            if (!value || *value < 0 || *value >= kCognitiveFieldBounds.at(i))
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
