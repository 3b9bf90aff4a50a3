#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One built-in picture a parent attaches to a family mission or reward.
struct FamilyVisual
{
    QString id;
    QString label;
    QString category;
    // The Qt resource of its pictogram.
    QString icon;
    QStringList keywords;

    // The accessible name of the picture: "<label> picture".
    QString semantics() const;
    bool operator==(const FamilyVisual &other) const { return id == other.id; }
};

// The 60 family pictures: ids beginning "reward_" are reward pictures, "chore_" mission pictures.
class FamilyVisualLibrary
{
public:
    static constexpr int kMaxSuggestions = 6;

    static const QList<FamilyVisual> &all();
    static std::optional<FamilyVisual> byId(const QString &id);
    // "chore_help" for a mission, "reward_surprise" for a reward.
    static FamilyVisual fallback(bool mission);
    // The picture of `visualId`, else the fallback of the kind.
    static FamilyVisual resolve(const QString &visualId, bool mission);
    // One to six pictures whose keywords appear in `title` as whole words, best first.
    static QList<FamilyVisual> suggest(const QString &title, bool mission);
    // The title as suggest() reads it: lower case, only a-z, 0-9 and single spaces.
    static QString normalise(const QString &title);
    // The score suggest() gives `visual` for an already normalised title.
    static int score(const FamilyVisual &visual, const QString &normalisedTitle);
    // The categories in the order the library first names them.
    static QStringList categories();
};
