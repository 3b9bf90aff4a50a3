#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One entry of a QComboBox: the stored value and the text shown; both are the canonical text.
struct DropdownItem
{
    QString value;
    QString label;

    friend bool operator==(const DropdownItem &, const DropdownItem &) = default;
};

// Canonical grades ("R", "1".."12"), levels and languages ("English", "Afrikaans"), and selected
// values a drop-down is guaranteed to hold. Learner records spell these in many ways; nothing here
// throws, an unrecognised value gives nullopt and the caller keeps its previous selection.
class DropdownSafe
{
public:
    using Canonicalizer = std::function<std::optional<QString>(const QString &)>;

    // Trimmed, lower-cased, white-space runs collapsed to one space; a null text gives "".
    static QString normalizeKey(const QString &value);

    static std::optional<QString> parseGradeToCanonical(const QString &value);
    // The first one- or two-digit number in the text, clamped to min..max.
    static std::optional<QString> parseLevelToCanonical(const QString &value, int min = 0, int max = 13);
    static std::optional<QString> canonicalLanguage(const QString &value);

    // The one item (as written) whose key equals the value's key. No match or an ambiguous one
    // gives nullopt, so the drop-down shows no selection rather than a guessed one.
    static std::optional<QString> safeValue(const QString &value, const QStringList &items);

    // Canonical forms in order of first appearance, one per key, blanks skipped. A missing
    // canonicalizer, or one answering nullopt, keeps the value itself.
    static QStringList uniqueCanonicalStrings(const QStringList &values, const Canonicalizer &canonicalizer = {});
    static QList<DropdownItem> buildUniqueItems(const QStringList &values, const Canonicalizer &canonicalizer);
};

// The active centre's id when every centre reference of the learner (centreId, centre_id,
// franchiseId, franchise_id, franchiseSlug) names that centre or one of its aliases, and the
// learner has at least one; otherwise nullopt.
std::optional<QString> assessmentCentreForStudent(const QSet<QString> &centreAliases, const QString &activeCentreId,
                                                  const QJsonObject &student);
