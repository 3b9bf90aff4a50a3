/*
 * Reads and writes JSON so that whole numbers stay apart from doubles, lone surrogates survive
 * and, on request, objects keep their key order. The reader is a recursive descent over the raw
 * bytes: document() calls readValue(), which branches on the next byte and comes back to itself
 * through readObject() and readArray(). A fault travels up as false until document() answers with
 * no value. The writer walks a QVariant tree recursively and appends to one byte array; it reports
 * what it cannot write by throwing FormatException.
 */
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"

#include "core/app_exception.h"
#include "core/utils/ordered_json.h"

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// Makes one pass and serves one document() call. It holds pointers into the caller's bytes, not a
// copy, so they must live and stay unchanged until document() returns. m_pos is the next unread
// byte; a method that succeeds leaves it just past what it read, and after a failure its place
// means nothing.
class ExactJsonReader
{
public:
    explicit ExactJsonReader(const QByteArray &bytes, bool keepOrder = false)
        : m_pos(bytes.constData()), m_end(bytes.constData() + bytes.size()), m_keepOrder(keepOrder)
    {
    }

    std::optional<QVariant> document()
    {
        skipSpace();
        QVariant value;
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        // Anything but white space after the value refuses the whole document, as in 1 2.
        if (m_pos != m_end)
            return std::nullopt;
        return value;
    }

private:
    const char *m_pos;
    const char *m_end;
    bool m_keepOrder;

    void skipSpace()
    {
        while (m_pos != m_end && (*m_pos == ' ' || *m_pos == '\t' || *m_pos == '\n' || *m_pos == '\r'))
            ++m_pos;
    }

    bool literal(const char *word, qsizetype length)
    {
        // The length test comes first so that memcmp() never reads past the end. Only a prefix is
        // matched: in truex the word passes here, and the caller refuses the x because it expects
        // a comma, a closing bracket or the end.
        if (m_end - m_pos < length || std::memcmp(m_pos, word, static_cast<size_t>(length)) != 0)
            return false;
        m_pos += length;
        return true;
    }

    // Recursion is bounded by maxDepth: each level is one open array or object.
    bool readValue(QVariant &out, int depth)
    {
        if (m_pos == m_end)
            return false;
        switch (*m_pos) {
        case '{':
            // The new depth is the level of the container being opened: the outermost is level 1,
            // and it hands its own level on to the values inside.
            return readObject(out, depth + 1);
        case '[':
            return readArray(out, depth + 1);
        case '"': {
            QString text;
            if (!readString(text))
                return false;
            out = text;
            return true;
        }
        case 't':
            out = true;
            return literal("true", 4);
        case 'f':
            out = false;
            return literal("false", 5);
        case 'n':
            // Stored as a QVariant holding nullptr, not as an empty QVariant, so that isNull() can
            // tell it by its type.
            out = QVariant::fromValue(nullptr);
            return literal("null", 4);
        default:
            return readNumber(out);
        }
    }

    bool readObject(QVariant &out, int depth)
    {
        // A container at level maxDepth is still read; one level more is refused, which keeps deep
        // nesting from using up the stack.
        if (depth > ExactJson::maxDepth)
            return false;
        ++m_pos; // '{'
        // Only one of the two containers is filled: ordered, with seen to find repeats, when the
        // order is kept, else map, which finds repeats by itself.
        QVariantMap map;
        OrderedJsonObject ordered;
        QSet<QString> seen;
        const auto finish = [&] {
            out = m_keepOrder ? QVariant::fromValue(ordered) : QVariant(map);
            return true;
        };
        skipSpace();
        if (m_pos != m_end && *m_pos == '}') {
            ++m_pos;
            return finish();
        }
        // Each turn begins where a key must stand, so a comma before the closing brace, as in
        // {"a":1,}, fails at the quote test.
        for (;;) {
            if (m_pos == m_end || *m_pos != '"')
                return false;
            QString key;
            if (!readString(key))
                return false;
            // A repeated key is refused: two readers keeping different copies must never disagree.
            if (m_keepOrder ? seen.contains(key) : map.contains(key))
                return false;
            skipSpace();
            if (m_pos == m_end || *m_pos != ':')
                return false;
            ++m_pos;
            skipSpace();
            QVariant value;
            if (!readValue(value, depth))
                return false;
            if (m_keepOrder) {
                seen.insert(key);
                ordered.appendNew(key, value);
            } else {
                map.insert(key, value);
            }
            skipSpace();
            if (m_pos == m_end)
                return false;
            if (*m_pos == '}') {
                ++m_pos;
                return finish();
            }
            if (*m_pos != ',')
                return false;
            ++m_pos;
            skipSpace();
        }
    }

