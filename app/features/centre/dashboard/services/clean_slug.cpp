/*
 * Strips outer blanks, prefix, braces and inner blanks in that order: " zentaro:{ abc } " becomes
 * "abc", while "{}" stays "{}".
 */
#include "features/centre/dashboard/services/clean_slug.h"

QString cleanSlug(const QString &text)
{
    static const QString prefix = QStringLiteral("zentaro:");
    QString slug = text.trimmed();
    if (slug.startsWith(prefix))
        slug = slug.mid(prefix.size());
    if (slug.size() > 2 && slug.startsWith(QLatin1Char('{')) && slug.endsWith(QLatin1Char('}')))
        slug = slug.mid(1, slug.size() - 2);
    return slug.trimmed();
}
