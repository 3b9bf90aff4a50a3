/*
 * Leads a registration through location, parent, students and review, and hands over a draft at
 * the end. Everything lives in one state object: an operation copies it with its changes and
 * passes the copy to replace(), which stores it and signals. Errors are kept in a map under dotted
 * keys such as "parent.name"; an edit clears its own key, and leaving the parent or students step
 * validates that whole step. The franchise lookup is the one asynchronous part, and neither the
 * move to the parent step nor the draft is possible until it has succeeded.
 */
#include "features/family/public/registration/zentaro_registration_flow_controller.h"

#include "core/app_exception.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

const QString ZentaroRegistrationFlowController::kApprovalMessage =
    QStringLiteral("Please confirm that all information is correct before continuing.");

namespace {
const QString kLocationPhone = QStringLiteral("location.phone");
const QString kApproval = QStringLiteral("review.approval");

// Random ids are not reused after a removal, so an error key made for one student cannot come to
// mean another.
QString newStudentId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// For the first student's name this gives "students.student_1.name". The dot after the id matters
// to removeStudent(), which clears errors by that prefix.
QString studentKey(const QString &id, const char *field)
{
    return QStringLiteral("students.") + id + QLatin1Char('.') + QLatin1String(field);
}

// Writes `errors` over `base`.
RegistrationFieldErrors merged(RegistrationFieldErrors base, const RegistrationFieldErrors &errors)
{
    // A key present in both takes the new message, and keys found only in `base` survive. Errors
    // of other steps are therefore kept when one step fails.
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}
} // namespace

// The state is seeded with one student under a fixed id; students added later get random ones.
ZentaroRegistrationFlowController::ZentaroRegistrationFlowController(std::shared_ptr<ZentaroRegistrationRepository> repository,
                                                                     QObject *parent)
    : QObject(parent), m_repository(std::move(repository)),
      m_state(ZentaroRegistrationFlowState::initial(StudentRegistrationModel{QStringLiteral("student_1"), {}, {}, {}}))
{
}

std::optional<QString> ZentaroRegistrationFlowController::validatePhone(const QString &text)
{
    // After an optional plus come one digit and at least seven more digits, spaces or hyphens.
    // "12345678" passes, while "1234567" is one character short. The expression is static so that
    // it is built only once.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9][0-9\\s\\-]{7,}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Phone number is required.");
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("Enter a valid phone number with country code if possible.");
    return std::nullopt;
}

RegistrationFieldErrors ZentaroRegistrationFlowController::validateParent(const ParentRegistrationModel &parent)
{
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    RegistrationFieldErrors errors;
    // Surrounding spaces do not count, so " A " has length 1 and is refused.
    if (parent.name.trimmed().size() < 2)
        errors.insert(QStringLiteral("parent.name"), QStringLiteral("Enter a valid name."));
    if (parent.surname.trimmed().size() < 2)
        errors.insert(QStringLiteral("parent.surname"), QStringLiteral("Enter a valid surname."));
    const QString address = parent.email.trimmed();
    const QString confirmation = parent.confirmEmail.trimmed();
    if (address.isEmpty() || !email.match(address).hasMatch())
        errors.insert(QStringLiteral("parent.email"), QStringLiteral("Enter a valid email address."));
    // The two addresses are compared only when the confirmation is itself well formed, so this key
    // gets a single message. Letter case is ignored in the comparison.
    if (confirmation.isEmpty() || !email.match(confirmation).hasMatch())
        errors.insert(QStringLiteral("parent.confirmEmail"), QStringLiteral("Confirm your email address."));
    else if (address.toLower() != confirmation.toLower())
        errors.insert(QStringLiteral("parent.confirmEmail"), QStringLiteral("Email addresses do not match."));
    // The same phone rule serves the lookup, but the message is filed here under the parent's key
    // and there under the location's key.
    if (const std::optional<QString> phone = validatePhone(parent.phoneNumber))
        errors.insert(QStringLiteral("parent.phoneNumber"), *phone);
    return errors;
}

