/*
 * Reads loosely typed rows, whose keys come in several spellings, and joins them into what the
 * parent dashboard shows. Small readers turn a variant into an integer, a slug or a trimmed text,
 * and the joining functions rest on them. The functions hold no state and work only on their
 * arguments. Where a match has to be unique, they give nothing rather than choose between
 * candidates.
 */
#include "screens/parent_dashboard/parent_dashboard_rows.h"

#include "features/family/public/parent_dashboard/parent_tenant_context.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// A missing key, a null value and a blank text all come out as an empty string, so callers need a
// single isEmpty() test.
QString trimmedText(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString().trimmed();
}

} // namespace

std::optional<qint64> dashboardInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The round trip through qint64 drops the fraction, so 12.0 gives 12 while 12.5 compares
        // unequal and gives none.
        if (number == double(qint64(number)))
            return qint64(number);
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // The whole trimmed text must be a number: " 42 " gives 42, while "42a" and an empty text
        // give none.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString dashboardStudentSlug(const QVariantMap &row)
{
    for (const char *key : {"slug", "student_slug", "studentNumber"}) {
        const QVariant value = row.value(QLatin1String(key));
        // The first key that is present decides, even when its text is blank: a row with a blank
        // "slug" and a filled "student_slug" yields an empty slug.
        if (value.isValid() && !value.isNull())
            return value.toString().trimmed();
    }
    return {};
}

std::optional<QString> combineGuardianName(const QVariantMap &row)
{
    // Both halves must come from one pair, so "guardian_name" is never joined with
    // "guardianSurname". The order is the priority when a row fills several pairs.
    static const std::pair<const char *, const char *> pairs[] = {
        {"guardian_name", "guardian_surname"},
        {"guardianName", "guardianSurname"},
        {"guardian_first_name", "guardian_last_name"},
        {"guardianFirstName", "guardianLastName"},
        {"parent_name", "parent_surname"},
        {"parentName", "parentSurname"},
        {"parent_first_name", "parent_last_name"},
        {"parentFirstName", "parentLastName"},
    };
    for (const auto &[first, last] : pairs) {
        const QString given = trimmedText(row, first);
        const QString family = trimmedText(row, last);
        if (!given.isEmpty() && !family.isEmpty())
            return given + QLatin1Char(' ') + family;
    }
    return std::nullopt;
}

