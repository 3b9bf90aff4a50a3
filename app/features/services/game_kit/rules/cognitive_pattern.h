#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The cognitive pattern text ("cg2:" and 1, 4 or 9 cells of shape, fill, corner and bars) that
// mission trials and memory cards carry in place of words.
class CognitivePattern
{
public:
    // The exclusive upper bound of each cell field, in field order: shape, fill, corner, bars.
    // Reading a pattern and changing one (the challenge generator's mutations) both use this table.
    static constexpr std::array<int, 4> fieldBounds{6, 2, 4, 3};

    // The cells, each four integers, or none when the text is not a pattern. Never throws.
    static std::optional<QList<QList<int>>> parse(const QString &text);
    static bool supports(const QString &text);
    // What a screen reader says for the pattern: "1: filled circle, bottom left, 2 bars" per cell,
    // joined with "; "; Afrikaans words only for exactly "af". A text that is not a pattern is
    // returned unchanged.
    static QString describe(const QString &text, const QString &language);
};
