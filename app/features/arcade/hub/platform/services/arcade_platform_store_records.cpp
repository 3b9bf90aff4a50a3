/*
 * Keeps named JSON records in Preferences beside a journal, under keys derived from the journal's
 * key. Reading, saving and updating all run on the journal's chain, so they take turns with its
 * other writes. Each operation validates the name first, then checks the owner's scope, and then
 * touches the record. Records bypass the journal's document cache and are parsed anew on each
 * read.
 */
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "backend/sync/keyed_serial_work.h"
#include "features/arcade/hub/platform/services/arcade_store_journal_access.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"

#include <QRegularExpression>

namespace arcade_store_detail {

namespace {

const QString kInvalidRecordName = QStringLiteral("Invalid practice ID");
const QString kRecordSize = QStringLiteral("Checkpoint size");
const QString kRecordUnreadable = QStringLiteral("The saved practice could not be read.");
const QString kRecordNotSaved = QStringLiteral("Practice could not be saved. Pause and retry.");
const QString kRecordNotUpdated = QStringLiteral("Mission could not be saved. Pause and retry.");

// ---- Journal records ---------------------------------------------------------------------------

QString recordKey(const Owner &owner, const QString &name)
{
    // A name has 1 to 80 characters and starts with a lowercase letter: "stage_2-a" passes, "2nd"
    // and "Stage" do not. The journal key in front keeps equal names of different owners apart.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_-]{0,79}$"));
    if (!pattern.match(name).hasMatch())
        throw FormatException(kInvalidRecordName);
    return owner.key + QStringLiteral("_factory_v1_") + name;
}

// A missing record gives no value, while one that is too long or not a JSON object throws, so a
// caller cannot mistake a damaged record for a fresh start.
std::optional<QVariantMap> readRecord(const QString &key)
{
    const std::optional<QString> text = Preferences::instance().getString(key);
    if (!text)
        return std::nullopt;
    // The length is tested before parsing, so an oversized text costs no parse. It counts UTF-16
    // units, as encodeRecord does, so a text accepted for writing also passes here.
    if (text->size() > ArcadePlatformStore::maxRecordCharacters)
        throw FormatException(kRecordSize);
    const std::optional<QVariant> parsed = ExactJson::parse(text->toUtf8());
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(kRecordUnreadable);
    return parsed->toMap();
}

QString encodeRecord(const QVariant &record)
{
    const QString text = QString::fromUtf8(ExactJson::write(record));
    if (text.size() > ArcadePlatformStore::maxRecordCharacters)
        throw FormatException(kRecordSize);
    return text;
}

// Takes the error text as a parameter because saving and updating report different messages for
// the same failure.
void writeRecord(const QString &key, const QString &text, const QString &refused)
{
    try {
        Preferences::instance().setString(key, text);
        Preferences::instance().flush();
    } catch (const PreferencesException &) {
        throw StateError(refused);
    }
}

QCoro::Task<std::optional<QVariantMap>> factoryCheckpointIn(OwnerPtr owner, QString name)
{
    const QString key = recordKey(*owner, name);
    co_await checkScope(owner);
    co_await checkScope(owner);
    co_return readRecord(key);
}

QCoro::Task<> saveFactoryCheckpointIn(OwnerPtr owner, QString name, QVariant record)
{
    const QString key = recordKey(*owner, name);
    // Encoding comes before the first await and before the write, so an oversized record fails
    // with the stored one untouched.
    const QString text = encodeRecord(record);
    co_await checkScope(owner);
    co_await checkScope(owner);
    writeRecord(key, text, kRecordNotSaved);
    // Reports a session that changed around the write. The record is already stored by then, under
    // the old owner's key, and the caller gets SessionChangedError.
    co_await checkScope(owner);
}

QCoro::Task<QVariantMap> updateFactoryCheckpointIn(OwnerPtr owner, QString name,
                                                   ArcadePlatformStore::CheckpointUpdate update)
{
    const QString key = recordKey(*owner, name);
    co_await checkScope(owner);
    co_await checkScope(owner);
    const std::optional<QVariantMap> current = readRecord(key);
    // The chain stays occupied while `update` runs, so no other chained write can slip between the
    // read and the write. For the same reason `update` must not await another operation of this
    // journal, which would wait for this one to end.
    const QVariant next = co_await update(current);
    const QString text = encodeRecord(next);
    // `update` may take any length of time, so the earlier checks no longer count and the scope is
    // checked again before the write. If `update` throws, the old record stays.
    co_await checkScope(owner);
    writeRecord(key, text, kRecordNotUpdated);
    co_await checkScope(owner);
    // Parses the written text and not `next`, so the caller gets the same value types that a later
    // factoryCheckpoint would return.
    const std::optional<QVariant> written = ExactJson::parse(text.toUtf8());
    if (!written || written->typeId() != QMetaType::QVariantMap)
        throw FormatException(kRecordUnreadable);
    co_return written->toMap();
}

} // namespace

} // namespace arcade_store_detail

QCoro::Task<std::optional<QVariantMap>> ArcadePlatformStore::factoryCheckpoint(QString name) const
{
    // Runs on the chain itself, whereas load() just waits for its tail, so a record is not read in
    // the middle of an update.
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, name] {
        return arcade_store_detail::factoryCheckpointIn(owner, name);
    });
}

QCoro::Task<> ArcadePlatformStore::saveFactoryCheckpoint(QString name, QVariant record) const
{
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, name, record] {
        return arcade_store_detail::saveFactoryCheckpointIn(owner, name, record);
    });
}

QCoro::Task<QVariantMap> ArcadePlatformStore::updateFactoryCheckpoint(QString name, CheckpointUpdate update) const
{
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, name, update] {
        return arcade_store_detail::updateFactoryCheckpointIn(owner, name, update);
    });
}
