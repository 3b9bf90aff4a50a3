/*
 * Copies one roster day into Firestore, one document per lesson row, under the franchise's
 * days/day/rows path. syncScheduleDayToFirestore first checks that Firebase is up and builds the
 * documents once. Then, for each alias id of the franchise, it lists what is stored, deletes
 * documents of the same teaching space that the new rows no longer hold, and writes the new ones
 * in the same batch. Failures inside that work are logged and not passed on, so callers carry on.
 * A file-level flag, set when Firebase turns out not to be initialised, makes later syncs return
 * at once.
 */
#include "features/centre/dashboard/services/institution_dashboard_facade.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/firebase/firebase_firestore.h"
#include "core/utils/json_read.h"

#include <QRegularExpression>

// The facade's cloud roster mirror and the switch that turns it off for the rest of the run.

namespace {
// One value for the whole process, not per facade: an instance built after the mirror was turned
// off starts with it off too.
bool s_firestoreMirrorDisabled = false;
} // namespace

bool InstitutionDashboardFacade::firestoreMirrorDisabled()
{
    return s_firestoreMirrorDisabled;
}

void InstitutionDashboardFacade::resetFirestoreMirrorForTesting()
{
    s_firestoreMirrorDisabled = false;
}

// Signs nobody in: it checks that the store is available and turns the mirror off before it
// throws. During a sync the throw lands in the catch of syncScheduleDayToFirestore.
QCoro::Task<> InstitutionDashboardFacade::ensureFirestoreSignedIn()
{
    if (!KestrovaFirestoreStore::isAvailable()) {
        s_firestoreMirrorDisabled = true;
        throw StateError(QStringLiteral("Firestore mirror unavailable: Firebase.initializeApp() has not completed."));
    }
    co_return;
}

// The text is lowered first, so the markers must be written in lower case. The StateError from
// ensureFirestoreSignedIn names Firebase.initializeApp() and so matches the last marker, while a
// text such as "permission denied" matches none and leaves the mirror on for the next sync.
bool InstitutionDashboardFacade::shouldDisableFirestoreMirror(const QString &error)
{
    const QString text = error.toLower();
    return text.contains(QLatin1String("unable to establish connection on channel"))
        || text.contains(QLatin1String("[core/no-app]")) || text.contains(QLatin1String("no firebase app"))
        || text.contains(QLatin1String("firebase.initializeapp()"));
}

void InstitutionDashboardFacade::disableFirestoreMirrorOnChannelError(const QString &error)
{
    if (shouldDisableFirestoreMirror(error))
        s_firestoreMirrorDisabled = true;
}

QString InstitutionDashboardFacade::primaryFranchiseId(const QString &id)
{
    return resolveCanonicalFranchiseId(id);
}

QStringList InstitutionDashboardFacade::rosterScheduleRoot()
{
    return {QStringLiteral("institution_roster_schedule")};
}

QStringList InstitutionDashboardFacade::rosterScheduleFranchiseDoc(const QString &franchiseId)
{
    return rosterScheduleRoot() << franchiseId.trimmed();
}

// Equal parts give an equal id, so syncing a row again overwrites its document. Characters outside
// the set become underscores, which also keeps a slash from splitting the document path. Week day
// "Mon", no space, slot "16:30" and student "amy-b" give "Mon__16_30_amy-b".
QString InstitutionDashboardFacade::rosterMirrorRowId(const QString &weekDay, const QString &space, const QString &slot,
                                                      const QString &student)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9_\\-]"));
    QString id = weekDay.trimmed() + QLatin1Char('_') + space.trimmed() + QLatin1Char('_') + slot.trimmed()
        + QLatin1Char('_') + student.trimmed();
    id.replace(outside, QStringLiteral("_"));
    return id;
}

