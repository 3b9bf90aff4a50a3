#pragma once

#include "features/family/school_records/school_records.h"
#include "features/family/school_records/school_report_reader.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The suggestions of one subject marked one way (same subject text, kind and out-of).
struct SchoolPdfSeries
{
    QList<SuggestedSchoolMark> marks;

    QString subject() const { return marks.isEmpty() ? QString() : marks.first().subject; }
    // Percentage points from the first to the last labelled term; none unless every mark has a
    // value and a distinct term number.
    std::optional<double> change() const;
    // Percentages and scores in percent; symbols have none.
    static std::optional<double> value(const SuggestedSchoolMark &mark);
};

// The draft's suggestions grouped into series, in the order of each group's first suggestion.
QList<SchoolPdfSeries> schoolPdfSeries(const SchoolReportDraft &draft);

// What one report says on its own: its detected marks and the overview drawn from them. Reads the
// file itself when no draft is given.
class SchoolPdfInsights : public QWidget
{
    Q_OBJECT
public:
    SchoolPdfInsights(SchoolFile file, std::optional<SchoolReportDraft> draft, SchoolReportReader *reader, bool afrikaans,
                      QWidget *parent = nullptr);

    // Reads again only for another file or another draft.
    void setInputs(SchoolFile file, std::optional<SchoolReportDraft> draft);
    bool reading() const { return m_state == State::Reading; }

private:
    enum class State { Reading, Failed, Ready };

    QCoro::Task<> read(quint64 generation, SchoolFile file);
    void rebuild();
    QString tr2(const char *english, const char *afrikaans) const;

    SchoolFile m_file;
    std::optional<SchoolReportDraft> m_draft;
    QByteArray m_fileDigest;
    SchoolReportReader *m_reader;
    bool m_afrikaans;
    State m_state = State::Reading;
    std::optional<SchoolReportDraft> m_result;
    quint64 m_generation = 0;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
};
