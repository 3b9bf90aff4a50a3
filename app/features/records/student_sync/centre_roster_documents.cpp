/*
 * Translates learner rows between the local roster and the cloud documents, and keeps a JSON copy
 * of the roster. CentreRosterScope builds the document paths; learnerDocument, classDocument and
 * groupDocument each build a document from one local row. mapCloudToLocal goes the other way,
 * starting from the rawPayload that learnerDocument stored and laying the document's own fields
 * over it. rosterCopyText and rosterCopyRows write and read the copy. Field names come in several
 * spellings, so the order of keys in each lookup is a rule of preference.
 */
#include "features/records/student_sync/centre_roster_documents.h"

#include "core/clock.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QStringList CentreRosterScope::tenantDoc() const
{
    return {QStringLiteral("tenants"), tenantId};
}

// Paths alternate collection and document id, so a document's path has an even number of parts:
// slug "s1" gives tenants, the tenant id, students, "s1". tenantDoc() returns a fresh list, so
// appending to it changes no shared state.
QStringList CentreRosterScope::studentDoc(const QString &slug) const
{
    return tenantDoc() << QStringLiteral("students") << slug;
}

QStringList CentreRosterScope::classDoc(const QString &classId) const
{
    return tenantDoc() << QStringLiteral("classes") << classId;
}

QStringList CentreRosterScope::groupDoc(const QString &groupDocId) const
{
    return tenantDoc() << QStringLiteral("groups") << groupDocId;
}

QStringList CentreRosterScope::rosterMetaDoc() const
{
    return tenantDoc() << QStringLiteral("rosterMeta") << QStringLiteral("current");
}

namespace CentreRosterDocuments {

namespace {

// Present means not null; a blank text still counts as present, unlike in firstNonEmpty.
bool isPresent(const QVariantMap &row, const QString &key)
{
    if (!row.contains(key))
        return false;
    const QVariant value = row.value(key);
    return value.isValid() && !value.isNull();
}

QString trimmedText(const QVariant &value)
{
    return textOf(value).trimmed();
}

// The first entry of a list whose text is not blank; empty text for anything else.
QString firstListEntry(const QVariant &value)
{
    // A plain text value is not treated as a list of one; it gives empty text.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return {};
    for (const QVariant &entry : value.toList())
        if (const QString text = trimmedText(entry); !text.isEmpty())
            return text;
    return {};
}

// Candidates are not trimmed here, so one made only of blanks would win; callers pass text that is
// trimmed already. All candidates are computed before the call, whichever is chosen.
QString firstOf(std::initializer_list<QString> candidates)
{
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty())
            return candidate;
    return {};
}

// The result carries no zone or offset: 10:00 UTC on a device two hours ahead ends in
// "T12:00:00.000".
QString localIsoText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
        + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString statusAfter(bool active)
{
    return active ? QStringLiteral("active") : QStringLiteral("inactive");
}

} // namespace

// The first word is the first name and the rest, joined by single spaces, the last name: "Ana
// Maria Silva" gives "Ana" and "Maria Silva". A single word leaves the last name empty.
NameParts splitDisplayName(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    return {words.first(), words.mid(1).join(QLatin1Char(' '))};
}

// A boolean or number in "active" settles the answer, whatever "status" says. Any other value, or
// none, leaves it to "status", and only the closed words below make the row inactive; a row with
// neither field is active.
bool isRosterActive(const QVariantMap &row)
{
    const QVariant active = row.value(QStringLiteral("active"));
    if (active.typeId() == QMetaType::Bool)
        return active.toBool();
    if (isNumberVariant(active))
        return active.toDouble() != 0;
    static const QSet<QString> closed = {QStringLiteral("inactive"), QStringLiteral("disabled"), QStringLiteral("deleted"),
                                         QStringLiteral("rejected"), QStringLiteral("unenrolled"), QStringLiteral("archived")};
    return !closed.contains(trimmedText(row.value(QStringLiteral("status"))).toLower());
}

