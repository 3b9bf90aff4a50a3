#pragma once

#include "features/arcade/hub/factory/zoralune_world.h"

#include <QVariantMap>

// One level definition made by the content factory, kept as the map it was published as.
class FactoryDefinition
{
public:
    explicit FactoryDefinition(QVariantMap json = {}) : m_json(std::move(json)) {}

    const QVariantMap &json() const { return m_json; }
    // A "schema" number of 2 or more: such levels are always set on the moon.
    bool enhanced() const;
    // The moon for an enhanced definition; otherwise the registry's world for the "world"
    // object's "id" and "version" (FormatException when it has none).
    ZoraluneWorld world() const;

    bool operator==(const FactoryDefinition &) const = default;

private:
    QVariantMap m_json;
};
