/*
 * Percent-encodes text as UTF-8 for use in URIs; the two functions differ in which characters stay
 * literal, and the path form refuses some identifiers before encoding.
 */
#include "core/utils/uri_component.h"

#include "core/app_exception.h"

#include <QUrl>

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString encodePathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw ArgumentError(QStringLiteral("An identifier cannot be empty, \".\" or \"..\" in a request path."));
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral(":@")));
}
