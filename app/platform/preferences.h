#pragma once

#include "core/app_exception.h"
#include "core/async.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QVariant;

// A preference could not be written (the settings file is not writable or is malformed).
class PreferencesException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("PreferencesException: ") + message(); }
};

// The key-value preferences store: an INI file in the app's config folder. A write is seen at once
// by every instance over the file; the file gets it after the current event loop turn, written on
// a worker thread together with the writes made meanwhile (at once when there is no application),
// and at the latest when the app quits or the last instance over the file goes. A write the file
// refuses is logged and no longer shown (the instances then show what the file holds); written()
// and flush() tell a caller that must know. Any key works as given ("/" is no group separator
// here). The file keeps no types: booleans are "true"/"false", numbers their decimal text, so a
// reader gets a value only when the stored text reads as the asked type (getString gives the text
// of any single value; lists and single values never mix).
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

    // Writes never wait for the disk; see written().
    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

    // Resolves once every write made before the call is in the file (written on the worker with
    // the others), for a caller that must know its value is on disk before it goes on; fails with
    // PreferencesException when the file refused them (they are then no longer shown).
    SharedResult<> written();
    // The same, written and waited for on the calling thread (callers outside a coroutine).
    void flush();

    // Re-reads the file (values written by another process); writes not yet in it stay on top.
    void reload();

private:
    void write(const QString &key, const QVariant &value);
    QVariant storedValue(const QString &key, bool *present) const;

    std::shared_ptr<class PreferencesFile> m_file;
};
