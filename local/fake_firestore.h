#pragma once

#include "local/fake_backend.h"

#include "core/app_config.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Cloud Firestore's REST protocol as far as the app uses it, as routes of a fake backend under
// "/v1/projects/<project>/databases/(default)/documents": an in-memory tree of documents (an even
// number of segments names a document, an odd one a collection), single-document reads, listings
// in pages of a size the test sets, PATCH with an update mask (or a whole-document replace
// without one, and the "currentDocument.exists" precondition), DELETE, ":runQuery" with equality
// filters, and scripted failures
// under a path prefix. Fields are kept in Firestore's typed JSON form ({"integerValue": "1"}).
// The recorded requests of the FakeBackend serve as the log of what was sent.
class FakeFirestore
{
public:
    static const QString kProjectId;

    enum class Failure { permissionDenied, unavailable, hang };

    explicit FakeFirestore(FakeBackend &backend, QString projectId = kProjectId);

    // The app's Firebase configuration file in HOME (the test's), and writing it for this fake's
    // default project and FakeFirebase's key (false when it cannot be written).
    static QString firebaseConfigPath();
    static bool writeFirebaseConfig();

    // What AppConfig::firestoreBase() is set to.
    QString baseUrl() const;
    // Sets `values` with the Firebase settings pointing at this fake and at `auth` (a fake
    // backend holding FakeFirebase's sign-in and token routes), and starts the app's default
    // Firebase app and Firestore afresh over them.
    void connectApp(AppConfig::Values values, const FakeBackend &auth) const;

    // Listings answer at most this many documents per page (the client's pageSize may ask for fewer).
    int pageSize = 2;

    // Drops every document and scripted failure; the page size goes back to 2.
    void clear();

    // "a/b/c/d" splits on "/"; segments holding "/" need the list form.
    static QStringList segmentsOf(const QString &path);

    void seedDocument(const QStringList &segments, const QJsonObject &fields, const QDateTime &updateTime = {});
    bool hasDocument(const QStringList &segments) const { return m_documents.contains(segments); }
    // The stored typed fields; none when the document does not exist.
    std::optional<QJsonObject> fieldsOf(const QStringList &segments) const;
    QList<QStringList> documentPaths() const { return m_documents.keys(); }

    // Every request at or below `prefix` (whole segments) fails this way until clear().
    void failUnder(const QStringList &prefix, Failure failure);

    // Transactions: ":beginTransaction", reads with "?transaction=", ":commit" of update writes
    // (update mask and "REQUEST_TIME" transforms) and delete writes, also without a transaction
    // (a write batch), and ":rollback". The next this many commits are
    // refused as contended (409 ABORTED), their writes dropped.
    int contendedCommits = 0;
    // Transactions begun and commits applied since clear().
    int transactionsBegun() const { return m_transactionsBegun; }
    int commitsApplied() const { return m_commitsApplied; }

    // A refusal the way Firestore words it.
    static FakeReply error(int httpStatus, const QString &status, const QString &message = {});

private:
    struct StoredDocument
    {
        QJsonObject fields;
        QDateTime createTime;
        QDateTime updateTime;
    };

    FakeReply handle(const FakeRequest &request);
    FakeReply get(const QStringList &segments, const FakeRequest &request) const;
    FakeReply list(const QStringList &segments, const FakeRequest &request) const;
    FakeReply patch(const QStringList &segments, const FakeRequest &request);
    FakeReply transactionAction(const QString &action, const FakeRequest &request);
    // ":runQuery" of one collection below `parent`, with field EQUAL filters joined by AND and an
    // optional projection ("select").
    FakeReply runQuery(const QStringList &parent, const FakeRequest &request) const;
    FakeReply commit(const QJsonObject &body);
    std::optional<FakeReply> failureFor(const QStringList &segments) const;
    QJsonObject documentJson(const QStringList &segments, const StoredDocument &document) const;
    QString nameOf(const QStringList &segments) const;

    FakeBackend &m_backend;
    QString m_projectId;
    QMap<QStringList, StoredDocument> m_documents;
    QList<std::pair<QStringList, Failure>> m_failures;
    QSet<QString> m_openTransactions;
    int m_transactionsBegun = 0;
    int m_commitsApplied = 0;
};
