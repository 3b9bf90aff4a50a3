#pragma once

#include "platform/firebase/firebase_firestore_codec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

struct FirestoreSettings
{
    // Whether documents are cached on the device between runs.
    bool persistenceEnabled = true;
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
    // Writes the leaves of `data` (a nested map gives its leaves, an empty map is itself one);
    // fields `data` lacks stay as they are, and a missing document is created.
    QCoro::Task<> setMerge(QStringList segments, QVariantMap data) const;
    // Deleting a missing document succeeds.
    QCoro::Task<> deleteDocument(QStringList segments) const;

    // Tests: setSettings fails with this text (empty: succeeds again).
    static void setSettingsFailureForTesting(const QString &error);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);
    static void resetForTesting();

private:
    FirebaseFirestore() = default;
    static FirebaseFirestore &shared();
    FirestoreSettings m_settings;
};
