#pragma once

#include "features/family/school_records/school_records.h"
#include "platform/preferences.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Keeps one unsent school records command per draft key on the device: the command in the
// preferences, its report file under "<support root>/school-upload-v1/<key>/". The file is
// complete on disk before the command that names it is stored. Storage failures are StateError.
class SchoolDraftStore
{
public:
    static const QString kPreferencePrefix;
    // Beside a command whose sending was refused because the sign-in had ended.
    static const QString kAfterSignInPrefix;
    static const QString kFolder;
    static const QString kSaveFailed;
    static const QString kClearFailed;

    // An empty support root is the application's data folder.
    explicit SchoolDraftStore(Preferences &preferences = Preferences::instance(), QString supportRoot = {});

    // None when nothing is stored; FormatException for text that is not JSON, StateError for JSON
    // that is not an object.
    std::optional<QJsonObject> read(const QString &key) const;
    void write(const QString &key, const QJsonObject &command, const std::optional<SchoolFile> &file);
    // The preference first, then the folder.
    void clear(const QString &key);
    // Whether the stored command is to be sent once by itself after the next sign-in.
    bool sendsAfterSignIn(const QString &key) const;
    void setSendsAfterSignIn(const QString &key, bool send);
    // The staged attachment; StateError when it cannot be read.
    QByteArray bytes(const QString &key) const;
    QString directory(const QString &key) const;

private:
    Preferences &m_preferences;
    QString m_supportRoot;
};
