#pragma once

#include "features/family/public/registration/registration_lookup.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class OrderedJsonObject;

// The registration flow's records. Nothing of the flow is stored.

enum class RegistrationFlowStep { location, parent, students, review };

struct ParentRegistrationModel
{
    QString name;
    QString surname;
    QString email;
    QString confirmEmail;
    QString phoneNumber;

    // The five texts in this order, trimmed.
    OrderedJsonObject toJson() const;
    bool operator==(const ParentRegistrationModel &) const = default;
};

struct StudentRegistrationModel
{
    // Fixed for the life of the flow: "student_1" for the first student, a UUID v4 after that.
    QString id;
    QString name;
    QString surname;
    QString playerLabel;

    // {"id" as it is, "name", "surname", "playerLabel" trimmed}.
    OrderedJsonObject toJson() const;
    bool operator==(const StudentRegistrationModel &) const = default;
};

using RegistrationFieldErrors = QMap<QString, QString>;

struct ZentaroRegistrationFlowState
{
    RegistrationFlowStep step = RegistrationFlowStep::location;
    ParentRegistrationModel parent;
    QList<StudentRegistrationModel> students;
    std::optional<FranchiseLookupResult> franchise;
    bool isLookupLoading = false;
    std::optional<QString> lookupError;
    RegistrationFieldErrors fieldErrors;
    bool finalApprovalChecked = false;

    // Fields to change; anything left unset keeps its value. `franchise` can only be replaced,
    // never set back to none; `clearLookupError` wins over a given `lookupError`.
    struct Changes
    {
        std::optional<RegistrationFlowStep> step;
        std::optional<ParentRegistrationModel> parent;
        std::optional<QList<StudentRegistrationModel>> students;
        std::optional<FranchiseLookupResult> franchise;
        std::optional<bool> isLookupLoading;
        std::optional<QString> lookupError;
        std::optional<RegistrationFieldErrors> fieldErrors;
        std::optional<bool> finalApprovalChecked;
        bool clearLookupError = false;
    };

    static ZentaroRegistrationFlowState initial(StudentRegistrationModel firstStudent);
    ZentaroRegistrationFlowState copyWith(const Changes &changes) const;
};

// What the application form is filled from.
struct RegistrationDraftModel
{
    FranchiseLookupResult franchise;
    ParentRegistrationModel parent;
    QList<StudentRegistrationModel> students;

    // {"franchise", "parent", "students"} in this order.
    OrderedJsonObject toAutofillJson() const;
};
