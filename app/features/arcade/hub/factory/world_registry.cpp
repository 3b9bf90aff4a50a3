/*
 * Looks worlds up in the built-in list by id, with one supported version.
 */
#include "features/arcade/hub/factory/world_registry.h"

#include "core/app_exception.h"

const QList<ZoraluneWorld> &WorldRegistry::worlds()
{
    return ZoraluneWorld::builtIn();
}

ZoraluneWorld WorldRegistry::resolve(const QString &id, qint64 version)
{
    // Tested before the id, so a request wrong in both reports the version.
    if (version != 1)
        throw FormatException(QStringLiteral("Unsupported world version"));
    for (const ZoraluneWorld &world : worlds()) {
        if (world.id == id)
            return world;
    }
    throw FormatException(QStringLiteral("Unsupported world"));
}
