/*
 * Turns a report card's JSON into a ReportCardRecord and back, and answers questions about its
 * status, file, approval and sharing. Reading is lenient: values that are missing or of the wrong
 * kind mostly become an empty optional, false or an empty list, but two review fields throw and so
 * reject the whole card. Writing lists the keys separately, so a field added to the record needs a
 * line in both directions. The state questions are worked out from the stored status text and
 * revisions on the spot.
 */
#include "features/reports/report_cards/models/report_card_record.h"

#include "core/app_exception.h"
#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QVariant>

#include <cmath>

namespace {

// A missing key and a null both mean no value. toJson writes null for what is absent, so this is
// what makes such fields come back absent.
bool isAbsentJson(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Empty text counts as present and stops the fallback: studentId "" with studentSlug "s7" gives
// "", not "s7".
QJsonValue firstNonNull(const QJsonObject &json, const char *key, const char *fallbackKey = nullptr)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!isAbsentJson(value) || !fallbackKey)
        return value;
    return json.value(QLatin1String(fallbackKey));
}

std::optional<QString> cardText(const QJsonValue &value)
{
    if (isAbsentJson(value))
        return std::nullopt;
    return textOf(value);
}

// Only text (or nothing) is accepted; any other kind makes the card unreadable.
std::optional<QString> strictCardText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (isAbsentJson(value))
        return std::nullopt;
    if (!value.isString())
        throw TypeError(QStringLiteral("Report card field \"%1\" is not text.").arg(QLatin1String(key)));
    return value.toString();
}

// Gives none instead of 0 for an unusable number, so no revision stays distinct from revision 0.
// Text must be an integer as a whole: " 42 " gives 42, "12.5" gives none.
std::optional<qint64> cardWholeNumber(const QJsonValue &value)
{
    if (isAbsentJson(value))
        return std::nullopt;
    if (value.isDouble()) {
        // An integer held in 64 bits is taken directly, since a double would round values above
        // 2^53.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        // Fractions are cut towards zero: 12.9 gives 12, -1.5 gives -1. The bound lies just under
        // 2^63, about 9.223e18, because casting a double outside the range of qint64 is undefined.
        const double number = std::trunc(value.toDouble());
        if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    bool ok = false;
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<QDateTime> cardDateTime(const QJsonValue &value)
{
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime parsed = StudentResultMetrics::parseDateTime(text);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

// Needs a real JSON true; the text "true" and the number 1 both read as false.
bool cardFlag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// Order and duplicates are kept and blank ids dropped: " a ", "", "a" gives a, a.
QStringList cardIdList(const QJsonValue &value)
{
    QStringList ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue &element : value.toArray()) {
        const QString id = textOf(element).trimmed();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QMap<QString, QString> cardReviewFields(const QJsonValue &value)
{
    QMap<QString, QString> fields;
    if (!value.isObject())
        return fields;
    const QJsonObject object = value.toObject();
    // A null field stays in the map as the text "null", and toJson writes it back as that text,
    // not as JSON null.
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.insert(it.key(), it.value().isNull() ? QStringLiteral("null") : textOf(it.value()));
    return fields;
}

QJsonValue jsonOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<QDateTime> &value)
{
    if (!value)
        return QJsonValue(QJsonValue::Null);
    // A time read without a zone is written back without one; any other is written in UTC.
    const QDateTime time = value->timeSpec() == Qt::LocalTime ? *value : value->toUTC();
    return time.toString(Qt::ISODateWithMs);
}

// Lets the state checks ignore case and outer spaces, so " Published" counts as published. A
// status that matches none of the three leaves all three checks false.
QString statusKey(const QString &status)
{
    return status.trimmed().toLower();
}

} // namespace

ReportCardRecord ReportCardRecord::fromJson(const QJsonObject &json)
{
    const auto text = [&json](const char *key) { return cardText(json.value(QLatin1String(key))); };
    ReportCardRecord card;
    card.id = text("id").value_or(QString());
    card.tenantId = text("tenantId");
    card.centreId = text("centreId");
    // Either student key stands in for the other, so a card sent with just one of them has both
    // fields filled, and ReportStudent::owns can match on either.
    card.studentId = cardText(firstNonNull(json, "studentId", "studentSlug")).value_or(QString());
    card.studentSlug = cardText(firstNonNull(json, "studentSlug", "studentId")).value_or(QString());
    card.studentName = cardText(firstNonNull(json, "studentName", "student_slug")).value_or(QString());
    card.parentUserIds = cardIdList(json.value(QLatin1String("parentUserIds")));
    card.guardianIds = cardIdList(json.value(QLatin1String("guardianIds")));
    card.title = text("title").value_or(QString());
    card.term = text("term");
    card.year = cardWholeNumber(json.value(QLatin1String("year")));
    card.reportType = text("reportType").value_or(QString());
    card.fileName = text("fileName");
    card.contentType = text("contentType");
    card.storagePath = text("storagePath");
    card.byteSize = cardWholeNumber(json.value(QLatin1String("byteSize")));
    card.createdAt = cardDateTime(json.value(QLatin1String("createdAt")));
    card.updatedAt = cardDateTime(json.value(QLatin1String("updatedAt")));
    card.uploadedAt = cardDateTime(json.value(QLatin1String("uploadedAt")));
    card.createdBy = text("createdBy");
    card.visibleToParents = cardFlag(json.value(QLatin1String("visibleToParents")));
    card.status = text("status").value_or(QStringLiteral("draft"));
    card.source = text("source");
    card.sourceEvaluationSlug = text("sourceEvaluationSlug");
    card.sharedAt = cardDateTime(json.value(QLatin1String("sharedAt")));
    card.shareVersion = text("shareVersion");
    card.isUnread = cardFlag(json.value(QLatin1String("isUnread")));
    card.reviewManaged = cardFlag(json.value(QLatin1String("reviewManaged")));
    // A missing content revision becomes 0, but missing file and approval revisions stay empty. An
    // empty optional is unequal to 0, so a card without revisions has no current file and no
    // approval.
    card.contentRevision = cardWholeNumber(json.value(QLatin1String("contentRevision"))).value_or(0);
    card.approvedRevision = cardWholeNumber(json.value(QLatin1String("approvedRevision")));
    card.fileRevision = cardWholeNumber(json.value(QLatin1String("fileRevision")));
    card.approvedBy = strictCardText(json, "approvedBy");
    card.sourceSessionId = strictCardText(json, "sourceSessionId");
    card.reviewFields = cardReviewFields(json.value(QLatin1String("reviewFields")));
    return card;
}

QJsonObject ReportCardRecord::toJson() const
{
    QJsonObject review;
    for (auto it = reviewFields.cbegin(); it != reviewFields.cend(); ++it)
        review.insert(it.key(), it.value());
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("tenantId"), jsonOrNull(tenantId)},
        {QStringLiteral("centreId"), jsonOrNull(centreId)},
        {QStringLiteral("studentId"), studentId},
        {QStringLiteral("studentSlug"), studentSlug},
        {QStringLiteral("studentName"), studentName},
        {QStringLiteral("parentUserIds"), QJsonArray::fromStringList(parentUserIds)},
        {QStringLiteral("guardianIds"), QJsonArray::fromStringList(guardianIds)},
        {QStringLiteral("title"), title},
        {QStringLiteral("term"), jsonOrNull(term)},
        {QStringLiteral("year"), jsonOrNull(year)},
        {QStringLiteral("reportType"), reportType},
        {QStringLiteral("fileName"), jsonOrNull(fileName)},
        {QStringLiteral("contentType"), jsonOrNull(contentType)},
        {QStringLiteral("storagePath"), jsonOrNull(storagePath)},
        {QStringLiteral("byteSize"), jsonOrNull(byteSize)},
        {QStringLiteral("createdAt"), jsonOrNull(createdAt)},
        {QStringLiteral("updatedAt"), jsonOrNull(updatedAt)},
        {QStringLiteral("uploadedAt"), jsonOrNull(uploadedAt)},
        {QStringLiteral("createdBy"), jsonOrNull(createdBy)},
        {QStringLiteral("visibleToParents"), visibleToParents},
        {QStringLiteral("status"), status},
        {QStringLiteral("source"), jsonOrNull(source)},
        {QStringLiteral("sourceEvaluationSlug"), jsonOrNull(sourceEvaluationSlug)},
        {QStringLiteral("sharedAt"), jsonOrNull(sharedAt)},
        {QStringLiteral("shareVersion"), jsonOrNull(shareVersion)},
        {QStringLiteral("isUnread"), isUnread},
        {QStringLiteral("reviewManaged"), reviewManaged},
        {QStringLiteral("contentRevision"), contentRevision},
        {QStringLiteral("approvedRevision"), jsonOrNull(approvedRevision)},
        {QStringLiteral("approvedBy"), jsonOrNull(approvedBy)},
        {QStringLiteral("fileRevision"), jsonOrNull(fileRevision)},
        {QStringLiteral("sourceSessionId"), jsonOrNull(sourceSessionId)},
        {QStringLiteral("reviewFields"), review},
    };
}

