/*
 * Reads school records from JSON, and checks and describes the files attached to them. A
 * SchoolRecord validates its data on construction and throws at the first violation, so its
 * accessors read fields without further tests. SchoolRecordsPage builds a page from such records.
 * SchoolFile differs: it can be constructed with any content and is checked when validate() is
 * called. The free functions build paths, draft keys and the display text of a measure.
 */
#include "features/family/school_records/school_records.h"

#include "core/app_exception.h"
#include "core/utils/uri_component.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

// Both a single record and a page of records must carry exactly this version, or they are refused.
const QString SchoolRecord::kVersion = QStringLiteral("school-records-v1");
const QString SchoolFile::kInvalid = QStringLiteral("Choose a PDF, PNG or JPEG up to 10 MB.");

namespace {
// These keys must be present as strings, though the text may be empty. The date also has to match
// a pattern.
const QStringList kTextKeys{QStringLiteral("title"),  QStringLiteral("date"),  QStringLiteral("period"),
                            QStringLiteral("school"), QStringLiteral("grade"), QStringLiteral("curriculum"),
                            QStringLiteral("notes")};

// Marked noreturn because callers rely on the throw: checkMeasure(), for example, has no return
// after a failed test.
[[noreturn]] void invalid(const QString &what)
{
    throw FormatException(QStringLiteral("Invalid school record: ") + what);
}

bool oneOf(const QJsonValue &value, std::initializer_list<const char *> allowed)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    return std::any_of(allowed.begin(), allowed.end(), [&](const char *item) { return text == QLatin1String(item); });
}

// A number sent as text, such as "72", is refused rather than converted.
std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// Checks the measure by its kind, and an unknown or missing kind is refused. For a score, 45 out
// of 60 passes, 45 out of 40 fails, and a total of 0 fails, which also keeps a later division by
// it from going wrong.
void checkMeasure(const QJsonValue &value)
{
    if (!value.isObject())
        invalid(QStringLiteral("measure"));
    const QJsonObject measure = value.toObject();
    const QString kind = measure.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("percentage")) {
        const std::optional<double> percent = finiteNumber(measure.value(QStringLiteral("value")));
        if (!percent || *percent < 0 || *percent > 100)
            invalid(QStringLiteral("percentage"));
    } else if (kind == QLatin1String("score")) {
        const std::optional<double> earned = finiteNumber(measure.value(QStringLiteral("earned")));
        const std::optional<double> outOf = finiteNumber(measure.value(QStringLiteral("outOf")));
        if (!earned || !outOf || *earned < 0 || *outOf <= 0 || *earned > *outOf)
            invalid(QStringLiteral("score"));
    } else if (kind == QLatin1String("symbol")) {
        // Symbols and scales are free text, so just their type is checked and empty strings pass.
        if (!measure.value(QStringLiteral("value")).isString() || !measure.value(QStringLiteral("scale")).isString())
            invalid(QStringLiteral("symbol"));
    } else if (kind == QLatin1String("observation")) {
        if (!oneOf(measure.value(QStringLiteral("value")), {"not-yet", "practising", "consistent"})
            || !measure.value(QStringLiteral("scale")).isString())
            invalid(QStringLiteral("observation"));
    } else {
        invalid(QStringLiteral("measure kind"));
    }
}

// An integer as digits; a real in its shortest exact form with at least one decimal.
QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QString text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        // The shortest form drops the decimals of a whole number: 80.0 first becomes "80" and is
        // completed to "80.0", while 72.5 stays as it is.
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        return text;
    }
    default:
        // Text values such as school symbols take this branch as well and come out unchanged.
        return value.toString();
    }
}
} // namespace

QString schoolStaffPath(const QString &slug)
{
    return QStringLiteral("/students/") + encodePathSegment(slug) + QStringLiteral("/school-records-v1");
}

QString schoolParentPath(const QString &familyId, const QString &playerId)
{
    // Each id is encoded on its own before the fixed separators are added, so the structure of the
    // path doesn't depend on what the ids contain.
    return QLatin1Char('/') + encodePathSegment(familyId) + QStringLiteral("/players/") + encodePathSegment(playerId)
           + QStringLiteral("/school-records-v1");
}

