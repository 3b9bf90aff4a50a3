#pragma once

#include "features/arcade/hub/factory/factory_definition.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

// One game made by the content factory, kept as its published definition map.
class EducationalGame
{
public:
    explicit EducationalGame(QVariantMap json = {}) : m_json(std::move(json)) {}

    const QVariantMap &json() const { return m_json; }
    // Throws TypeError when "primarySkill" is missing or not text.
    QString primarySkill() const;
    // The text entries of "languages".
    QStringList languages() const;

    bool operator==(const EducationalGame &) const = default;

private:
    QVariantMap m_json;
};

// A published factory game with its level definitions by level number.
struct PublishedFactoryGame
{
    EducationalGame game;
    QMap<int, FactoryDefinition> levels;

    bool operator==(const PublishedFactoryGame &) const = default;
};