    bool readArray(QVariant &out, int depth)
    {
        if (depth > ExactJson::maxDepth)
            return false;
        ++m_pos; // '['
        QVariantList list;
        skipSpace();
        if (m_pos != m_end && *m_pos == ']') {
            ++m_pos;
            out = list;
            return true;
        }
        // A value must follow each comma: in [1,] the closing bracket reaches readNumber(), which
        // refuses it.
        for (;;) {
            QVariant value;
            if (!readValue(value, depth))
                return false;
            list.append(value);
            skipSpace();
            if (m_pos == m_end)
                return false;
            if (*m_pos == ']') {
                ++m_pos;
                out = list;
                return true;
            }
            if (*m_pos != ',')
                return false;
            ++m_pos;
            skipSpace();
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Tests the byte index places after m_pos without moving, and fails when the input ends before
    // it. The default range is that of any UTF-8 continuation byte; readMultiByte() narrows it for
    // the second byte, where overlong forms, surrogates and values that are too large show.
    bool continuation(int index, unsigned char low = 0x80, unsigned char high = 0xBF) const
    {
        if (m_end - m_pos <= index)
            return false;
        const auto byte = static_cast<unsigned char>(m_pos[index]);
        return byte >= low && byte <= high;
    }

    // One UTF-8 sequence of 2 to 4 bytes, strictly: no overlong forms, no encoded surrogates,
    // nothing above U+10FFFF.
    bool readMultiByte(QString &text)
    {
        const auto lead = static_cast<unsigned char>(*m_pos);
        char32_t code = 0;
        int length = 0;
        // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes,
        // so none of them may lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continuation(1))
                return false;
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // After E0, a second byte below A0 would encode a value under U+0800, which fits two
            // bytes; after ED, one above 9F would give a surrogate.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (!continuation(1, low, high) || !continuation(2))
                return false;
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // After F0, a second byte below 90 would give a value under U+10000; after F4, one
            // above 8F would pass U+10FFFF.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(1, low, high) || !continuation(2) || !continuation(3))
                return false;
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // Each further byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC,
        // the euro sign.
        for (int i = 1; i < length; ++i)
            code = (code << 6) | (static_cast<unsigned char>(m_pos[i]) & 0x3Fu);
        m_pos += length;
        if (code >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(static_cast<char16_t>(code)));
        }
        return true;
    }

    bool readEscape(QString &text)
    {
        ++m_pos; // '\\'
        if (m_pos == m_end)
            return false;
        const char c = *m_pos++;
        switch (c) {
        case '"': text.append(QLatin1Char('"')); return true;
        case '\\': text.append(QLatin1Char('\\')); return true;
        case '/': text.append(QLatin1Char('/')); return true;
        case 'b': text.append(QChar(0x08)); return true;
        case 'f': text.append(QChar(0x0C)); return true;
        case 'n': text.append(QChar(0x0A)); return true;
        case 'r': text.append(QChar(0x0D)); return true;
        case 't': text.append(QChar(0x09)); return true;
        // A character above U+FFFF written as two escapes needs no joining: each escape appends
        // its half, and the halves side by side are the pair QString expects.
        case 'u': {
            if (m_end - m_pos < 4)
                return false;
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigit(m_pos[i]);
                if (digit < 0)
                    return false;
                unit = static_cast<char16_t>((unit << 4) | digit);
            }
            m_pos += 4;
            // Kept as the one UTF-16 unit written, a lone surrogate included.
            text.append(QChar(unit));
            return true;
        }
        default:
            return false;
        }
    }

