/*
 * Has a platform channel read a report file into rows of text, and turns those rows into suggested
 * marks. read() validates the file, waits for the reply and passes it through checkReply() into a
 * SchoolReportDraft, whose constructor runs parseRows(). That walks the rows in order and
 * remembers the headings of the current table: under headings a row is split into a subject and
 * cells, elsewhere a line is tried as one mark, and both ways end in parse(). A line that fits
 * nothing gives no mark, whereas a malformed reply throws.
 */
#include "features/family/school_records/school_report_reader.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "features/family/school_records/school_records.h"
#include "platform/method_channel.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace {
constexpr auto kReportPatternOptions = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kReportPatternCaseless = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// "Wiskunde 72,5 %" gives "Wiskunde" and "72,5". "Maths 150%" fits as well; parse() drops it by
// its value.
const QRegularExpression &percentagePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(.+?)\\s+([0-9]{1,3}(?:[.,][0-9]{1,2})?)\\s*%$"), kReportPatternOptions);
    return pattern;
}

// "Maths 13 / 20" gives "Maths", "13" and "20", with or without spaces around the slash.
const QRegularExpression &scorePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.+?)\\s+([0-9]{1,4}(?:[.,][0-9]{1,2})?)\\s*/\\s*([0-9]{1,4}(?:[.,][0-9]{1,2})?)$"), kReportPatternOptions);
    return pattern;
}

// Case matters here: "English B+" is a mark, "English b" is not.
const QRegularExpression &symbolPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(.+?)\\s+([A-G][+-]?)$"), kReportPatternOptions);
    return pattern;
}

// One cell after tableRow() has closed the spaces inside it: "72", "72%", "13/20", "B+", a dash or
// "N/A". A dash or "N/A" gives no mark but must count as a cell, or the cells beside it would slip
// under the wrong heading.
const QRegularExpression &cellPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[0-9]{1,4}(?:[.,][0-9]{1,2})?(?:%|/[0-9]{1,4}(?:[.,][0-9]{1,2})?)?|[A-G][+-]?|[-\u2013\u2014]|N/A)$"),
        kReportPatternOptions);
    return pattern;
}

// The heading of a table with a single percentage column, such as "Subject (%)" or "Vak
// Persentasie".
const QRegularExpression &percentHeadingPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(subject(s)?|vak(ke)?|learning area(s)?|leerarea(s)?)\\s+"
                       "(percentage|persentasie|mark\\s*\\(%\\)|punt\\s*\\(%\\)|\\(?%\\)?)$"),
        kReportPatternCaseless);
    return pattern;
}

// The whole group is optional, so an empty text matches too: a line holding only "Term 1 Term 2"
// is a heading as well.
const QRegularExpression &subjectHeadingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(subject(s)?|vak(ke)?|learning area(s)?|leerarea(s)?)?$"),
                                            kReportPatternCaseless);
    return pattern;
}

// The second group catches a percent sign after the term: "Term 1 (%)" gives "1" and "(%)".
const QRegularExpression &termPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:term|kwartaal)\\s*([1-4])\\s*(\\(\\s*%\\s*\\)|%)?"),
                                            kReportPatternCaseless);
    return pattern;
}

// Whole words only: "Average" is refused as a subject, "Terminology" is not.
const QRegularExpression &notSubjectWords()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(total|average|attendance|absence|days|term|grade|totaal|gemiddeld|bywoning|dae|kwartaal|graad)\\b"),
        kReportPatternCaseless);
    return pattern;
}

