/*
 * Stores a draft in two places that share one key: JSON text and a flag in the preferences, and an
 * optional attachment in a folder on disk. write() stages the attachment before it stores the
 * text, read() and bytes() fetch the two halves separately, and clear() removes both. Preference
 * errors in the writing methods are turned into StateError with a fixed message.
 */
#include "features/family/school_records/school_draft_store.h"

#include "core/app_exception.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

const QString SchoolDraftStore::kPreferencePrefix = QStringLiteral("school_draft_v1_");
const QString SchoolDraftStore::kAfterSignInPrefix = QStringLiteral("school_draft_after_sign_in_v1_");
const QString SchoolDraftStore::kFolder = QStringLiteral("school-upload-v1");
const QString SchoolDraftStore::kSaveFailed = QStringLiteral("Draft could not be saved");
const QString SchoolDraftStore::kClearFailed = QStringLiteral("Draft could not be cleared");

// The preferences are held by reference and must outlive the store.
SchoolDraftStore::SchoolDraftStore(Preferences &preferences, QString supportRoot)
    : m_preferences(preferences),
      m_supportRoot(supportRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : std::move(supportRoot))
{
}

// With the root "/data" and the key "a1" this gives "/data/school-upload-v1/a1". The folder is not
// created here.
QString SchoolDraftStore::directory(const QString &key) const
{
    return m_supportRoot + QLatin1Char('/') + kFolder + QLatin1Char('/') + key;
}

std::optional<QJsonObject> SchoolDraftStore::read(const QString &key) const
{
    const std::optional<QString> text = m_preferences.getString(kPreferencePrefix + key);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("The stored school draft is not JSON."));
    // Text such as "[1]" parses without an error and is refused here, since callers expect an
    // object.
    if (!document.isObject())
        throw StateError(QStringLiteral("The stored school draft is not an object."));
    return document.object();
}

void SchoolDraftStore::write(const QString &key, const QJsonObject &command, const std::optional<SchoolFile> &file)
{
    if (file) {
        // Comes before any disk work, so a file refused here leaves the earlier attachment as it
        // was.
        file->validate();
        const QString folder = directory(key);
        if (!QDir().mkpath(folder))
            throw StateError(kSaveFailed);
        // The bytes go to a ".part" name first, so an interrupted write does not leave half a file
        // under the name that bytes() opens.
        const QString part = folder + QStringLiteral("/attachment.part");
        const QString staged = folder + QStringLiteral("/attachment.bin");
        QFile out(part);
        // The count is compared because a full disk can cut a write short, and flush() brings out
        // errors still waiting in the buffer.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file->bytes()) != file->bytes().size()
            || !out.flush())
            throw StateError(kSaveFailed);
        out.close();
        // QFile::rename() does not replace an existing file, so the old attachment has to be
        // removed first.
        if ((QFile::exists(staged) && !QFile::remove(staged)) || !QFile::rename(part, staged))
            throw StateError(kSaveFailed);
    }
    try {
        m_preferences.setString(kPreferencePrefix + key,
                                QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
        m_preferences.flush();
    } catch (const PreferencesException &) {
        throw StateError(kSaveFailed);
    }
}

bool SchoolDraftStore::sendsAfterSignIn(const QString &key) const
{
    return m_preferences.getBool(kAfterSignInPrefix + key).value_or(false);
}

void SchoolDraftStore::setSendsAfterSignIn(const QString &key, bool send)
{
    try {
        // False is stored as an absent entry, which sendsAfterSignIn() reads as false.
        if (send)
            m_preferences.setBool(kAfterSignInPrefix + key, true);
        else
            m_preferences.remove(kAfterSignInPrefix + key);
        m_preferences.flush();
    } catch (const PreferencesException &) {
        throw StateError(send ? kSaveFailed : kClearFailed);
    }
}

void SchoolDraftStore::clear(const QString &key)
{
    try {
        m_preferences.remove(kAfterSignInPrefix + key);
        m_preferences.remove(kPreferencePrefix + key);
        m_preferences.flush();
    } catch (const PreferencesException &) {
        throw StateError(kClearFailed);
    }
    // A folder that does not exist counts as cleared, so a draft without an attachment can be
    // cleared too, and so can the same key twice.
    QDir folder(directory(key));
    if (folder.exists() && !folder.removeRecursively())
        throw StateError(kClearFailed);
}

QByteArray SchoolDraftStore::bytes(const QString &key) const
{
    QFile staged(directory(key) + QStringLiteral("/attachment.bin"));
    if (!staged.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The staged report file is missing."));
    return staged.readAll();
}
