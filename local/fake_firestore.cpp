/*
 * Answers Firestore REST requests from an in-memory map of documents keyed by their decoded path
 * segments. One route feeds handle(), which splits the raw path and passes the request on to a
 * read, a listing, a patch, a query or a transaction call. Patches and commits share the
 * field-path helpers, which read, set and remove values inside nested typed maps. Both work on
 * copies and store them only after their checks, so a refused write leaves the documents as they
 * were. Failures set by failUnder() are looked up by path before the documents are touched, in
 * handle(), commit() and runQuery().
 */
#include "local/fake_firestore.h"

#include "local/fake_firebase.h"

#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <limits>

// The constructor's default and the project written by writeFirebaseConfig(). handle() refuses
// paths that name another project, so a fake built with a different id does not match that
// configuration file.
const QString FakeFirestore::kProjectId = QStringLiteral("kestrova-test");

namespace {
namespace fake_firestore {
// Expects a decoded segment, so "a%2Fb" arrives as "a/b" and is refused. The length test keeps the
// two "__" from overlapping: "__" and "___" pass, while "____" and "__x__" count as reserved.
bool isBadFirestoreSegment(const QString &segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
        || segment.contains(QLatin1Char('/'))
        || (segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")));
}

// QDateTime holds milliseconds only, so the last three digits are literal zeros: 12:30:05.042 UTC
// ends in "12:30:05.042000Z". The conversion to UTC must come first, because the "Z" is literal
// text too.
QString fakeTimestamp(const QDateTime &time)
{
    // Microseconds, as the service writes them.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'"));
}

// "a.`b-c`.`d\`e`" -> {"a", "b-c", "d`e"}; none when it is not a valid field path.
std::optional<QStringList> parseFieldPath(const QString &path)
{
    // A segment without backticks must look like an identifier. "b-c" therefore fails unless
    // quoted, and so does the empty segment in "a..b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    QStringList segments;
    qsizetype i = 0;
    // The bound includes path.size() so that an empty path or a trailing dot still gets one more
    // pass. For "a." the index reaches 2, the segment there is empty, and the pattern refuses it.
    while (i <= path.size()) {
        QString segment;
        if (i < path.size() && path.at(i) == QLatin1Char('`')) {
            ++i;
            bool closed = false;
            while (i < path.size()) {
                const QChar c = path.at(i++);
                // A backslash takes the next character as it stands, including a backtick that
                // would otherwise close the segment. A path that ends on the backslash is refused.
                if (c == QLatin1Char('\\')) {
                    if (i >= path.size())
                        return std::nullopt;
                    segment += path.at(i++);
                } else if (c == QLatin1Char('`')) {
                    closed = true;
                    break;
                } else {
                    segment += c;
                }
            }
            // Quoting does not make an empty segment valid: both an unclosed backtick and a bare
            // pair of them are refused.
            if (!closed || segment.isEmpty())
                return std::nullopt;
        } else {
            const qsizetype dot = path.indexOf(QLatin1Char('.'), i);
            segment = path.mid(i, dot < 0 ? -1 : dot - i);
            if (!plain.match(segment).hasMatch())
                return std::nullopt;
            i += segment.size();
        }
        segments.append(segment);
        // After a segment only the end or a dot may follow, which refuses text stuck to a closing
        // backtick, as in "`a`b".
        if (i == path.size())
            return segments;
        if (path.at(i) != QLatin1Char('.'))
            return std::nullopt;
        ++i;
    }
    return std::nullopt;
}

// Each missing step yields an empty object, so an absent value, a value of another type and an
// empty map all come back as {}. Callers that must tell them apart test for "mapValue" first.
QJsonObject mapFieldsOf(const QJsonValue &typed)
{
    return typed.toObject().value(QLatin1String("mapValue")).toObject().value(QLatin1String("fields")).toObject();
}

bool isNonEmptyMap(const QJsonValue &typed)
{
    return typed.toObject().contains(QLatin1String("mapValue")) && !mapFieldsOf(typed).isEmpty();
}

// An empty map is written without a "fields" key, so maps emptied by removeAt() have one single
// form. mapFieldsOf() reads both forms back.
QJsonObject mapValueOf(const QJsonObject &fields)
{
    return fields.isEmpty() ? QJsonObject{{QStringLiteral("mapValue"), QJsonObject()}}
                            : QJsonObject{{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), fields}}}};
}