QCoro::Task<> InstitutionDashboardFacade::syncScheduleDayToFirestore(QString day, QString franchiseId,
                                                                     QList<QVariantMap> rows, QString space,
                                                                     QString weekDay)
{
    if (s_firestoreMirrorDisabled)
        co_return;
    try {
        co_await ensureFirestoreSignedIn();
        const QStringList ids = resolveFranchiseAliasIds(franchiseId);
        // The documents carry this canonical id in franchise_id under every alias path, whichever
        // alias the path itself uses.
        const QString franchise = primaryFranchiseId(franchiseId);
        if (ids.isEmpty())
            co_return;

        // One document per row id, the last row of an id winning.
        QStringList order;
        QHash<QString, QVariantMap> documents;
        const QString updatedAt = Clock::localTimestamp();
        for (const QVariantMap &row : std::as_const(rows)) {
            const QString slot = firstNonBlankText(row, {"slot", "time"});
            const QString student = firstNonBlankText(row, {"studentSlug", "student_slug"});
            // Both values are part of the document id. A skipped row adds no document, so a stored
            // one it had earlier is deleted below if it belongs to this space.
            if (slot.isEmpty() || student.isEmpty())
                continue;
            const QString rowSpace = firstNonBlankText(row, {"teachingSpaceSlug", "teaching_space_slug"});
            QVariantMap fields{
                {QStringLiteral("franchise_id"), franchise}, {QStringLiteral("day"), day},
                {QStringLiteral("week_day"), weekDay},       {QStringLiteral("slot"), slot},
                {QStringLiteral("student_slug"), student},   {QStringLiteral("teaching_space_slug"), rowSpace},
                {QStringLiteral("updated_at"), updatedAt},
            };
            // These are left out when empty, while teaching_space_slug above is written even when
            // blank. As the write replaces the document, a status that was cleared disappears from
            // it.
            const QString optional[][2] = {
                {QStringLiteral("display_name"), firstNonBlankText(row, {"displayName", "display_name"})},
                {QStringLiteral("class_session_slug"), firstNonBlankText(row, {"classSessionSlug", "class_session_slug"})},
                {QStringLiteral("status"), firstNonBlankText(row, {"status"})},
                {QStringLiteral("target"), firstNonBlankText(row, {"target"})},
            };
            for (const auto &[key, value] : optional) {
                if (!value.isEmpty())
                    fields.insert(key, value);
            }
            const QString id = rosterMirrorRowId(weekDay, rowSpace, slot, student);
            // The hash has no order of its own, so the list keeps the place of an id's first row:
            // rows A, B, A2 with A2 sharing A's id are written as A, B, with A2's fields under A.
            if (!documents.contains(id))
                order.append(id);
            documents.insert(id, fields);
        }

        const FirebaseFirestore &store = FirebaseFirestore::instance();
        for (const QString &id : ids) {
            const QStringList rowsPath = rosterScheduleFranchiseDoc(id) << QStringLiteral("days") << day << QStringLiteral("rows");
            const QList<FirestoreDocument> existing = co_await store.listDocuments(rowsPath);
            FirestoreWriteBatch batch;
            for (const FirestoreDocument &document : existing) {
                const QString documentSpace = textOf(document.data.value(QStringLiteral("teaching_space_slug"))).trimmed();
                // For space "room-1" this takes in documents of "room-1" and those with no space,
                // and leaves "room-2" alone. For an empty space it takes in just the documents
                // without one.
                const bool ofThisSpace = documentSpace == space || (!space.isEmpty() && documentSpace.isEmpty());
                // A row written below replaces its document whole.
                if (ofThisSpace && !documents.contains(document.id))
                    batch.deleteDocument(rowsPath + QStringList{document.id});
            }
            for (const QString &rowId : std::as_const(order))
                batch.set(rowsPath + QStringList{rowId}, documents.value(rowId));
            // Each alias is committed by itself. An error here leaves the loop, so aliases already
            // committed keep their new rows and later ones are not touched.
            co_await store.commit(std::move(batch));
        }
    } catch (...) {
        const QString error = describeError(std::current_exception());
        disableFirestoreMirrorOnChannelError(error);
        qCWarning(lcRoster).noquote() << QStringLiteral("[warn] roster firestore sync failed: ") + error;
    }
}
