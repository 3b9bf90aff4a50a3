/*
 * Keeps preferences in an INI file, with long texts in value files beside it. Preferences escapes
 * keys and converts types, while the PreferencesFile shared by the instances over one path holds
 * the state. A write enters m_pending and is readable at once; a queued call turns the pending
 * changes into a Batch, writeBatch puts it on disk, applyLocked moves it into m_disk and report
 * settles the waiters. The caller of a method ending in Locked must hold m_mutex, and m_writing
 * keeps a second batch from starting while one is being written.
 */
#include "platform/preferences.h"

#include "platform/preferences_flushes.h"
#include "platform/preferences_storage.h"
#include "platform/preferences_value_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVariant>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace preferences_storage;

// What the instances over one file share: the file's entries as last read or written, the
// changes not in it yet, and the write in progress.
class PreferencesFile
{
public:
    explicit PreferencesFile(const QString &filePath) : m_path(QFileInfo(filePath).absoluteFilePath()) { load(); }

    // The flush waits for a write still running on the worker, which uses this object through a
    // plain pointer, and then writes what is left.
    ~PreferencesFile() { flushQuietly(); }

    PreferencesFile(const PreferencesFile &) = delete;
    PreferencesFile &operator=(const PreferencesFile &) = delete;

    static std::shared_ptr<PreferencesFile> of(const QString &filePath)
    {
        // The absolute path is the registry key, so a relative path and its absolute form reach
        // the same object and see each other's unwritten changes.
        const QString path = QFileInfo(filePath).absoluteFilePath();
        // Held until the new object is registered, so two threads that open one path together
        // cannot each make their own. It also guards routineAdded below.
        const std::lock_guard lock(registryMutex());
        QHash<QString, std::weak_ptr<PreferencesFile>> *registry = &files();
        // The registry holds weak pointers and keeps no file alive. An entry whose object has gone
        // locks to null, as does a path never seen, and the insert below replaces it.
        if (std::shared_ptr<PreferencesFile> existing = registry->value(path).lock()) {
            // As a new QSettings would: the file is read again when another process changed it.
            existing->reloadIfChanged();
            return existing;
        }
        auto created = std::make_shared<PreferencesFile>(path);
        registry->insert(path, created);
        // Qt's own state is gone by the time the process-wide instance ends: what is not written
        // yet goes as the application object ends.
        static bool routineAdded = false;
        if (!routineAdded && QCoreApplication::instance()) {
            routineAdded = true;
            qAddPostRoutine(&PreferencesFile::flushAll);
        }
        return created;
    }

    static void flushAll()
    {
        QList<std::shared_ptr<PreferencesFile>> open;
        {
            // Only strong references are collected under the registry lock. The disk writes come
            // after it is released, so opening a file does not wait for them, and the references
            // keep each object alive through its flush.
            const std::lock_guard lock(registryMutex());
            for (const std::weak_ptr<PreferencesFile> &file : std::as_const(files())) {
                if (std::shared_ptr<PreferencesFile> alive = file.lock())
                    open.append(std::move(alive));
            }
        }
        for (const std::shared_ptr<PreferencesFile> &file : std::as_const(open))
            file->flushQuietly();
    }

    void flushQuietly()
    {
        // Used where no caller can take the exception: the destructor, the post routine, the quit
        // signal and writes made with no application. The failure becomes a log line instead.
        try {
            flush();
        } catch (const PreferencesException &error) {
            qWarning().noquote() << "Preferences:" << error.message();
        }
    }

    QString path() const { return m_path; }

    std::optional<QVariant> value(const QString &stored) const
    {
        const std::lock_guard lock(m_mutex);
        return valueLocked(stored);
    }

