#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// JSON that keeps what Qt's JSON types lose: whether a number was written as an integer, and a
// null that is apart from an absent key. Reward documents are verified through it, and its compact
// writer is the canonical text that content hashes and document comparisons are made of.
class ExactJson
{
public:
    // Nesting beyond this many open arrays and objects makes a text unreadable.
    static constexpr int maxDepth = 256;

    // Strict RFC 8259 over strict UTF-8. Objects become QVariantMap, arrays QVariantList, strings
    // QString, true/false bool, null QVariant::fromValue(nullptr); a number is a qlonglong when
    // written without fraction and exponent and inside 64 bits, else a double. None for any
    // malformed text, a repeated key, nesting deeper than maxDepth or a number beyond double range.
    // Never throws.
    static std::optional<QVariant> parse(const QByteArray &bytes);

    static bool isInteger(const QVariant &value);
    static bool isNull(const QVariant &value);

    // Compact text: map keys in QVariantMap order (ascending UTF-16 code units), an
    // OrderedJsonObject's in its own order, no white space,
    // doubles in their shortest form that reads back as the same double. Throws FormatException
    // for NaN, infinities and value types that have no JSON form.
    static QByteArray write(const QVariant &value);
};
