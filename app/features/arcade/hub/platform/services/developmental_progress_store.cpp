/*
 * Keeps one player's developmental progress as a single JSON document in the preferences, with a
 * row per activity and language, the digests of imported rounds and a short history. Imports and
 * step selections pass through mutate, which queues them by storage key; mutateIn then checks the
 * owner, reads the document, applies the change in memory and writes the whole document back. A
 * change that throws or reports no difference writes nothing. Loading checks the owner and reads
 * directly, without the queue.
 */
#include "features/arcade/hub/platform/services/developmental_progress_store.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/arcade_json_digest.h"
#include "core/app_exception.h"
#include "platform/preferences.h"
#include "backend/sync/keyed_serial_work.h"
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"

#include <QHash>
#include <QVariantList>

// Shared by pointer with the running coroutines, so an operation still has its owner data if the
// store object is destroyed while it is suspended.
struct DevelopmentalProgressStore::Owner
{
    // Awaited without looking at a result, so only an exception from it stops an operation.
    OwnerCheck checkOwner;
    QString scopeKey;
    QString playerId;
    QString storageKey;
};

namespace {

using ProgressOwner = std::shared_ptr<const DevelopmentalProgressStore::Owner>;

// Written into the document and into new rows. ProgressDocument::read refuses a document with
// another value, so changing this text makes the documents already saved unreadable.
const QString kProgressModel = QStringLiteral("developmental-progress-v1");
const QString kProgressUnknownModel = QStringLiteral("Unknown developmental model");
const QString kProgressNotSaved = QStringLiteral("Could not save developmental progress");
const QString kProgressUnavailable = QStringLiteral("Unavailable activity");

// The stored document as a change works on it.
struct ProgressDocument
{
    OrderedJsonObject rows;
    // Session id to digest of the round. Unlike `history` it is never trimmed, because a forgotten
    // id would let the same round count twice.
    QHash<QString, QString> seen;
    QVariantList history;

    // No saved text gives an empty document, the normal start for a new player. Text that does not
    // parse, is not an object or names another model throws instead, which also keeps a later
    // write from replacing it.
    static ProgressDocument read(const QString &key)
    {
        const std::optional<QString> text = Preferences::instance().getString(key);
        if (!text)
            return ProgressDocument();
        const std::optional<QVariant> parsed = exact_json::parseKeepingOrder(text->toUtf8());
        if (!parsed || parsed->metaType() != QMetaType::fromType<OrderedJsonObject>())
            throw FormatException(QStringLiteral("The saved developmental progress could not be read."));
        const OrderedJsonObject document = parsed->value<OrderedJsonObject>();
        if (document.value(QStringLiteral("modelVersion")) != QVariant(kProgressModel))
            throw FormatException(kProgressUnknownModel);
        ProgressDocument progress;
        progress.rows = document.value(QStringLiteral("rows")).value<OrderedJsonObject>();
        for (const auto &[id, digest] : document.value(QStringLiteral("seen")).value<OrderedJsonObject>().entries())
            progress.seen.insert(id, digest.toString());
        progress.history = document.value(QStringLiteral("history")).toList();
        return progress;
    }

    QString write() const
    {
        // The map sorts by key, so the ids are written in a fixed order and not in the varying
        // order of the hash.
        QVariantMap seenMap;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            seenMap.insert(it.key(), it.value());
        OrderedJsonObject document;
        document.insert(QStringLiteral("modelVersion"), kProgressModel);
        document.insert(QStringLiteral("rows"), QVariant::fromValue(rows));
        document.insert(QStringLiteral("seen"), seenMap);
        document.insert(QStringLiteral("history"), history);
        return QString::fromUtf8(ExactJson::write(QVariant::fromValue(document)));
    }

    // The content version is not part of the key, so rounds on newer content continue the same
    // row, while a new protocol version starts a fresh one. The game id is not part of it either:
    // activities equal in all four fields share a row.
    static QString rowKey(const DevelopmentalActivity &activity, const QString &language)
    {
        return QStringList{activity.facet, activity.taskFamily, language, activity.protocolVersion}.join(QLatin1Char(':'));
    }

