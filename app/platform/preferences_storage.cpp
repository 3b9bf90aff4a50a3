#include "platform/preferences_storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QThreadPool>

namespace preferences_storage {
// QSettings reads "/" as a group separator (and collapses or trims it) and refuses the empty
// key, so keys are stored with "%" and "/" escaped; a lone "%" stands for the empty key.
QString storedKey(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("%");
    QString stored;
    stored.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%')
            stored += QStringLiteral("%25");
        else if (c == u'/')
            stored += QStringLiteral("%2F");
        else
            stored += c;
    }
    return stored;
}

QString keyFromStored(const QString &stored)
{
    if (stored == QStringLiteral("%"))
        return {};
    QString key;
    key.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QStringView escape = QStringView(stored).mid(i, 3);
        if (escape == u"%25") {
            key += u'%';
            i += 2;
        } else if (escape == u"%2F") {
            key += u'/';
            i += 2;
        } else {
            key += stored.at(i);
        }
    }
    return key;
}


StoredValue classify(const QVariant &value, bool present)
{
    StoredValue result;
    if (!present)
        return result;
    if (!value.isValid()) {
        // The INI format writes an empty list as "@Invalid()".
        result.kind = StoredValue::Kind::List;
        return result;
    }
    switch (value.typeId()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        result.kind = StoredValue::Kind::List;
        result.list = value.toStringList();
        break;
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        result.kind = StoredValue::Kind::Text;
        result.text = value.toString();
        if (result.text.isNull())
            result.text = QStringLiteral("");
        break;
    default:
        break;
    }
    return result;
}

namespace {
QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::AccessError:
        return QStringLiteral("the file cannot be written");
    case QSettings::FormatError:
        return QStringLiteral("the file is malformed");
    case QSettings::NoError:
        break;
    }
    return QStringLiteral("unknown error");
}
} // namespace

// The hooks and the pattern below are never destroyed: the process-wide instance writes as it ends.
std::function<void()> &betweenSideFileSteps()
{
    static auto *hook = new std::function<void()>();
    return *hook;
}

std::function<void(const QString &, bool)> &flushObserver()
{
    static auto *observer = new std::function<void(const QString &, bool)>();
    return *observer;
}

QString sideFolder(const QString &iniPath)
{
    const QFileInfo file(iniPath);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".values");
}

// A large value's entry holds its side file's name as bytes, a form no setter writes (a text that
// starts with "@" is escaped by QSettings), so it is never taken for a stored text.
bool namesSideFile(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray;
}

// The name is checked before use: an edited entry must not reach a file outside the folder.
std::optional<QString> sideFileName(const QVariant &entry)
{
    static const auto *pattern = new QRegularExpression(QStringLiteral("^[0-9a-f]{16}-[0-9a-f]{16}\\.txt$"));
    const QString name = QString::fromLatin1(entry.toByteArray());
    if (!pattern->match(name).hasMatch())
        return std::nullopt;
    return name;
}

// A fresh name for every write: the file an entry names is never changed under it.
QString newSideFileName(const QString &stored)
{
    const QByteArray keyHash = QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const quint64 unique = QRandomGenerator::system()->generate64();
    return QString::fromLatin1(keyHash) + QLatin1Char('-') + QStringLiteral("%1").arg(unique, 16, 16, QLatin1Char('0'))
           + QStringLiteral(".txt");
}

QString quotedKeys(const QStringList &stored)
{
    QStringList quoted;
    quoted.reserve(stored.size());
    for (const QString &name : stored)
        quoted.append(QLatin1Char('"') + keyFromStored(name) + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}



// Runs on the worker or, for flush(), on the caller's thread; it touches only the files. The
// value files go first, so a crash before the INI file is written leaves the old entries naming
// old files; the INI file is replaced whole (QSettings writes a new file and renames it).
QString writeBatch(const Batch &batch)
{
    const QString folder = sideFolder(batch.path);
    QStringList written;
    const auto removeWritten = [&] {
        for (const QString &name : std::as_const(written))
            QFile::remove(folder + QLatin1Char('/') + name);
    };
    if (!batch.newFiles.isEmpty()) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("Could not %1 in %2: the folder cannot be made").arg(batch.what, folder);
        for (const Batch::SideFile &side : batch.newFiles) {
            QSaveFile file(folder + QLatin1Char('/') + side.name);
            if (!file.open(QIODevice::WriteOnly) || file.write(side.bytes) != side.bytes.size() || !file.commit()) {
                removeWritten();
                return QStringLiteral("Could not %1 in %2: %3").arg(batch.what, file.fileName(), file.errorString());
            }
            written.append(side.name);
        }
        if (betweenSideFileSteps())
            betweenSideFileSteps()();
    }

    // Something else in the way of the file: QSettings would read the file as empty, keep that for
    // it once it is back with the same size and time, and drop a removal as if it were done.
    const QFileInfo ini(batch.path);
    const QFileInfo iniFolder(ini.absolutePath());
    if ((ini.exists() && !ini.isFile()) || (iniFolder.exists() && !iniFolder.isDir())) {
        removeWritten();
        return QStringLiteral("Could not %1 in %2: %3").arg(batch.what, batch.path, statusText(QSettings::AccessError));
    }
    QSettings settings(batch.path, QSettings::IniFormat);
    QStringList touched;
    touched.reserve(batch.changes.size());
    for (const auto &change : batch.changes)
        touched.append(change.first);
    if (batch.cleared)
        touched += settings.allKeys();
    QList<std::pair<QString, std::optional<QVariant>>> before;
    before.reserve(touched.size());
    for (const QString &stored : std::as_const(touched))
        before.append({stored, settings.contains(stored) ? std::optional<QVariant>(settings.value(stored)) : std::nullopt});

    if (batch.cleared)
        settings.clear();
    for (const auto &[stored, value] : batch.changes) {
        if (value)
            settings.setValue(stored, *value);
        else
            settings.remove(stored);
    }
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError) {
        for (const QString &name : batch.replacedFiles)
            QFile::remove(folder + QLatin1Char('/') + name);
        if (batch.cleared) {
            QDir values(folder);
            for (const QString &name : values.entryList(QDir::Files | QDir::Hidden)) {
                if (!batch.namedFiles.contains(name))
                    values.remove(name);
            }
            if (batch.namedFiles.isEmpty())
                QDir().rmdir(folder);
        }
        return {};
    }

    // QSettings keeps one cache per file in the process and would otherwise go on showing (and
    // later write) the change that just failed.
    for (auto it = before.crbegin(); it != before.crend(); ++it) {
        if (it->second)
            settings.setValue(it->first, *it->second);
        else
            settings.remove(it->first);
    }
    removeWritten();
    return QStringLiteral("Could not %1 in %2: %3").arg(batch.what, settings.fileName(), statusText(status));
}

QThreadPool &writerPool()
{
    // Never destroyed: the process-wide instance may end after it, and flushes without it.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool();
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

} // namespace preferences_storage
