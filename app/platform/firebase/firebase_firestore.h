#pragma once

#include "platform/firebase/firebase_firestore_codec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <QJsonArray>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

struct FirestoreSettings
{
    // Whether documents are cached on the device between runs.
    bool persistenceEnabled = true;
};

// One attempt of a read-write transaction: reads see the documents as of the transaction, and the
// writes collected here are committed together when the body has finished.
class FirestoreTransaction
{
public:
    // The document as the transaction sees it, or none when it does not exist.
    QCoro::Task<std::optional<FirestoreDocument>> get(QStringList segments) const;
    // Merges `data` as FirebaseFirestore::setMerge does; each field named in `serverTimeFields`
    // (top-level names, absent from `data`) is set to the server's time of the commit.
    void setMerge(const QStringList &segments, const QVariantMap &data, const QStringList &serverTimeFields = {});

    int writeCount() const { return int(m_writes.size()); }

private:
    friend class FirebaseFirestore;
    FirestoreTransaction(QString id, std::chrono::milliseconds limit) : m_id(std::move(id)), m_limit(limit) {}
    QString m_id;
    std::chrono::milliseconds m_limit;
    QJsonArray m_writes;
};

// Writes committed together, all or none, without a transaction: whole-document sets, merges and
// deletes. Every path is checked when the write is added (FirebaseException invalid-argument).
class FirestoreWriteBatch
{
public:
    // Replaces the whole document with `data`, creating it when missing.
    void set(const QStringList &segments, const QVariantMap &data);
    // Merges `data` as FirebaseFirestore::setMerge does, server time fields included.
    void setMerge(const QStringList &segments, const QVariantMap &data, const QStringList &serverTimeFields = {});
    // Deleting a missing document succeeds.
    void deleteDocument(const QStringList &segments);

    int writeCount() const { return int(m_writes.size()); }

private:
    friend class FirebaseFirestore;
    QJsonArray m_writes;
};

// The signed-in user's bearer, read once for a series of requests (a pass over many documents)
// instead of from secure storage before each; none when nobody is signed in.
struct FirestoreBearer
{
    std::optional<QString> idToken;
};

// The default Cloud Firestore instance of the default Firebase app, over Firestore's public REST
// protocol (AppConfig::firestoreBase(), database "(default)" of the app's project). This client
// keeps nothing on disk whatever the settings say; the switch records what the app asked for.
//
// Documents and collections are named by their path segments ({"tenants", id, "catchups"}); each
// segment travels as one percent-encoded path segment. Values go through FirestoreCodec.
//
// Every failure is a FirebaseException of the plugin "cloud_firestore" whose code follows the
// server's status ("permission-denied", "unavailable", "not-found", ...), "deadline-exceeded"
// after the request limit and "unavailable" without a connection. Its text form is
// "[cloud_firestore/<code>] HTTP <status> <STATUS>" for a refusal and never holds the server's
// own wording.
class FirebaseFirestore
{
public:
    // Longest wait for one whole request.
    static constexpr std::chrono::milliseconds kRequestLimit{30000};
    // Documents asked for per page of a collection listing.
    static constexpr int kListPageSize = 300;

    // Throws FirebaseException [core/no-app] when Firebase has no default app.
    static FirebaseFirestore &instance();

    FirestoreSettings settings() const { return m_settings; }
    // Throws FirebaseException when the settings cannot be applied.
    void setSettings(FirestoreSettings settings);

    // The document, or none when it does not exist.
    QCoro::Task<std::optional<FirestoreDocument>> getDocument(QStringList segments) const;
    // Every document of the collection, page after page, in the server's order.
    QCoro::Task<QList<FirestoreDocument>> listDocuments(QStringList collectionSegments) const;
    // The documents of the collection `collectionId` directly below `parentSegments` (a document
    // path, or none for the root) whose fields equal every given value, in the server's order.
    QCoro::Task<QList<FirestoreDocument>> runQuery(QStringList parentSegments, QString collectionId,
                                                   QList<std::pair<QString, QVariant>> equalityFilters) const;
    // The same documents with their ids and update times only (no fields): what a watch compares.
    QCoro::Task<QList<FirestoreDocument>> runQueryNames(QStringList parentSegments, QString collectionId,
                                                        QList<std::pair<QString, QVariant>> equalityFilters) const;
    // Writes the leaves of `data` (a nested map gives its leaves, an empty map is itself one);
    // fields `data` lacks stay as they are, and a missing document is created. Each field named in
    // `serverTimeFields` (top-level names, absent from `data`) is set to the server's time of the write.
    QCoro::Task<> setMerge(QStringList segments, QVariantMap data, QStringList serverTimeFields = {}) const;
    // Deleting a missing document succeeds.
    QCoro::Task<> deleteDocument(QStringList segments) const;

    // Throws the FirebaseException [cloud_firestore/invalid-argument] that any operation on this
    // document path would end with, without sending anything.
    static void checkDocumentPath(const QStringList &segments);

    // Commits the batch's writes together; an empty batch sends nothing. With `bearer`, the
    // signed-in user is not read again.
    QCoro::Task<> commit(FirestoreWriteBatch batch, std::optional<FirestoreBearer> bearer = std::nullopt) const;
    // The signed-in user's bearer as every request reads it (FirebaseException as a request fails).
    static QCoro::Task<FirestoreBearer> signedInBearer();

    // Attempts a read-write transaction may take: the body runs again while the server refuses
    // the commit as contended ("aborted"), up to this many times in all.
    static constexpr int kTransactionAttempts = 5;
    using TransactionBody = std::function<QCoro::Task<>(FirestoreTransaction &)>;
    // Runs `body` in a transaction and commits its writes at once; a body that writes nothing
    // commits nothing. The body's own failure ends the transaction and reaches the caller.
    QCoro::Task<> runTransaction(TransactionBody body) const;

    // Tests: setSettings fails with this text (empty: succeeds again).
    static void setSettingsFailureForTesting(const QString &error);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);
    static void resetForTesting();

private:
    FirebaseFirestore() = default;
    static FirebaseFirestore &shared();
    FirestoreSettings m_settings;
};