double reportNumber(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

[[noreturn]] void refuseReport()
{
    // Being marked noreturn, it lets callers go on after the call as if the test had passed.
    throw FormatException(QString());
}

// Any integer or real type (a real that is not finite too); not text, not a truth value.
bool isReplyNumber(const QVariant &value)
{
    // Reals are recognised by type because QJsonValue turns NaN and infinity into null, which
    // isDouble() would deny.
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
           || QJsonValue::fromVariant(value).isDouble();
}

bool isReplyInteger(const QVariant &value)
{
    // A page sent as the real 1.0 is refused, while the version, tested with isReplyNumber(), may
    // be one.
    return isReplyNumber(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
}

bool isReplyMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

QVariant replyMember(const QVariant &map, const QString &key)
{
    return map.typeId() == QMetaType::QVariantHash ? map.toHash().value(key) : map.toMap().value(key);
}

bool replyAbsent(const QVariant &value)
{
    // Covers both a missing member and one sent as an explicit null.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// One column of marks: `label` becomes the period of its marks, and `percent` lets a bare number
// count as a percentage.
struct ReportHeading
{
    std::optional<QString> label;
    bool percent = false;
};
} // namespace

SchoolReportDraft::SchoolReportDraft(QList<ReportTextRow> rows)
{
    // The marks must be parsed before the next line moves the rows away.
    QList<SuggestedSchoolMark> marks = parseRows(rows);
    m_data = std::make_shared<const Data>(Data{std::move(rows), std::move(marks)});
}

QStringList SchoolReportDraft::periods() const
{
    QStringList periods;
    for (const SuggestedSchoolMark &mark : marks()) {
        // Marks without a period are listed as one empty period. The order is that of first
        // appearance.
        const QString period = mark.period.value_or(QString());
        if (!periods.contains(period))
            periods.append(period);
    }
    return periods;
}

bool SchoolReportDraft::validSubject(const QString &subject)
{
    // A digit, "%" or "/" in the name means that part of a mark was taken for the subject.
    static const QRegularExpression forbidden(QStringLiteral("[0-9%/]"));
    return subject.size() >= 2 && subject.size() <= 100 && !forbidden.match(subject).hasMatch()
           && !notSubjectWords().match(subject).hasMatch();
}

// Tries percentage, then score, then symbol, and takes the first pattern that fits. A value out of
// range drops the mark and does not lead on to the next pattern.
std::optional<SuggestedSchoolMark> SchoolReportDraft::parse(const ReportTextRow &row, const QString &line)
{
    const QString text = line.trimmed();
    QRegularExpressionMatch match = percentagePattern().match(text);
    enum { Percentage, Score, Symbol } kind = Percentage;
    if (!match.hasMatch()) {
        match = scorePattern().match(text);
        kind = Score;
    }
    if (!match.hasMatch()) {
        match = symbolPattern().match(text);
        kind = Symbol;
    }
    if (!match.hasMatch())
        return std::nullopt;
    const QString subject = match.captured(1).trimmed();
    if (!validSubject(subject))
        return std::nullopt;
    QJsonObject measure;
    if (kind == Percentage) {
        const double value = reportNumber(match.captured(2));
        if (value > 100)
            return std::nullopt;
        measure = {{QStringLiteral("kind"), QStringLiteral("percentage")}, {QStringLiteral("value"), value}};
    } else if (kind == Score) {
        const double earned = reportNumber(match.captured(2));
        const double outOf = reportNumber(match.captured(3));
        // "13 / 0" and "25 / 20" are dropped, not corrected.
        if (outOf <= 0 || earned > outOf)
            return std::nullopt;
        measure = {{QStringLiteral("kind"), QStringLiteral("score")},
                   {QStringLiteral("earned"), earned},
                   {QStringLiteral("outOf"), outOf}};
    } else {
        // The row does not say which scale the symbol belongs to, so the scale is left empty.
        measure = {{QStringLiteral("kind"), QStringLiteral("symbol")},
                   {QStringLiteral("value"), match.captured(2)},
                   {QStringLiteral("scale"), QString()}};
    }
    return SuggestedSchoolMark{subject, measure, row, std::nullopt};
}

QString SchoolReportDraft::readableLine(const QString &text)
{
    // Leaves single spaces between the words, which tableRow() relies on when it splits at one
    // space: "| Maths | 72 |" becomes "Maths 72".
    static const QRegularExpression spaces(QStringLiteral("\\s+"), kReportPatternOptions);
    // A table's rulings come back from the recogniser as bars between and around the cells.
    return QString(text).replace(QLatin1Char('|'), QLatin1Char(' ')).trimmed().replace(spaces, QStringLiteral(" "));
}

// `headings` says whether the walk is inside a table, and `rowMarks` where the marks of its latest
// row begin. Wherever headings are set, rowMarks goes back to -1, so a continuation line cannot
// rename marks of an earlier table.
QList<SuggestedSchoolMark> SchoolReportDraft::parseRows(const QList<ReportTextRow> &rows)
{
    static const QRegularExpression spacedPercent(QStringLiteral("\\s*%"), kReportPatternOptions);
    static const QRegularExpression spacedSlash(QStringLiteral("\\s*/\\s*"), kReportPatternOptions);
    static const QRegularExpression bareNumber(QStringLiteral("^\\d+(?:[.,]\\d+)?$"), kReportPatternOptions);
    // At most this many lines of one wrapped subject cell are joined.
    constexpr int kMaxContinuationRows = 3;

    // Holds one line per row at the same index, prepared up front because `continues` looks ahead.
    QStringList lines;
    lines.reserve(rows.size());
    for (const ReportTextRow &row : rows)
        lines.append(readableLine(row.text));

    struct TableRow
    {
        QString subject;
        QStringList cells;
    };
    // The row as a table row: its subject and the cells counted back from its end.
    const auto tableRow = [&](const QString &line) {
        // Closes the gaps inside a cell before splitting: "Maths 13 / 20 72 %" becomes the tokens
        // "Maths", "13/20" and "72%".
        const QStringList tokens = QString(line)
                                       .replace(spacedPercent, QStringLiteral("%"))
                                       .replace(spacedSlash, QStringLiteral("/"))
                                       .split(QLatin1Char(' '));
        // Counts back from the end while tokens look like cells. "Life Skills 65 B+" stops at 2,
        // leaving the subject "Life Skills" and the cells "65" and "B+".
        qsizetype d = tokens.size();
        while (d > 0 && cellPattern().match(tokens.at(d - 1)).hasMatch())
            --d;
        return TableRow{tokens.mid(0, d).join(QLatin1Char(' ')), tokens.mid(d)};
    };
    const auto isHeading = [](const QString &line) {
        return termPattern().match(line).hasMatch() || percentHeadingPattern().match(line).hasMatch();
    };
    // The number of cells must match exactly, because cells are paired with headings by position.
    const auto fits = [&](const TableRow &table, qsizetype columns) {
        return !table.subject.isEmpty() && table.cells.size() == columns && validSubject(table.subject);
    };
    // The rest of a subject name that wrapped inside its cell: a line of words only, followed on the
    // same page by another row of the table (so that a caption after the table is not taken in).
    const auto continues = [&](qsizetype index, int page, qsizetype columns) {
        // With a limit of 3 this looks at four lines at most: three of words and the table row
        // that must follow them. Reaching the end of the rows first means no, so words after the
        // last table row are not joined.
        for (qsizetype next = index; next < lines.size() && next < index + kMaxContinuationRows + 1; ++next) {
            if (rows.at(next).page != page || isHeading(lines.at(next)))
                return false;
            const TableRow table = tableRow(lines.at(next));
            if (!table.cells.isEmpty())
                return next > index && fits(table, columns);
            if (!validSubject(table.subject))
                return false;
        }
        return false;
    };

    QList<SuggestedSchoolMark> marks;
    std::optional<QList<ReportHeading>> headings;
    std::optional<int> previousPage;
    // The marks of the table row just read, which a continuation line renames.
    qsizetype rowMarks = -1;
    int continuations = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ReportTextRow &row = rows.at(i);
        // A table does not carry over to the next page; its headings have to appear there again.
        if (previousPage && *previousPage != row.page)
            headings.reset();
        previousPage = row.page;
        const QString &line = lines.at(i);

        QRegularExpressionMatchIterator terms = termPattern().globalMatch(line);
        // A line naming a term is only ever a heading or the end of a table; it gives no mark
        // itself.
        if (terms.hasNext()) {
            QList<ReportHeading> found;
            QStringList digits;
            bool distinct = true;
            const QString word = line.toLower().contains(QLatin1String("kwartaal")) ? QStringLiteral("Kwartaal")
                                                                                      : QStringLiteral("Term");
            while (terms.hasNext()) {
                const QRegularExpressionMatch term = terms.next();
                const QString digit = term.captured(1);
                distinct = distinct && !digits.contains(digit);
                digits.append(digit);
                found.append(ReportHeading{word + QLatin1Char(' ') + digit, !term.captured(2).isEmpty()});
            }
            // What remains must be a subject heading or nothing. "Subject Term 1 Term 2 (%)"
            // leaves "Subject" and opens two columns, the second in percent. "Term 2 report"
            // leaves "report" and ends the table, as does a term named twice.
            const QString rest = QString(line).remove(termPattern()).trimmed();
            if (distinct && subjectHeadingPattern().match(rest).hasMatch())
                headings = found;
            else
                headings.reset();
            rowMarks = -1;
            continue;
        }
        if (percentHeadingPattern().match(line).hasMatch()) {
            // A single column without a label, so its marks get no period.
            headings = QList<ReportHeading>{ReportHeading{std::nullopt, true}};
            rowMarks = -1;
            continue;
        }
        if (!headings) {
            // Outside a table the line has to explain itself: "Maths 72%" is a mark, "Maths 72" is
            // not.
            if (auto mark = parse(row, QString(row.text).replace(QLatin1Char('|'), QLatin1Char(' '))))
                marks.append(*mark);
            continue;
        }

        const TableRow table = tableRow(line);
        if (table.cells.isEmpty() && rowMarks >= 0 && continuations < kMaxContinuationRows
            && continues(i, row.page, headings->size())) {
            // Every mark of the row gets the longer name: "Social" followed by "Sciences" becomes
            // "Social Sciences". A joined name over 100 characters is refused, and the mark keeps
            // the one it had.
            for (qsizetype m = rowMarks; m < marks.size(); ++m) {
                const QString joined = marks.at(m).subject + QLatin1Char(' ') + table.subject;
                if (validSubject(joined))
                    marks[m].subject = joined;
            }
            ++continuations;
            continue;
        }
        // A row that does not fit ends the table and is not tried again as a single line.
        if (!fits(table, headings->size())) {
            headings.reset();
            rowMarks = -1;
            continue;
        }
        // Taken before the marks are added. A row of dashes adds none, and the renaming loop then
        // has nothing to do.
        rowMarks = marks.size();
        continuations = 0;
        for (qsizetype j = 0; j < headings->size(); ++j) {
            const ReportHeading &heading = headings->at(j);
            QString cell = table.cells.at(j);
            // Under a percent heading "72" becomes "72%", while "13/20" or "B" stays as it is.
            // Under other headings a bare number gives no mark.
            if (heading.percent && bareNumber.match(cell).hasMatch())
                cell += QLatin1Char('%');
            // The subject and cell are put together as a line again, so parse() applies the same
            // limits: a 105 in a percent column is dropped.
            if (auto mark = parse(row, table.subject + QLatin1Char(' ') + cell)) {
                mark->period = heading.label;
                marks.append(*mark);
            }
        }
    }
    return marks;
}

SchoolReportReader::SchoolReportReader(std::chrono::milliseconds limit, MethodChannelBus *bus)
    : m_limit(limit), m_bus(bus)
{
}

// Accepts the reply whole or not at all: one bad row throws and the rows before it are lost.
QList<ReportTextRow> SchoolReportReader::checkReply(const QVariant &reply)
{
    // A reply that is not a map gets an invalid version and is refused next, so the code below can
    // rely on a map.
    const QVariant version = isReplyMap(reply) ? replyMember(reply, QStringLiteral("version")) : QVariant();
    if (!isReplyNumber(version) || version.toDouble() != 1)
        refuseReport();
    const QVariant rows = replyMember(reply, QStringLiteral("rows"));
    if (rows.typeId() != QMetaType::QVariantList)
        refuseReport();
    const QVariantList items = rows.toList();
    if (items.size() > kMaximumRows)
        refuseReport();

    QList<ReportTextRow> accepted;
    accepted.reserve(items.size());
    qsizetype total = 0;
    for (const QVariant &item : items) {
        if (!isReplyMap(item))
            refuseReport();
        const QVariant text = replyMember(item, QStringLiteral("text"));
        const QVariant page = replyMember(item, QStringLiteral("page"));
        if (text.typeId() != QMetaType::QString || !isReplyInteger(page))
            refuseReport();
        // The range is tested at 64 bits before narrowing to int; narrowed first, 4294967297 would
        // read as 1.
        const qlonglong pageNumber = page.toLongLong();
        if (pageNumber < 1 || pageNumber > kMaximumPage)
            refuseReport();
        const QString line = text.toString();
        if (line.size() > kMaximumRowLength)
            refuseReport();
        const QVariant confidence = replyMember(item, QStringLiteral("confidence"));
        std::optional<double> level;
        // The confidence may be left out. One of the wrong type throws TypeError, one out of range
        // FormatException.
        if (!replyAbsent(confidence)) {
            if (!isReplyNumber(confidence))
                throw TypeError(QStringLiteral("The report confidence is not a number."));
            const double value = confidence.toDouble();
            // NaN compares false with both bounds, so it needs the isfinite() test.
            if (!std::isfinite(value) || value < 0 || value > 1)
                refuseReport();
            level = value;
        }
        // Bounds the text of all rows together, since many rows may each keep within their own
        // limit.
        total += line.size();
        if (total > kMaximumTotalLength)
            refuseReport();
        accepted.append(ReportTextRow{line, int(pageNumber), level});
    }
    return accepted;
}

// The file is taken by value, so the coroutine holds its own copy across the wait.
QCoro::Task<SchoolReportDraft> SchoolReportReader::read(SchoolFile file) const
{
    file.validate();
    // Without a bus of its own the reader uses the one current at this read, not the one at its
    // construction.
    MethodChannel channel(QStringLiteral("kestrova/school-report"), m_bus ? m_bus : MethodChannelBus::current());
    const QVariantMap arguments{{QStringLiteral("bytes"), file.bytes()}, {QStringLiteral("mime"), file.contentType()}};
    const QVariant reply = co_await withTimeLimit(channel.invokeMethod(QStringLiteral("read"), arguments), m_limit,
                                                  QStringLiteral("school report read"));
    co_return SchoolReportDraft(checkReply(reply));
}
