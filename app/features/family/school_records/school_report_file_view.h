#pragma once

#include "features/family/school_records/school_records.h"
#include "kit/family/family_copy.h"

#include <QWidget>

class QPushButton;
class QTabWidget;
class SchoolReportReader;

// One saved record's report file: what the report says (read again here) and the original.
// `reviewable` offers "Review marks for saved progress", which closes the view answering "review".
class SchoolReportFileView : public QWidget
{
    Q_OBJECT
public:
    static const QString kReviewAnswer;

    SchoolReportFileView(const SchoolRecord &record, const SchoolFile &file, SchoolReportReader *reader, bool afrikaans,
                         bool reviewable, const FamilyCopy &copy, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *reviewButton() const { return m_review; }

private:
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_review = nullptr;
};
