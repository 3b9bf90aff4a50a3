/*
 * Reads and writes the Firestore mirror through coroutines that share one pattern: resolve the ids
 * of a centre, turn each into a document path, await the request, and end in reportFailure when
 * something throws. The path helpers double as the gate, since they return nothing when Firebase
 * is absent, the id is blank or the mirror is switched off. That switch is one flag for the whole
 * process, set by reportFailure through shouldDisableMirror. Loads over several ids differ in
 * which copy wins: the last one for catch-ups, the first for dashboards, the newest for stories.
 */
#include "backend/app_contract/kestrova_firestore_store.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "core/utils/json_read.h"
#include "core/utils/text_language.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <exception>
#include <vector>

namespace {
// Read through firestore(), so once it is set the path helpers return nothing and the loops below
// run through without sending requests. Only resetForTesting clears it.
bool s_firestoreMirrorDisabled = false;

const QString kMirrorUpdatedAt = QStringLiteral("updated_at");

// Declared ahead because the map and value conversions call each other for nested data.
QJsonValue firestoreMirrorJsonOf(const QVariant &value);

// Document data as JSON for the DTO readers; time stamps become ISO-8601 text.
QJsonObject firestoreMirrorJsonOf(const QVariantMap &map)
{
    QJsonObject out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), firestoreMirrorJsonOf(it.value()));
    return out;
}

QJsonValue firestoreMirrorJsonOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODateWithMs);
    // Maps and lists recurse here instead of going to fromVariant whole, so a time stamp at any
    // depth gets the same text form as one at the top.
    case QMetaType::QVariantMap: return firestoreMirrorJsonOf(value.toMap());
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(firestoreMirrorJsonOf(item));
        return array;
    }
    default: return QJsonValue::fromVariant(value);
    }
}

// A key that is present but holds null counts as missing, so callers move on to their next choice
// instead of using an empty text.
bool mirrorHasValue(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.cend() && it->isValid() && !it->isNull();
}

// The payload's own "updated_at" as text when it has one, else now.
QString firestoreMirrorStampOf(const QVariantMap &map)
{
    return mirrorHasValue(map, kMirrorUpdatedAt) ? textOf(map.value(kMirrorUpdatedAt)) : Clock::localTimestamp();
}

// The parent is taken by value, so the caller's path stays as it was. Firestore paths alternate
// collection and document: one segment added to a document path names a collection, two name a
// document.
QStringList mirrorPath(QStringList parent, std::initializer_list<QString> segments)
{
    for (const QString &segment : segments)
        parent.append(segment);
    return parent;
}

// The newest-per-slug rule: a later document replaces the kept one only when it has an update
// time and the kept one has none or a strictly earlier one.
bool mirrorReplacesKept(const std::optional<QDateTime> &kept, const std::optional<QDateTime> &later)
{
    // On equal times the kept copy stays, so the order of the ids decides ties. A dated copy
    // replaces an undated one, never the reverse.
    return later && (!kept || *later > *kept);
}

} // namespace

bool KestrovaFirestoreStore::isAvailable()
{
    return FirebaseApp::hasDefaultApp();
}

bool KestrovaFirestoreStore::mirrorDisabled()
{
    return s_firestoreMirrorDisabled;
}

void KestrovaFirestoreStore::resetForTesting()
{
    s_firestoreMirrorDisabled = false;
}

// Gives the shared instance, which callers must not delete, or null when the mirror may not be
// used. The result can change at every suspension, because another operation may set the switch
// meanwhile.
const FirebaseFirestore *KestrovaFirestoreStore::firestore()
{
    if (s_firestoreMirrorDisabled || !isAvailable())
        return nullptr;
    return &FirebaseFirestore::instance();
}