    QStringList storedKeys() const
    {
        // A pending change hides the disk entry of the same key. With "a" and "b" on disk, "b"
        // pending removal and "c" pending with a value, the result is "a" and "c". The sort gives
        // a fixed order, which a hash does not have.
        const std::lock_guard lock(m_mutex);
        QStringList keys;
        keys.reserve(m_disk.size() + m_pending.size());
        for (auto it = m_disk.cbegin(); it != m_disk.cend(); ++it) {
            if (!m_pending.contains(it.key()))
                keys.append(it.key());
        }
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (it->value)
                keys.append(it.key());
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The text of a large value whose entry names `name`.
    std::optional<QString> largeText(const QString &stored, const QString &name)
    {
        // A pending text comes first because its value file may not exist yet; a null largeText
        // marks a change that carries none.
        const std::lock_guard lock(m_mutex);
        if (const auto change = m_pending.constFind(stored); change != m_pending.cend() && !change->largeText.isNull())
            return change->largeText;
        // The cache counts only when the file name matches too. Each write of a large value takes
        // a fresh name, so after a reload brings in another name the old text is passed over.
        if (const auto cached = m_sideTexts.constFind(stored); cached != m_sideTexts.cend() && cached->name == name)
            return cached->text;
        QFile file(sideFolder(m_path) + QLatin1Char('/') + name);
        // A failed read is not cached, so the next call tries the file again.
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Preferences: the value of" << stored << "in" << file.fileName()
                       << "cannot be read:" << file.errorString();
            return std::nullopt;
        }
        QString text = QString::fromUtf8(file.readAll());
        m_sideTexts.insert(stored, SideText{name, text});
        return text;
    }

    void set(const QString &stored, std::optional<QVariant> value, const QString &largeText = {})
    {
        {
            // A later change to the same key replaces the earlier one, so only the last value
            // reaches the file. The lock ends before scheduleFlush, which takes the same mutex,
            // and that mutex is not recursive.
            const std::lock_guard lock(m_mutex);
            m_pending.insert(stored, Change{std::move(value), largeText, ++m_serial});
        }
        scheduleFlush();
    }

    void clear()
    {
        {
            // Each known key, on disk or only pending, becomes a removal, so readers see an empty
            // store at once. m_clearPending makes the batch also wipe entries this object has not
            // read, and makes it count as a change even when no key is known. A set() made
            // afterwards replaces its key's removal and survives.
            const std::lock_guard lock(m_mutex);
            for (auto it = m_disk.cbegin(); it != m_disk.cend(); ++it)
                m_pending.insert(it.key(), Change{std::nullopt, {}, ++m_serial});
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                *it = Change{std::nullopt, {}, ++m_serial};
            m_clearPending = true;
        }
        scheduleFlush();
    }

    void flush()
    {
        QList<Outcome> outcomes;
        {
            // Waits for the worker first, since two batches must not write the same file together.
            std::unique_lock lock(m_mutex);
            m_written.wait(lock, [this] { return !m_writing; });
            // A finished write is normally applied by collect() from the event loop, which this
            // thread may be blocking right now. It is taken over here, and collect() then finds
            // nothing and returns.
            if (m_finished)
                outcomes.append(applyLocked(*std::exchange(m_finished, std::nullopt)));
            if (hasChangesLocked()) {
                Batch batch = takeBatchLocked();
                m_writing = true;
                // The disk work runs without the lock so other threads can go on reading and
                // setting; m_writing keeps a second write from starting meanwhile.
                lock.unlock();
                QString error = writeBatch(batch);
                lock.lock();
                m_writing = false;
                m_written.notify_all();
                outcomes.append(applyLocked(Outcome{std::move(batch), std::move(error)}));
            }
        }
        rescheduleIfNeeded();
        std::optional<QString> failure;
        // Every outcome is reported before anything is thrown, so no waiter is left unsettled; the
        // first error is the one the caller gets.
        for (const Outcome &outcome : std::as_const(outcomes)) {
            report(outcome, false);
            if (!outcome.error.isEmpty() && !failure)
                failure = outcome.error;
        }
        if (failure)
            throw PreferencesException(*failure);
    }

    SharedResult<> written()
    {
        SharedResult<> result;
        {
            const std::lock_guard lock(m_mutex);
            // A waiter is filed under the newest serial so far and is settled by a batch that
            // reaches it. An uncollected m_finished counts as unfinished, because its result,
            // perhaps a refusal, is not applied yet.
            if (hasChangesLocked() || m_writing || m_finished) {
                m_waiters.push_back({m_serial, result});
                return result;
            }
        }
        result.complete();
        return result;
    }

