#include "platform/preferences.h"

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
} // namespace

Preferences::Preferences() : Preferences(defaultFilePath()) {}

Preferences::Preferences(const QString &filePath) : m_settings(openSettings(filePath)) {}

Preferences::~Preferences() = default;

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
    write(key, value.isNull() ? QStringLiteral("") : value);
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
    commit({stored}, [&] { m_settings->remove(stored); }, QStringLiteral("remove \"%1\"").arg(key));
}

void Preferences::clear()
{
    commit(m_settings->allKeys(), [&] { m_settings->clear(); }, QStringLiteral("clear the preferences"));
}

void Preferences::reload()
{
    // Re-reads the file when it changed on disk.
    m_settings->sync();
}

void Preferences::write(const QString &key, const QVariant &value)
{
    const QString stored = storedKey(key);
    commit({stored}, [&] { m_settings->setValue(stored, value); }, QStringLiteral("save \"%1\"").arg(key));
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