    // The row of the activity in the language, made with the new row's values when absent.
    OrderedJsonObject row(const DevelopmentalActivity &activity, const QString &language) const
    {
        // Tested before the lookup, so an activity that is not launchable or a language other than
        // these two is refused even when a row exists. For an import this exception ends the whole
        // batch unsaved.
        if (!activity.game.isLaunchable()
            || (language != QLatin1String("en") && language != QLatin1String("af")))
            throw ArgumentError(kProgressUnavailable);
        const QString key = rowKey(activity, language);
        // The caller gets a copy; its changes reach the document only through store().
        if (rows.contains(key))
            return rows.value(key).value<OrderedJsonObject>();
        OrderedJsonObject summary;
        summary.insert(QStringLiteral("completedRounds"), qlonglong(0));
        OrderedJsonObject row;
        row.insert(QStringLiteral("gameId"), activity.game.id);
        row.insert(QStringLiteral("facet"), activity.facet);
        row.insert(QStringLiteral("taskFamily"), activity.taskFamily);
        row.insert(QStringLiteral("language"), language);
        row.insert(QStringLiteral("protocolVersion"), activity.protocolVersion);
        row.insert(QStringLiteral("contentVersion"), activity.contentVersion);
        row.insert(QStringLiteral("modelVersion"), kProgressModel);
        // The activity must offer at least one step, as constFirst() needs a non-empty list.
        row.insert(QStringLiteral("selectedStep"), qlonglong(activity.steps.constFirst()));
        row.insert(QStringLiteral("recommendedStep"), qlonglong(activity.steps.constFirst()));
        row.insert(QStringLiteral("status"), developmentalStatusName(DevelopmentalStatus::exploring));
        row.insert(QStringLiteral("evidenceCount"), qlonglong(0));
        row.insert(QStringLiteral("distinctItemCount"), QVariant::fromValue(nullptr));
        row.insert(QStringLiteral("supportMode"), QStringLiteral("historical"));
        // Null stands for never practised; importRound tests for it before comparing times.
        row.insert(QStringLiteral("lastPractisedAt"), QVariant::fromValue(nullptr));
        row.insert(QStringLiteral("evidenceReferences"), QVariantList());
        row.insert(QStringLiteral("summary"), QVariant::fromValue(summary));
        return row;
    }