    void reload()
    {
        std::optional<Outcome> outcome;
        {
            std::unique_lock lock(m_mutex);
            // Reading starts after the running write has ended and its outcome is applied, so an
            // older outcome cannot later be laid over newer file contents. Only m_disk is
            // replaced; m_pending stays and still hides it.
            m_written.wait(lock, [this] { return !m_writing; });
            if (m_finished)
                outcome = applyLocked(*std::exchange(m_finished, std::nullopt));
            loadLocked();
        }
        rescheduleIfNeeded();
        if (outcome)
            report(*outcome, true);
    }

private:
    struct Change
    {
        std::optional<QVariant> value; // none: removed
        QString largeText;             // while its value file is not written
        // Tells applyLocked whether a pending change is the one a batch wrote or a later one to
        // the same key.
        quint64 serial = 0;
    };

    void load()
    {
        const std::lock_guard lock(m_mutex);
        loadLocked();
    }

    void reloadIfChanged()
    {
        const std::lock_guard lock(m_mutex);
        // A write of our own also changes the stamp, so the check is left out until that write is
        // applied and m_stamp brought up to date.
        if (!m_writing && !m_finished && fileStamp() != m_stamp)
            loadLocked();
    }

    std::pair<qint64, QDateTime> fileStamp() const
    {
        const QFileInfo file(m_path);
        return {file.size(), file.lastModified()};
    }

    void loadLocked()
    {
        // Taken before the file is read: if another process changes it during the read, the kept
        // stamp is the older one and the next check reads again.
        m_stamp = fileStamp();
        m_disk.clear();
        if (!QFileInfo(m_path).isFile())
            return;
        const QSettings settings(m_path, QSettings::IniFormat);
        // Stored keys have "/" escaped, so they all lie at the top level, which is what childKeys
        // lists.
        const QStringList stored = settings.childKeys();
        for (const QString &name : stored)
            m_disk.insert(name, settings.value(name));
    }

    std::optional<QVariant> valueLocked(const QString &stored) const
    {
        // A pending removal returns its empty value here rather than falling through, so a removed
        // key is absent at once although m_disk still has it.
        if (const auto change = m_pending.constFind(stored); change != m_pending.cend())
            return change->value;
        if (const auto entry = m_disk.constFind(stored); entry != m_disk.cend())
            return *entry;
        return std::nullopt;
    }

    bool hasChangesLocked() const { return !m_pending.isEmpty() || m_clearPending; }

    // Writes made while the caller wrote, or whose write it collected, go after the turn.
    void rescheduleIfNeeded()
    {
        // startWrite gives up its turn when a write is running or not yet collected. Changes left
        // over after flush() or reload() took that outcome need a new turn, or they would wait for
        // the next write.
        bool changes = false;
        {
            const std::lock_guard lock(m_mutex);
            changes = hasChangesLocked();
        }
        if (changes)
            scheduleFlush();
    }

    // Never destroyed: the process-wide instance may end after them.
    static std::mutex &registryMutex()
    {
        static auto *mutex = new std::mutex();
        return *mutex;
    }

    static QHash<QString, std::weak_ptr<PreferencesFile>> &files()
    {
        static auto *registry = new QHash<QString, std::weak_ptr<PreferencesFile>>();
        return *registry;
    }

