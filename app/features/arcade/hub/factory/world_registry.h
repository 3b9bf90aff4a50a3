#pragma once

#include "features/arcade/hub/factory/zoralune_world.h"

#include <QList>
#include <QString>

// The worlds factory-made levels may be set in, looked up by the id and version a level names.
class WorldRegistry
{
public:
    WorldRegistry() = delete;

    // The eight built-in worlds, moon first.
    static const QList<ZoraluneWorld> &worlds();
    // Throws FormatException "Unsupported world version" for any version but 1 and
    // "Unsupported world" for an id outside the registry.
    static ZoraluneWorld resolve(const QString &id, qint64 version);
};