// Walks down one segment per call. `path` must not be empty, which parseFieldPath() ensures for
// the paths it returns. With {"a", "b"} it takes the map under "a" and looks for "b" there; none
// means the field is absent, as opposed to present with a null value.
std::optional<QJsonValue> valueAt(const QJsonObject &fields, const QStringList &path)
{
    if (!fields.contains(path.first()))
        return std::nullopt;
    const QJsonValue value = fields.value(path.first());
    if (path.size() == 1)
        return value;
    // A value that is not a map has nothing below it, so asking for "a.b" when "a" is an integer
    // finds none.
    if (!value.toObject().contains(QLatin1String("mapValue")))
        return std::nullopt;
    return valueAt(mapFieldsOf(value), path.mid(1));
}

// Creates the parents that are missing. A parent that is not a map is replaced by one: setting
// "a.b" over {"a": {"integerValue": "1"}} leaves "a" as a map holding only "b".
void setAt(QJsonObject &fields, const QStringList &path, const QJsonValue &value)
{
    if (path.size() == 1) {
        fields.insert(path.first(), value);
        return;
    }
    QJsonObject child = mapFieldsOf(fields.value(path.first()));
    setAt(child, path.mid(1), value);
    // `child` is a copy, so the changed map has to be put back at every level for the edit to
    // reach the root.
    fields.insert(path.first(), mapValueOf(child));
}

// Unlike setAt() this creates no parents: it stops where the path leaves the maps. A parent that
// loses its last field stays behind as an empty map.
void removeAt(QJsonObject &fields, const QStringList &path)
{
    if (path.size() == 1) {
        fields.remove(path.first());
        return;
    }
    if (!fields.value(path.first()).toObject().contains(QLatin1String("mapValue")))
        return;
    QJsonObject child = mapFieldsOf(fields.value(path.first()));
    removeAt(child, path.mid(1));
    fields.insert(path.first(), mapValueOf(child));
}

// Lists the paths of the values that were actually sent. An empty map counts as a value of its
// own: "a" holding "b" and an empty map "c", next to a plain "d", gives a.b, a.c and d.
void collectLeaves(const QJsonObject &fields, const QStringList &prefix, QList<QStringList> &leaves)
{
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        if (isNonEmptyMap(it.value()))
            collectLeaves(mapFieldsOf(it.value()), path, leaves);
        else
            leaves.append(path);
    }
}

// Lays the masked paths of `fields` over `stored`; the refusal's text, or empty.
QString mergeMasked(QJsonObject &stored, const QJsonObject &fields, const QStringList &maskTexts)
{
    // The whole mask is parsed, and the values checked against it, before `stored` is changed, so
    // a refusal returns with `stored` untouched.
    QList<QStringList> mask;
    for (const QString &text : maskTexts) {
        const std::optional<QStringList> path = parseFieldPath(text);
        if (!path)
            return QStringLiteral("Invalid field path: %1").arg(text);
        mask.append(*path);
    }
    // Every value sent must be named by the mask, as the service insists.
    QList<QStringList> leaves;
    collectLeaves(fields, {}, leaves);
    for (const QStringList &leaf : std::as_const(leaves)) {
        // A mask path covers a value when it equals the value's path or a leading part of it. Mask
        // "a" covers a.b, but mask "a.b" does not cover a.c.
        const bool covered = std::any_of(mask.cbegin(), mask.cend(), [&leaf](const QStringList &path) {
            return path.size() <= leaf.size() && leaf.mid(0, path.size()) == path;
        });
        if (!covered)
            return QStringLiteral("The update mask does not name %1.").arg(leaf.join(QLatin1Char('.')));
    }
    // A masked path with no value sent deletes the field. With stored a=1, b=2, c=3, sent a=5 and
    // mask a, b, the result is a=5, c=3. A masked map replaces the stored map whole, without
    // merging the two.
    for (const QStringList &path : std::as_const(mask)) {
        if (const std::optional<QJsonValue> value = valueAt(fields, path))
            setAt(stored, path, *value);
        else
            removeAt(stored, path);
    }
    return {};
}
} // namespace fake_firestore
} // namespace