QString schoolDraftKey(const QString &scope, const QString &path)
{
    // Encoding the pair as a JSON array keeps the border between the parts: "a" with "bc" and "ab"
    // with "c" would give the same joined text, but here they give different hashes. The hex
    // digest has a fixed length whatever the input.
    const QByteArray text = QJsonDocument(QJsonArray{scope, path}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Gives the English text of a measure, for example "72.5%" or "45 / 60". It doesn't validate, so
// the measure should have passed checkMeasure() before.
QString schoolMeasureText(const QVariantMap &measure)
{
    const QString kind = measure.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("percentage"))
        return valueText(measure.value(QStringLiteral("value"))) + QLatin1Char('%');
    if (kind == QLatin1String("score"))
        return valueText(measure.value(QStringLiteral("earned"))) + QStringLiteral(" / ")
               + valueText(measure.value(QStringLiteral("outOf")));
    if (kind == QLatin1String("observation")) {
        const QString value = measure.value(QStringLiteral("value")).toString();
        if (value == QLatin1String("not-yet"))
            return QStringLiteral("Not yet observed");
        if (value == QLatin1String("practising"))
            return QStringLiteral("Developing with practice");
        // The last of the three allowed observations needs no test of its own; any other text
        // would end up here too.
        return QStringLiteral("Consistently observed");
    }
    return valueText(measure.value(QStringLiteral("value")));
}

QString schoolMeasureText(const QJsonObject &measure)
{
    // Going through a variant map gives both overloads the same wording and number format.
    return schoolMeasureText(measure.toVariantMap());
}

SchoolRecord::SchoolRecord(QJsonObject data) : m_data(std::move(data))
{
    if (m_data.value(QStringLiteral("version")) != QJsonValue(kVersion))
        invalid(QStringLiteral("version"));
    if (!m_data.value(QStringLiteral("id")).isString())
        invalid(QStringLiteral("id"));
    if (!oneOf(m_data.value(QStringLiteral("status")), {"saved", "pending-file", "archived"}))
        invalid(QStringLiteral("status"));
    if (!oneOf(m_data.value(QStringLiteral("stage")), {"preschool", "school"}))
        invalid(QStringLiteral("stage"));
    if (!oneOf(m_data.value(QStringLiteral("language")), {"en", "af"}))
        invalid(QStringLiteral("language"));
    const QJsonValue entries = m_data.value(QStringLiteral("entries"));
    // The list has to be present, even if empty. Its size is tested before the entries are looked
    // at one by one.
    if (!entries.isArray() || entries.toArray().size() > kMaximumEntries)
        invalid(QStringLiteral("entries"));
    for (const QString &key : kTextKeys) {
        if (!m_data.value(key).isString())
            invalid(key);
    }
    // Tests the shape alone: "2024-02-31" passes here, whereas realDate() in the editor demands a
    // day that exists.
    static const QRegularExpression datePattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!datePattern.match(m_data.value(QStringLiteral("date")).toString()).hasMatch())
        invalid(QStringLiteral("date"));
    for (const QJsonValue &value : entries.toArray()) {
        // toObject() on something that is not an object gives an empty one, so this line is
        // harmless before the isObject() test that follows.
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !entry.value(QStringLiteral("subject")).isString()
            || !entry.value(QStringLiteral("notes")).isString())
            invalid(QStringLiteral("entry"));
        checkMeasure(entry.value(QStringLiteral("measure")));
    }
}

QString SchoolRecord::id() const
{
    return m_data.value(QStringLiteral("id")).toString();
}

QList<QJsonObject> SchoolRecord::entries() const
{
    QList<QJsonObject> list;
    for (const QJsonValue &entry : m_data.value(QStringLiteral("entries")).toArray())
        list.append(entry.toObject());
    return list;
}

// A record counts as current when it is saved and nothing has replaced it. A missing supersededBy
// and an explicit null mean the same.
bool SchoolRecord::current() const
{
    const QJsonValue replacedBy = m_data.value(QStringLiteral("supersededBy"));
    return m_data.value(QStringLiteral("status")) == QLatin1String("saved") && (replacedBy.isUndefined() || replacedBy.isNull());
}

