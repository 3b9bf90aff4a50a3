#pragma once

// How the preferences file stores its entries: keys escaped for QSettings, values as texts or
// lists, large values in files of their own beside it, and one write of a batch of changes.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QThreadPool;

namespace preferences_storage {

QString storedKey(const QString &key);
QString keyFromStored(const QString &stored);

// A value as the file holds it: one text, or a list of texts. A value read back from the file
// is always text (or a list); one this process wrote still has its type.
struct StoredValue
{
    enum class Kind { None, Text, List };
    Kind kind = Kind::None;
    QString text;
    QStringList list;
};

StoredValue classify(const QVariant &value, bool present);

// The hooks tests set: a step between a value file and the entry naming it, and each write's end.
std::function<void()> &betweenSideFileSteps();
std::function<void(const QString &, bool)> &flushObserver();

// The folder of the large values' files beside `iniPath`.
QString sideFolder(const QString &iniPath);
bool namesSideFile(const QVariant &value);
std::optional<QString> sideFileName(const QVariant &entry);
QString newSideFileName(const QString &stored);
QString quotedKeys(const QStringList &stored);

// One write of the file: the changes taken together from those not in it yet.
struct Batch
{
    struct SideFile
    {
        QString name;
        QByteArray bytes;
    };
    QString path;
    QList<std::pair<QString, std::optional<QVariant>>> changes; // by stored key; none: removed
    QHash<QString, quint64> serials;
    QHash<QString, QString> largeTexts; // the texts of the value files written with it
    QList<SideFile> newFiles;
    QStringList replacedFiles; // value files no entry names once it is written
    quint64 upTo = 0;          // the last write it holds
    bool cleared = false;      // every entry goes first, and every value file not named after it
    QSet<QString> namedFiles;  // with `cleared`: the value files the entries name after it
    QString what;
};

struct Outcome
{
    Batch batch;
    QString error; // empty: written
};

// Writes `batch`; the error's text, or empty when written. Touches only the files.
QString writeBatch(const Batch &batch);

// The one worker the writes run on.
QThreadPool &writerPool();

struct SideText
{
    QString name;
    QString text;
};

} // namespace preferences_storage