// Each run of other characters becomes one underscore: "Year 5 / Blue" gives "year_5_blue".
// Different spellings can meet in one id, as "Year 5" and "year-5" both give "year_5". Changing
// the rule would give existing names new document ids.
QString safeDocId(const QString &text)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
    return text.trimmed().toLower().replace(outside, QStringLiteral("_"));
}

// The first key with a non-null value decides, even if its text is blank; later keys are not tried
// then.
QString rowSlug(const QVariantMap &row)
{
    for (const char *key : {"slug", "student_slug", "studentNumber"})
        if (isPresent(row, QString::fromLatin1(key)))
            return trimmedText(row.value(QString::fromLatin1(key)));
    return {};
}

QString firstNonEmpty(const QVariantMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const QString text = trimmedText(row.value(QString::fromLatin1(key))); !text.isEmpty())
            return text;
    return {};
}

// Gives zero to two ids, guardian before parent. When both fields name the same person the id is
// listed once.
QStringList guardianIds(const QVariantMap &row)
{
    QStringList ids;
    for (const QString &id : {firstNonEmpty(row, {"guardian_slug", "guardianSlug"}), firstNonEmpty(row, {"parent_slug", "parentSlug"})})
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    return ids;
}

QVariantMap learnerDocument(const QVariantMap &row, const CentreRosterScope &scope, const QString &deviceId, qint64 nowMs)
{
    const bool active = isRosterActive(row);
    const QString displayName = firstNonEmpty(row, {"displayName", "name"});
    const NameParts name = splitDisplayName(displayName);
    const QString status = firstNonEmpty(row, {"status"});
    const QString guardian = firstNonEmpty(row, {"guardian_slug", "guardianSlug"});
    const QString parent = firstNonEmpty(row, {"parent_slug", "parentSlug"});
    const QStringList guardians = guardianIds(row);
    // The row is copied whole so that columns without a field of their own survive the trip and
    // come back through mapCloudToLocal. Only franchise_id is replaced, by the scope's centre.
    QVariantMap raw = row;
    raw.insert(QStringLiteral("franchise_id"), scope.centreId);
    // "active" is written as a real boolean even when the row held a number, because
    // mapCloudToLocal accepts only that type from the document. A status in the row is kept as
    // written; only a blank one is derived from the flag. Guardian and parent slugs are written
    // under both spellings with equal values.
    return {
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("studentSlug"), rowSlug(row)},
        {QStringLiteral("studentNumber"), firstNonEmpty(row, {"studentNumber", "slug"})},
        {QStringLiteral("tenantId"), scope.tenantId},
        {QStringLiteral("centreId"), scope.centreId},
        {QStringLiteral("firstName"), name.firstName},
        {QStringLiteral("lastName"), name.lastName},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("name"), displayName},
        {QStringLiteral("grade"), firstNonEmpty(row, {"school_grade", "grade"})},
        {QStringLiteral("className"), firstNonEmpty(row, {"class_name", "className"})},
        {QStringLiteral("groupId"), firstNonEmpty(row, {"group_id", "groupId"})},
        {QStringLiteral("active"), active},
        {QStringLiteral("status"), status.isEmpty() ? statusAfter(active) : status},
        {QStringLiteral("guardianIds"), guardians},
        {QStringLiteral("linkedParentIds"), guardians},
        {QStringLiteral("guardian_slug"), guardian},
        {QStringLiteral("guardianSlug"), guardian},
        {QStringLiteral("parent_slug"), parent},
        {QStringLiteral("parentSlug"), parent},
        {QStringLiteral("avatar"), textOf(row.value(QStringLiteral("avatar")))},
        {QStringLiteral("createdAtIso"), textOf(row.value(QStringLiteral("created_at")))},
        {QStringLiteral("updatedAtMs"), nowMs},
        {QStringLiteral("updatedBy"), scope.actingUserId},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("rawPayload"), raw},
    };
}

