#pragma once

#include "platform/firebase/firebase_firestore_codec.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

class QTimer;

// Follows one document, one collection or one equality query of the default Firestore by reading
// it every period and comparing the documents' names and update times with the previous read.
// A query is read with the documents' names and update times only. The REST protocol keeps no
// local writes, so every result is the server's: there are no snapshots with pending writes to
// pass over.
class FirestoreWatch : public QObject
{
    Q_OBJECT
public:
    using Filters = QList<std::pair<QString, QVariant>>;

    static FirestoreWatch *document(QStringList segments, std::chrono::milliseconds period, QObject *parent = nullptr);
    static FirestoreWatch *collection(QStringList segments, std::chrono::milliseconds period, QObject *parent = nullptr);
    static FirestoreWatch *query(QStringList parentSegments, QString collectionId, Filters filters,
                                 std::chrono::milliseconds period, QObject *parent = nullptr);

    // Reads at once, then every period.
    void start();
    // Takes `known` (documents just read by the caller) as the first result: reads first after a
    // period, and tells only of what differs from them.
    void startFrom(const QList<FirestoreDocument> &known);
    // No read starts after this, and nothing more is emitted.
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // The result differs from the previous one; the first result always counts.
    void changed();
    // A read failed; the watch has stopped.
    void failed(const QString &error);

private:
    enum class Kind
    {
        document,
        collection,
        query,
    };
    FirestoreWatch(Kind kind, QStringList segments, QString collectionId, Filters filters,
                   std::chrono::milliseconds period, QObject *parent);

    void poll();
    static QStringList entriesOf(const QList<FirestoreDocument> &documents);
    QCoro::Task<> read();

    Kind m_kind;
    QStringList m_segments;
    QString m_collectionId;
    Filters m_filters;
    QTimer *m_timer = nullptr;
    bool m_running = false;
    bool m_reading = false;
    // Sorted "name@updateTime" of the last result; none before the first.
    std::optional<QStringList> m_last;
};
