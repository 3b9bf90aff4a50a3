#pragma once

#include "features/family/public/registration/registration_models.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The registration flow's state machine: one state, replaced on every change (stateChanged), with
// the validation rules and the step guards. Made by the flow screen and discarded with it; a
// lookup that ends after that touches nothing. No operation throws.
class ZentaroRegistrationFlowController : public QObject
{
    Q_OBJECT
public:
    static const QString kApprovalMessage;

    explicit ZentaroRegistrationFlowController(std::shared_ptr<ZentaroRegistrationRepository> repository,
                                               QObject *parent = nullptr);

    const ZentaroRegistrationFlowState &state() const { return m_state; }

    void updateParentName(const QString &text);
    void updateParentSurname(const QString &text);
    void updateParentEmail(const QString &text);
    void updateParentConfirmEmail(const QString &text);
    void updateParentPhone(const QString &text);

    // Validates the phone, then asks the repository; the outcome goes into the state current when
    // it arrives (a failure keeps an earlier franchise).
    QCoro::Task<> lookupNearestFranchise();
    // The same lookup from a place the person chose where the device's location could not serve.
    QCoro::Task<> lookupFranchiseNear(RegistrationCoordinates place);
    void goToParentStep();
    bool continueFromParentStep();

    void addStudent();
    void removeStudent(const QString &id);
    void updateStudentName(const QString &id, const QString &text);
    void updateStudentSurname(const QString &id, const QString &text);
    void updateStudentLabel(const QString &id, const QString &text);
    bool continueFromStudentsStep();

    void setFinalApproval(bool value);
    bool canOpenApplicationForm();
    std::optional<RegistrationDraftModel> buildDraft() const;
    void goBack();

    // The phone rule's message, or none when the trimmed text is valid.
    static std::optional<QString> validatePhone(const QString &text);
    static RegistrationFieldErrors validateParent(const ParentRegistrationModel &parent);
    static RegistrationFieldErrors validateStudents(const QList<StudentRegistrationModel> &students);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> lookup(std::optional<RegistrationCoordinates> place);
    void replace(ZentaroRegistrationFlowState state);
    void updateParent(ParentRegistrationModel parent, const QString &errorKey, bool clearLocationPhoneError = false);
    void updateStudent(const QString &id, const std::function<void(StudentRegistrationModel &)> &change,
                       const QString &errorKey);
    // The state's error map without every key that starts with `prefix`.
    RegistrationFieldErrors errorsWithout(const QString &prefix) const;

    std::shared_ptr<ZentaroRegistrationRepository> m_repository;
    ZentaroRegistrationFlowState m_state;
};