RegistrationFieldErrors ZentaroRegistrationFlowController::validateStudents(const QList<StudentRegistrationModel> &students)
{
    RegistrationFieldErrors errors;
    // With no student there is no id to build a key from, so the message goes under a key for the
    // whole list.
    if (students.isEmpty()) {
        errors.insert(QStringLiteral("students.global"), QStringLiteral("Add at least one student."));
        return errors;
    }
    for (const StudentRegistrationModel &student : students) {
        if (student.name.trimmed().size() < 2)
            errors.insert(studentKey(student.id, "name"), QStringLiteral("Enter a valid name."));
        if (student.surname.trimmed().size() < 2)
            errors.insert(studentKey(student.id, "surname"), QStringLiteral("Enter a valid surname."));
        if (student.playerLabel.trimmed().isEmpty())
            errors.insert(studentKey(student.id, "playerLabel"), QStringLiteral("Enter a label for this player."));
    }
    return errors;
}

// After construction, all changes to the state pass through here. The new state is stored before
// the signal, so a listener that reads it sees the new values.
void ZentaroRegistrationFlowController::replace(ZentaroRegistrationFlowState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// Works on a copy and leaves the current state as it is. Callers end the prefix with a dot to stay
// within one step or one student.
RegistrationFieldErrors ZentaroRegistrationFlowController::errorsWithout(const QString &prefix) const
{
    RegistrationFieldErrors errors = m_state.fieldErrors;
    errors.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    return errors;
}

void ZentaroRegistrationFlowController::updateParent(ParentRegistrationModel parent, const QString &errorKey,
                                                     bool clearLocationPhoneError)
{
    RegistrationFieldErrors errors = m_state.fieldErrors;
    errors.remove(errorKey);
    // One phone number is checked in two steps under two keys, so editing it has to clear both
    // messages.
    if (clearLocationPhoneError)
        errors.remove(kLocationPhone);
    replace(m_state.copyWith({.parent = std::move(parent), .fieldErrors = std::move(errors)}));
}

void ZentaroRegistrationFlowController::updateParentName(const QString &text)
{
    ParentRegistrationModel parent = m_state.parent;
    parent.name = text;
    updateParent(std::move(parent), QStringLiteral("parent.name"));
}

void ZentaroRegistrationFlowController::updateParentSurname(const QString &text)
{
    ParentRegistrationModel parent = m_state.parent;
    parent.surname = text;
    updateParent(std::move(parent), QStringLiteral("parent.surname"));
}

void ZentaroRegistrationFlowController::updateParentEmail(const QString &text)
{
    ParentRegistrationModel parent = m_state.parent;
    parent.email = text;
    updateParent(std::move(parent), QStringLiteral("parent.email"));
}

void ZentaroRegistrationFlowController::updateParentConfirmEmail(const QString &text)
{
    ParentRegistrationModel parent = m_state.parent;
    parent.confirmEmail = text;
    updateParent(std::move(parent), QStringLiteral("parent.confirmEmail"));
}

void ZentaroRegistrationFlowController::updateParentPhone(const QString &text)
{
    ParentRegistrationModel parent = m_state.parent;
    parent.phoneNumber = text;
    updateParent(std::move(parent), QStringLiteral("parent.phoneNumber"), true);
}

QCoro::Task<> ZentaroRegistrationFlowController::lookupNearestFranchise()
{
    return lookup(std::nullopt);
}

QCoro::Task<> ZentaroRegistrationFlowController::lookupFranchiseNear(RegistrationCoordinates place)
{
    return lookup(place);
}

QCoro::Task<> ZentaroRegistrationFlowController::lookup(std::optional<RegistrationCoordinates> place)
{
    const QString phone = m_state.parent.phoneNumber.trimmed();
    RegistrationFieldErrors errors = m_state.fieldErrors;
    // A bad number ends the lookup before any request is made. The message goes under the location
    // key and the loading flag is not raised.
    if (const std::optional<QString> invalid = validatePhone(phone)) {
        errors.insert(kLocationPhone, *invalid);
        replace(m_state.copyWith({.fieldErrors = std::move(errors), .clearLookupError = true}));
        co_return;
    }
    errors.remove(kLocationPhone);
    // Published before the first suspension, so listeners see the loading state while the request
    // is out.
    replace(m_state.copyWith({.isLookupLoading = true, .fieldErrors = std::move(errors), .clearLookupError = true}));

    // The controller can be destroyed while the coroutine is suspended. The guarded pointer
    // reveals that afterwards, and the shared pointer keeps the repository alive until the call is
    // over. The phone number and coordinates are held by value for the same reason.
    const QPointer<ZentaroRegistrationFlowController> self(this);
    const std::shared_ptr<ZentaroRegistrationRepository> repository = m_repository;
    std::optional<FranchiseLookupResult> found;
    QString failure;
    // Failures are reduced to text here and put into the state only after the check that the
    // controller still exists. A registration failure supplies its own message; any other
    // exception is described after a general sentence.
    try {
        if (place)
            found = co_await repository->lookupFranchiseNear(phone, *place);
        else
            found = co_await repository->lookupNearestFranchise(phone);
    } catch (const ChatBotRegistrationFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Could not determine nearest franchise. ") + describeError(std::current_exception());
    }
    // The flow screen may have closed meanwhile.
    if (!self)
        co_return;
    // On failure no franchise is passed to the change, only the end of loading and the error text.
    if (found)
        replace(m_state.copyWith({.franchise = std::move(found), .isLookupLoading = false, .clearLookupError = true}));
    else
        replace(m_state.copyWith({.isLookupLoading = false, .lookupError = failure}));
}

void ZentaroRegistrationFlowController::goToParentStep()
{
    // Without a franchise the call is ignored and no signal is sent.
    if (!m_state.franchise)
        return;
    replace(m_state.copyWith({.step = RegistrationFlowStep::parent, .fieldErrors = errorsWithout(QStringLiteral("location."))}));
}

bool ZentaroRegistrationFlowController::continueFromParentStep()
{
    // Success clears the errors under "parent." before moving on. Failure stays on the step and
    // adds the new messages to those already held.
    const RegistrationFieldErrors errors = validateParent(m_state.parent);
    if (errors.isEmpty()) {
        replace(m_state.copyWith({.step = RegistrationFlowStep::students, .fieldErrors = errorsWithout(QStringLiteral("parent."))}));
        return true;
    }
    replace(m_state.copyWith({.fieldErrors = merged(m_state.fieldErrors, errors)}));
    return false;
}

void ZentaroRegistrationFlowController::addStudent()
{
    QList<StudentRegistrationModel> students = m_state.students;
    // The number is taken before the append, so with two students present the new one is labelled
    // "Player 3".
    students.append(StudentRegistrationModel{newStudentId(), {}, {}, QStringLiteral("Player %1").arg(students.size() + 1)});
    replace(m_state.copyWith({.students = std::move(students)}));
}

void ZentaroRegistrationFlowController::removeStudent(const QString &id)
{
    // The last student cannot be removed, which keeps the list from becoming empty.
    if (m_state.students.size() <= 1)
        return;
    QList<StudentRegistrationModel> students = m_state.students;
    students.removeIf([&id](const StudentRegistrationModel &student) { return student.id == id; });
    // The closing dot limits the clearing to this student: without it, the prefix for "a1" would
    // also match the errors of "a10".
    replace(m_state.copyWith({.students = std::move(students),
                              .fieldErrors = errorsWithout(QStringLiteral("students.") + id + QLatin1Char('.'))}));
}

void ZentaroRegistrationFlowController::updateStudent(const QString &id,
                                                      const std::function<void(StudentRegistrationModel &)> &change,
                                                      const QString &errorKey)
{
    // The change is applied to a copy, so the current state stays intact until replace(). An id
    // that matches nobody leaves the students unchanged, yet the error key is still removed and
    // the signal still sent.
    QList<StudentRegistrationModel> students;
    for (StudentRegistrationModel student : m_state.students) {
        if (student.id == id)
            change(student);
        students.append(std::move(student));
    }
    RegistrationFieldErrors errors = m_state.fieldErrors;
    errors.remove(errorKey);
    replace(m_state.copyWith({.students = std::move(students), .fieldErrors = std::move(errors)}));
}

void ZentaroRegistrationFlowController::updateStudentName(const QString &id, const QString &text)
{
    // The lambda may hold the text by reference because updateStudent() calls it before returning
    // and does not store it.
    updateStudent(id, [&text](StudentRegistrationModel &student) { student.name = text; }, studentKey(id, "name"));
}

void ZentaroRegistrationFlowController::updateStudentSurname(const QString &id, const QString &text)
{
    updateStudent(id, [&text](StudentRegistrationModel &student) { student.surname = text; }, studentKey(id, "surname"));
}

void ZentaroRegistrationFlowController::updateStudentLabel(const QString &id, const QString &text)
{
    updateStudent(id, [&text](StudentRegistrationModel &student) { student.playerLabel = text; },
                  studentKey(id, "playerLabel"));
}

bool ZentaroRegistrationFlowController::continueFromStudentsStep()
{
    const RegistrationFieldErrors errors = validateStudents(m_state.students);
    if (errors.isEmpty()) {
        // The prefix also covers "students.global", so the message about an empty list goes
        // together with the errors of single students.
        replace(m_state.copyWith({.step = RegistrationFlowStep::review, .fieldErrors = errorsWithout(QStringLiteral("students."))}));
        return true;
    }
    replace(m_state.copyWith({.fieldErrors = merged(m_state.fieldErrors, errors)}));
    return false;
}

void ZentaroRegistrationFlowController::setFinalApproval(bool value)
{
    RegistrationFieldErrors errors = m_state.fieldErrors;
    // Ticking the box removes the reminder, but clearing it does not bring the reminder back. Only
    // canOpenApplicationForm() raises it.
    if (value)
        errors.remove(kApproval);
    replace(m_state.copyWith({.fieldErrors = std::move(errors), .finalApprovalChecked = value}));
}

// Despite reading like a plain question, this changes the state and signals either way, adding or
// removing the approval message. It looks only at the approval; whether a franchise is known is
// left to buildDraft().
bool ZentaroRegistrationFlowController::canOpenApplicationForm()
{
    RegistrationFieldErrors errors = m_state.fieldErrors;
    errors.remove(kApproval);
    if (m_state.finalApprovalChecked) {
        replace(m_state.copyWith({.fieldErrors = std::move(errors)}));
        return true;
    }
    errors.insert(kApproval, kApprovalMessage);
    replace(m_state.copyWith({.fieldErrors = std::move(errors)}));
    return false;
}

// Empty until a lookup has supplied a franchise. The values are taken as they stand, without
// validating them again.
std::optional<RegistrationDraftModel> ZentaroRegistrationFlowController::buildDraft() const
{
    if (!m_state.franchise)
        return std::nullopt;
    return RegistrationDraftModel{*m_state.franchise, m_state.parent, m_state.students};
}

void ZentaroRegistrationFlowController::goBack()
{
    // Moves back exactly one step, without validating and without touching entered values or
    // errors. On the first step nothing changes and no signal is sent.
    switch (m_state.step) {
    case RegistrationFlowStep::location:
        return;
    case RegistrationFlowStep::parent:
        replace(m_state.copyWith({.step = RegistrationFlowStep::location}));
        return;
    case RegistrationFlowStep::students:
        replace(m_state.copyWith({.step = RegistrationFlowStep::parent}));
        return;
    case RegistrationFlowStep::review:
        replace(m_state.copyWith({.step = RegistrationFlowStep::students}));
        return;
    }
}