FakeFirestore::FakeFirestore(FakeBackend &backend, QString projectId) : m_backend(backend), m_projectId(std::move(projectId))
{
    // The route holds `this`, and m_backend is a plain reference, so this object must stay in
    // place for as long as the backend can answer requests, and the backend must outlive it.
    // handle() tells the HTTP methods apart itself.
    backend.route(QByteArray(), QStringLiteral("/v1/projects/*"), [this](const FakeRequest &r) { return handle(r); });
}

QString FakeFirestore::baseUrl() const
{
    return m_backend.url(QStringLiteral("/v1"));
}

// The order counts. The settings go in first so that anything read during the restart already
// points at the fakes, and the old default app is dropped before a new one is initialised. Only
// the path of the configuration file is set here; writing the file is left to
// writeFirebaseConfig().
void FakeFirestore::connectApp(AppConfig::Values values, const FakeBackend &auth) const
{
    values.firestoreBase = baseUrl();
    values.firebaseAuthBase = auth.baseUrl().toString();
    values.firebaseTokenBase = auth.url(QStringLiteral("/securetoken"));
    values.firebaseWebApiKey = FakeFirebase::kApiKey;
    values.firebaseConfigPath = firebaseConfigPath();
    AppConfig::setForTesting(values);
    FirebaseApp::resetForTesting();
    FirebaseApp::initializeApp();
    FirebaseFirestore::resetForTesting();
}

// Also forgets open transactions and pending contention, and numbering restarts at "tx-1", so ids
// taken before the call must not be used after it. The project and the route stay.
void FakeFirestore::clear()
{
    m_documents.clear();
    m_failures.clear();
    m_openTransactions.clear();
    m_transactionsBegun = 0;
    m_commitsApplied = 0;
    contendedCommits = 0;
    pageSize = 2;
}

QStringList FakeFirestore::segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'));
}

// Writes straight into the map, past masks, name checks and scripted failures, and replaces a
// document already there. Creation and update time are the same; an invalid `updateTime`, the
// default, means now.
void FakeFirestore::seedDocument(const QStringList &segments, const QJsonObject &fields, const QDateTime &updateTime)
{
    Q_ASSERT(segments.size() % 2 == 0);
    const QDateTime time = updateTime.isValid() ? updateTime : QDateTime::currentDateTimeUtc();
    m_documents.insert(segments, StoredDocument{fields, time, time});
}

std::optional<QJsonObject> FakeFirestore::fieldsOf(const QStringList &segments) const
{
    const auto it = m_documents.constFind(segments);
    if (it == m_documents.constEnd())
        return std::nullopt;
    return it->fields;
}

// Rules are kept in the order they were added and the first match wins, so a later rule cannot
// override an earlier one that covers the same path. An empty prefix matches every path.
void FakeFirestore::failUnder(const QStringList &prefix, Failure failure)
{
    m_failures.append({prefix, failure});
}

FakeReply FakeFirestore::error(int httpStatus, const QString &status, const QString &message)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), httpStatus},
                                                                            {QStringLiteral("message"), message},
                                                                            {QStringLiteral("status"), status}}}},
                           httpStatus);
}

// Each segment is encoded on its own, so the joining "/" remains the only separator: {"a", "b c"}
// ends in "a/b%20c".
QString FakeFirestore::nameOf(const QStringList &segments) const
{
    QStringList encoded;
    for (const QString &segment : segments)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return QStringLiteral("projects/%1/databases/(default)/documents/").arg(m_projectId) + encoded.join(QLatin1Char('/'));
}

QJsonObject FakeFirestore::documentJson(const QStringList &segments, const StoredDocument &document) const
{
    QJsonObject json{{QStringLiteral("name"), nameOf(segments)},
                     {QStringLiteral("createTime"), fake_firestore::fakeTimestamp(document.createTime)},
                     {QStringLiteral("updateTime"), fake_firestore::fakeTimestamp(document.updateTime)}};
    // A document without fields is sent without the key, so a client has to read a missing
    // "fields" as an empty document.
    if (!document.fields.isEmpty())
        json.insert(QStringLiteral("fields"), document.fields);
    return json;
}