std::optional<std::pair<QString, QVariantMap>> classDocument(const QVariantMap &row, const CentreRosterScope &scope)
{
    const QString name = firstNonEmpty(row, {"class_name", "className"});
    if (name.isEmpty())
        return std::nullopt;
    // Both the document id and classId take the cleaned form, while "name" keeps the text of the
    // row.
    const QString classId = safeDocId(name);
    return std::pair{classId, QVariantMap{
                                  {QStringLiteral("schemaVersion"), 1},
                                  {QStringLiteral("classId"), classId},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("grade"), firstNonEmpty(row, {"school_grade", "grade"})},
                                  {QStringLiteral("active"), isRosterActive(row)},
                                  {QStringLiteral("updatedBy"), scope.actingUserId},
                              }};
}

std::optional<std::pair<QString, QVariantMap>> groupDocument(const QVariantMap &row, const CentreRosterScope &scope)
{
    const QString groupId = firstNonEmpty(row, {"group_id", "groupId"});
    if (groupId.isEmpty())
        return std::nullopt;
    const QString slug = firstNonEmpty(row, {"slug", "student_slug", "studentNumber"});
    // Unlike a class, only the document id is cleaned: "Group A" is stored under "group_a" with
    // groupId "Group A". studentIds holds at most the one learner of this row.
    return std::pair{safeDocId(groupId), QVariantMap{
                                             {QStringLiteral("schemaVersion"), 1},
                                             {QStringLiteral("groupId"), groupId},
                                             {QStringLiteral("name"), groupId},
                                             {QStringLiteral("studentIds"), slug.isEmpty() ? QStringList() : QStringList{slug}},
                                             {QStringLiteral("active"), isRosterActive(row)},
                                             {QStringLiteral("updatedBy"), scope.actingUserId},
                                         }};
}

// Returns nothing when neither the document nor its payload yields a slug. For most fields the
// document's value wins, then the payload's, then a default.
std::optional<QVariantMap> mapCloudToLocal(const QVariantMap &document, const QString &centreId)
{
    const QVariant rawValue = document.value(QStringLiteral("rawPayload"));
    // A missing or malformed payload becomes an empty map, so the lookups in it simply find
    // nothing.
    const QVariantMap raw = rawValue.typeId() == QMetaType::QVariantMap ? rawValue.toMap() : QVariantMap();
    const QString slug = firstOf({firstNonEmpty(document, {"studentSlug"}), firstNonEmpty(raw, {"slug", "student_slug", "studentNumber"})});
    if (slug.isEmpty())
        return std::nullopt;
    const QVariant activeValue = document.value(QStringLiteral("active"));
    // If the document has no boolean here, the payload alone decides, and an empty payload counts
    // as active.
    const bool active = activeValue.typeId() == QMetaType::Bool ? activeValue.toBool() : isRosterActive(raw);
    const QString status = firstOf({firstNonEmpty(document, {"status"}), firstNonEmpty(raw, {"status"}), statusAfter(active)});

    const QVariant guardians = document.value(QStringLiteral("guardianIds"));
    const QVariant linked = document.value(QStringLiteral("linkedParentIds"));
    // guardianIds is searched before linkedParentIds, and blank entries are passed over: ["",
    // "g2"] gives "g2".
    const QString firstLinked = firstOf({firstListEntry(guardians), firstListEntry(linked)});

    // Starting from the payload keeps its extra columns; the inserts below overwrite the keys they
    // name.
    QVariantMap row = raw;
    row.insert(QStringLiteral("slug"), slug);
    row.insert(QStringLiteral("student_slug"), slug);
    row.insert(QStringLiteral("studentNumber"),
               firstOf({firstNonEmpty(document, {"studentNumber"}), firstNonEmpty(raw, {"studentNumber"}), slug}));
    row.insert(QStringLiteral("name"), firstOf({firstNonEmpty(document, {"displayName", "name"}), firstNonEmpty(raw, {"name"})}));
    row.insert(QStringLiteral("school_grade"), firstOf({firstNonEmpty(document, {"grade"}), firstNonEmpty(raw, {"school_grade"})}));
    row.insert(QStringLiteral("franchise_id"), centreId);
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("active"), active);
    // A list missing from the document is stored as an explicit null, which differs from an empty
    // list and also replaces any list the payload carried.
    row.insert(QStringLiteral("guardianIds"), document.contains(QStringLiteral("guardianIds")) ? guardians : QVariant::fromValue(nullptr));
    row.insert(QStringLiteral("linkedParentIds"), document.contains(QStringLiteral("linkedParentIds")) ? linked : QVariant::fromValue(nullptr));
    row.insert(QStringLiteral("guardian_slug"),
               firstOf({firstLinked, firstNonEmpty(document, {"guardianSlug"}), firstNonEmpty(raw, {"guardian_slug"})}));
    row.insert(QStringLiteral("parent_slug"),
               firstOf({firstLinked, firstNonEmpty(document, {"parentSlug"}), firstNonEmpty(raw, {"parent_slug"})}));
    // Without this key the payload's class_name stays. A key that is present is taken over as it
    // is, even when blank; groupId below follows the same rule.
    if (document.contains(QStringLiteral("className")))
        row.insert(QStringLiteral("class_name"), document.value(QStringLiteral("className")));
    if (document.contains(QStringLiteral("groupId")))
        row.insert(QStringLiteral("group_id"), document.value(QStringLiteral("groupId")));

    const QVariant updatedAt = document.value(QStringLiteral("updatedAt"));
    QString updated;
    // A real date-time is converted to local time text; text is kept as written apart from
    // trimming. The device clock is the last resort, when the document and the payload have no
    // time.
    if (updatedAt.typeId() == QMetaType::QDateTime)
        updated = localIsoText(updatedAt.toDateTime());
    else
        updated = firstOf({trimmedText(updatedAt), firstNonEmpty(raw, {"updated_at"}), Clock::localTimestamp()});
    row.insert(QStringLiteral("updated_at"), updated);
    return row;
}

