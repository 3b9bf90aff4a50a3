/*
 * Turns the registration records into ordered JSON and derives new flow states from old ones. The
 * text the person typed stays untouched in the records; trimming happens as the JSON is built. A
 * flow begins with initial(), and later states come from copyWith(), which leaves its source
 * unchanged. At the end toAutofillJson() nests the JSON of the franchise, parent and students in
 * one object.
 */
#include "features/family/public/registration/registration_models.h"

#include "core/utils/ordered_json.h"

#include <QVariantList>

OrderedJsonObject ParentRegistrationModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("name"), name.trimmed());
    json.insert(QStringLiteral("surname"), surname.trimmed());
    json.insert(QStringLiteral("email"), email.trimmed());
    json.insert(QStringLiteral("confirmEmail"), confirmEmail.trimmed());
    json.insert(QStringLiteral("phoneNumber"), phoneNumber.trimmed());
    return json;
}

OrderedJsonObject StudentRegistrationModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name.trimmed());
    json.insert(QStringLiteral("surname"), surname.trimmed());
    json.insert(QStringLiteral("playerLabel"), playerLabel.trimmed());
    return json;
}

ZentaroRegistrationFlowState ZentaroRegistrationFlowState::initial(StudentRegistrationModel firstStudent)
{
    ZentaroRegistrationFlowState state;
    state.students = {std::move(firstStudent)};
    return state;
}

ZentaroRegistrationFlowState ZentaroRegistrationFlowState::copyWith(const Changes &changes) const
{
    ZentaroRegistrationFlowState next = *this;
    if (changes.step)
        next.step = *changes.step;
    if (changes.parent)
        next.parent = *changes.parent;
    if (changes.students)
        next.students = *changes.students;
    // The state's own field is optional as well, so the optional is assigned whole; the test above
    // it keeps an unset change from wiping a franchise already found.
    if (changes.franchise)
        next.franchise = changes.franchise;
    if (changes.isLookupLoading)
        next.isLookupLoading = *changes.isLookupLoading;
    if (changes.lookupError)
        next.lookupError = changes.lookupError;
    // This has to follow the lookupError assignment: with lookupError "x" and clearLookupError
    // true, the text is set first and then dropped, leaving none.
    if (changes.clearLookupError)
        next.lookupError.reset();
    if (changes.fieldErrors)
        next.fieldErrors = *changes.fieldErrors;
    if (changes.finalApprovalChecked)
        next.finalApprovalChecked = *changes.finalApprovalChecked;
    return next;
}

OrderedJsonObject RegistrationDraftModel::toAutofillJson() const
{
    QVariantList studentList;
    // Students keep their list order, and an empty list still gives a "students" entry.
    for (const StudentRegistrationModel &student : students)
        studentList.append(QVariant::fromValue(student.toJson()));
    OrderedJsonObject json;
    json.insert(QStringLiteral("franchise"), QVariant::fromValue(franchise.toJson()));
    json.insert(QStringLiteral("parent"), QVariant::fromValue(parent.toJson()));
    json.insert(QStringLiteral("students"), studentList);
    return json;
}
