/*
 * Builds the app API's request paths by passing fixed relative paths through buildAppPath, which
 * alone adds the prefix.
 */
#include "backend/app_contract/kestrova_endpoints.h"

QString KestrovaEndpoints::institutionDashboard()
{
    return buildAppPath(QStringLiteral("institution/dashboard"));
}

QString KestrovaEndpoints::rosterDay()
{
    return buildAppPath(QStringLiteral("roster/day"));
}

QString KestrovaEndpoints::catchups()
{
    return buildAppPath(QStringLiteral("catchups"));
}

QString KestrovaEndpoints::buildAppPath(const QString &path)
{
    // Trimming comes first so that slashes behind leading blanks go too: "  //roster/day" gives
    // "/app/roster/day".
    const QString trimmed = path.trimmed();
    qsizetype start = 0;
    while (start < trimmed.size() && trimmed.at(start) == u'/')
        ++start;
    return QStringLiteral("/app/") + trimmed.mid(start);
}