void sortByName(QList<QVariantMap> &rows)
{
    const auto sortKey = [](const QVariantMap &row) {
        // The key's presence decides, not its content: a row with a blank name sorts as blank and
        // does not fall back to its slug.
        const QString key = row.contains(QStringLiteral("name")) ? QStringLiteral("name") : QStringLiteral("slug");
        return textOf(row.value(key)).toLower();
    };
    // The comparison goes by character code after lower-casing, not by the language's alphabet, so
    // "émile" comes after "zoe". The stable sort keeps rows with equal names in their earlier
    // order.
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        return QString::compare(sortKey(a), sortKey(b), Qt::CaseSensitive) < 0;
    });
}

QString rosterCopyKey(const CentreRosterScope &scope)
{
    // Tenant "t1" and centre "c1" give "centre_roster_cache_t1_c1". A copy is found again only
    // under exactly this text, so a change here orphans the copies already stored.
    return QStringLiteral("centre_roster_cache_") + scope.tenantId + QLatin1Char('_') + scope.centreId;
}

QString rosterCopyText(const CentreRosterScope &scope, const QList<QVariantMap> &rows)
{
    QVariantList items;
    for (const QVariantMap &row : rows)
        items.append(row);
    const QVariantMap copy{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("tenantId"), scope.tenantId},
        {QStringLiteral("centreId"), scope.centreId},
        {QStringLiteral("items"), items},
    };
    // JSON has fewer types than QVariant: a null stays null, but a date-time inside a row comes
    // back as text.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(copy)).toJson(QJsonDocument::Compact));
}

// Blank text, broken JSON and a missing "items" list all give an empty list, so the caller cannot
// tell them from a copy of an empty roster.
QList<QVariantMap> rosterCopyRows(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue items = document.object().value(QStringLiteral("items"));
    if (!items.isArray())
        return {};
    QList<QVariantMap> rows;
    // Entries that are not objects are skipped and the others keep their order.
    for (const QJsonValue &item : items.toArray())
        if (item.isObject())
            rows.append(item.toObject().toVariantMap());
    return rows;
}

} // namespace CentreRosterDocuments