FakeReply FakeFirestore::handle(const FakeRequest &request)
{
    // The raw path keeps "%2F" inside a segment apart from the "/" between segments.
    const QList<QByteArray> raw = request.rawPath.split('/');
    QStringList parts;
    for (const QByteArray &part : raw)
        parts.append(QUrl::fromPercentEncoding(part));
    // The raw path starts with "/", so its first part is empty; that is why the list opens with an
    // empty string.
    const QStringList root{QString(), QStringLiteral("v1"), QStringLiteral("projects"), m_projectId,
                           QStringLiteral("databases"), QStringLiteral("(default)"), QStringLiteral("documents")};
    // Has to come before the "documents:" test below, which "documents:runQuery" would match as
    // well. The last root part is left out of the comparison because a query at the root carries
    // the verb on that very part.
    if (request.method == "POST" && parts.size() >= root.size() && parts.last().endsWith(QLatin1String(":runQuery"))
        && parts.mid(0, root.size() - 1) == root.mid(0, root.size() - 1)) {
        QStringList parent = parts.mid(root.size());
        // The nine characters are ":runQuery": a parent of {"a", "b:runQuery"} becomes {"a", "b"}.
        // At the root the parent is empty, so the last part is compared whole instead.
        if (!parent.isEmpty())
            parent.last().chop(9);
        else if (parts.last() != QLatin1String("documents:runQuery"))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unknown project, database or path."));
        return runQuery(parent, request);
    }
    // What follows the ten characters of "documents:" is the action, so "documents:commit" hands
    // on "commit".
    if (parts.size() == root.size() && parts.mid(0, root.size() - 1) == root.mid(0, root.size() - 1)
        && parts.last().startsWith(QLatin1String("documents:")) && request.method == "POST")
        return transactionAction(parts.last().mid(10), request);
    if (parts.size() <= root.size() || parts.mid(0, root.size()) != root)
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unknown project, database or path."));
    const QStringList segments = parts.mid(root.size());
    for (const QString &segment : segments) {
        if (fake_firestore::isBadFirestoreSegment(segment))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid resource name."));
    }

    // Comes before any look at the documents, so a denied path answers 403 even where nothing is
    // stored.
    if (std::optional<FakeReply> failure = failureFor(segments))
        return *failure;
    // The id only has to belong to an open transaction. No snapshot is kept: a read inside a
    // transaction sees the documents as they are now. Only GET may carry the id.
    const QString transaction = request.queryValue(QStringLiteral("transaction"));
    if (!transaction.isEmpty() && (request.method != "GET" || !m_openTransactions.contains(transaction)))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Transaction is invalid or closed."));

    // Collections and ids alternate: two segments name a document, three a collection inside it.
    const bool document = segments.size() % 2 == 0;
    if (request.method == "GET")
        return document ? get(segments, request) : list(segments, request);
    if (request.method == "PATCH" && document)
        return patch(segments, request);
    // Answers the same whether or not the document existed. Documents in collections below it
    // stay, since each one is an entry of its own in the map.
    if (request.method == "DELETE" && document) {
        m_documents.remove(segments);
        return FakeReply::json(QJsonObject());
    }
    return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unsupported method for this path."));
}

std::optional<FakeReply> FakeFirestore::failureFor(const QStringList &segments) const
{
    for (const auto &[prefix, failure] : std::as_const(m_failures)) {
        // Compares whole segments: a rule for {"a", "b"} catches {"a", "b", "c"} but not {"a",
        // "bc"}.
        if (segments.size() < prefix.size() || segments.mid(0, prefix.size()) != prefix)
            continue;
        switch (failure) {
        case Failure::permissionDenied:
            return error(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
        case Failure::unavailable:
            return error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("The service is currently unavailable."));
        case Failure::hang:
            return FakeReply::hang();
        }
    }
    return std::nullopt;
}

FakeReply FakeFirestore::transactionAction(const QString &action, const FakeRequest &request)
{
    const QJsonObject body = request.json().toObject();
    if (action == QLatin1String("beginTransaction")) {
        const QString id = QStringLiteral("tx-%1").arg(++m_transactionsBegun);
        m_openTransactions.insert(id);
        return FakeReply::json(QJsonObject{{QStringLiteral("transaction"), id}});
    }
    const QString id = body.value(QLatin1String("transaction")).toString();
    // A write batch commits outside any transaction.
    if (action == QLatin1String("commit") && !body.contains(QLatin1String("transaction")))
        return commit(body);
    // Removing the id both checks it and closes the transaction, before the outcome is known. A
    // commit refused for contention has therefore used up its id, and a retry needs a new
    // beginTransaction.
    if (!m_openTransactions.remove(id))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Transaction is invalid or closed."));
    if (action == QLatin1String("rollback"))
        return FakeReply::json(QJsonObject());
    if (action == QLatin1String("commit"))
        return commit(body);
    return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unknown method."));
}