    void store(const DevelopmentalActivity &activity, const QString &language, const OrderedJsonObject &row)
    {
        rows.insert(rowKey(activity, language), QVariant::fromValue(row));
    }
};

// The round as it was imported: SHA-256 of its compact JSON text.
QString evidenceDigest(const ArcadeGameSession &round)
{
    // The digest covers all that toJson() returns, so a difference in any field there makes the
    // round count as changed.
    return arcade_digest::sha256Hex(ExactJson::write(QVariant::fromValue(round.toJson())));
}

// Drops entries from the front, where the oldest additions are: five entries with a count of 3
// lose the first two. A shorter list comes back as it is.
QVariantList lastOf(QVariantList list, qsizetype count)
{
    if (list.size() > count)
        list.remove(0, list.size() - count);
    return list;
}

// Applies one round to the document; false when it was already imported.
bool importRound(ProgressDocument &document, const ArcadeGameSession &round, const QString &playerId)
{
    if (round.playerId() != playerId)
        throw StateError(QStringLiteral("Wrong progress player"));
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    // Such a round is not noted in `seen`, so a later import looks at it again and can take it
    // once its game is launchable.
    if (!game || !game->isLaunchable())
        return false;
    const QString digest = evidenceDigest(round);
    // The same id with the same digest is a harmless repeat; with another digest it is a conflict
    // and throws, since the earlier version has already been counted.
    if (const auto seen = document.seen.constFind(round.sessionId()); seen != document.seen.cend()) {
        if (*seen == digest)
            return false;
        throw StateError(QStringLiteral("Changed developmental evidence"));
    }
    // Comes after the duplicate test, so repeating known rounds still works when the document is
    // full.
    if (document.seen.size() >= DevelopmentalProgressStore::maxSeen)
        throw StateError(QStringLiteral("Developmental history capacity reached"));

    const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(round.gameId());
    OrderedJsonObject row = document.row(activity, round.language());
    // The count and the summary move together: a row at 4 goes to 5, and completedRounds becomes 5
    // as well.
    const qint64 count = row.value(QStringLiteral("evidenceCount")).toLongLong() + 1;
    row.insert(QStringLiteral("evidenceCount"), qlonglong(count));
    OrderedJsonObject summary;
    summary.insert(QStringLiteral("completedRounds"), qlonglong(count));
    row.insert(QStringLiteral("summary"), QVariant::fromValue(summary));
    row.insert(QStringLiteral("status"), developmentalStatusName(DevelopmentalStatus::practising));
    const std::optional<ArcadeTime> last =
        ArcadeTimeText::parse(row.value(QStringLiteral("lastPractisedAt")).toString());
    // Rounds may arrive out of order. An older one still counts as evidence but does not move the
    // practice time or content version back; a null or unreadable time is replaced.
    if (ExactJson::isNull(row.value(QStringLiteral("lastPractisedAt"))) || !last || round.completedAt() > *last) {
        row.insert(QStringLiteral("lastPractisedAt"), ArcadeTimeText::write(round.completedAt()));
        row.insert(QStringLiteral("contentVersion"), round.contentVersion());
    }
    // Holds the latest imported ids, in import order and not play order. evidenceCount goes on
    // counting after old references are dropped.
    QVariantList references = row.value(QStringLiteral("evidenceReferences")).toList();
    references.append(round.sessionId());
    row.insert(QStringLiteral("evidenceReferences"),
               lastOf(references, DevelopmentalProgressStore::maxEvidenceReferences));
    document.store(activity, round.language(), row);

    document.seen.insert(round.sessionId(), digest);
    OrderedJsonObject entry;
    entry.insert(QStringLiteral("id"), round.sessionId());
    entry.insert(QStringLiteral("gameId"), round.gameId());
    document.history.append(QVariant::fromValue(entry));
    document.history = lastOf(document.history, DevelopmentalProgressStore::maxHistory);
    return true;
}

using ProgressChange = std::function<bool(ProgressDocument &)>;

// The parameters are taken by value because the coroutine suspends at its first check, and
// references could be gone by the time it resumes.
QCoro::Task<> mutateIn(ProgressOwner owner, ProgressChange change)
{
    co_await owner->checkOwner();
    ProgressDocument document = ProgressDocument::read(owner->storageKey);
    // Nothing is awaited between the check and here: a change that writes nothing ends unchecked again.
    if (!change(document))
        co_return;
    // The first check may be out of date by now, so the owner is checked again right before the
    // write, with nothing awaited in between.
    co_await owner->checkOwner();
    try {
        Preferences::instance().setString(owner->storageKey, document.write());
        co_await Preferences::instance().written();
    } catch (const PreferencesException &) {
        throw StateError(kProgressNotSaved);
    }
    // The account can change while the write is awaited. An exception here reports that to the
    // caller, but the document has already been written.
    co_await owner->checkOwner();
}

// Each change rewrites the whole document, so two running at once on one key could lose the first
// one's update. The lambda copies the owner and the change, as the work may start after this call
// has returned.
QCoro::Task<> mutate(const ProgressOwner &owner, ProgressChange change)
{
    return KeyedSerialWork::processWide().run(owner->storageKey,
                                              [owner, change] { return mutateIn(owner, change); });
}

// `onlyUnseen` passes over the rounds whose id was imported before without digesting them again.
QCoro::Task<> importRounds(const ProgressOwner &owner, QList<ArcadeGameSession> rounds, bool onlyUnseen)
{
    // Returns true when at least one round was taken, which makes mutateIn write once for the
    // whole batch. If one round throws, none of the batch is saved.
    return mutate(owner, [rounds, onlyUnseen, playerId = owner->playerId](ProgressDocument &document) {
        bool imported = false;
        for (const ArcadeGameSession &round : rounds) {
            // importRound has to stand on the left of the `||`: the other way round, it would no
            // longer be called after the first imported round. `seen` grows during the loop, so a
            // repeated id within the batch is caught too.
            if (!onlyUnseen || !document.seen.contains(round.sessionId()))
                imported = importRound(document, round, playerId) || imported;
        }
        return imported;
    });
}

QCoro::Task<QList<DevelopmentalProgress>> loadIn(ProgressOwner owner)
{
    co_await owner->checkOwner();
    // Read with nothing awaited after the check, so the rows are still the checked owner's.
    const ProgressDocument document = ProgressDocument::read(owner->storageKey);
    QList<DevelopmentalProgress> rows;
    // Rows come back in the order the document holds them; a player without a saved document gets
    // an empty list.
    for (const auto &[key, row] : document.rows.entries())
        rows.append(DevelopmentalProgress(row.value<OrderedJsonObject>()));
    co_return rows;
}

} // namespace

