/*
 * Keeps the list of recorded requests and the password salt in one JSON file. load() fills both
 * members, or starts with an empty list and a fresh salt, and hands the decoded requests to the
 * caller; record() then adds to the list and rewrites the whole file. Salt and list travel
 * together because digests inside the recorded bodies match only under the salt they were made
 * with. After reset() the salt is empty, so load() has to run again before the next record().
 */
#include "local/services/local_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
// Headers become an array of pairs rather than an object, which keeps their order and repeated
// names. The body goes through base64 so that any bytes survive JSON: the body "{}" is stored as
// "e30=".
QJsonObject toJson(const FakeRequest &request)
{
    QJsonArray headers;
    for (const auto &[name, value] : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    return QJsonObject{{"method", QString::fromLatin1(request.method)},
                       {"path", request.path},
                       {"rawPath", QString::fromLatin1(request.rawPath)},
                       {"query", request.query.toString(QUrl::FullyEncoded)},
                       {"headers", headers},
                       {"body", QString::fromLatin1(request.body.toBase64())}};
}

// Gives nothing unless the method, path, headers and body have the expected types, since a
// half-read request must not be replayed. A missing rawPath or query is accepted and comes out
// empty.
std::optional<FakeRequest> fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!object.value("method").isString() || !object.value("path").toString().startsWith(QLatin1Char('/'))
        || !object.value("headers").isArray() || !object.value("body").isString())
        return std::nullopt;
    FakeRequest request;
    request.method = object.value("method").toString().toLatin1();
    request.path = object.value("path").toString();
    request.rawPath = object.value("rawPath").toString().toLatin1();
    request.query = QUrlQuery(object.value("query").toString());
    for (const QJsonValue &header : object.value("headers").toArray()) {
        const QJsonArray pair = header.toArray();
        if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
            return std::nullopt;
        request.headers.append({pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
    }
    // Decoding stops at the first bad character instead of skipping it, so a damaged body rejects
    // the change rather than replaying other bytes.
    const auto body = QByteArray::fromBase64Encoding(object.value("body").toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!body)
        return std::nullopt;
    request.body = *body;
    return request;
}
} // namespace

LocalState::LocalState(QString folder) : m_folder(std::move(folder)) {}

QString LocalState::path() const
{
    return QDir(m_folder).filePath(QStringLiteral("state.json"));
}

LocalState::Loaded LocalState::load()
{
    Loaded loaded;
    m_changes = {};
    m_salt.clear();
    QFile file(path());
    QString damage;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            damage = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        } else {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            // Closed before the rename further down, which some platforms refuse while the file is
            // open.
            file.close();
            const QJsonObject root = document.object();
            const QByteArray salt = QByteArray::fromHex(root.value("salt").toString().toLatin1());
            if (error.error != QJsonParseError::NoError)
                damage = QStringLiteral("it is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
            else if (root.value("seed").toInt() != kSeedVersion)
                damage = QStringLiteral("it was made for another seed (%1, this is %2)").arg(root.value("seed").toInt()).arg(kSeedVersion);
            else if (salt.size() != 16 || !root.value("changes").isArray())
                damage = QStringLiteral("it lacks its salt or its list of changes");
            // Each change before a bad one was appended, so the size plus one is its number: after
            // two good changes the third is reported as change 3.
            for (const QJsonValue &change : root.value("changes").toArray()) {
                if (!damage.isEmpty())
                    break;
                if (const std::optional<FakeRequest> request = fromJson(change))
                    loaded.changes.append(*request);
                else
                    damage = QStringLiteral("change %1 of it is incomplete").arg(loaded.changes.size() + 1);
            }
            if (damage.isEmpty()) {
                // Taken over only when the whole file was good. The changes stay in their stored
                // JSON form, so the next write() puts them back together with the new one.
                m_salt = salt;
                m_changes = root.value("changes").toArray();
            }
        }
    }
    if (!damage.isEmpty()) {
        loaded.changes.clear();
        loaded.damage = damage;
        loaded.keptAs = path() + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // An empty keptAs beside a set damage text tells the caller that the file could not be
        // moved.
        if (!QFile::rename(path(), loaded.keptAs))
            loaded.keptAs.clear();
    }
    // Reached with no file or a damaged one. Four 32-bit numbers fill exactly the 16 bytes that a
    // later load() demands; the salt reaches the disk with the first record().
    if (m_salt.isEmpty()) {
        m_salt.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_salt.data()), 4);
    }
    return loaded;
}

// A file that does not exist counts as success. `error` is written on failure without a check, so
// it must not be null.
bool LocalState::reset(QString *error)
{
    m_changes = {};
    m_salt.clear();
    QFile file(path());
    if (file.exists() && !file.remove()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Decides from status, method and path alone: a DELETE answered 204 is a change, a POST answered
// 401 is not.
bool LocalState::isChange(const FakeRequest &request, int status)
{
    if (status >= 400 || request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS")
        return false;
    // Firestore's reads travel as POSTs.
    for (const char *read : {":runQuery", ":batchGet", ":runAggregationQuery"}) {
        if (request.path.endsWith(QLatin1String(read)))
            return false;
    }
    return true;
}

// The change stays in the list even when the write fails, so the next write that succeeds carries
// it too.
bool LocalState::record(const FakeRequest &request, QString *error)
{
    m_changes.append(toJson(request));
    return write(error);
}

bool LocalState::write(QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
        return false;
    }
    const QJsonObject root{{"format", 1},
                           {"seed", kSeedVersion},
                           {"salt", QString::fromLatin1(m_salt.toHex())},
                           {"changes", m_changes}};
    return writeFile(path(), QJsonDocument(root).toJson(QJsonDocument::Compact), error);
}

bool LocalState::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file, and only commit() puts it in place of the old one. The
    // permissions are narrowed before any byte is written, and a failure at any step leaves the
    // previous file as it was.
    QSaveFile file(path);
    // The state holds the sessions the services issued: for this user's eyes only.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1 cannot be written (%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}