    // Appends plain ASCII in whole runs and stops at each byte that needs care: the closing quote,
    // an escape, a multi-byte sequence, or a raw control character, which is refused. The caller
    // must have seen the opening quote, as it is skipped unchecked. Input that ends before the
    // closing quote fails.
    bool readString(QString &text)
    {
        ++m_pos; // '"'
        for (;;) {
            const char *run = m_pos;
            while (m_pos != m_end) {
                const auto byte = static_cast<unsigned char>(*m_pos);
                if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
                    break;
                ++m_pos;
            }
            if (m_pos != run)
                text.append(QLatin1String(run, m_pos - run));
            if (m_pos == m_end)
                return false;
            const auto byte = static_cast<unsigned char>(*m_pos);
            if (byte == '"') {
                ++m_pos;
                return true;
            }
            if (byte < 0x20)
                return false;
            if (byte == '\\') {
                if (!readEscape(text))
                    return false;
            } else if (!readMultiByte(text)) {
                return false;
            }
        }
    }

    static bool isDigit(const char *p, const char *end) { return p != end && *p >= '0' && *p <= '9'; }

    // Walks the text by JSON's grammar first and converts it afterwards, because from_chars()
    // alone would also accept inf or 01. A number without fraction or exponent that fits 64 bits
    // becomes a qlonglong, and the others become doubles: 10 is an integer, while 10.0 and 1e1 are
    // doubles.
    bool readNumber(QVariant &out)
    {
        const char *start = m_pos;
        const char *p = m_pos;
        if (p != m_end && *p == '-')
            ++p;
        const char *intStart = p;
        if (!isDigit(p, m_end))
            return false;
        // A leading zero ends the integer part, so 01 stops after the 0 and the caller refuses the
        // 1.
        if (*p == '0') {
            ++p;
        } else {
            while (isDigit(p, m_end))
                ++p;
        }
        const char *intEnd = p;
        bool integral = true;
        if (p != m_end && *p == '.') {
            ++p;
            if (!isDigit(p, m_end))
                return false;
            while (isDigit(p, m_end))
                ++p;
            integral = false;
        }
        const char *expStart = nullptr;
        if (p != m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != m_end && (*p == '+' || *p == '-'))
                ++p;
            expStart = p;
            if (!isDigit(p, m_end))
                return false;
            while (isDigit(p, m_end))
                ++p;
            integral = false;
        }
        m_pos = p;

        if (integral) {
            qlonglong integer = 0;
            const auto result = std::from_chars(start, p, integer);
            if (result.ec == std::errc() && result.ptr == p) {
                out = integer;
                return true;
            }
            // Beyond 64 bits: read as a double below.
        }

