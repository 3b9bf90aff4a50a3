/*
 * Converts a question to and from its JSON form. Reading is lenient about the types of single
 * values, which become text or a number, but strict about "options", where a wrong type throws.
 */
#include "features/records/stories/centre_story_question.h"

#include "core/app_exception.h"
#include "features/records/stories/story_text.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A decimal integer with an optional sign and surrounding white space; anything else (a
// fraction such as "2.0", hex, an out-of-range number) reads as nothing.
std::optional<qint64> decimalIntegerOf(const QString &text)
{
    const QString trimmed = story_text::trim(text);
    // This view skips the sign for the digit check only; the conversion below reads the signed
    // text. So "-3" gives -3, while "- 3" and a lone "+" give nothing.
    QStringView digits(trimmed);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = QStringView(trimmed).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 correctIndexOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        // QJsonDocument keeps no difference between 2 and 2.0; a whole number counts as an integer.
        const double number = value.toDouble();
        // The bound lies below the 64-bit limit of about 9.22e18, so the cast is defined. A
        // fraction such as 2.5 goes on to the text route instead.
        if (std::trunc(number) == number && std::abs(number) < 9.0e18)
            return static_cast<qint64>(number);
    }
    return decimalIntegerOf(textOf(value)).value_or(0);
}
} // namespace

CentreStoryQuestion CentreStoryQuestion::fromJson(const QJsonObject &json)
{
    CentreStoryQuestion question;
    question.prompt = textOf(json.value(QLatin1String("prompt")));
    const QJsonValue options = json.value(QLatin1String("options"));
    // An absent or null "options" leaves the list empty without an error.
    if (options.isArray()) {
        const QJsonArray items = options.toArray();
        for (const QJsonValue &item : items)
            question.options.append(textOf(item));
    } else if (!options.isNull() && !options.isUndefined()) {
        throw TypeError(QStringLiteral("\"options\" must be a list, not %1.")
                            .arg(options.isObject() ? QStringLiteral("a map") : QStringLiteral("a single value")));
    }
    // The index is not compared with the number of options here, so a negative or too large one is
    // kept; BgpWriter limits it when it writes.
    question.correctIndex = correctIndexOf(json.value(QLatin1String("correct_index")));
    const QJsonValue explanation = json.value(QLatin1String("explanation"));
    if (!explanation.isNull() && !explanation.isUndefined())
        question.explanation = textOf(explanation);
    return question;
}

QJsonObject CentreStoryQuestion::toJson() const
{
    QJsonObject json{
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("options"), QJsonArray::fromStringList(options)},
        {QStringLiteral("correct_index"), correctIndex},
    };
    // Without an explanation the key is left out, not written as null; fromJson reads both as
    // none.
    if (explanation)
        json.insert(QStringLiteral("explanation"), *explanation);
    return json;
}
