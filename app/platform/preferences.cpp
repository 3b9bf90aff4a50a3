#include "platform/preferences.h"

#include "platform/preferences_value_files.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace {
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

// A value as the file holds it: one text, or a list of texts. A value read back from the file
// is always text (or a list); one this process wrote still has its type in QSettings' cache.
struct StoredValue
{
    enum class Kind { None, Text, List };
    Kind kind = Kind::None;
    QString text;
    QStringList list;
};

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

std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

std::function<void()> &betweenSideFileSteps()
{
    static std::function<void()> hook;
    return hook;
}

// Per instance and stored key, the value file last read or written and its text: a value file is
// never rewritten under its name, so the text stays valid for as long as the entry names it.
struct SideText
{
    QString name;
    QString text;
};

QHash<const Preferences *, QHash<QString, SideText>> &sideTexts()
{
    // Never destroyed: the process-wide instance may end after it.
    static auto *texts = new QHash<const Preferences *, QHash<QString, SideText>>();
    return *texts;
}

QString sideFolder(const QSettings &settings)
{
    const QFileInfo file(settings.fileName());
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
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{16}-[0-9a-f]{16}\\.txt$"));
    const QString name = QString::fromLatin1(entry.toByteArray());
    if (!pattern.match(name).hasMatch())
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

std::optional<QString> sideText(const Preferences *owner, const QSettings &settings, const QString &stored,
                                const QString &name)
{
    QHash<QString, SideText> &texts = sideTexts()[owner];
    if (const auto cached = texts.constFind(stored); cached != texts.cend() && cached->name == name)
        return cached->text;
    QFile file(sideFolder(settings) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Preferences: the value of" << stored << "in" << file.fileName()
                   << "cannot be read:" << file.errorString();
        return std::nullopt;
    }
    QString text = QString::fromUtf8(file.readAll());
    texts.insert(stored, SideText{name, text});
    return text;
}

// Writes the value's own file and returns its name; nothing names it yet.
QString writeSideFile(const QSettings &settings, const QString &stored, const QString &value, const QString &what)
{
    const QString folder = sideFolder(settings);
    if (!QDir().mkpath(folder))
        throw PreferencesException(QStringLiteral("Could not %1 in %2: the folder cannot be made").arg(what, folder));
    const QString name = newSideFileName(stored);
    QSaveFile file(folder + QLatin1Char('/') + name);
    const QByteArray bytes = value.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PreferencesException(QStringLiteral("Could not %1 in %2: %3").arg(what, file.fileName(), file.errorString()));
    return name;
}

// Removes the value file a replaced entry named.
void dropSideFile(const QSettings &settings, const QVariant &previous)
{
    if (!namesSideFile(previous))
        return;
    if (const std::optional<QString> name = sideFileName(previous))
        QFile::remove(sideFolder(settings) + QLatin1Char('/') + *name);
}
} // namespace

void preferences_value_files::setBetweenStepsForTesting(std::function<void()> hook)
{
    betweenSideFileSteps() = std::move(hook);
}

Preferences::Preferences() : Preferences(defaultFilePath()) {}

Preferences::Preferences(const QString &filePath) : m_settings(openSettings(filePath)) {}

Preferences::~Preferences()
{
    sideTexts().remove(this);
}

Preferences &Preferences::instance()
{
    static Preferences s_instance;
    return s_instance;
}

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

QString Preferences::filePath() const
{
    return m_settings->fileName();
}

QVariant Preferences::storedValue(const QString &key, bool *present) const
{
    const QString stored = storedKey(key);
    *present = m_settings->contains(stored);
    return *present ? m_settings->value(stored) : QVariant();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    bool present = false;
    const QVariant raw = storedValue(key, &present);
    if (present && namesSideFile(raw)) {
        const std::optional<QString> name = sideFileName(raw);
        if (!name) {
            qWarning() << "Preferences: the entry of" << key << "names no value file";
            return std::nullopt;
        }
        return sideText(this, *m_settings, storedKey(key), *name);
    }
    const StoredValue value = classify(raw, present);
    if (value.kind != StoredValue::Kind::Text)
        return std::nullopt;
    return value.text;
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (!text || *text != text->trimmed())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (!text || *text != text->trimmed())
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    bool present = false;
    const QVariant raw = storedValue(key, &present);
    const StoredValue value = classify(raw, present);
    if (value.kind != StoredValue::Kind::List)
        return std::nullopt;
    return value.list;
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(storedKey(key));
}

