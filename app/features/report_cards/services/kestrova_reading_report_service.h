#pragma once

#include <QString>

#include <optional>

// The bilingual reading report of a learner, and the text rules the report documents share.
class KestrovaReadingReportService
{
public:
    // Lower-cased, every run of characters other than a-z and 0-9 turned into one "_", without a
    // leading or trailing "_".
    static QString sanitizeSegment(const QString &text);
    // The trimmed name; "" for none.
    static QString normalizedCentreName(const std::optional<QString> &name);
};
