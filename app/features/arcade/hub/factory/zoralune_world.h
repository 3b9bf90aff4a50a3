#pragma once

#include "core/utils/ordered_json.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>

// One themed world of the Zoralune: its titles, the sprite kinds it is drawn with and its four
// colours (deep base, mid tone, ground tone, bright accent).
struct ZoraluneWorld
{
    QString id;
    QString englishTitle;
    QString afrikaansTitle;
    QString obstacle;
    // The world's surroundings; no sprite draws it.
    QString environment;
    QString vehicle;
    QString character;
    QString collectible;
    std::array<QColor, 4> palette;

    // The eight built-in worlds in list order: moon, crystal, lava, jungle, frozen, factory,
    // saturn, nebula.
    static const QList<ZoraluneWorld> &builtIn();

    // The world's version 1 form: id, version, titles, palette, sprite names, ambient and usage,
    // keys in that order.
    OrderedJsonObject toJson() const;
};
