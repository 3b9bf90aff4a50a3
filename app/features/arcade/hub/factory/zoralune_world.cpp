/*
 * Defines the built-in worlds with their titles, sprite names and colours, and turns a world into
 * JSON. The registry searches this list by id, and the sprite names are kinds for WorldArt to
 * draw.
 */
#include "features/arcade/hub/factory/zoralune_world.h"

namespace {
// The arguments fill the fields by position. Eight of them are plain strings, so two swapped by
// mistake still compile. Colours are 0xAARRGGBB and keep their alpha, so a value without the
// leading FF would be transparent.
ZoraluneWorld makeWorld(const char *id, const char *english, const char *afrikaans, const char *obstacle,
                        const char *environment, const char *vehicle, const char *character, const char *collectible,
                        std::array<QRgb, 4> colours)
{
    return {QString::fromUtf8(id),
            QString::fromUtf8(english),
            QString::fromUtf8(afrikaans),
            QString::fromUtf8(obstacle),
            QString::fromUtf8(environment),
            QString::fromUtf8(vehicle),
            QString::fromUtf8(character),
            QString::fromUtf8(collectible),
            {QColor::fromRgba(colours[0]), QColor::fromRgba(colours[1]), QColor::fromRgba(colours[2]),
             QColor::fromRgba(colours[3])}};
}
} // namespace

const QList<ZoraluneWorld> &ZoraluneWorld::builtIn()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The moon must stay first, because FactoryDefinition::world() takes the first
    // entry for enhanced levels. Ids are what published levels name, so changing one makes
    // resolve() refuse those levels. In each palette the first colour is the darkest and the last
    // the lightest, which the sprites use for contrast.
    static const QList<ZoraluneWorld> worlds = {
        makeWorld("moon", "Moon Base", "Maanbasis", "crater", "stars", "shuttle", "robot", "star",
                  {0xFF101B40, 0xFF364C82, 0xFF7984A5, 0xFF80E8FF}),
        makeWorld("crystal", "Crystal Planet", "Kristalplaneet", "crystal", "sparkles", "saucer", "alien", "crystal",
                  {0xFF241449, 0xFF6F3992, 0xFF593668, 0xFFF7A6FF}),
        makeWorld("lava", "Lava Planet", "Lawaplaneet", "volcano", "embers", "shuttle", "robot", "gem",
                  {0xFF291329, 0xFF9B3A40, 0xFF492238, 0xFFFFB866}),
        makeWorld("jungle", "Alien Jungle", "Ruimteoerwoud", "plant", "spores", "saucer", "alien", "seed",
                  {0xFF092D3F, 0xFF22675E, 0xFF164D45, 0xFFA1F4A0}),
        makeWorld("frozen", "Frozen Planet", "Ysplaneet", "ice", "snow", "shuttle", "robot", "crystal",
                  {0xFF122B52, 0xFF427EAA, 0xFF85BACD, 0xFFD8FCFF}),
        makeWorld("factory", "Robot Factory", "Robotfabriek", "gear", "sparks", "rover", "robot", "zida",
                  {0xFF17233C, 0xFF526080, 0xFF38455C, 0xFFFFD577}),
        makeWorld("saturn", "Saturn Rings", "Saturnusringe", "asteroid", "rings", "shuttle", "alien", "gem",
                  {0xFF302047, 0xFF95657D, 0xFF806C82, 0xFFFFD4A0}),
        makeWorld("nebula", "Nebula Galaxy", "Newelsterrestelsel", "cloud", "nebula", "saucer", "alien", "star",
                  {0xFF16183C, 0xFF59449B, 0xFF484075, 0xFFC8ADFF}),
    };
    return worlds;
}

OrderedJsonObject ZoraluneWorld::toJson() const
{
    QVariantList colours;
    // An opaque colour exceeds a signed 32-bit integer: 0xFF101B40 is 4279245632. The 64-bit type
    // keeps it positive in the JSON.
    for (const QColor &colour : palette)
        colours.append(qint64(colour.rgba()));
    OrderedJsonObject title;
    title.insert(QStringLiteral("en"), englishTitle);
    title.insert(QStringLiteral("af"), afrikaansTitle);
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    // The only version WorldRegistry::resolve accepts, so the two must change together.
    json.insert(QStringLiteral("version"), 1);
    // The ordered object is a custom type to QVariant and has to be wrapped explicitly.
    json.insert(QStringLiteral("title"), QVariant::fromValue(title));
    json.insert(QStringLiteral("palette"), colours);
    json.insert(QStringLiteral("obstacle"), obstacle);
    json.insert(QStringLiteral("environment"), environment);
    json.insert(QStringLiteral("vehicle"), vehicle);
    json.insert(QStringLiteral("character"), character);
    json.insert(QStringLiteral("collectible"), collectible);
    // This entry and the next are the same for every world and come from no field.
    json.insert(QStringLiteral("ambient"), QStringLiteral("starlight"));
    json.insert(QStringLiteral("usage"), QStringLiteral("neutral-public"));
    return json;
}