    // After this event loop turn, so the writes made meanwhile go in the same write; with no
    // application (no event loop, and Qt's state may be gone), at once.
    void scheduleFlush()
    {
        // Without an application the caller's own thread writes, and a refusal is only logged.
        if (!QCoreApplication::instance()) {
            flushQuietly();
            return;
        }
        {
            // One queued call serves all changes made before it runs: three setters in a row lead
            // to one batch.
            const std::lock_guard lock(m_mutex);
            if (m_scheduled)
                return;
            m_scheduled = true;
        }
        // The quit write covers changes whose queued call would no longer run. The connection is
        // bound to m_context and ends with this object.
        if (!m_quitHooked && QCoreApplication::instance()) {
            m_quitHooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &m_context,
                             [this] { flushQuietly(); });
        }
        QMetaObject::invokeMethod(&m_context, [this] { startWrite(); }, Qt::QueuedConnection);
    }

    void startWrite()
    {
        const std::lock_guard lock(m_mutex);
        // Reset before the checks, so a change made after this point can queue a new call even
        // when this one writes nothing. If a write is running or uncollected, collect() starts the
        // next batch.
        m_scheduled = false;
        if (m_writing || m_finished || !hasChangesLocked())
            return;
        startWriteLocked();
    }

    void startWriteLocked()
    {
        m_writing = true;
        // The batch is taken now, under the caller's lock, and moved into the task, so the worker
        // needs none of the shared state while it writes.
        writerPool().start([this, batch = takeBatchLocked()]() mutable {
            QString error = writeBatch(batch);
            // This object waits for the write before it goes, and the posted call goes with it.
            const std::lock_guard lock(m_mutex);
            m_finished = Outcome{std::move(batch), std::move(error)};
            m_writing = false;
            QMetaObject::invokeMethod(&m_context, [this] { collect(); }, Qt::QueuedConnection);
            // Notified with the lock still held: once it is released, a destructor waiting in
            // flush() can go on and destroy the condition variable.
            m_written.notify_all();
        });
    }

    void collect()
    {
        std::optional<Outcome> outcome;
        {
            const std::lock_guard lock(m_mutex);
            // flush() or reload() may have taken the outcome before this queued call ran.
            if (!m_finished)
                return;
            outcome = applyLocked(*std::exchange(m_finished, std::nullopt));
            // The writes made while this one ran go together now.
            if (hasChangesLocked() && !m_writing)
                startWriteLocked();
        }
        report(*outcome, true);
    }

    Batch takeBatchLocked()
    {
        Batch batch;
        batch.path = m_path;
        // The changes stay in m_pending while the batch is written, so readers keep seeing them;
        // only the clear mark is taken. upTo records the newest serial the batch covers.
        batch.cleared = std::exchange(m_clearPending, false);
        batch.upTo = m_serial;
        QStringList saved;
        QStringList removed;
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            const QString &stored = it.key();
            batch.changes.append({stored, it->value});
            batch.serials.insert(stored, it->serial);
            // A large value brings its file's name as the entry and its text as the file's
            // contents. The name also goes into namedFiles, which spares the file when a clear
            // empties the folder.
            if (it->value && namesSideFile(*it->value)) {
                const QString name = QString::fromLatin1(it->value->toByteArray());
                if (!it->largeText.isNull()) {
                    batch.newFiles.append({name, it->largeText.toUtf8()});
                    batch.largeTexts.insert(stored, it->largeText);
                }
                batch.namedFiles.insert(name);
            }
            // The value file named by the entry on disk is out of use once this change is written;
            // writeBatch deletes it only after the INI file was saved.
            if (const auto entry = m_disk.constFind(stored); entry != m_disk.cend() && namesSideFile(*entry)) {
                if (const std::optional<QString> name = sideFileName(*entry))
                    batch.replacedFiles.append(*name);
            }
            (it->value ? saved : removed).append(stored);
        }
        // Completes the error text "Could not ... in ...". Saving "a" and "b" while removing "c"
        // gives: save "a", "b" and remove "c".
        if (batch.cleared)
            batch.what = QStringLiteral("clear the preferences");
        else if (removed.isEmpty())
            batch.what = QStringLiteral("save %1").arg(quotedKeys(saved));
        else if (saved.isEmpty())
            batch.what = QStringLiteral("remove %1").arg(quotedKeys(removed));
        else
            batch.what = QStringLiteral("save %1 and remove %2").arg(quotedKeys(saved), quotedKeys(removed));
        return batch;
    }

    // A written change becomes the file's; a refused one is no longer shown, unless written again since.
    Outcome applyLocked(Outcome outcome)
    {
        const Batch &batch = outcome.batch;
        const bool written = outcome.error.isEmpty();
        // Our own write moved the file's size and time; without the new stamp the next instance
        // opened would take it for a foreign change and read the file again.
        if (written)
            m_stamp = fileStamp();
        for (const auto &[stored, value] : batch.changes) {
            // Only the change that was written leaves m_pending. If a key was taken at serial 3
            // and set again at serial 5 during the write, m_disk gets the value of 3 and readers
            // still see that of 5.
            const auto change = m_pending.constFind(stored);
            if (change != m_pending.cend() && change->serial == batch.serials.value(stored))
                m_pending.erase(change);
            // After a refusal m_disk is left alone, so the key shows its former value again, or is
            // absent if it had none.
            if (!written)
                continue;
            if (value)
                m_disk.insert(stored, *value);
            else
                m_disk.remove(stored);
            // The text passes from the pending change to the cache, so a value just written is not
            // read back from its file.
            if (const auto text = batch.largeTexts.constFind(stored); text != batch.largeTexts.cend())
                m_sideTexts.insert(stored, SideText{QString::fromLatin1(value->toByteArray()), *text});
            else
                m_sideTexts.remove(stored);
        }
        return outcome;
    }

    // On the thread that applied the outcome, with the lock released.
    void report(const Outcome &outcome, bool unawaited)
    {
        // Waiters are moved out under the lock and settled after it, so code that runs on
        // completion can call back into this object.
        std::vector<std::pair<quint64, SharedResult<>>> settled;
        {
            const std::lock_guard lock(m_mutex);
            // A refused write may be one a waiter made earlier: every waiter hears of it.
            const auto done = std::partition(m_waiters.begin(), m_waiters.end(), [&](const auto &waiter) {
                // The waiters that stay are gathered in front. After a successful batch up to
                // serial 6, a waiter at 4 is settled and one at 9 stays; after a refusal both
                // fail.
                return outcome.error.isEmpty() && waiter.first > outcome.batch.upTo;
            });
            settled.assign(std::make_move_iterator(done), std::make_move_iterator(m_waiters.end()));
            m_waiters.erase(done, m_waiters.end());
        }
        for (auto &[serial, result] : settled) {
            if (outcome.error.isEmpty())
                result.complete();
            else
                result.fail(std::make_exception_ptr(PreferencesException(outcome.error)));
        }
        // Logged only when nobody else hears of it: a flush() caller gets the exception, and
        // waiters get the error.
        if (unawaited && !outcome.error.isEmpty() && settled.empty())
            qWarning().noquote() << "Preferences:" << outcome.error;
        if (flushObserver())
            flushObserver()(m_path, outcome.error.isEmpty());
    }

    const QString m_path;
    // Receives the queued calls and the quit signal; calls still queued are dropped when it is
    // destroyed.
    QObject m_context; // on the thread that made the file's first instance
    bool m_quitHooked = false;

    mutable std::mutex m_mutex;
    // Keyed, like the maps below, by the escaped form that storedKey makes.
    QHash<QString, QVariant> m_disk;
    QHash<QString, Change> m_pending;
    QHash<QString, SideText> m_sideTexts;
    std::pair<qint64, QDateTime> m_stamp; // the file as last read or written here
    // Goes up by one with each change and never back, so comparing two serials tells which change
    // is newer.
    quint64 m_serial = 0;
    bool m_clearPending = false;
    bool m_scheduled = false;
    bool m_writing = false;
    // Set by the worker and emptied by whichever of collect(), flush() and reload() comes first.
    // While it holds an outcome no further worker write starts.
    std::optional<Outcome> m_finished;
    std::condition_variable m_written;
    std::vector<std::pair<quint64, SharedResult<>>> m_waiters;
};

