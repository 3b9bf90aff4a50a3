/*
 * Holds the panel's rules that read no panel members: option lists, labels and colours for types
 * and statuses, filtering and sorting, and cache keys. filtered() compares typeLabel() with the
 * chosen type, then orders the reports by sortKey() or by name. The strings in the option lists
 * are also the values filtered() tests for, so an option and its test must change together. The
 * PDF keys are SHA-256 digests that hexDigest() makes from a JSON array.
 */
#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include "features/reports/report_cards/management/report_library_widgets.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace {

using institution_report_cards_detail::shownTime;

const QString kDraftLabel = QStringLiteral("Draft");

// Hashing a JSON array rather than joined text keeps the parts apart: "ab" with "c" and "a" with
// "bc" give different input. The result is 64 lower-case hex digits.
QString hexDigest(const QJsonArray &parts)
{
    const QByteArray json = QJsonDocument(parts).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

// A missing time and an invalid one both become null, so they lead to the same key.
QJsonValue timeOrNull(const std::optional<QDateTime> &time)
{
    return time && time->isValid() ? QJsonValue(time->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// Lower-cased so that sorting ignores case; a report with no learner name sorts by its slug.
QString sortName(const ReportCardRecord &report)
{
    const QString name = report.studentName.trimmed();
    return (name.isEmpty() ? report.studentSlug : name).toLower();
}

} // namespace

const QStringList &InstitutionReportCardsPanel::statusOptions()
{
    static const QStringList options{QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Published"),
                                     QStringLiteral("Archived")};
    return options;
}

// Apart from All, these must equal what typeLabel() returns for the known types, since filtered()
// compares labels.
const QStringList &InstitutionReportCardsPanel::typeOptions()
{
    static const QStringList options{QStringLiteral("All"), QStringLiteral("Reading Report"),
                                     QStringLiteral("Reading Skills Test"), QStringLiteral("Evaluation Report"),
                                     QStringLiteral("Uploaded PDF")};
    return options;
}

const QStringList &InstitutionReportCardsPanel::sortOptions()
{
    static const QStringList options{QStringLiteral("Student A–Z"), QStringLiteral("Student Z–A"),
                                     QStringLiteral("Newest"), QStringLiteral("Oldest")};
    return options;
}

// Brings spellings of a type to one form: " Reading__Report " becomes "reading--report" and then
// "reading-report". The loop is needed because one pass over four dashes still leaves two.
QString InstitutionReportCardsPanel::normalisedType(const QString &reportType)
{
    QString type = reportType.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    while (type.contains(QStringLiteral("--")))
        type.replace(QStringLiteral("--"), QStringLiteral("-"));
    return type;
}

QString InstitutionReportCardsPanel::typeLabel(const QString &reportType)
{
    const QString type = normalisedType(reportType);
    if (type == QLatin1String("reading-report"))
        return QStringLiteral("Reading Report");
    if (type == QLatin1String("reading-skills-test"))
        return QStringLiteral("Reading Skills Test");
    if (type == QLatin1String("evaluation-report"))
        return QStringLiteral("Evaluation Report");
    if (type == QLatin1String("uploaded-pdf"))
        return QStringLiteral("Uploaded PDF");
    // An unknown type is made readable from its own text: "progress_SUMMARY" becomes "Progress
    // Summary". A blank one becomes "Report".
    QString text = reportType.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Report");
    text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            words.append(word.left(1).toUpper() + word.mid(1).toLower());
    }
    return words.join(QLatin1Char(' '));
}

QColor InstitutionReportCardsPanel::typeColor(const QString &reportType)
{
    const QString type = normalisedType(reportType);
    if (type == QLatin1String("reading-report"))
        return QColor::fromRgba(DashboardColour::readingReportType);
    if (type == QLatin1String("reading-skills-test"))
        return QColor::fromRgba(DashboardColour::skillsTestType);
    if (type == QLatin1String("evaluation-report"))
        return QColor::fromRgba(DashboardColour::evaluationReportType);
    return QColor::fromRgba(DashboardColour::otherReportType);
}

QString InstitutionReportCardsPanel::statusLabel(const ReportCardRecord &report)
{
    if (report.isPublished())
        return QStringLiteral("Published");
    if (report.isArchived())
        return QStringLiteral("Archived");
    // Anything neither published nor archived reads as a draft; statusColor() tests in the same
    // order, so label and colour agree.
    return kDraftLabel;
}

QColor InstitutionReportCardsPanel::statusColor(const ReportCardRecord &report)
{
    if (report.isPublished())
        return QColor::fromRgba(DashboardColour::publishedStatus);
    if (report.isArchived())
        return QColor::fromRgba(DashboardColour::archivedStatus);
    return QColor::fromRgba(DashboardColour::draftStatus);
}

// Gives a slug the same tone each time by adding up its UTF-16 units and taking the remainder by
// 6. For "ab" that is 97 + 98 = 195, remainder 3, so the fourth tone. The 6 is the length of the
// list: if tones were removed, at() could run past the end.
QColor InstitutionReportCardsPanel::toneFromKey(const QString &slug)
{
    static const QList<QRgb> tones{0xFF2563EB, 0xFF0F766E, 0xFF7C3AED, 0xFFEA580C, 0xFFDB2777, 0xFF16A34A};
    const QString key = slug.trimmed();
    if (key.isEmpty())
        return QColor::fromRgba(tones.first());
    quint64 sum = 0;
    for (const QChar unit : key)
        sum += unit.unicode();
    return QColor::fromRgba(tones.at(int(sum % 6)));
}

// A report with no time counts as 0, the start of 1970, so it comes after reports with later dates
// under Newest and before them under Oldest.
qint64 InstitutionReportCardsPanel::sortKey(const ReportCardRecord &report)
{
    const std::optional<QDateTime> time = shownTime(report);
    return time ? time->toMSecsSinceEpoch() : 0;
}

QList<ReportCardRecord> InstitutionReportCardsPanel::filtered(const QList<ReportCardRecord> &reports,
                                                              const Filters &filters)
{
    const QString query = filters.query.trimmed().toLower();
    QList<ReportCardRecord> kept;
    kept.reserve(reports.size());
    for (const ReportCardRecord &report : reports) {
        if (filters.status == QLatin1String("Draft") && !report.isDraft())
            continue;
        if (filters.status == QLatin1String("Published") && !report.isPublished())
            continue;
        if (filters.status == QLatin1String("Archived") && !report.isArchived())
            continue;
        const QString label = typeLabel(report.reportType);
        if (filters.type != QLatin1String("All") && label != filters.type)
            continue;
        // The query may match the title, learner name, slug or type label, so "pdf" also finds
        // reports labelled Uploaded PDF. A blank query skips the test.
        if (!query.isEmpty() && !report.title.toLower().contains(query) && !report.studentName.toLower().contains(query)
            && !report.studentSlug.toLower().contains(query) && !label.toLower().contains(query))
            continue;
        kept.append(report);
    }
    const QString &sort = filters.sort;
    if (sort == QLatin1String("Newest") || sort == QLatin1String("Oldest")) {
        const bool newest = sort == QLatin1String("Newest");
        std::stable_sort(kept.begin(), kept.end(), [newest](const ReportCardRecord &a, const ReportCardRecord &b) {
            return newest ? sortKey(a) > sortKey(b) : sortKey(a) < sortKey(b);
        });
    } else {
        // A sort value that is none of the other three sorts as A–Z.
        const bool ascending = sort != QStringLiteral("Student Z–A");
        QList<std::pair<QString, qint64>> keys;
        // Sorts indexes instead of records, with names and times worked out once per report, so
        // that comparisons neither lower-case names again nor move whole records.
        std::vector<qsizetype> order(size_t(kept.size()));
        keys.reserve(kept.size());
        for (qsizetype index = 0; index < kept.size(); ++index) {
            keys.append({sortName(kept.at(index)), sortKey(kept.at(index))});
            order[size_t(index)] = index;
        }
        std::stable_sort(order.begin(), order.end(), [&keys, ascending](qsizetype a, qsizetype b) {
            const int names = keys.at(a).first.compare(keys.at(b).first);
            if (names != 0)
                return ascending ? names < 0 : names > 0;
            // Under the same name the newest report comes first in both directions; just the name
            // order is reversed.
            return keys.at(a).second > keys.at(b).second;
        });
        QList<ReportCardRecord> sorted;
        sorted.reserve(kept.size());
        for (const qsizetype index : order)
            sorted.append(kept.at(index));
        kept = std::move(sorted);
    }
    return kept;
}

// Counts of 12 and 12 give "12 total"; 5 and 12 give "5 of 12".
QString InstitutionReportCardsPanel::countChipText(qsizetype shown, qsizetype loaded)
{
    return shown == loaded ? QStringLiteral("%1 total").arg(shown) : QStringLiteral("%1 of %2").arg(shown).arg(loaded);
}

QString InstitutionReportCardsPanel::centreCacheKey(const QString &franchiseId)
{
    return QStringLiteral("institution:") + franchiseId.trimmed();
}

// A missing scope is written as JSON null, which no scope string can equal.
QString InstitutionReportCardsPanel::pdfOwnerKey(const std::optional<QString> &scope, const QString &franchiseId,
                                                 const QString &slug)
{
    return hexDigest(QJsonArray{scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null), franchiseId, slug});
}

// A change of either time or of the storage path gives a new key, even though the report id stays
// the same.
QString InstitutionReportCardsPanel::pdfFileKey(const ReportCardRecord &report)
{
    return hexDigest(QJsonArray{report.id, timeOrNull(report.updatedAt), timeOrNull(report.uploadedAt),
                                report.storagePath ? QJsonValue(*report.storagePath) : QJsonValue(QJsonValue::Null)});
}