        double number = 0;
        const auto result = std::from_chars(start, p, number);
        if (result.ec == std::errc() && result.ptr == p) {
            out = number;
            return true;
        }
        // from_chars() reports the same error for 1e400 and 1e-400, so the text itself must tell
        // them apart.
        if (result.ec != std::errc::result_out_of_range)
            return false;
        // Out of range is either too large (refused) or too small, which rounds to a signed zero.
        if (!tooSmall(intStart, intEnd, p, expStart))
            return false;
        // The sign is kept: -1e-400 becomes -0.0.
        out = *start == '-' ? -0.0 : 0.0;
        return true;
    }

    // Whether the magnitude of a number that did not fit a double lies below 1.
    static bool tooSmall(const char *intStart, const char *intEnd, const char *end, const char *expStart)
    {
        // expStart is the first exponent digit, so the e stands one place before it, or two when
        // there is a sign between them.
        const char *mantissaEnd = expStart ? expStart - 1 : end;
        if (expStart && (*(expStart - 1) == '+' || *(expStart - 1) == '-'))
            --mantissaEnd;
        // Decimal exponent of the first significant digit.
        long long position = intEnd - intStart - 1;
        bool found = false;
        // Each zero passed lowers position by one. In 0.00012e-400 it starts at 0, the integer
        // part being one digit long, and four zeros take it to -4, matching 1.2e-4. With the
        // exponent the sum is -404, so the number is too small.
        for (const char *q = intStart; q != mantissaEnd; ++q) {
            if (*q == '.')
                continue;
            if (*q != '0') {
                found = true;
                break;
            }
            --position;
        }
        // With only zeros in the mantissa the value is zero whatever the exponent says.
        if (!found)
            return true;
        long long exponent = 0;
        if (expStart) {
            for (const char *q = expStart; q != end; ++q) {
                exponent = exponent * 10 + (*q - '0');
                // Stopping here keeps a long run of exponent digits from overflowing the sum.
                if (exponent > 1'000'000'000)
                    break;
            }
            if (*(expStart - 1) == '-')
                exponent = -exponent;
        }
        // Doubles run out near 1e308 at the top and 1e-324 at the bottom, so the sign of the sum
        // is enough to tell the two cases apart.
        return position + exponent < 0;
    }
};

// Writes straight into the output's bytes: the journal documents are megabytes of short texts.
void writeExactString(QByteArray &out, const QString &text)
{
    static const char hexDigits[] = "0123456789abcdef";
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    const qsizetype start = out.size();
    // At most six bytes a unit (a backslash, "u" and four digits), and the quotes.
    out.resize(start + size * 6 + 2);
    // Taken after the resize, which may have moved the buffer.
    char *p = out.data() + start;
    const auto hex = [&p](char16_t unit) {
        *p++ = '\\';
        *p++ = 'u';
        *p++ = hexDigits[(unit >> 12) & 0xF];
        *p++ = hexDigits[(unit >> 8) & 0xF];
        *p++ = hexDigits[(unit >> 4) & 0xF];
        *p++ = hexDigits[unit & 0xF];
    };
    const auto escaped = [&p](char c) {
        *p++ = '\\';
        *p++ = c;
    };
    *p++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\') {
            *p++ = static_cast<char>(unit);
            continue;
        }
        switch (unit) {
        case '"': escaped('"'); continue;
        case '\\': escaped('\\'); continue;
        case 0x08: escaped('b'); continue;
        case 0x09: escaped('t'); continue;
        case 0x0A: escaped('n'); continue;
        case 0x0C: escaped('f'); continue;
        case 0x0D: escaped('r'); continue;
        default: break;
        }
        if (unit < 0x20) {
            hex(unit);
        } else if (unit < 0x800) {
            *p++ = static_cast<char>(0xC0 | (unit >> 6));
            *p++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && units[i + 1].isLowSurrogate()) {
            // The pair D83D DE00 gives U+1F600, written as F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(unit, units[i + 1].unicode());
            *p++ = static_cast<char>(0xF0 | (code >> 18));
            *p++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (code & 0x3F));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate without its partner has no UTF-8 form; written as an escape, it comes
            // back as the same unit through readEscape().
            hex(unit);
        } else {
            *p++ = static_cast<char>(0xE0 | (unit >> 12));
            *p++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    *p++ = '"';
    // Cuts the worst-case reserve down to the bytes really written.
    out.resize(p - out.constData());
}