void preferences_value_files::setBetweenStepsForTesting(std::function<void()> hook)
{
    betweenSideFileSteps() = std::move(hook);
}

void preferences_flushes::setObserverForTesting(std::function<void(const QString &, bool)> observer)
{
    flushObserver() = std::move(observer);
}

Preferences::Preferences() : Preferences(defaultFilePath()) {}

Preferences::Preferences(const QString &filePath) : m_file(PreferencesFile::of(filePath)) {}

Preferences::~Preferences() = default;

Preferences &Preferences::instance()
{
    static Preferences s_instance;
    return s_instance;
}

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

QString Preferences::filePath() const
{
    return m_file->path();
}

QVariant Preferences::storedValue(const QString &key, bool *present) const
{
    // An empty list reads back from the INI file as an invalid QVariant, so validity cannot tell
    // whether the key exists; present carries that separately.
    const std::optional<QVariant> value = m_file->value(storedKey(key));
    *present = value.has_value();
    return value.value_or(QVariant());
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    bool present = false;
    const QVariant raw = storedValue(key, &present);
    // Checked before classify, because such an entry holds only a file name, which must not be
    // returned as the value.
    if (present && namesSideFile(raw)) {
        const std::optional<QString> name = sideFileName(raw);
        if (!name) {
            qWarning() << "Preferences: the entry of" << key << "names no value file";
            return std::nullopt;
        }
        return m_file->largeText(storedKey(key), *name);
    }
    const StoredValue value = classify(raw, present);
    if (value.kind != StoredValue::Kind::Text)
        return std::nullopt;
    return value.text;
}
std::optional<bool> Preferences::getBool(const QString &key) const
{
    // Goes by the stored text, so a bool set with setBool and the text "true" read alike. The
    // match is exact: "True" or "1" gives nothing, as does a missing key.
    const std::optional<QString> text = getString(key);
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    // toLongLong skips surrounding blanks, so they are refused here: "42" gives 42, while " 42",
    // "4.5" and a number beyond 64 bits give nothing.
    if (!text || *text != text->trimmed())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    // Blanks are refused as in getInt. A whole number passes, so a value stored with setInt can be
    // read here too: "42" gives 42.0.
    if (!text || *text != text->trimmed())
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    bool present = false;
    const QVariant raw = storedValue(key, &present);
    const StoredValue value = classify(raw, present);
    if (value.kind != StoredValue::Kind::List)
        return std::nullopt;
    return value.list;
}

