/*
 * Converts request data to bytes with a matching content type, converts answer bytes back by the
 * requested response type, and vets text bound for log lines and headers. The functions keep
 * nothing between calls and do not call one another. The dispatcher checks headers first; the
 * exchange then encodes before sending and decodes only a complete, already inflated body.
 */
#include "platform/http_client_codec.h"

#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

std::pair<QByteArray, QString> encodeHttpBody(const QVariant &data)
{
    if (!data.isValid() || data.isNull())
        return {};
    static const QString json = QStringLiteral("application/json");
    switch (data.typeId()) {
    case QMetaType::QByteArray:
        return {data.toByteArray(), QStringLiteral("application/octet-stream")};
    case QMetaType::QString:
        return {data.toString().toUtf8(), QStringLiteral("text/plain; charset=utf-8")};
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = data.toJsonDocument();
        // A document that holds no array goes through object(), so an empty document is sent as an
        // empty object.
        return {document.isArray() ? json::compact(document.array()) : json::compact(document.object()), json};
    }
    case QMetaType::QJsonValue:
        return {json::compact(data.toJsonValue()), json};
    case QMetaType::QJsonObject:
        return {json::compact(data.toJsonObject()), json};
    case QMetaType::QJsonArray:
        return {json::compact(data.toJsonArray()), json};
    default:
        return {json::compact(QJsonValue::fromVariant(data)), json};
    }
}

QVariant decodeHttpBody(const QByteArray &body, HttpResponseType type)
{
    if (body.isEmpty())
        return {};
    switch (type) {
    case HttpResponseType::bytes:
        return body;
    case HttpResponseType::plain:
        return QString::fromUtf8(body);
    case HttpResponseType::json:
        break;
    }
    // Wrapped so that top-level scalars parse too; one element means the body was one value.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &parseError);
    // The body 1,2 parses as [1,2], and its size of 2 shows it was not one value, so it is
    // returned as text; a body of blanks gives size 0 and ends the same way.
    if (parseError.error == QJsonParseError::NoError && document.array().size() == 1)
        return QVariant(document.array().at(0));
    return QString::fromUtf8(body);
}

QString loggableServerText(QStringView text, qsizetype limit)
{
    QString cleaned;
    cleaned.reserve(std::min(text.size(), limit));
    qsizetype kept = 0;
    for (const QChar c : text) {
        // Line breaks, escapes and the other controls could forge or hide log lines.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        // Tested only when one more character is to be kept, so text of exactly `limit` characters
        // gets no dots. A surrogate pair split by the cut loses its first half too: 199 units
        // remain of 200.
        if (kept == limit) {
            if (cleaned.back().isHighSurrogate())
                cleaned.chop(1);
            return cleaned + QStringLiteral("...");
        }
        cleaned.append(c);
        ++kept;
    }
    return cleaned;
}

bool isSafeHeaderText(QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}