QStringList Preferences::keys() const
{
    QStringList keys;
    const QStringList stored = m_settings->childKeys();
    keys.reserve(stored.size());
    for (const QString &name : stored)
        keys.append(keyFromStored(name));
    return keys;
}

void Preferences::setString(const QString &key, const QString &value)
{
    if (value.size() <= preferences_value_files::threshold) {
        write(key, value.isNull() ? QStringLiteral("") : value);
        return;
    }
    const QString stored = storedKey(key);
    const QString what = QStringLiteral("save \"%1\"").arg(key);
    const QString name = writeSideFile(*m_settings, stored, value, what);
    if (betweenSideFileSteps())
        betweenSideFileSteps()();
    const QVariant previous = m_settings->value(stored);
    try {
        commit({stored}, [&] { m_settings->setValue(stored, name.toLatin1()); }, what);
    } catch (const PreferencesException &) {
        QFile::remove(sideFolder(*m_settings) + QLatin1Char('/') + name);
        throw;
    }
    sideTexts()[this].insert(stored, SideText{name, value});
    dropSideFile(*m_settings, previous);
}

void Preferences::setBool(const QString &key, bool value)
{
    write(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void Preferences::setDouble(const QString &key, double value)
{
    write(key, value);
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    // A QStringList of one item is written as a plain text and would read back as one; a
    // QVariantList of one item is written in QSettings' typed form and reads back as a list.
    QVariantList items;
    items.reserve(value.size());
    for (const QString &item : value)
        items.append(item.isNull() ? QStringLiteral("") : item);
    write(key, items);
}

void Preferences::remove(const QString &key)
{
    const QString stored = storedKey(key);
    if (!m_settings->contains(stored))
        return;
    const QVariant previous = m_settings->value(stored);
    commit({stored}, [&] { m_settings->remove(stored); }, QStringLiteral("remove \"%1\"").arg(key));
    sideTexts()[this].remove(stored);
    dropSideFile(*m_settings, previous);
}

void Preferences::clear()
{
    commit(m_settings->allKeys(), [&] { m_settings->clear(); }, QStringLiteral("clear the preferences"));
    sideTexts().remove(this);
    QDir folder(sideFolder(*m_settings));
    if (folder.exists())
        folder.removeRecursively();
}

void Preferences::reload()
{
    // Re-reads the file when it changed on disk.
    m_settings->sync();
}

void Preferences::write(const QString &key, const QVariant &value)
{
    const QString stored = storedKey(key);
    const QVariant previous = m_settings->value(stored);
    commit({stored}, [&] { m_settings->setValue(stored, value); }, QStringLiteral("save \"%1\"").arg(key));
    sideTexts()[this].remove(stored);
    dropSideFile(*m_settings, previous);
}

void Preferences::commit(const QStringList &touchedKeys, const std::function<void()> &change, const QString &what)
{
    // QSettings keeps the first error for good; a fresh object tells whether this write fails.
    if (m_settings->status() != QSettings::NoError)
        m_settings = openSettings(m_settings->fileName());

    QList<std::pair<QString, std::optional<QVariant>>> before;
    before.reserve(touchedKeys.size());
    for (const QString &stored : touchedKeys)
        before.append({stored, m_settings->contains(stored) ? std::optional<QVariant>(m_settings->value(stored)) : std::nullopt});

    change();
    m_settings->sync();
    const QSettings::Status status = m_settings->status();
    if (status == QSettings::NoError)
        return;

    // QSettings would otherwise go on showing (and later write) the change that just failed.
    for (const auto &[stored, value] : before) {
        if (value)
            m_settings->setValue(stored, *value);
        else
            m_settings->remove(stored);
    }
    throw PreferencesException(
        QStringLiteral("Could not %1 in %2: %3").arg(what, m_settings->fileName(), statusText(status)));
}
