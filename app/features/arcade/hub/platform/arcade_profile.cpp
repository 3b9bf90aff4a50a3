/*
 * Holds the age band table and turns a player's arcade preferences into JSON and back. The band
 * accessors all read one table, so a band's stored name, label and minimum age stay together.
 * Reading is strict in fromJson: an absent or null field takes its default, while a present but
 * unusable one throws, so a damaged journal is never half accepted. The schoolGrade parser is the
 * lenient counterpart for learner records and answers none instead of throwing.
 */
#include "features/arcade/hub/platform/arcade_profile.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QRegularExpression>
#include <QVariant>

namespace {

const QString kInvalidPreferences = QStringLiteral("Invalid Arcade preferences.");

// The name is what the journal stores, so changing one makes fromJson reject profiles saved under
// the old name; the label is display text only.
struct AgeBandRow
{
    ArcadeAgeBand band;
    const char *name;
    const char *label;
    int minimumAge;
};

constexpr AgeBandRow kAgeBands[] = {
    {ArcadeAgeBand::fourToFive, "fourToFive", "4\u20135", 4},
    {ArcadeAgeBand::sixToSeven, "sixToSeven", "6\u20137", 6},
    {ArcadeAgeBand::eightToNine, "eightToNine", "8\u20139", 8},
    {ArcadeAgeBand::tenToTwelve, "tenToTwelve", "10\u201312", 10},
    {ArcadeAgeBand::thirteenPlus, "thirteenPlus", "13+", 13},
};

const AgeBandRow &ageBandRow(ArcadeAgeBand band)
{
    for (const AgeBandRow &row : kAgeBands) {
        if (row.band == band)
            return row;
    }
    // A band without a row would pass for the youngest one and be saved under its name, so a new
    // enumerator needs a row in the table.
    return kAgeBands[0];
}

bool isAbsent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() || !it->isValid() || ExactJson::isNull(*it);
}

// An integer field within [low, high], or the default when absent or null.
std::optional<int> boundedInteger(const QVariantMap &map, const QString &key, int low, int high)
{
    if (isAbsent(map, key))
        return std::nullopt;
    const QVariant value = map.value(key);
    // The range is checked on the 64-bit value before narrowing, so 4294967297 throws instead of
    // wrapping to 1.
    if (!ExactJson::isInteger(value) || value.toLongLong() < low || value.toLongLong() > high)
        throw FormatException(kInvalidPreferences);
    return int(value.toLongLong());
}

} // namespace

const QList<ArcadeAgeBand> &arcadeAgeBands()
{
    static const QList<ArcadeAgeBand> bands = [] {
        QList<ArcadeAgeBand> list;
        for (const AgeBandRow &row : kAgeBands)
            list.append(row.band);
        return list;
    }();
    return bands;
}

QString arcadeAgeBandName(ArcadeAgeBand band) { return QString::fromLatin1(ageBandRow(band).name); }

// The dash in the labels lies outside Latin-1, so they are decoded as UTF-8, unlike the plain
// ASCII names.
QString arcadeAgeBandLabel(ArcadeAgeBand band) { return QString::fromUtf8(ageBandRow(band).label); }

int arcadeAgeBandMinimumAge(ArcadeAgeBand band) { return ageBandRow(band).minimumAge; }

std::optional<ArcadeAgeBand> arcadeAgeBandNamed(const QString &name)
{
    for (const AgeBandRow &row : kAgeBands) {
        if (name == QLatin1String(row.name))
            return row.band;
    }
    return std::nullopt;
}

ArcadeProfile::ArcadeProfile(std::optional<ArcadeAgeBand> ageBand, std::optional<int> grade, QString language,
                             int preferredDifficulty)
    : m_ageBand(ageBand), m_grade(grade), m_language(std::move(language)), m_preferredDifficulty(preferredDifficulty)
{
}

OrderedJsonObject ArcadeProfile::toJson() const
{
    OrderedJsonObject json;
    // None is written as an explicit null, which isAbsent reads back as none, so a saved profile
    // loads equal to itself.
    json.insert(QStringLiteral("ageBand"),
                m_ageBand ? QVariant(arcadeAgeBandName(*m_ageBand)) : QVariant::fromValue(nullptr));
    json.insert(QStringLiteral("grade"), m_grade ? QVariant(qlonglong(*m_grade)) : QVariant::fromValue(nullptr));
    json.insert(QStringLiteral("language"), m_language);
    json.insert(QStringLiteral("preferredDifficulty"), qlonglong(m_preferredDifficulty));
    return json;
}

ArcadeProfile ArcadeProfile::fromJson(const QVariantMap &map)
{
    std::optional<ArcadeAgeBand> band;
    if (!isAbsent(map, QStringLiteral("ageBand"))) {
        const QVariant value = map.value(QStringLiteral("ageBand"));
        // A value that is no string and a string that names no band both end as none here and
        // throw below; "tenToTwelve" passes, the label "10–12" does not.
        band = value.typeId() == QMetaType::QString ? arcadeAgeBandNamed(value.toString()) : std::nullopt;
        if (!band)
            throw FormatException(kInvalidPreferences);
    }
    const std::optional<int> grade = boundedInteger(map, QStringLiteral("grade"), 0, 12);
    // The default covers only an absent or null field: a stored 0 or 6 throws and is not clamped.
    const int difficulty = boundedInteger(map, QStringLiteral("preferredDifficulty"), 1, 5).value_or(1);
    QString language = QStringLiteral("en");
    if (!isAbsent(map, QStringLiteral("language"))) {
        const QVariant value = map.value(QStringLiteral("language"));
        if (value.typeId() != QMetaType::QString
            || (value.toString() != QLatin1String("en") && value.toString() != QLatin1String("af")))
            throw FormatException(kInvalidPreferences);
        language = value.toString();
    }
    return ArcadeProfile(band, grade, language, difficulty);
}

std::optional<int> ArcadeProfile::schoolGrade(const QVariantMap &record)
{
    // The prefix needs white space after it: "Gr 3" gives 3, "Gr3" gives none. The anchors make
    // "12" match as a whole and "13" fail.
    static const QRegularExpression gradePattern(QStringLiteral("^(?:(?:grade|graad|gr)\\s+)?(r|[0-9]|1[0-2])$"));
    QVariant value = record.value(QStringLiteral("school_grade"));
    // Only a missing or null "school_grade" falls back to "grade"; one that holds unreadable text
    // gives none, even beside a readable "grade".
    if (!value.isValid() || value.isNull())
        value = record.value(QStringLiteral("grade"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QRegularExpressionMatch match = gradePattern.match(value.toString().trimmed().toLower());
    if (!match.hasMatch())
        return std::nullopt;
    const QString grade = match.captured(1);
    return grade == QLatin1String("r") ? 0 : grade.toInt();
}
