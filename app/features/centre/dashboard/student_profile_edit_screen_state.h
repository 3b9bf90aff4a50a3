#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// How a press of "Save changes" ended.
enum class StudentProfileSaveOutcome {
    // A save is already running; nothing happened.
    busy,
    // A drop-down has nothing chosen; its message shows, nothing was sent.
    incomplete,
    // A step failed; the local row is unchanged unless the gateway had accepted and the account
    // was still the same.
    failed,
    saved,
};

// A learner's grade and learning language, edited for the gateway and this device. The learner and
// the account are fixed when the page opens; every step checks that the account is still the same.
class StudentProfileEditScreenState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kMissingStudent = QStringLiteral("Missing student.");

    explicit StudentProfileEditScreenState(const QVariantMap &row, QObject *parent = nullptr);

    static const QStringList &grades();
    static const QStringList &languages();

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &originalGrade() const { return m_originalGrade; }
    const std::optional<QString> &originalLanguage() const { return m_originalLanguage; }
    int revision() const { return m_revision; }
    const std::optional<QString> &scope() const { return m_scope; }

    std::optional<QString> chosenGrade;
    std::optional<QString> chosenLanguage;
    bool saving() const { return m_saving; }

    // The value a drop-down shows: the chosen one when it is one of the items, else none.
    static std::optional<QString> shownValue(const std::optional<QString> &chosen, const QStringList &items);
    // "Choose School grade." / "Choose Learning language." while nothing is shown, else empty.
    QString gradeError() const;
    QString languageError() const;

    // Throws SessionChangedError unless the session is steady and its revision and sync
    // scope are those of the opening.
    void requireCurrent() const;

    // The changed keys only: "school_grade" and "learning_language".
    QVariantMap changes() const;

    QCoro::Task<StudentProfileSaveOutcome> save();

Q_SIGNALS:
    void savingChanged(bool saving);

private:
    void setSaving(bool saving);

    QString m_slug;
    QString m_name;
    std::optional<QString> m_originalGrade;
    std::optional<QString> m_originalLanguage;
    int m_revision = 0;
    std::optional<QString> m_scope;
    bool m_saving = false;
};
