#pragma once

#include "core/app_exception.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// A preference could not be written (the settings file is not writable or is malformed).
class PreferencesException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("PreferencesException: ") + message(); }
};

// The key-value preferences store: an INI file in the app's config folder. Every write is
// flushed to disk at once and a write failure reaches the caller. Instances over the same file
// see the same values.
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
    void flush();

    std::unique_ptr<QSettings> m_settings;
};
