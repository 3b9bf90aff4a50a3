/*
 * Reads the schema and world out of a published level map, leaving the choice of world to
 * WorldRegistry.
 */
#include "features/arcade/hub/factory/factory_definition.h"

#include "features/arcade/hub/factory/world_registry.h"
#include "core/utils/json_read.h"

bool FactoryDefinition::enhanced() const
{
    const QVariant schema = m_json.value(QStringLiteral("schema"));
    return isNumberVariant(schema) && schema.toDouble() >= 2;
}

ZoraluneWorld FactoryDefinition::world() const
{
    // Relies on the registry listing the moon first.
    if (enhanced())
        return WorldRegistry::worlds().constFirst();
    const QVariantMap world = m_json.value(QStringLiteral("world")).toMap();
    const QVariant id = world.value(QStringLiteral("id"));
    const QVariant version = world.value(QStringLiteral("version"));
    // A missing or non-integer version becomes 0, which resolve refuses, so a malformed world
    // fails rather than getting a default.
    return WorldRegistry::resolve(id.typeId() == QMetaType::QString ? id.toString() : QString(),
                                  isIntegerVariant(version) ? version.toLongLong() : 0);
}
