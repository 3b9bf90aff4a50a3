/*
 * Percent-encodes through Qt, additionally sparing the marks !*'() that Qt would escape.
 */
#include "utils/uri_component.h"

#include <QUrl>

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}
