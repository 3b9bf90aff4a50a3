#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The four crew members who lead the galaxy expeditions, in this order.
enum class ZoraluneCrew {
    yarla,
    revazav,
    rur,
    zode,
};

// "yarla", "revazav", "rur", "zode".
QString zoraluneCrewName(ZoraluneCrew crew);
// "Yarla", "Revazav", "Rur", "Zode".
QString zoraluneCrewDisplayName(ZoraluneCrew crew);
// "assets/images/zoralune/<name>.png".
QString zoraluneCrewAsset(ZoraluneCrew crew);

// A levelled game presented as an expedition: its world, the crew member who leads it, an accent
// colour and one objective per level band. Built-in constant data.
struct ZoraluneExpedition
{
    QString gameId;
    QString englishName;
    QString afrikaansName;
    ZoraluneCrew crew = ZoraluneCrew::yarla;
    QRgb colour = 0;
    QStringList englishObjectives;
    QStringList afrikaansObjectives;
    // The first level of each band, ascending; as long as the objectives.
    QList<int> objectiveLevels;

    // The expedition of a game; none for any game without one (checks, planned games).
    static std::optional<ZoraluneExpedition> find(const QString &gameId);
    // The twelve expeditions in table order.
    static const QList<ZoraluneExpedition> &all();

    QColor accent() const { return QColor::fromRgba(colour); }
    // Afrikaans only for exactly "af".
    QString worldName(const QString &language) const;
    // The band of `level`: the last band starting at most at `level`; 0 below the first band.
    int indexFor(int level) const;
    QString objective(int level, const QString &language) const;
};
