#pragma once

#include "core/values/dropdown_safe.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// What the create-learner page is opened with.
struct CreateStudentInputs
{
    QString franchiseId;
    std::optional<qint64> parentId;
    bool offerCentreApproval = false;
    std::optional<QString> initialName;
    std::optional<QString> initialLanguage;
    std::optional<QString> initialAvatar;
};

// How a press of "Save Student" ended.
struct CreateStudentSaveOutcome
{
    enum class Kind {
        // The form is incomplete; nothing was written.
        missingFields,
        // A step failed; the steps before it stay done.
        failed,
        saved,
    };
    Kind kind = Kind::missingFields;
    QString error;
    // {"slug", "franchiseId"} when saved.
    QVariantMap result;
};

// The create-learner form without widgets: the chosen values, the drop-down rules and the save.
class CreateStudentScreenState : public QObject
{
    Q_OBJECT
public:
    explicit CreateStudentScreenState(CreateStudentInputs inputs, QObject *parent = nullptr);

    static const QStringList &languages();
    static const QStringList &grades();
    static const QStringList &avatars();

    const CreateStudentInputs &inputs() const { return m_inputs; }

    QString name;
    std::optional<QDateTime> birthDate;
    QString language;
    QString avatar;
    QString grade;
    bool approval = false;
    bool online = false;

    // The drop-down items, each canonical and kept once; building them moves the chosen grade or
    // language onto the item shown (the first item when none matches).
    QList<DropdownItem> gradeItems();
    QList<DropdownItem> languageItems();

    // The birth date as saved: local ISO 8601 date-time.
    QString birthDateText() const;
    // "Pick Birth Date", or "Birth Date: yyyy-MM-dd".
    QString birthDateLabel() const;

    // The learner key of this page: made at the first save that passes the checks and kept for
    // every retry, so a retry after a late failure completes the same learner.
    const QString &slug() const { return m_slug; }

    // The name check of the form: "Required" for a blank name, else empty.
    static QString nameError(const QString &name);

    QCoro::Task<CreateStudentSaveOutcome> save();

private:
    QList<DropdownItem> itemsFor(const QStringList &values, const DropdownSafe::Canonicalizer &canonical,
                                 QString &chosen);

    CreateStudentInputs m_inputs;
    QString m_slug;
};
