#include "features/services/game_kit/common/game_route_arguments.h"

#include <QJsonObject>

namespace game_route {

namespace {
bool isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QJsonObject;
}
} // namespace

QVariantMap argumentMap(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    if (arguments.typeId() == QMetaType::QJsonObject)
        return arguments.toJsonObject().toVariantMap();
    return {};
}

QVariantMap learnerRecord(const QVariantMap &arguments)
{
    const QVariant student = arguments.value(QStringLiteral("student"));
    return isMap(student) ? argumentMap(student) : arguments;
}

std::optional<QString> firstUsableText(const QVariantList &values)
{
    for (const QVariant &value : values) {
        if (!value.isValid() || value.isNull() || isMap(value) || value.typeId() == QMetaType::QVariantList)
            continue;
        const QString text = value.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString learnerKey(const QVariant &arguments)
{
    const QVariantMap args = argumentMap(arguments);
    const QVariantMap record = learnerRecord(args);
    if (const auto key = firstUsableText({args.value(QStringLiteral("studentSlug")), record.value(QStringLiteral("slug")),
                                          record.value(QStringLiteral("student_slug")), record.value(QStringLiteral("studentSlug")),
                                          record.value(QStringLiteral("studentNumber"))}))
        return *key;
    const QVariant id = record.value(QStringLiteral("id"));
    if (id.isValid() && !id.isNull())
        return QStringLiteral("arcade_player:") + id.toString().trimmed();
    return QStringLiteral("arcade_guest");
}

} // namespace game_route
