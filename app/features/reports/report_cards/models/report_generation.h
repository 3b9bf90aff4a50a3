#pragma once

#include "core/app_exception.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <exception>
#include <optional>

struct ReportCardRecord;

// The report types staff generate, in this order.
enum class ManagedReportType { evaluation, reading, skills };

inline constexpr std::array<ManagedReportType, 3> kManagedReportTypes{
    ManagedReportType::evaluation, ManagedReportType::reading, ManagedReportType::skills};

// The report type stored on its report cards ("evaluation-report", "reading-report",
// "reading-skills-test").
QString reportTypeText(ManagedReportType type);
// "Evaluation Report", "Reading Report", "Reading Skills Test".
QString reportTypeLabel(ManagedReportType type);

// The learner a report is made for.
struct ReportStudent
{
    QString key;
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> birthDate;
    std::optional<QString> centreName;
    std::optional<QString> grade;
    // Every id a report card may name this learner by, in insertion order without repeats; always
    // holds `key`.
    QStringList aliases;
    std::optional<int> currentLevel;

    ReportStudent(QString key, QString name, std::optional<QString> avatar, std::optional<QString> birthDate,
                  std::optional<QString> centreName, std::optional<QString> grade, const QStringList &aliases = {},
                  std::optional<int> currentLevel = std::nullopt);

    // From a learner row: the slug (else the student number) as key, every known id as an alias.
    static ReportStudent fromRow(const QVariantMap &row);
    // The card names this learner by its slug or id.
    bool owns(const ReportCardRecord &card) const;

    friend bool operator==(const ReportStudent &, const ReportStudent &) = default;
};

// The assessment a report is made from: an evaluation of the school-management service, an
// assessment saved on this device, or both joined. It always has one of the two.
struct ReportSource
{
    // What the report documents are built from; for an evaluation, derived from its fields (none
    // without a usable grade and language).
    std::optional<EvaluationSession> assessment;
    QString evaluationName;
    std::optional<StudentEvaluation> evaluation;
    // Listed from the school-management service.
    bool synced = false;

    // "remote:<evaluation slug>", else "local:<assessment id>".
    QString key() const;

    static ReportSource fromZentaro(const StudentEvaluation &evaluation, const ReportStudent &student,
                                    const QString &zentaroStudentSlug, std::optional<int> listGrade);

    friend bool operator==(const ReportSource &, const ReportSource &) = default;
};

// The observations a skills test prints as the evaluation recorded them: "eye_hand_ear",
// "cross_dominance", "wilkins_test" and "eye_muscle_movement" where they hold a value; none for a
// source without an evaluation.
QMap<QString, QString> skillsTestOverrides(const ReportSource &source);

// Why a report of the type cannot be made from the source, or none when it can.
std::optional<QString> generationProblem(ManagedReportType type, const std::optional<ReportSource> &source);

// How every report action ends when it fails: a stable upper snake-case code and a sentence for
// staff, usually led by the stage that failed.
class ReportActionFailure : public AppException
{
public:
    ReportActionFailure(QString code, QString message, bool skipped = false, bool cancelled = false);

    const QString &code() const { return m_code; }
    // Not processed because the report is not ready: a batch counts it as skipped.
    bool skipped() const { return m_skipped; }
    // The user cancelled.
    bool cancelled() const { return m_cancelled; }

private:
    QString m_code;
    bool m_skipped;
    bool m_cancelled;
};

// The review fields of a report generated from the assessment.
QMap<QString, QString> reportFields(const EvaluationSession &session);

// What the reports tell a person when the signed-in session changed under an action.
inline const QString kReportsSessionChangedText =
    QStringLiteral("The active account changed. Reopen reports from the current Centre.");

// The failure value of any error a report action raised; never throws. `stage` names the step
// in the caller's words ("Generate PDF").
ReportActionFailure reportFailure(const std::exception_ptr &error, const std::optional<QString> &stage = std::nullopt);
