/*
 * Turns loosely spelled grades, levels and languages into fixed forms, builds duplicate-free
 * drop-down entries from them, and decides whether a learner belongs to the active centre. Text
 * comparisons for the drop-downs go through one normalised key, so letter case and spacing do not
 * matter, while results keep a canonical or original spelling. The centre check instead compares
 * trimmed identifiers with their case intact. No state is kept between calls.
 */
#include "core/values/dropdown_safe.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// First run of one or two ASCII digits ("123" -> 12).
std::optional<int> firstSmallNumber(const QString &key)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]{1,2}"));
    const QRegularExpressionMatch match = digits.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured().toInt();
}

} // namespace

QString DropdownSafe::normalizeKey(const QString &value)
{
    // simplified() trims and collapses every white-space run to a single space.
    return value.simplified().toLower();
}

std::optional<QString> DropdownSafe::parseGradeToCanonical(const QString &value)
{
    const QString key = normalizeKey(value);
    if (key.isEmpty())
        return std::nullopt;
    const QString reception = QStringLiteral("R");
    if (key == u"r" || key == u"grade r" || key == u"gr r")
        return reception;
    if (key.contains(u"grade r") || key.contains(u"graad r") || key.contains(u"grade 0") || key.contains(u"grade00"))
        return reception;
    if (key == u"grade 00" || key == u"0")
        return reception;
    // "Gr 12" gives "12" and "gr 0" gives "R". "2024" is read as 20, which is above 12, so it
    // falls through and ends as nullopt.
    if (const std::optional<int> number = firstSmallNumber(key); number && *number <= 12)
        return *number == 0 ? reception : QString::number(*number);
    // Comes after the number search, so a usable number wins: "room 5" gives "5", while
    // "reception" gives "R".
    if (key.startsWith(u'r'))
        return reception;
    return std::nullopt;
}

std::optional<QString> DropdownSafe::parseLevelToCanonical(const QString &value, int min, int max)
{
    // A minus sign is not part of the match, so "-3" reads as 3. With the default limits "level
    // 15" gives "13".
    const std::optional<int> number = firstSmallNumber(normalizeKey(value));
    if (!number)
        return std::nullopt;
    // Written out rather than std::clamp, which is undefined for min > max.
    return QString::number(std::max(min, std::min(*number, max)));
}

std::optional<QString> DropdownSafe::canonicalLanguage(const QString &value)
{
    const QString key = normalizeKey(value);
    if (key.isEmpty())
        return std::nullopt;
    // The two-letter code must match exactly, while the longer prefix also takes in forms such as
    // "Afr." and "afrikaans".
    if (key.startsWith(u"afr") || key == u"af")
        return QStringLiteral("Afrikaans");
    if (key.startsWith(u"eng") || key == u"en")
        return QStringLiteral("English");
    return std::nullopt;
}

std::optional<QString> DropdownSafe::safeValue(const QString &value, const QStringList &items)
{
    const QString key = normalizeKey(value);
    if (key.isEmpty())
        return std::nullopt;
    std::optional<QString> found;
    for (const QString &item : items) {
        if (normalizeKey(item) != key)
            continue;
        // A second match makes the choice ambiguous even if both items are spelled alike, so the
        // list should hold one item per key.
        if (found)
            return std::nullopt;
        found = item;
    }
    return found;
}

QStringList DropdownSafe::uniqueCanonicalStrings(const QStringList &values, const Canonicalizer &canonicalizer)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &value : values) {
        std::optional<QString> canonical;
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (canonicalizer)
            canonical = canonicalizer(value);
        const QString text = canonical.value_or(value);
        // Duplicates are judged on the result, not the input: with the grade parser "Grade 3" and
        // "3" both become "3" and give one entry. The first spelling kept is the one returned.
        const QString key = normalizeKey(text);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        result.append(text);
    }
    return result;
}

QList<DropdownItem> DropdownSafe::buildUniqueItems(const QStringList &values, const Canonicalizer &canonicalizer)
{
    QList<DropdownItem> items;
    // Goes through the same filter, so no two items share a key and a later safeValue() on their
    // labels cannot be ambiguous.
    for (const QString &text : uniqueCanonicalStrings(values, canonicalizer))
        items.append(DropdownItem{text, text});
    return items;
}

std::optional<QString> assessmentCentreForStudent(const QSet<QString> &centreAliases, const QString &activeCentreId,
                                                  const QJsonObject &student)
{
    const QString active = activeCentreId.trimmed();
    if (active.isEmpty())
        return std::nullopt;

    // The active id is accepted even when the alias set does not contain it. Blank aliases are
    // dropped.
    QSet<QString> accepted{active};
    for (const QString &alias : centreAliases) {
        const QString trimmed = alias.trimmed();
        if (!trimmed.isEmpty())
            accepted.insert(trimmed);
    }

    // Read field by field: a learner naming two different centres must be refused, so the
    // first-non-empty rule of the tolerant JSON readers does not apply here.
    bool anyReference = false;
    for (const QLatin1String field : {QLatin1String("centreId"), QLatin1String("centre_id"),
                                          QLatin1String("franchiseId"), QLatin1String("franchise_id"),
                                          QLatin1String("franchiseSlug")}) {
        const QString reference = textOf(student.value(field)).trimmed();
        // A blank field says nothing about the centre and neither helps nor harms.
        if (reference.isEmpty())
            continue;
        // One foreign reference refuses the learner, whatever the other fields say. With "A1"
        // active and "north" as its alias, centreId "A1" with franchiseSlug "north" passes, but
        // centreId "A1" with franchiseSlug "south" does not.
        if (!accepted.contains(reference))
            return std::nullopt;
        anyReference = true;
    }
    // Gives the active id even if the learner named an alias, so callers get one spelling. A
    // learner without a reference is not assumed to belong here.
    return anyReference ? std::optional<QString>(active) : std::nullopt;
}
