#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <utility>

// How an answer's body is decoded.
enum class HttpResponseType { json, plain, bytes };

// The bytes to send for a request body and the content type they imply: QJsonValue, QJsonObject,
// QJsonArray, QJsonDocument, QVariantMap and QVariantList as compact JSON, QString as UTF-8 text,
// QByteArray as it is; an invalid or null QVariant sends nothing.
std::pair<QByteArray, QString> encodeHttpBody(const QVariant &data);

// An answer's body as the response type asks: a QJsonValue for JSON (any top-level value), the text
// when it is not JSON or the type is plain, the bytes for the bytes type; invalid when empty.
QVariant decodeHttpBody(const QByteArray &body, HttpResponseType type);

// Server text made fit for a log line: control characters removed and cut to `limit` characters
// (then followed by "...").
QString loggableServerText(QStringView text, qsizetype limit = 200);

// False when a header name or value holds CR, LF or NUL, which would let it write further header
// lines or cut the request short.
bool isSafeHeaderText(QStringView text);