void writeExactDouble(QByteArray &out, double number)
{
    if (!std::isfinite(number))
        throw FormatException(QStringLiteral("Converting object to an encodable object failed: %1").arg(number));
    char buffer[64];
    // Gives the shortest text that reads back as the same double, whatever the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    const auto length = static_cast<size_t>(result.ptr - buffer);
    // 5.0 comes out as 5 and gets its .0 below, while 1e+22 already reads back as a double because
    // of its e.
    out.append(buffer, static_cast<qsizetype>(length));
    // The shortest form of a whole double has no fraction; without one it would read back as an integer.
    if (!std::memchr(buffer, '.', length) && !std::memchr(buffer, 'e', length))
        out.append(".0");
}

// Throws FormatException for a value with no JSON form anywhere in the tree. By then out holds the
// part already written, which write() drops as the exception passes through it.
void writeExactValue(QByteArray &out, const QVariant &value)
{
    // By id: a program that links the value's code twice (a fuzzer beside the library) holds two
    // type records of one registered type.
    if (value.metaType().id() == qMetaTypeId<OrderedJsonObject>()) {
        out.append('{');
        bool first = true;
        const OrderedJsonObject object = value.value<OrderedJsonObject>();
        for (const auto &[key, item] : object.entries()) {
            if (!first)
                out.append(',');
            first = false;
            writeExactString(out, key);
            out.append(':');
            writeExactValue(out, item);
        }
        out.append('}');
        return;
    }
    switch (value.typeId()) {
    // An empty QVariant is written as null too, though the reader only produces the nullptr kind.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append("null");
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out.append(QByteArray::number(value.toLongLong()));
        return;
    // Kept apart from the signed types because the upper half of the unsigned 64-bit range does
    // not fit a qlonglong. A value from that half reads back as a double.
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out.append(QByteArray::number(value.toULongLong()));
        return;
    // A float is widened first, so 0.1f is written with the digits of its double value,
    // 0.10000000149011612.
    case QMetaType::Float:
    case QMetaType::Double:
        writeExactDouble(out, value.toDouble());
        return;
    case QMetaType::QString:
        writeExactString(out, value.toString());
        return;
    case QMetaType::QStringList: {
        out.append('[');
        bool first = true;
        for (const QString &text : value.toStringList()) {
            if (!first)
                out.append(',');
            first = false;
            writeExactString(out, text);
        }
        out.append(']');
        return;
    }
    case QMetaType::QVariantList: {
        out.append('[');
        bool first = true;
        for (const QVariant &item : value.toList()) {
            if (!first)
                out.append(',');
            first = false;
            writeExactValue(out, item);
        }
        out.append(']');
        return;
    }
    case QMetaType::QVariantMap: {
        out.append('{');
        // One named copy serves both iterators; two toMap() calls would give the begin and end of
        // different maps.
        const QVariantMap map = value.toMap();
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            writeExactString(out, it.key());
            out.append(':');
            writeExactValue(out, it.value());
        }
        out.append('}');
        return;
    }
    // Types such as QByteArray and QVariantHash end here: they are refused, not turned into text.
    default:
        throw FormatException(QStringLiteral("Converting object to an encodable object failed: %1")
                                  .arg(QString::fromLatin1(value.typeName())));
    }
}

} // namespace

std::optional<QVariant> ExactJson::parse(const QByteArray &bytes)
{
    return ExactJsonReader(bytes).document();
}

// Follows the same grammar and limits as parse(); only the type of the objects differs,
// OrderedJsonObject here and QVariantMap there.
std::optional<QVariant> exact_json::parseKeepingOrder(const QByteArray &bytes)
{
    return ExactJsonReader(bytes, true).document();
}

bool ExactJson::isInteger(const QVariant &value)
{
    // Matches the type readNumber() stores for whole numbers; a QVariant made from a plain int
    // answers false.
    return value.typeId() == QMetaType::LongLong;
}

bool ExactJson::isNull(const QVariant &value)
{
    // An empty QVariant answers false, although write() turns it into null as well.
    return value.typeId() == QMetaType::Nullptr;
}

QByteArray ExactJson::write(const QVariant &value)
{
    QByteArray out;
    writeExactValue(out, value);
    return out;
}