bool ReportCardRecord::isDraft() const
{
    return statusKey(status) == QLatin1String("draft");
}

bool ReportCardRecord::isPublished() const
{
    return statusKey(status) == QLatin1String("published");
}

bool ReportCardRecord::isArchived() const
{
    return statusKey(status) == QLatin1String("archived");
}

bool ReportCardRecord::hasFile() const
{
    return storagePath && !storagePath->trimmed().isEmpty();
}

bool ReportCardRecord::hasCurrentFile() const
{
    return hasFile() && fileRevision == contentRevision;
}

bool ReportCardRecord::isApproved() const
{
    // This is the text reportTypeText gives for ManagedReportType::evaluation; if the two drifted
    // apart, evaluation reports could count as approved.
    if (reportType == QLatin1String("evaluation-report"))
        return false;
    // File and approval must both be of the content revision. With content 4, file 4 and approval
    // 3 the card is not approved, although approvedBy is still set.
    return reviewManaged && hasFile() && fileRevision == contentRevision && approvedRevision == contentRevision
           && approvedBy && !approvedBy->isEmpty();
}

bool ReportCardRecord::hasNewShare() const
{
    // Being unread is not enough: a card that is archived or no longer visible stops counting as
    // new even while isUnread stays true.
    return isUnread && visibleToParents && isPublished() && hasFile() && shareVersion && !shareVersion->isEmpty();
}

QString ReportCardRecord::effectiveFileName() const
{
    // A stored name is returned without adding an ending; the steps below apply to a name built
    // from the title.
    const QString stored = fileName.value_or(QString()).trimmed();
    if (!stored.isEmpty())
        return stored;
    QString name = title.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("report-card");
    // Case is ignored, so "Term 2.PDF" stays as it is, while a blank title ends up as
    // "report-card.pdf".
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    return name;
}
