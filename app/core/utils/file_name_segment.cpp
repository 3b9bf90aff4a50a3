/*
 * Turns arbitrary text into names for saving: one function squeezes it into a lower-case ASCII
 * segment, the other cleans a given download name and settles its extension. Both work in
 * successive passes, each relying on what the pass before has left.
 */
#include "core/utils/file_name_segment.h"

#include <QRegularExpression>

namespace {
constexpr int kMaxDownloadName = 120;
}

QString fileNameSegment(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString segment = text.toLower();
    segment.replace(others, QStringLiteral("_"));
    if (segment.startsWith(QLatin1Char('_')))
        segment.remove(0, 1);
    segment.truncate(kMaxFileNameSegment);
    // Cutting to length can expose an underscore at the new end, so this test must follow the
    // truncation; runs are already collapsed, so one chop is enough.
    if (segment.endsWith(QLatin1Char('_')))
        segment.chop(1);
    return segment;
}

QString safeDownloadFileName(const QString &name, const QString &extension, const QString &fallback)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QString last = name.split(separators).constLast();
    QString kept;
    kept.reserve(last.size());
    for (const QChar c : last) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            return fallback;
        const bool allowed = c.isLetterOrNumber() || u == u' ' || u == u'.' || u == u'_' || u == u'(' || u == u')'
                             || u == u'-';
        kept.append(allowed ? c : QLatin1Char('_'));
    }
    kept = kept.simplified();
    while (kept.startsWith(QLatin1Char('.')) || kept.startsWith(QLatin1Char(' ')))
        kept.remove(0, 1);
    const QString suffix = QLatin1Char('.') + extension;
    if (kept.endsWith(suffix, Qt::CaseInsensitive))
        kept.chop(suffix.size());
    // The suffix is counted within the limit: with "pdf" the stem keeps at most 120 - 4 = 116
    // characters.
    kept.truncate(kMaxDownloadName - suffix.size());
    kept = kept.trimmed();
    while (kept.endsWith(QLatin1Char('.')))
        kept.chop(1);
    if (kept.isEmpty())
        return fallback;
    return kept + suffix;
}