std::optional<QString> resolveGuardianDisplayName(const QList<QVariantMap> &linked, const QList<QVariantMap> &centre)
{
    // Rows are searched one at a time, pairs before single keys, and the first name ends the
    // search. If the first linked row holds only "guardian_name" as "Ann" and the second has both
    // parts of "Ann Lee", the result is "Ann".
    for (const QList<QVariantMap> *list : {&linked, &centre}) {
        for (const QVariantMap &row : *list) {
            if (const auto combined = combineGuardianName(row))
                return combined;
            for (const char *key : {"guardian_name", "guardianName", "guardian_full_name", "guardianFullName",
                                    "parent_name", "parentName", "parent_full_name", "parentFullName", "guardian",
                                    "parent"}) {
                const QString name = trimmedText(row, key);
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return std::nullopt;
}

QList<QVariantMap> mergeDashboardRows(const QList<QVariantMap> &fetched, const QList<QVariantMap> &deviceRows)
{
    // QHash iterates in no fixed order, so the slugs are also listed as first seen. A repeated
    // learner keeps its first position but takes the last map: slugs "A1", "b2", "a1" give the
    // order a1, b2, with a1 holding the third row.
    QStringList order;
    QHash<QString, QVariantMap> bySlug;
    for (const QVariantMap &learner : fetched) {
        const QString key = dashboardStudentSlug(learner).toLower();
        if (key.isEmpty())
            continue;
        if (!bySlug.contains(key))
            order << key;
        bySlug.insert(key, learner);
    }
    // With no usable fetched learner the device rows go back untouched, so an empty fetch does not
    // empty the dashboard.
    if (bySlug.isEmpty())
        return deviceRows;

    QList<QVariantMap> rows;
    QHash<QString, bool> held;
    for (const QVariantMap &device : deviceRows) {
        const QString key = dashboardStudentSlug(device).toLower();
        QVariantMap row = device;
        // A device row without a slug looks up an empty key, which was never inserted above, and
        // so passes through unchanged.
        const auto found = bySlug.constFind(key);
        if (found != bySlug.cend()) {
            held.insert(key, true);
            // Keys that only the device row has survive: {slug: a1, stars: 3} under {slug: a1,
            // name: Ann} becomes a row with all three keys.
            for (auto it = found->cbegin(); it != found->cend(); ++it)
                row.insert(it.key(), it.value());
        }
        rows << row;
    }
    for (const QString &key : order) {
        if (!held.contains(key))
            rows << bySlug.value(key);
    }
    return rows;
}

std::optional<FamilyPlayer> familyDisplayPlayer(const QList<FamilyPlayer> &players, const QVariantMap &row,
                                                bool linkedLearner, const QString &franchiseId)
{
    const QString slug = dashboardStudentSlug(row);
    const QVariant cloudValue = row.value(QStringLiteral("cloud_id"));
    const std::optional<QString> cloudId =
        cloudValue.isValid() && !cloudValue.isNull() ? std::optional<QString>(cloudValue.toString()) : std::nullopt;

    std::optional<FamilyPlayer> match;
    int count = 0;
    // The loop runs through all players even after a match, because the count is what shows
    // whether the match is unique; with two matches the result is none, not the last one. An own
    // row without a "cloud_id" matches nothing.
    for (const FamilyPlayer &player : players) {
        bool qualifies = false;
        if (linkedLearner) {
            qualifies = player.sourceKind() == QLatin1String("student") && player.centreId() == franchiseId
                && (player.studentSlug() == slug || player.studentAliases().contains(slug));
        } else {
            qualifies = player.sourceKind() == QLatin1String("personal") && player.personalLocalId() && cloudId
                && *player.personalLocalId() == *cloudId;
        }
        if (qualifies) {
            ++count;
            match = player;
        }
    }
    return count == 1 ? match : std::nullopt;
}

QString learningWorldName(const QVariantMap &centreRecord, const std::optional<ParentTenantContext> &context)
{
    const QString tenantId = context ? context->tenantId() : QString();
    const QString centreId = context ? context->centreId() : QString();
    QStringList candidates;
    const QVariant name = centreRecord.value(QStringLiteral("name"));
    if (name.isValid() && !name.isNull())
        candidates << name.toString();
    if (context)
        candidates << context->centreName() << context->tenantName();
    // A name equal to the tenant or centre id is only the id standing in for a name: with tenant
    // id "t-17", a record named " t-17 " is passed over for the context's centre name. Without a
    // context both ids are empty and exclude nothing, since blank names are already skipped.
    for (const QString &candidate : std::as_const(candidates)) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty() && trimmed != tenantId && trimmed != centreId)
            return trimmed;
    }
    return QStringLiteral("Your learning provider");
}

namespace {

// Tests the learner's own keys, then steps into "rawPayload" as long as it is a map. A level equal
// to one already visited ends the walk. Values are compared exactly, with no trimming or change of
// case.
bool learnerNamedBy(const QVariantMap &learner, const QSet<QString> &aliases)
{
    QList<QVariantMap> seen;
    QVariantMap current = learner;
    while (!seen.contains(current)) {
        for (const char *key : {"slug", "studentSlug", "student_slug", "studentNumber", "student_number", "externalSlug",
                                "externalId", "id"}) {
            const QVariant value = current.value(QLatin1String(key));
            if (value.isValid() && !value.isNull() && aliases.contains(value.toString()))
                return true;
        }
        seen << current;
        const QVariant next = current.value(QStringLiteral("rawPayload"));
        if (next.typeId() != QMetaType::QVariantMap)
            return false;
        current = next.toMap();
    }
    return false;
}

} // namespace

std::optional<QVariantMap> linkedStudentForActivity(const QList<QVariantMap> &students, const QVariantMap &activity)
{
    QSet<QString> aliases;
    const QVariant slug = activity.value(QStringLiteral("studentSlug"));
    if (slug.isValid() && !slug.isNull())
        aliases.insert(slug.toString());
    const QVariant list = activity.value(QStringLiteral("studentAliases"));
    // The aliases may arrive as a list of variants or as a string list; any other type is ignored
    // and leaves only "studentSlug".
    if (list.typeId() == QMetaType::QVariantList || list.typeId() == QMetaType::QStringList) {
        for (const QVariant &alias : list.toList())
            aliases.insert(alias.toString());
    }
    // An empty alias would match every learner with a blank identity key, so it is removed before
    // the search.
    aliases.remove(QString());
    if (aliases.isEmpty())
        return std::nullopt;
    std::optional<QVariantMap> found;
    for (const QVariantMap &learner : students) {
        if (!learnerNamedBy(learner, aliases))
            continue;
        // A second matching learner makes the notice ambiguous, and no learner is better than the
        // wrong child.
        if (found)
            return std::nullopt;
        found = learner;
    }
    return found;
}
