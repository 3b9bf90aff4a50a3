#pragma once

#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QCryptographicHash>
#include <QString>
#include <QVariant>

namespace arcade_digest {

// Lowercase hexadecimal SHA-256 of the bytes.
inline QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The fingerprint of a JSON value: SHA-256 of its canonical text, object keys sorted at every
// depth, no white space, reals with a fraction part (1.0).
inline QString canonical(const OrderedJsonObject &json)
{
    return sha256Hex(ExactJson::write(json.toVariantMap()));
}

// The fingerprint of a value that names an owner ([scope, player]) as its compact JSON text.
inline QString ofCompact(const QVariant &value)
{
    return sha256Hex(ExactJson::write(value));
}

} // namespace arcade_digest