FakeReply FakeFirestore::commit(const QJsonObject &body)
{
    // Refuses before the writes are even read. With the counter at 2, two commits get 409 and the
    // third goes through; batches without a transaction count too.
    if (contendedCommits > 0) {
        --contendedCommits;
        return error(409, QStringLiteral("ABORTED"), QStringLiteral("Too much contention on these documents. Please try again."));
    }
    const QString prefix = QStringLiteral("projects/%1/databases/(default)/documents/").arg(m_projectId);
    // Every write is checked before any is applied: a commit lands whole or not at all.
    QMap<QStringList, StoredDocument> next = m_documents;
    // One time serves the whole commit, so update times, server timestamps and the reply's
    // commitTime agree exactly.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonArray writes = body.value(QLatin1String("writes")).toArray();
    for (const QJsonValue &entry : writes) {
        const QJsonObject write = entry.toObject();
        const QJsonObject update = write.value(QLatin1String("update")).toObject();
        const bool removal = write.contains(QLatin1String("delete"));
        const QString name = removal ? write.value(QLatin1String("delete")).toString()
                                     : update.value(QLatin1String("name")).toString();
        // The split runs before the prefix is tested, and its result is used only once the
        // condition below has passed.
        const QStringList segments = name.mid(prefix.size()).split(QLatin1Char('/'));
        if (!name.startsWith(prefix) || segments.size() % 2 != 0
            || std::any_of(segments.cbegin(), segments.cend(), fake_firestore::isBadFirestoreSegment))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid resource name."));
        if (std::optional<FakeReply> failure = failureFor(segments))
            return *failure;
        if (removal) {
            next.remove(segments);
            continue;
        }
        // Looks in `next`, not m_documents, so a write sees the ones before it in the same commit.
        // A document deleted and then written again gets a new creation time.
        const bool exists = next.contains(segments);
        StoredDocument stored = next.value(segments);
        if (!exists)
            stored.createTime = now;
        stored.updateTime = now;
        QStringList mask;
        for (const QJsonValue &path : write.value(QLatin1String("updateMask")).toObject().value(QLatin1String("fieldPaths")).toArray())
            mask.append(path.toString());
        const QJsonObject fields = update.value(QLatin1String("fields")).toObject();
        // The presence of the mask decides, not its length. Without one the fields are replaced
        // whole; with an empty one the stored fields stay, and any value sent is refused as not
        // named.
        if (!write.contains(QLatin1String("updateMask")))
            stored.fields = fields;
        else if (const QString fault = fake_firestore::mergeMasked(stored.fields, fields, mask); !fault.isEmpty())
            return error(400, QStringLiteral("INVALID_ARGUMENT"), fault);
        // Transforms run after the merge, so the server time wins over a value sent for the same
        // field, and their paths need not be in the mask.
        for (const QJsonValue &transformValue : write.value(QLatin1String("updateTransforms")).toArray()) {
            const QJsonObject transform = transformValue.toObject();
            const std::optional<QStringList> path = fake_firestore::parseFieldPath(transform.value(QLatin1String("fieldPath")).toString());
            if (!path || transform.value(QLatin1String("setToServerValue")).toString() != QLatin1String("REQUEST_TIME"))
                return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unsupported field transform."));
            fake_firestore::setAt(stored.fields, *path,
                                  QJsonObject{{QStringLiteral("timestampValue"), fake_firestore::fakeTimestamp(now)}});
        }
        next.insert(segments, stored);
    }
    m_documents = next;
    ++m_commitsApplied;
    return FakeReply::json(QJsonObject{{QStringLiteral("commitTime"), fake_firestore::fakeTimestamp(now)}});
}

