#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class MethodChannelBus;
class SchoolFile;

// One line of text the host recognised on a report page.
struct ReportTextRow
{
    QString text;
    int page = 1;
    std::optional<double> confidence;
};

// A mark read from a report: {kind "percentage", value}, {kind "score", earned, outOf} or
// {kind "symbol", value, scale ""}, numbers held as reals. `period` is the term column of a table.
struct SuggestedSchoolMark
{
    QString subject;
    QJsonObject measure;
    ReportTextRow row;
    std::optional<QString> period;
};

// The rows of one read report and the marks suggested from them, computed once.
class SchoolReportDraft
{
public:
    explicit SchoolReportDraft(QList<ReportTextRow> rows = {});

    const QList<ReportTextRow> &rows() const { return m_data->rows; }
    const QList<SuggestedSchoolMark> &marks() const { return m_data->marks; }
    // The distinct periods of the marks in first-seen order; a mark without one counts as "".
    QStringList periods() const;
    // Copies of one draft are the same draft; a draft read again is another.
    bool sameAs(const SchoolReportDraft &other) const { return m_data == other.m_data; }

private:
    static QList<SuggestedSchoolMark> parseRows(const QList<ReportTextRow> &rows);
    // The text as the rules read it: table rulings read as "|" removed, white space runs made one space.
    static QString readableLine(const QString &text);
    static std::optional<SuggestedSchoolMark> parse(const ReportTextRow &row, const QString &text);
    static bool validSubject(const QString &subject);

    struct Data
    {
        QList<ReportTextRow> rows;
        QList<SuggestedSchoolMark> marks;
    };
    std::shared_ptr<const Data> m_data;
};

// Hands a report file to the host's reader over the "kestrova/school-report" channel and checks
// its answer strictly. Holds no state between reads.
class SchoolReportReader
{
public:
    static constexpr int kMaximumRows = 1500;
    static constexpr int kMaximumRowLength = 2000;
    static constexpr int kMaximumTotalLength = 120000;
    static constexpr int kMaximumPage = 12;

    // `bus` null: the bus current at the time of each read.
    explicit SchoolReportReader(std::chrono::milliseconds limit = std::chrono::seconds(90),
                                MethodChannelBus *bus = nullptr);

    // Throws FormatException (an invalid file, with its sentence; a refused answer, with an empty
    // one), TypeError (a confidence that is not a number), PlatformException from the host and
    // TimeoutException when the host does not answer in time.
    QCoro::Task<SchoolReportDraft> read(SchoolFile file) const;

    // The rows of a host answer; throws as `read` does for a refused one.
    static QList<ReportTextRow> checkReply(const QVariant &reply);

private:
    std::chrono::milliseconds m_limit;
    MethodChannelBus *m_bus;
};
