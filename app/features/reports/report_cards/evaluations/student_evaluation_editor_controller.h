#pragma once

#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ZentaroStudentApi;

// The state and checks of the evaluation editor: the entries, the saving and the session guard.
// The page draws it and forwards input.
class StudentEvaluationEditorController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kNameLimit = 200;
    static constexpr qint64 kLargestWhole = 9007199254740991LL;

    static const QString kCheckScores;
    static const QString kAlreadyEvaluated;
    static const QString kNotSaved;
    static const QString kAccountChanged;
    static const QString kEnterName;
    static const QString kEnterScore;
    static const QString kWholeNumber;

    enum class LeaveStep
    {
        // A save runs: nothing happens.
        stay,
        close,
        // Unsaved changes: ask first.
        ask,
    };

    StudentEvaluationEditorController(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug, QString studentName,
                                      QString gradeLabel, int grade, std::optional<StudentEvaluation> evaluation,
                                      QObject *parent = nullptr);

    bool creating() const { return !m_evaluation.has_value(); }
    const QString &studentName() const { return m_studentName; }
    // "School grade: <label>. Taken from the student record."
    QString gradeLine() const;
    const QString &name() const { return m_name; }
    const QString &language() const { return m_language; }
    QString entry(const QString &key) const { return m_entries.value(key); }
    std::optional<QString> earlierObservation(const QString &key) const;
    const QString &requestId() const { return m_requestId; }
    bool saving() const { return m_saving; }
    bool hasUnsavedChanges() const { return m_unsaved; }
    bool invalidated() const { return m_invalidated; }
    bool saveUnconfirmed() const { return m_unconfirmed; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool canSave() const { return !m_saving && !m_invalidated && !m_unconfirmed; }
    bool inputsEnabled() const { return !m_saving && !m_invalidated; }

    // The page is on screen (part of the session guard).
    void setShown(bool shown) { m_shown = shown; }
    // Shown, not invalidated, the session steady and its revision the one the page began with.
    bool isCurrent() const;

    void setName(const QString &name);
    void setLanguage(const QString &language);
    void setEntry(const QString &key, const QString &text);
    // The field was interacted with: its checks show from now on.
    void touch(const QString &key);

    // The hint under a field and its suffix (empty for none).
    QString hintFor(const QString &key) const;
    QString suffixFor(const QString &key) const;
    // The error a field shows now: none until it was touched or a save checked everything.
    std::optional<QString> fieldError(const QString &key) const;
    std::optional<QString> nameError() const;
    // The check of one entry, as a save makes it.
    std::optional<QString> checkEntry(const QString &key, const QString &text) const;

    QCoro::Task<> save();
    LeaveStep leaveStep() const;
    // The question's text when leaving asks.
    QString leaveQuestion() const;
    void discardChanges() { m_unsaved = false; }

Q_SIGNALS:
    void changed();
    void scrollToTop();
    // A save succeeded while the page was current: close with this evaluation after the redraw.
    void saved(const StudentEvaluation &evaluation);

private:
    void sessionRevisionChanged();
    void edited();
    static QCoro::Task<EvaluationIndex> listFor(std::shared_ptr<ZentaroStudentApi> client, QString slug);

    std::shared_ptr<ZentaroStudentApi> m_client;
    QString m_studentSlug;
    QString m_studentName;
    QString m_gradeLabel;
    int m_grade;
    std::optional<StudentEvaluation> m_evaluation;

    QString m_name;
    QString m_language = QStringLiteral("english");
    QMap<QString, QString> m_entries;
    QMap<QString, QString> m_earlierObservations;
    QString m_requestId;
    bool m_saving = false;
    bool m_unsaved = false;
    bool m_invalidated = false;
    bool m_unconfirmed = false;
    bool m_shown = false;
    bool m_checkAll = false;
    std::optional<QString> m_errorText;
    QMap<QString, QStringList> m_fieldErrors;
    QSet<QString> m_touched;
    int m_revision;
};
