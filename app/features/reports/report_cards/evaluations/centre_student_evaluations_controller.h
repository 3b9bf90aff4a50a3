#pragma once

#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ZentaroStudentApi;

// The state of a centre learner's evaluations: the learner's index in Zentaro, loads numbered so
// only the newest answer counts, and the account the dialog was opened under.
class CentreStudentEvaluationsController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static const QString kAccountChanged;
    static const QString kCouldNotRefresh;

    CentreStudentEvaluationsController(QString studentSlug, std::shared_ptr<ZentaroStudentApi> api,
                                       QObject *parent = nullptr);

    const QString &studentSlug() const { return m_studentSlug; }
    // Another learner: the index goes, 20 rows show again and the list loads.
    void setStudentSlug(const QString &slug);
    const std::shared_ptr<ZentaroStudentApi> &api() const { return m_api; }

    // Whether the body is still on screen; once off it never counts as current again.
    void setOnScreen(bool onScreen);
    // On screen, the session steady and still under the revision captured at creation.
    bool isCurrent() const;

    bool isLoading() const { return m_loading; }
    const std::optional<EvaluationIndex> &index() const { return m_index; }
    const std::optional<QString> &error() const { return m_error; }
    int shownCount() const { return m_shown; }
    QList<StudentEvaluation> shownEvaluations() const;
    bool hasMore() const;
    void showMore();

    bool firstEvaluationShown() const;
    bool firstEvaluationEnabled() const;
    bool refreshEnabled() const;
    bool recordEnabled() const;
    // The index's grade label when it is not empty.
    std::optional<QString> schoolGradeText() const;
    bool missingGrade() const;
    bool showsNoEvaluations() const;

    QCoro::Task<> load();

    // "2024-02-01 · 84 WPM · 70% comprehension · Afrikaans": only the parts present.
    static QString subtitleOf(const StudentEvaluation &evaluation);

Q_SIGNALS:
    void changed();

private:
    void accountChanged();
    void setError(std::optional<QString> error);

    QString m_studentSlug;
    std::shared_ptr<ZentaroStudentApi> m_api;
    const int m_revision;
    bool m_onScreen = true;
    quint64 m_loadNumber = 0;
    int m_shown = kPageSize;
    bool m_loading = true;
    std::optional<EvaluationIndex> m_index;
    std::optional<QString> m_error;
};