bool Preferences::contains(const QString &key) const
{
    return m_file->value(storedKey(key)).has_value();
}

QStringList Preferences::keys() const
{
    QStringList keys;
    // The order is that of the escaped names: "a/b" is stored as "a%2Fb" and so comes before
    // "a.b", since "%" sorts before ".".
    const QStringList stored = m_file->storedKeys();
    keys.reserve(stored.size());
    for (const QString &name : stored)
        keys.append(keyFromStored(name));
    return keys;
}

void Preferences::setString(const QString &key, const QString &value)
{
    // The size counts UTF-16 units, and a text of exactly the threshold still goes into the INI
    // file. A null text is stored as an empty one, and its key counts as present.
    if (value.size() <= preferences_value_files::threshold) {
        write(key, value.isNull() ? QStringLiteral("") : value);
        return;
    }
    const QString stored = storedKey(key);
    // The entry holds the new file's name as bytes, the form namesSideFile looks for, and the text
    // travels beside it until the batch writes the file.
    m_file->set(stored, QVariant(newSideFileName(stored).toLatin1()), value);
}

void Preferences::setBool(const QString &key, bool value)
{
    write(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void Preferences::setDouble(const QString &key, double value)
{
    write(key, value);
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    // A QStringList of one item is written as a plain text and would read back as one; a
    // QVariantList of one item is written in QSettings' typed form and reads back as a list.
    QVariantList items;
    items.reserve(value.size());
    for (const QString &item : value)
        items.append(item.isNull() ? QStringLiteral("") : item);
    write(key, items);
}

void Preferences::remove(const QString &key)
{
    const QString stored = storedKey(key);
    // An absent key causes no write. The check sees pending changes too, so a value that is set
    // but not yet in the file can still be removed.
    if (!m_file->value(stored))
        return;
    m_file->set(stored, std::nullopt);
}

void Preferences::clear()
{
    m_file->clear();
}

SharedResult<> Preferences::written()
{
    return m_file->written();
}

void Preferences::flush()
{
    m_file->flush();
}

void Preferences::reload()
{
    m_file->reload();
}

void Preferences::write(const QString &key, const QVariant &value)
{
    m_file->set(storedKey(key), value);
}
