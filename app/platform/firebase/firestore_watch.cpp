/*
 * Reports changes by reading a document, a collection or a query again on a timer and comparing
 * the outcome with the previous one. start or startFrom sets the timer going, its ticks call poll,
 * and poll launches read unless one is still under way. read reduces the answer to sorted
 * id-and-time entries, compares them with m_last and emits changed when they differ; a failed read
 * stops the watch and emits failed.
 */
#include "platform/firebase/firestore_watch.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/firebase/firebase_firestore.h"

#include <QPointer>
#include <QTimer>

namespace {
// The update time stands in for the content, so a query may skip the fields altogether. UTC keeps
// one instant from having two spellings.
QString firestoreWatchEntry(const FirestoreDocument &document)
{
    return document.id + QLatin1Char('@') + document.updateTime.toUTC().toString(Qt::ISODateWithMs);
}
} // namespace

FirestoreWatch::FirestoreWatch(Kind kind, QStringList segments, QString collectionId, Filters filters,
                               std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_segments(std::move(segments))
    , m_collectionId(std::move(collectionId))
    , m_filters(std::move(filters))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(period);
    connect(m_timer, &QTimer::timeout, this, &FirestoreWatch::poll);
}

FirestoreWatch *FirestoreWatch::document(QStringList segments, std::chrono::milliseconds period, QObject *parent)
{
    return new FirestoreWatch(Kind::document, std::move(segments), {}, {}, period, parent);
}

FirestoreWatch *FirestoreWatch::collection(QStringList segments, std::chrono::milliseconds period, QObject *parent)
{
    return new FirestoreWatch(Kind::collection, std::move(segments), {}, {}, period, parent);
}

FirestoreWatch *FirestoreWatch::query(QStringList parentSegments, QString collectionId, Filters filters,
                                      std::chrono::milliseconds period, QObject *parent)
{
    return new FirestoreWatch(Kind::query, std::move(parentSegments), std::move(collectionId), std::move(filters),
                              period, parent);
}

// Without earlier entries in m_last the first good read emits changed, even for an empty result.
// stop leaves m_last alone, so a restart compares with what was last seen.
void FirestoreWatch::start()
{
    if (m_running)
        return;
    m_running = true;
    m_timer->start();
    poll();
}

void FirestoreWatch::startFrom(const QList<FirestoreDocument> &known)
{
    if (m_running)
        return;
    m_last = entriesOf(known);
    m_running = true;
    m_timer->start();
}

QStringList FirestoreWatch::entriesOf(const QList<FirestoreDocument> &documents)
{
    QStringList entries;
    entries.reserve(documents.size());
    for (const FirestoreDocument &document : documents)
        entries.append(firestoreWatchEntry(document));
    entries.sort();
    return entries;
}

void FirestoreWatch::stop()
{
    m_running = false;
    m_timer->stop();
}

void FirestoreWatch::poll()
{
    // A slow read is not overtaken by the next one.
    if (!m_running || m_reading)
        return;
    // Set before the launch: a QCoro task runs at once, and one that ended without waiting would
    // clear the flag first, leaving it stuck.
    m_reading = true;
    ErrorZone::launch(read(), this);
}

QCoro::Task<> FirestoreWatch::read()
{
    QPointer<FirestoreWatch> self(this);
    QStringList entries;
    QString error;
    try {
        const FirebaseFirestore &store = FirebaseFirestore::instance();
        switch (m_kind) {
        case Kind::document:
            if (const std::optional<FirestoreDocument> found = co_await store.getDocument(m_segments))
                entries.append(firestoreWatchEntry(*found));
            break;
        case Kind::collection:
            for (const FirestoreDocument &found : co_await store.listDocuments(m_segments))
                entries.append(firestoreWatchEntry(found));
            break;
        case Kind::query:
            for (const FirestoreDocument &found : co_await store.runQueryNames(m_segments, m_collectionId, m_filters))
                entries.append(firestoreWatchEntry(found));
            break;
        }
    } catch (...) {
        error = describeError(std::current_exception());
        if (error.isEmpty())
            error = QStringLiteral("The watch's read failed.");
    }
    // The watch may have been deleted during the wait, so no member is touched after it until this
    // is known.
    if (!self)
        co_return;
    // Cleared even when stopped, or a later start could never read again.
    m_reading = false;
    if (!m_running)
        co_return;
    if (!error.isEmpty()) {
        // Stopped before the signal, so a slot that calls start again is not undone.
        stop();
        Q_EMIT failed(error);
        co_return;
    }
    entries.sort();
    const bool differs = !m_last || *m_last != entries;
    // Stored before emitting, so a slot that deletes the watch leaves nothing to be written
    // afterwards.
    m_last = entries;
    if (differs)
        Q_EMIT changed();
}
