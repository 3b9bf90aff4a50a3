#pragma once

#include <QList>
#include <QString>

#include <optional>

// The cognitive pattern text ("cg2:" and 1, 4 or 9 cells of shape, fill, corner and bars) that
// mission trials and memory cards carry in place of words.
class CognitivePattern
{
public:
    // The cells, each four integers, or none when the text is not a pattern. Never throws.
    static std::optional<QList<QList<int>>> parse(const QString &text);
    static bool supports(const QString &text);
};
