#pragma once

#include "core/app_exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QVariant;

// A preference could not be written (the settings file is not writable or is malformed).
class PreferencesException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("PreferencesException: ") + message(); }
};

// The key-value preferences store: an INI file in the app's config folder. Every write is
// flushed to disk at once and a write failure reaches the caller (the instance then still shows
// what the file holds). Instances over the same file see the same values. Any key works as given
// ("/" is no group separator here). The file keeps no types: booleans are "true"/"false",
// numbers their decimal text, so a reader gets a value only when the stored text reads as the
// asked type (getString gives the text of any single value; lists and single values never mix).
class Preferences
{
public:
    // The app's preferences file ("<AppConfigLocation>/preferences.ini").
    Preferences();
    // Preferences kept in another file (tests; tools).
    explicit Preferences(const QString &filePath);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The process-wide instance over the app's file.
    static Preferences &instance();
    static QString defaultFilePath();

    QString filePath() const;

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    // Each write throws PreferencesException when the file cannot be written.
    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

    // Re-reads the file (values written by another process).
    void reload();

private:
    void write(const QString &key, const QVariant &value);
    // Runs `change`, flushes it, and on failure restores `touchedKeys` (stored names) and throws.
    void commit(const QStringList &touchedKeys, const std::function<void()> &change, const QString &what);
    QVariant storedValue(const QString &key, bool *present) const;

    std::unique_ptr<QSettings> m_settings;
};