// Builds a new record body from this one, with the same keys that the editor's save() writes. The
// id moves to replacesId, which marks the body as a replacement, and status and version are left
// out.
QJsonObject SchoolRecord::correction() const
{
    QJsonObject body;
    for (const char *key : {"title", "stage", "school", "grade", "language", "period", "date", "curriculum", "entries", "notes"}) {
        const QJsonValue value = m_data.value(QLatin1String(key));
        body.insert(QLatin1String(key), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    }
    // The file is not carried over; a correction starts without an attachment.
    body.insert(QStringLiteral("attachment"), QJsonValue::Null);
    body.insert(QStringLiteral("replacesId"), id());
    return body;
}

SchoolRecordsPage SchoolRecordsPage::fromJson(const QJsonObject &page)
{
    if (page.value(QStringLiteral("version")) != QJsonValue(SchoolRecord::kVersion)
        || !page.value(QStringLiteral("items")).isArray())
        throw FormatException(QStringLiteral("Unexpected school records page."));
    SchoolRecordsPage read;
    for (const QJsonValue &item : page.value(QStringLiteral("items")).toArray()) {
        if (!item.isObject())
            throw StateError(QStringLiteral("A school records item is not an object."));
        // The constructor throws on invalid data, so one bad item fails the whole page instead of
        // being left out.
        read.records.append(SchoolRecord(item.toObject()));
    }
    const QJsonValue cursor = page.value(QStringLiteral("nextCursor"));
    // Text is taken as the cursor, null or a missing key leaves it unset, and any other type
    // throws.
    if (cursor.isString())
        read.nextCursor = cursor.toString();
    else if (!cursor.isNull() && !cursor.isUndefined())
        throw StateError(QStringLiteral("A school records cursor is not text."));
    // Management rights need a literal JSON true; a missing key, 1 or "true" all give false.
    read.canManage = page.value(QStringLiteral("canManage")) == QJsonValue(true);
    return read;
}

SchoolFile::SchoolFile(QString fileName, QString contentType, QByteArray bytes)
    : m_fileName(std::move(fileName)), m_contentType(std::move(contentType)), m_bytes(std::move(bytes))
{
}

// Throws the same message for every violation, which pick() also shows to the user. An empty file
// fails, while one of exactly kMaximumBytes passes.
void SchoolFile::validate() const
{
    const qint64 size = m_bytes.size();
    bool fits = size >= 1 && size <= kMaximumBytes && !m_fileName.isEmpty() && m_fileName.size() <= kMaximumNameLength;
    for (const QChar character : m_fileName) {
        // Path separators and control characters are refused, so "term/marks.pdf" fails and the
        // name can't be taken for a path.
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() < 0x20
            || character.unicode() == 0x7f)
            fits = false;
    }
    // The leading bytes must fit the declared type. A PNG renamed to "marks.jpg" is labelled
    // image/jpeg by pick() and fails here, because its content doesn't begin with the JPEG marker.
    const bool signed_ = (m_contentType == QLatin1String("application/pdf") && m_bytes.startsWith("%PDF-"))
                         || (m_contentType == QLatin1String("image/png") && m_bytes.startsWith("\x89PNG\r\n\x1a\n"))
                         || (m_contentType == QLatin1String("image/jpeg") && m_bytes.startsWith("\xff\xd8\xff"));
    if (!fits || !signed_)
        throw FormatException(kInvalid);
}

// Describes the file without its content. The size and the SHA-256 digest are worked out from the
// bytes on each call, so they always match what is held.
QJsonObject SchoolFile::descriptor() const
{
    return QJsonObject{{QStringLiteral("fileName"), m_fileName},
                       {QStringLiteral("contentType"), m_contentType},
                       {QStringLiteral("bytes"), qint64(m_bytes.size())},
                       {QStringLiteral("sha256"),
                        QString::fromLatin1(QCryptographicHash::hash(m_bytes, QCryptographicHash::Sha256).toHex())}};
}
