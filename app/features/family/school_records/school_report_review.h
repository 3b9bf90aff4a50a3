#pragma once

#include "features/family/school_records/school_records.h"
#include "features/family/school_records/school_report_reader.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class Navigator;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QScrollArea;

// The marks the parent ticked on the review, as entries for the record editor.
struct SchoolReportImport
{
    QList<QJsonObject> importedEntries;
    std::optional<QString> importedPeriod;
};
Q_DECLARE_METATYPE(SchoolReportImport)

// The read report beside the marks suggested from it: the parent ticks the ones found right.
// Nothing is saved here; the page answers a SchoolReportImport, or nothing.
class SchoolReportReview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 900;

    SchoolReportReview(SchoolFile reportFile, SchoolReportDraft draft, int maxMarks, QStringList existingSubjects,
                       std::optional<QString> recordPeriod, bool afrikaans, QWidget *parent = nullptr);

    // Pushes the page on `navigator` for the session `revision` and waits for its answer.
    static QCoro::Task<std::optional<SchoolReportImport>> open(Navigator *navigator, int revision, SchoolFile reportFile,
                                                               SchoolReportDraft draft, int maxMarks,
                                                               QStringList existingSubjects,
                                                               std::optional<QString> recordPeriod, bool afrikaans);

    const QSet<int> &selected() const { return m_selected; }
    const std::optional<QString> &period() const { return m_period; }
    const QStringList &periods() const { return m_periods; }
    bool sideBySide() const;

    bool allowedPeriod(const QString &period) const;
    QString subject(int index) const;
    QList<int> visible() const;
    QList<int> selectable() const;
    bool onePerSubject() const;
    bool canSelectAll() const;
    bool canAdd() const;

    void choosePeriod(const QString &period);
    void setTicked(int index, bool ticked);
    void selectAll();
    void clearSelection();
    SchoolReportImport import() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString tr2(const QString &english, const QString &afrikaans) const;
    QWidget *buildList();
    // The period's marks with their ticks; rebuilt when the period changes, never for a tick.
    void buildMarks();
    // Everything that follows the ticks: their states, the buttons and the warnings.
    void syncSelection();
    void layoutBody();
    void answer(const QVariant &result);

    SchoolFile m_file;
    SchoolReportDraft m_draft;
    int m_maxMarks;
    QSet<QString> m_existing;
    std::optional<QString> m_recordPeriod;
    bool m_afrikaans;
    QSet<int> m_selected;
    QStringList m_periods;
    std::optional<QString> m_period;

    QWidget *m_body = nullptr;
    QWidget *m_preview = nullptr;
    QScrollArea *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_marks = nullptr;
    QVBoxLayout *m_marksColumn = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QList<QCheckBox *> m_ticks;
    QLabel *m_onePerSubject = nullptr;
    QLabel *m_atMost = nullptr;
};
