#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class OrderedJsonObject;

// The age bands a player's profile can name, youngest first.
enum class ArcadeAgeBand {
    fourToFive,
    sixToSeven,
    eightToNine,
    tenToTwelve,
    thirteenPlus,
};

const QList<ArcadeAgeBand> &arcadeAgeBands();
// The stored name ("tenToTwelve").
QString arcadeAgeBandName(ArcadeAgeBand band);
// The text the profile editor shows ("10–12").
QString arcadeAgeBandLabel(ArcadeAgeBand band);
int arcadeAgeBandMinimumAge(ArcadeAgeBand band);
std::optional<ArcadeAgeBand> arcadeAgeBandNamed(const QString &name);

// A player's arcade preferences, kept in the player's device journal.
class ArcadeProfile
{
public:
    ArcadeProfile() = default;
    ArcadeProfile(std::optional<ArcadeAgeBand> ageBand, std::optional<int> grade, QString language,
                  int preferredDifficulty);

    std::optional<ArcadeAgeBand> ageBand() const { return m_ageBand; }
    // 0 (Grade R) to 12, or none.
    std::optional<int> grade() const { return m_grade; }
    // "en" or "af".
    const QString &language() const { return m_language; }
    // 1..5.
    int preferredDifficulty() const { return m_preferredDifficulty; }

    // "ageBand", "grade", "language", "preferredDifficulty" in this order; none as null.
    OrderedJsonObject toJson() const;
    // Reads a map as ExactJson::parse gives it; absent or null fields take the new journal's values.
    // Throws FormatException "Invalid Arcade preferences." for any other bad field.
    static ArcadeProfile fromJson(const QVariantMap &map);

    // The school grade of a learner or child record: "school_grade", else "grade", read as
    // "Grade 3", "graad 3", "Gr 3", "3" or "R" (Grade R is 0); none for anything else. Never throws.
    static std::optional<int> schoolGrade(const QVariantMap &record);

    bool operator==(const ArcadeProfile &) const = default;

private:
    std::optional<ArcadeAgeBand> m_ageBand;
    std::optional<int> m_grade;
    QString m_language = QStringLiteral("en");
    int m_preferredDifficulty = 1;
};