DevelopmentalProgressStore::DevelopmentalProgressStore(OwnerCheck checkOwner, QString scopeKey, QString playerId)
{
    if (scopeKey.isEmpty() || playerId.isEmpty())
        throw ArgumentError(QStringLiteral("Invalid progress owner"));
    auto owner = std::make_shared<Owner>();
    // Has to be built before the two strings are moved from below. They are hashed as a list of
    // two, which keeps "ab" with "c" apart from "a" with "bc".
    owner->storageKey = QStringLiteral("arcade_development_v1_") + arcade_digest::ofCompact(QVariantList{scopeKey, playerId});
    owner->checkOwner = std::move(checkOwner);
    owner->scopeKey = std::move(scopeKey);
    owner->playerId = std::move(playerId);
    m_owner = std::move(owner);
}

const QString &DevelopmentalProgressStore::storageKey() const { return m_owner->storageKey; }

QCoro::Task<QList<DevelopmentalProgress>> DevelopmentalProgressStore::load() const
{
    return loadIn(m_owner);
}

// Known ids are digested again, so a round that differs from its imported version throws.
QCoro::Task<> DevelopmentalProgressStore::importSessions(QList<ArcadeGameSession> rounds) const
{
    return importRounds(m_owner, std::move(rounds), false);
}

// A known id is skipped before any comparison, so a differing version of it is neither applied nor
// reported.
QCoro::Task<> DevelopmentalProgressStore::importJournalRounds(QList<ArcadeGameSession> rounds) const
{
    return importRounds(m_owner, std::move(rounds), true);
}

// Choosing a step adds no evidence: a row created here keeps its exploring status and a count of
// 0.
QCoro::Task<> DevelopmentalProgressStore::select(QString gameId, QString language, int step) const
{
    return mutate(m_owner, [gameId, language, step](ProgressDocument &document) {
        const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(gameId);
        if (!activity.offersStep(step))
            throw ArgumentError(QStringLiteral("Unavailable presentation step"));
        // Has to be asked of the document itself, since row() also returns a filled row when none
        // is stored. A new row starts on the first step, so without this flag choosing that step
        // would look like no change and the row would not be saved.
        const bool existed = document.rows.contains(ProgressDocument::rowKey(activity, language));
        OrderedJsonObject row = document.row(activity, language);
        if (existed && row.value(QStringLiteral("selectedStep")).toLongLong() == step
            && row.value(QStringLiteral("recommendedStep")).toLongLong() == step)
            return false;
        // Both steps are set to the choice, matching the test above, so selecting the same step
        // again writes nothing.
        row.insert(QStringLiteral("selectedStep"), qlonglong(step));
        row.insert(QStringLiteral("recommendedStep"), qlonglong(step));
        document.store(activity, language, row);
        return true;
    });
}