// A path returned from here also means that firestore() is not null until the next co_await, which
// is why callers dereference it without a check of their own. They must ask again after each
// suspension.
std::optional<QStringList> KestrovaFirestoreStore::franchiseDoc(const QString &id)
{
    const QString trimmed = id.trimmed();
    if (!firestore() || trimmed.isEmpty())
        return std::nullopt;
    // Four segments make this a document path; callers append a collection name, and a document id
    // where they need one.
    return QStringList{QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"), trimmed};
}

std::optional<QStringList> KestrovaFirestoreStore::tenantCatchupsCollection(const QString &tenantId)
{
    const QString trimmed = tenantId.trimmed();
    if (!firestore() || trimmed.isEmpty())
        return std::nullopt;
    // Three segments name a collection, so this path can be listed as it is, with nothing
    // appended.
    return QStringList{QStringLiteral("tenants"), trimmed, QStringLiteral("catchupAssignments")};
}

std::optional<QStringList> KestrovaFirestoreStore::globalStoryReviewQueue()
{
    if (!firestore())
        return std::nullopt;
    return QStringList{QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("story_review_queue")};
}

// Has a lasting side effect besides its answer: a match turns the mirror off for the process. The
// comparison is by case and by substring, so "channel" anywhere in the text is enough, and the
// permission code is listed in both of its spellings.
bool KestrovaFirestoreStore::shouldDisableMirror(const QString &errorText)
{
    static const std::array<QString, 4> kMarkers{QStringLiteral("Unable to establish connection on channel"),
                                                 QStringLiteral("channel"), QStringLiteral("permission-denied"),
                                                 QStringLiteral("PERMISSION_DENIED")};
    for (const QString &marker : kMarkers) {
        if (errorText.contains(marker, Qt::CaseSensitive)) {
            s_firestoreMirrorDisabled = true;
            return true;
        }
    }
    return false;
}

// Called from catch handlers with the current exception. The answer of shouldDisableMirror is
// dropped, as only its effect on the switch matters here; the warning is logged whether or not the
// switch was set.
void KestrovaFirestoreStore::reportFailure(const char *what, std::exception_ptr error)
{
    const QString text = describeError(error);
    shouldDisableMirror(text);
    qCWarning(lcSync).noquote() << QStringLiteral("⚠️ Kestrova Firestore %1 failed: %2").arg(QLatin1String(what), text);
}

// Works by exclusion: an empty or unknown status counts as active, so "in_progress" is active
// while " Done " is not. A new closing status has to be added to the list, or its assignments keep
// showing as open.
bool KestrovaFirestoreStore::isActiveCatchupStatus(const QString &status)
{
    static const QStringList kClosed{QStringLiteral("completed"), QStringLiteral("cancelled"), QStringLiteral("canceled"),
                                     QStringLiteral("archived"), QStringLiteral("done"), QStringLiteral("closed")};
    const QString normalized = status.trimmed().toLower();
    return normalized.isEmpty() || !kClosed.contains(normalized);
}

QString KestrovaFirestoreStore::slugKey(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return textOf(value).trimmed().toLower();
}

// Drops leading zeros so that numbers padded to different widths compare equal: " 0042A " gives
// "42a" and "007" gives "7".
QString KestrovaFirestoreStore::compactSlugKey(const QString &text)
{
    const QString key = text.trimmed().toLower();
    qsizetype zeros = 0;
    while (zeros < key.size() && key.at(zeros) == QLatin1Char('0'))
        ++zeros;
    // A key of zeros alone stays whole. Cut down to nothing, it would equal the empty candidates
    // that matchesCatchupStudent collects for absent keys.
    return zeros == key.size() ? key : key.mid(zeros);
}

// Needs a non-empty student slug: absent keys add empty candidates, which an empty slug would
// match. loadTenantCatchupAssignments calls it only when its learner filter has text.
bool KestrovaFirestoreStore::matchesCatchupStudent(const QVariantMap &document, const QString &studentSlug)
{
    static const QStringList kKeys{QStringLiteral("student_slug"), QStringLiteral("studentSlug"), QStringLiteral("slug"),
                                   QStringLiteral("studentNumber"), QStringLiteral("student_number")};
    const QString learner = slugKey(studentSlug);
    QStringList candidates;
    for (const QString &key : kKeys)
        candidates.append(slugKey(document.value(key)));
    // The same keys are looked up one level down too, so a document that carries its student data
    // inside "payload" is matched like a flat one.
    const QVariant payload = document.value(QStringLiteral("payload"));
    if (payload.typeId() == QMetaType::QVariantMap) {
        const QVariantMap inner = payload.toMap();
        for (const QString &key : kKeys)
            candidates.append(slugKey(inner.value(key)));
    }
    if (candidates.contains(learner))
        return true;
    // Only when no candidate is equal in full are the zero-stripped forms compared, so learner
    // "42" also finds a document numbered "0042".
    const QString compactLearner = compactSlugKey(learner);
    for (const QString &candidate : candidates) {
        if (compactSlugKey(candidate) == compactLearner)
            return true;
    }
    return false;
}

// Gives the time that decides between copies of one story. None means undated, which loses to any
// dated copy.
std::optional<QDateTime> KestrovaFirestoreStore::readUpdatedAt(const QVariantMap &data)
{
    QVariant value = data.value(kMirrorUpdatedAt);
    // The second spelling is tried only when the first is missing or null. A first value that is
    // present but cannot be read as a time gives none, without a look at the second.
    if (!value.isValid() || value.isNull())
        value = data.value(QStringLiteral("updatedAt"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // The stamp may be a native time or text, since the save methods here write it as text. Both
    // are checked for validity, so an invalid time never enters a comparison.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(textOf(value).trimmed(), Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

QCoro::Task<QList<CatchupDto>> KestrovaFirestoreStore::loadCatchups() const
{
    try {
        // The hash has no order of its own, so this list remembers where each slug was first seen.
        QStringList order;
        QHash<QString, CatchupDto> bySlug;
        // This call has no centre id to give, so the choice of ids is left to
        // resolveFranchiseAliasIds.
        for (const QString &alias : resolveFranchiseAliasIds(QString())) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            const QList<FirestoreDocument> documents =
                co_await firestore()->listDocuments(mirrorPath(*doc, {QStringLiteral("catchups")}));
            for (const FirestoreDocument &document : documents) {
                const CatchupDto dto = CatchupDto::fromJson(firestoreMirrorJsonOf(document.data));
                const QString key = dto.slug.trimmed();
                if (key.isEmpty())
                    continue;
                if (!bySlug.contains(key))
                    order.append(key);
                // A later id's copy overwrites an earlier one without comparing times, yet keeps
                // its place. If the first id holds x and y and the second y and z, the result is
                // x, y, z with y from the second.
                bySlug.insert(key, dto);
            }
        }
        QList<CatchupDto> result;
        for (const QString &key : order)
            result.append(bySlug.value(key));
        co_return result;
    } catch (...) {
        reportFailure("catchups load", std::current_exception());
    }
    // Reached only after a failure, and the entries already gathered from earlier ids are dropped
    // with it. Callers can't tell this from a mirror that holds nothing.
    co_return {};
}

// Takes the list by value because the coroutine goes on after its first suspension, when a
// caller's temporary would be gone. The other operations take their arguments by value for the
// same reason.
QCoro::Task<> KestrovaFirestoreStore::saveCatchups(QList<CatchupDto> catchups) const
{
    try {
        for (const QString &alias : resolveFranchiseAliasIds(QString())) {
            for (const CatchupDto &dto : catchups) {
                const QString slug = dto.slug.trimmed();
                // Asked anew for each document, not once per id: another operation may switch the
                // mirror off while this one waits, and firestore() would then be null in the call
                // below.
                const std::optional<QStringList> doc = franchiseDoc(alias);
                if (!doc || slug.isEmpty())
                    continue;
                QVariantMap data = dto.toJson().toVariantMap();
                // Inserted after the conversion so that the time of this save replaces any stamp
                // the entry brought along.
                data.insert(kMirrorUpdatedAt, Clock::localTimestamp());
                co_await firestore()->setMerge(mirrorPath(*doc, {QStringLiteral("catchups"), slug}), data);
            }
        }
    } catch (...) {
        reportFailure("catchups save", std::current_exception());
    }
}

QCoro::Task<std::optional<DashboardSnapshotDto>> KestrovaFirestoreStore::loadDashboardSnapshot(QString franchiseId,
                                                                                               QString kind) const
{
    try {
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            const std::optional<FirestoreDocument> found =
                co_await firestore()->getDocument(mirrorPath(*doc, {QStringLiteral("dashboards"), kind}));
            // The first id with a document answers and later ids are not asked, so the order of
            // the ids decides and "updated_at" plays no part.
            if (found)
                co_return DashboardSnapshotDto::fromJson(firestoreMirrorJsonOf(found->data));
        }
    } catch (...) {
        reportFailure("dashboard load", std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<> KestrovaFirestoreStore::saveDashboardSnapshot(QString franchiseId, QString kind,
                                                            DashboardSnapshotDto snapshot) const
{
    try {
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            // Built inside the loop, so each id's copy carries the time of its own write.
            QVariantMap data = snapshot.toJson().toVariantMap();
            data.insert(kMirrorUpdatedAt, Clock::localTimestamp());
            co_await firestore()->setMerge(mirrorPath(*doc, {QStringLiteral("dashboards"), kind}), data);
        }
    } catch (...) {
        reportFailure("dashboard save", std::current_exception());
    }
}

QCoro::Task<QVariantList> KestrovaFirestoreStore::loadTenantCatchupAssignments(QString tenantId, QString status,
                                                                               QString studentSlug) const
{
    try {
        const std::optional<QStringList> collection = tenantCatchupsCollection(tenantId);
        if (!collection)
            co_return QVariantList();
        // Both filters are lowered here and the documents' values are lowered before comparing, so
        // case and outer blanks don't matter. A blank filter lets everything through.
        const QString statusFilter = status.trimmed().toLower();
        const QString learnerFilter = studentSlug.trimmed().toLower();
        const QList<FirestoreDocument> documents = co_await firestore()->listDocuments(*collection);
        QVariantList result;
        for (const FirestoreDocument &document : documents) {
            QVariantMap entry = document.data;
            // Set on a copy of the data, where it replaces an "id" field of the document's own.
            entry.insert(QStringLiteral("id"), document.id);
            if (!statusFilter.isEmpty()) {
                const QString own = textOf(entry.value(QStringLiteral("status"))).trimmed().toLower();
                // "assigned" stands for everything not closed, so a document with status
                // "in_progress" passes it. Any other filter needs the same word: "cancelled" does
                // not find "canceled".
                const bool passes = statusFilter == QLatin1String("assigned") ? isActiveCatchupStatus(own) : own == statusFilter;
                if (!passes)
                    continue;
            }
            if (!learnerFilter.isEmpty() && !matchesCatchupStudent(entry, learnerFilter))
                continue;
            result.append(entry);
        }
        co_return result;
    } catch (...) {
        reportFailure("tenant catchups load", std::current_exception());
    }
    co_return QVariantList();
}

QCoro::Task<std::optional<QVariantMap>> KestrovaFirestoreStore::loadCentreStoryOverride(QString franchiseId,
                                                                                        QString slug) const
{
    // Story documents are keyed by the trimmed upper-case slug, so " ab-1 " becomes "AB-1". Save
    // and delete build the key in the same way and must keep doing so, since Firestore document
    // ids are case-sensitive.
    const QString key = slug.trimmed().toUpper();
    if (key.isEmpty())
        co_return std::nullopt;
    try {
        std::optional<QVariantMap> kept;
        std::optional<QDateTime> keptTime;
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            const std::optional<FirestoreDocument> found =
                co_await firestore()->getDocument(mirrorPath(*doc, {QStringLiteral("centre_stories"), key}));
            // A document without fields is treated as absent, so it can't stand in the way of a
            // filled copy under another id.
            if (!found || found->data.isEmpty())
                continue;
            const std::optional<QDateTime> time = readUpdatedAt(found->data);
            // The first copy is taken even when undated; after that only a newer one wins. For
            // copies that are undated, from 10:00 and from 09:00, in that order, the 10:00 copy is
            // returned. Copy and time must change together, or the next comparison uses the wrong
            // time.
            if (!kept || mirrorReplacesKept(keptTime, time)) {
                kept = found->data;
                keptTime = time;
            }
        }
        co_return kept;
    } catch (...) {
        reportFailure("centre story load", std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<QVariantList> KestrovaFirestoreStore::loadCentreStoryOverrides(QString franchiseId, QString language,
                                                                           QString level) const
{
    try {
        const QString languageFilter = languageFilterKey(language);
        const QString levelFilter = level.trimmed();
        QStringList order;
        QHash<QString, QVariantMap> kept;
        QHash<QString, std::optional<QDateTime>> keptTimes;
        // Every id's list is asked at once; they are taken in the order of the ids.
        std::vector<QCoro::Task<QList<FirestoreDocument>>> reads;
        // This loop must stay free of co_await: nothing suspends between franchiseDoc and the use
        // of firestore(), and the requests don't wait for one another.
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            if (const std::optional<QStringList> doc = franchiseDoc(alias))
                reads.push_back(firestore()->listDocuments(mirrorPath(*doc, {QStringLiteral("centre_stories")})));
        }
        std::vector<QList<FirestoreDocument>> lists;
        std::exception_ptr failure;
        // Every read is awaited even after one has failed, so no request is still running when the
        // failure is passed on. Only the first failure is kept.
        for (QCoro::Task<QList<FirestoreDocument>> &read : reads) {
            try {
                lists.push_back(co_await std::move(read));
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // Goes to the outer handler, so one failed id empties the whole answer instead of giving a
        // partial list. It also means that the lists below are complete and in the order of the
        // ids.
        if (failure)
            std::rethrow_exception(failure);
        for (const QList<FirestoreDocument> &documents : lists) {
            for (const FirestoreDocument &document : documents) {
                const QVariantMap &data = document.data;
                // The name comes from "slug", then "story_slug", then the document id. A field
                // that is present but blank still wins over the id, and the document is then
                // skipped.
                QString slug = document.id;
                if (mirrorHasValue(data, QStringLiteral("slug")))
                    slug = textOf(data.value(QStringLiteral("slug")));
                else if (mirrorHasValue(data, QStringLiteral("story_slug")))
                    slug = textOf(data.value(QStringLiteral("story_slug")));
                // The same form as the document key, so copies that differ only in case or outer
                // blanks meet under one entry.
                slug = slug.trimmed().toUpper();
                if (slug.isEmpty())
                    continue;
                const QString ownLanguage = textOf(data.value(QStringLiteral("language"))).trimmed();
                const QString ownLevel = textOf(data.value(QStringLiteral("level"))).trimmed();
                // Both sides go through languageFilterKey so they compare in one form. The filters
                // run before the choice of the newest copy, so a copy that fails them never
                // displaces one that passes.
                if (!languageFilter.isEmpty() && languageFilterKey(ownLanguage) != languageFilter)
                    continue;
                // Levels are trimmed but compared by case, unlike the language.
                if (!levelFilter.isEmpty() && ownLevel != levelFilter)
                    continue;
                const std::optional<QDateTime> time = readUpdatedAt(data);
                if (!kept.contains(slug)) {
                    // Only a slug's first copy adds to the order; a newer copy found later takes
                    // over the content and keeps the place.
                    order.append(slug);
                } else if (!mirrorReplacesKept(keptTimes.value(slug), time)) {
                    continue;
                }
                QVariantMap entry = data;
                // Writes the normalized slug into the copy, so every returned entry has one, even
                // when the name came from "story_slug" or the document id.
                entry.insert(QStringLiteral("slug"), slug);
                kept.insert(slug, entry);
                keptTimes.insert(slug, time);
            }
        }
        QVariantList result;
        for (const QString &slug : order)
            result.append(kept.value(slug));
        co_return result;
    } catch (...) {
        reportFailure("centre story list", std::current_exception());
    }
    co_return QVariantList();
}

QCoro::Task<> KestrovaFirestoreStore::saveCentreStoryOverride(QString franchiseId, QVariantMap payload,
                                                              QString slug) const
{
    const QString key = slug.trimmed().toUpper();
    if (key.isEmpty())
        co_return;
    try {
        QVariantMap data = payload;
        // Both field names are set, since loadCentreStoryOverrides accepts either, and both agree
        // with the document key whatever the payload held.
        data.insert(QStringLiteral("slug"), key);
        data.insert(QStringLiteral("story_slug"), key);
        // Worked out once before the loop, so all ids get the same stamp and a later load sees a
        // tie, not a false newest. A time in the payload is kept, so saving an older copy doesn't
        // make it look new.
        data.insert(kMirrorUpdatedAt, firestoreMirrorStampOf(payload));
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            co_await firestore()->setMerge(mirrorPath(*doc, {QStringLiteral("centre_stories"), key}), data);
        }
    } catch (...) {
        reportFailure("centre story save", std::current_exception());
    }
}

QCoro::Task<> KestrovaFirestoreStore::deleteCentreStoryOverride(QString franchiseId, QString slug) const
{
    const QString key = slug.trimmed().toUpper();
    if (key.isEmpty())
        co_return;
    try {
        // The copy goes under every id, because a load accepts one from any of them and a single
        // leftover would bring the override back.
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            co_await firestore()->deleteDocument(mirrorPath(*doc, {QStringLiteral("centre_stories"), key}));
        }
    } catch (...) {
        reportFailure("centre story delete", std::current_exception());
    }
}

QCoro::Task<> KestrovaFirestoreStore::saveStoryReviewEvent(QVariantMap event, QString franchiseId) const
{
    try {
        // The id decides whether events share a document. Without "event_id", events of one story
        // are written to the same one under its slug; with neither field, the current milliseconds
        // serve as the id.
        QString eventId;
        if (mirrorHasValue(event, QStringLiteral("event_id")))
            eventId = textOf(event.value(QStringLiteral("event_id")));
        else if (mirrorHasValue(event, QStringLiteral("story_slug")))
            eventId = textOf(event.value(QStringLiteral("story_slug")));
        else
            eventId = QString::number(Clock::nowMs());
        eventId = eventId.trimmed();
        // A field that is present but blank ends up here, and the event is not saved; the clock is
        // used only when both fields are missing or null.
        if (eventId.isEmpty())
            co_return;
        QVariantMap data = event;
        // Replaces whatever the event held with the id the caller gave, not with the alias being
        // written, so all copies name the same centre.
        data.insert(QStringLiteral("franchise_id"), franchiseId.trimmed());
        data.insert(kMirrorUpdatedAt, firestoreMirrorStampOf(event));
        for (const QString &alias : resolveFranchiseAliasIds(franchiseId)) {
            const std::optional<QStringList> doc = franchiseDoc(alias);
            if (!doc)
                continue;
            co_await firestore()->setMerge(mirrorPath(*doc, {QStringLiteral("story_review_events"), eventId}), data);
        }
        // Written once, outside the loop, as the queue is shared by all centres. It comes last, so
        // a failed write under one of the ids skips it.
        if (const std::optional<QStringList> queue = globalStoryReviewQueue())
            co_await firestore()->setMerge(mirrorPath(*queue, {eventId}), data);
    } catch (...) {
        reportFailure("story review save", std::current_exception());
    }
}
