/*
 * Carries registration details into the web form and brings the outcome back. On the way out, the
 * draft's JSON replaces a placeholder in a script read from the application's resources. On the
 * way back, a variant of uncertain shape is reduced to a map and then to two counts. No state is
 * kept between the two calls, and a result that cannot be read becomes zeros, not an error.
 */
#include "features/family/public/registration/registration_webview_autofill.h"

#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantHash>

#include <cmath>

namespace {
QString scriptTemplate()
{
    QFile file(QStringLiteral(":/registration/registration_autofill.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// One JSON value of any kind from its text; none when it does not decode.
std::optional<QVariant> tryDecode(const QString &text)
{
    QJsonParseError error;
    // The brackets let a bare string, number or null parse as the single element of an array. Text
    // such as "1,2" then parses too, but as two elements, so the size check turns it away.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0).toVariant();
}

std::optional<QVariantMap> normalised(const QVariant &raw)
{
    if (raw.typeId() == QMetaType::QVariantMap)
        return raw.toMap();
    if (raw.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = raw.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    if (!raw.isValid() || raw.isNull())
        return std::nullopt;
    const QString text = raw.toString();
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QVariant> decoded = tryDecode(text);
    if (!decoded)
        return std::nullopt;
    // Text encoded as JSON twice decodes first to a string and only then to a map. If the second
    // decode fails, the string stays and the type check below rejects it.
    if (decoded->typeId() == QMetaType::QString) {
        if (const std::optional<QVariant> again = tryDecode(decoded->toString()))
            decoded = again;
    }
    if (decoded->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return decoded->toMap();
}

int toInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return int(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Fractions are cut toward zero, so 3.9 gives 3. NaN and infinity have no integer value
        // and count as 0.
        return std::isfinite(number) ? int(std::trunc(number)) : 0;
    }
    case QMetaType::QString: {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    default:
        return 0;
    }
}
} // namespace

QString RegistrationWebviewAutofillService::buildAutofillScript(const RegistrationDraftModel &draft)
{
    QString payload = QString::fromUtf8(ExactJson::write(QVariant::fromValue(draft.toAutofillJson())));
    // JSON allows these two line separators inside strings; older script engines do not.
    payload.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    QString script = scriptTemplate();
    script.replace(QStringLiteral("__KESTROVA_AUTOFILL_PAYLOAD__"), payload);
    return script;
}

AutofillExecutionResult RegistrationWebviewAutofillService::parseAutofillResult(const QVariant &raw)
{
    const std::optional<QVariantMap> map = normalised(raw);
    if (!map)
        return {};
    // A missing key yields an invalid variant, which toInt() turns into 0.
    return AutofillExecutionResult{toInt(map->value(QStringLiteral("filledFields"))),
                                   toInt(map->value(QStringLiteral("attemptedFields")))};
}