FakeReply FakeFirestore::runQuery(const QStringList &parent, const FakeRequest &request) const
{
    for (const QString &segment : parent) {
        if (fake_firestore::isBadFirestoreSegment(segment))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid resource name."));
    }
    const QJsonObject query = request.json().toObject().value(QLatin1String("structuredQuery")).toObject();
    const QString collectionId =
        query.value(QLatin1String("from")).toArray().first().toObject().value(QLatin1String("collectionId")).toString();
    if (collectionId.isEmpty() || fake_firestore::isBadFirestoreSegment(collectionId))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid collection."));
    const QStringList collection = parent + QStringList{collectionId};
    // Tested against the collection's path, so a failure set on a single document inside it does
    // not affect the query.
    if (std::optional<FakeReply> failure = failureFor(collection))
        return *failure;
    QList<std::pair<QString, QJsonValue>> equal;
    const QJsonObject where = query.value(QLatin1String("where")).toObject();
    QJsonArray filters = where.value(QLatin1String("compositeFilter")).toObject().value(QLatin1String("filters")).toArray();
    // A lone filter has the same shape as an entry of a composite one, an object with
    // "fieldFilter", so `where` itself can join the list.
    if (where.contains(QLatin1String("fieldFilter")))
        filters.append(where);
    // A condition that yields no filters is refused, since going on would return the whole
    // collection as if it matched.
    if (!where.isEmpty() && filters.isEmpty())
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Unsupported filter."));
    for (const QJsonValue &entry : std::as_const(filters)) {
        const QJsonObject filter = entry.toObject().value(QLatin1String("fieldFilter")).toObject();
        if (filter.value(QLatin1String("op")).toString() != QLatin1String("EQUAL"))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Only equality filters are supported."));
        equal.append({filter.value(QLatin1String("field")).toObject().value(QLatin1String("fieldPath")).toString(),
                      filter.value(QLatin1String("value"))});
    }
    // A projection keeps the named top-level fields; "__name__" alone keeps none.
    std::optional<QSet<QString>> projected;
    if (query.contains(QLatin1String("select"))) {
        // An empty set means that no fields are kept, while an unset one means that no projection
        // was asked for.
        projected.emplace();
        for (const QJsonValue &field : query.value(QLatin1String("select")).toObject().value(QLatin1String("fields")).toArray()) {
            const QString path = field.toObject().value(QLatin1String("fieldPath")).toString();
            if (path != QLatin1String("__name__"))
                projected->insert(path);
        }
    }
    QJsonArray answer;
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        // Takes direct children only: exactly one segment longer than the collection. Documents in
        // deeper collections are passed over.
        if (it.key().size() != collection.size() + 1 || it.key().mid(0, collection.size()) != collection)
            continue;
        const bool matches = std::all_of(equal.cbegin(), equal.cend(), [&it](const std::pair<QString, QJsonValue> &test) {
            // Compares the typed JSON, so {"integerValue": "1"} does not equal {"doubleValue": 1}.
            // The name is looked up as a top-level key.
            return it->fields.value(test.first) == test.second;
        });
        if (!matches)
            continue;
        // A copy, so that the projection trims only the answer and not the stored document.
        StoredDocument shown = *it;
        if (projected && !projected->isEmpty()) {
            QJsonObject kept;
            for (const QString &field : std::as_const(*projected))
                if (shown.fields.contains(field))
                    kept.insert(field, shown.fields.value(field));
            shown.fields = kept;
        } else if (projected) {
            shown.fields = {};
        }
        answer.append(QJsonObject{{QStringLiteral("document"), documentJson(it.key(), shown)}});
    }
    // A query without results still answers one entry, which holds a read time and no "document".
    if (answer.isEmpty())
        answer.append(QJsonObject{{QStringLiteral("readTime"), fake_firestore::fakeTimestamp(QDateTime::currentDateTimeUtc())}});
    return FakeReply::json(answer);
}

FakeReply FakeFirestore::get(const QStringList &segments, const FakeRequest &) const
{
    const auto it = m_documents.constFind(segments);
    if (it == m_documents.constEnd())
        return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Document \"%1\" not found.").arg(nameOf(segments)));
    return FakeReply::json(documentJson(segments, *it));
}

