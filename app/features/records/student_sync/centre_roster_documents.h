#pragma once

#include "platform/firebase/firebase_firestore_codec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <optional>
#include <utility>

// Where a centre's roster lives in the cloud: the tenant, the centre and the staff member writing.
struct CentreRosterScope
{
    QString tenantId;
    QString centreId;
    QString actingUserId;

    QString key() const { return tenantId + QLatin1Char('/') + centreId; }

    QStringList tenantDoc() const;
    QStringList studentDoc(const QString &slug) const;
    QStringList classDoc(const QString &classId) const;
    QStringList groupDoc(const QString &groupDocId) const;
    QStringList rosterMetaDoc() const;
    // The parent of the `students` collection, for queries.
    QStringList queryParent() const { return tenantDoc(); }
};

// The pure part of the centre roster: documents built from local learner rows and learner rows
// made back from documents.
namespace CentreRosterDocuments {

struct NameParts
{
    QString firstName;
    QString lastName;
};
NameParts splitDisplayName(const QString &name);

bool isRosterActive(const QVariantMap &row);

// Lower-case letters and digits, every other run of characters one "_".
QString safeDocId(const QString &text);

// The first present of `slug`, `student_slug`, `studentNumber`, trimmed; a present but empty
// `slug` gives empty text.
QString rowSlug(const QVariantMap &row);

// The first of `keys` whose value, as trimmed text, is not blank; empty text when none.
QString firstNonEmpty(const QVariantMap &row, std::initializer_list<const char *> keys);

// Guardian slug then parent slug, blanks and repeats left out.
QStringList guardianIds(const QVariantMap &row);

QVariantMap learnerDocument(const QVariantMap &row, const CentreRosterScope &scope, const QString &deviceId, qint64 nowMs);
// None when the row names no class (group).
std::optional<std::pair<QString, QVariantMap>> classDocument(const QVariantMap &row, const CentreRosterScope &scope);
std::optional<std::pair<QString, QVariantMap>> groupDocument(const QVariantMap &row, const CentreRosterScope &scope);

// The local learner row of a learner document; none when it names no learner.
std::optional<QVariantMap> mapCloudToLocal(const QVariantMap &document, const QString &centreId);

// By name (else slug), lower-cased, code unit by code unit.
void sortByName(QList<QVariantMap> &rows);

// The roster copy kept in preferences.
QString rosterCopyKey(const CentreRosterScope &scope);
QString rosterCopyText(const CentreRosterScope &scope, const QList<QVariantMap> &rows);
// Wrong-shaped text gives no rows.
QList<QVariantMap> rosterCopyRows(const QString &text);

} // namespace CentreRosterDocuments