FakeReply FakeFirestore::list(const QStringList &segments, const FakeRequest &request) const
{
    const int asked = request.queryValue(QStringLiteral("pageSize")).toInt();
    // The smaller of the two sizes wins: with pageSize 2, asking for 5 gives 2 and asking for 1
    // gives 1. The floor of 1 keeps a page size of 0 from returning the same token for ever.
    const int size = std::max(1, std::min(asked > 0 ? asked : std::numeric_limits<int>::max(), pageSize));
    qsizetype offset = 0;
    const QString token = request.queryValue(QStringLiteral("pageToken"));
    if (!token.isEmpty()) {
        bool ok = false;
        // A token is "page " and the offset to go on from. One without that prefix leaves `ok`
        // false and is refused below.
        offset = token.startsWith(QLatin1String("page ")) ? token.mid(5).toLongLong(&ok) : 0;
        if (!ok || offset < 0)
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid page token."));
    }

    // Collected afresh for each page in the map's key order, so offsets hold only while the
    // collection does not change between pages.
    QList<QStringList> children;
    for (auto it = m_documents.constBegin(); it != m_documents.constEnd(); ++it) {
        if (it.key().size() == segments.size() + 1 && it.key().mid(0, segments.size()) == segments)
            children.append(it.key());
    }
    QJsonArray page;
    for (qsizetype i = offset; i < children.size() && page.size() < size; ++i)
        page.append(documentJson(children.at(i), m_documents.value(children.at(i))));
    QJsonObject body;
    if (!page.isEmpty())
        body.insert(QStringLiteral("documents"), page);
    // Five documents in pages of 2 give the tokens "page 2" and "page 4", then a last page with
    // one document and no token.
    if (offset + page.size() < children.size())
        body.insert(QStringLiteral("nextPageToken"), QStringLiteral("page %1").arg(offset + page.size()));
    return FakeReply::json(body);
}

FakeReply FakeFirestore::patch(const QStringList &segments, const FakeRequest &request)
{
    const QJsonValue body = request.json();
    const QJsonValue fieldsValue = body.toObject().value(QLatin1String("fields"));
    // Missing "fields" are allowed and count as empty, which together with a mask deletes the
    // named fields. Any other type is refused.
    if (!body.isObject() || !(fieldsValue.isUndefined() || fieldsValue.isObject()))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid JSON payload received."));
    const QJsonObject fields = fieldsValue.toObject();

    const bool exists = m_documents.contains(segments);
    const QString precondition = request.queryValue(QStringLiteral("currentDocument.exists"));
    // Without the parameter neither test applies, and the patch creates or updates as needed.
    if (precondition == QLatin1String("false") && exists)
        return error(409, QStringLiteral("ALREADY_EXISTS"), QStringLiteral("Document already exists: %1").arg(nameOf(segments)));
    if (precondition == QLatin1String("true") && !exists)
        return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No document to update: %1").arg(nameOf(segments)));

    // For a new document this is an empty record, so a masked patch merges into no fields at all.
    StoredDocument stored = m_documents.value(segments);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!exists)
        stored.createTime = now;
    stored.updateTime = now;

    // The parameter repeats, once for each path, and is fully decoded so that backticks and
    // escapes reach parseFieldPath() as written. No value at all means a whole replacement.
    const QStringList maskTexts = request.query.allQueryItemValues(QStringLiteral("updateMask.fieldPaths"), QUrl::FullyDecoded);
    if (maskTexts.isEmpty()) {
        stored.fields = fields;
    } else if (const QString fault = fake_firestore::mergeMasked(stored.fields, fields, maskTexts); !fault.isEmpty()) {
        return error(400, QStringLiteral("INVALID_ARGUMENT"), fault);
    }
    m_documents.insert(segments, stored);
    return FakeReply::json(documentJson(segments, stored));
}

// Taken from the home directory at each call, so the file written and the path given to
// connectApp() agree only while HOME stays the same.
QString FakeFirestore::firebaseConfigPath()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("firebase-config.json"));
}

bool FakeFirestore::writeFirebaseConfig()
{
    QFile config(firebaseConfigPath());
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("apiKey"), FakeFirebase::kApiKey},
                                                      {QStringLiteral("appId"), QStringLiteral("1:2:web:3")},
                                                      {QStringLiteral("projectId"), kProjectId}})
                                .toJson();
    // Writes are buffered, so an error such as a full disk may show only on flush(); success needs
    // both the full length and the flush.
    return config.write(text) == text.size() && config.flush();
}
