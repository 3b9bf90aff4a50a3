#pragma once

#include "features/family/public/registration/zentaro_registration_flow_controller.h"

#include "data/models/centre_vm.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The four views of the registration flow. They hold no state of their own: each shows the flow
// state it is given and passes entries and presses to the controller.

// An error label under a field, named "error_<key>", hidden while the key has no error.
QLabel *registrationErrorLabel(const QString &key, QWidget *parent);
void showRegistrationError(QLabel *label, const std::optional<QString> &message);
// Sets a field's text only where it differs from `text`, cursor at the end.
void syncRegistrationField(QLineEdit *field, const QString &text);

class LocationLookupStep : public QWidget
{
    Q_OBJECT
public:
    LocationLookupStep(ZentaroRegistrationFlowController *controller, QWidget *parent = nullptr);
    // Places the shared phone field on this step.
    void adoptPhone(QLineEdit *phone);
    void render(const ZentaroRegistrationFlowState &state);

    // The centres of the directory with a place to look up from, once read.
    const QList<CentreVm> &directory() const { return m_directory; }

private:
    // Reads the centre directory for the person to choose from where the lookup failed.
    QCoro::Task<> loadDirectory();
    void renderDirectory();
    void useChosenCentre();

    ZentaroRegistrationFlowController *m_controller;
    QList<CentreVm> m_directory;
    bool m_directoryLoading = false;
    bool m_directoryRead = false;
    bool m_lookupFailed = false;
    QWidget *m_chooser = nullptr;
    QPushButton *m_chooseCentre = nullptr;
    QComboBox *m_centres = nullptr;
    QPushButton *m_useCentre = nullptr;
    QLabel *m_directoryNote = nullptr;
    QVBoxLayout *m_phoneSlot = nullptr;
    QLabel *m_phoneError = nullptr;
    QPushButton *m_lookup = nullptr;
    QProgressBar *m_spinner = nullptr;
    QLabel *m_lookupError = nullptr;
    QWidget *m_found = nullptr;
    QLabel *m_foundName = nullptr;
    QLabel *m_foundUrl = nullptr;
    QPushButton *m_continue = nullptr;
};

class ParentDetailsStep : public QWidget
{
    Q_OBJECT
public:
    // `fields`: name, surname, e-mail, confirmation, phone.
    ParentDetailsStep(ZentaroRegistrationFlowController *controller, const QList<QLineEdit *> &fields, QWidget *parent = nullptr);
    void adoptPhone(QLineEdit *phone);
    void render(const ZentaroRegistrationFlowState &state);

private:
    QVBoxLayout *m_phoneSlot = nullptr;
    QHash<QString, QLabel *> m_errors;
};

class StudentsStep : public QWidget
{
    Q_OBJECT
public:
    StudentsStep(ZentaroRegistrationFlowController *controller, QWidget *parent = nullptr);
    void render(const ZentaroRegistrationFlowState &state);

private:
    struct Card
    {
        QWidget *frame = nullptr;
        QLabel *title = nullptr;
        QPushButton *remove = nullptr;
        QLabel *nameError = nullptr;
        QLabel *surnameError = nullptr;
        QLabel *labelError = nullptr;
    };
    Card makeCard(const StudentRegistrationModel &student);

    ZentaroRegistrationFlowController *m_controller;
    QLabel *m_globalError = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QHash<QString, Card> m_byId;
};

class ReviewStep : public QWidget
{
    Q_OBJECT
public:
    ReviewStep(ZentaroRegistrationFlowController *controller, QWidget *parent = nullptr);
    void render(const ZentaroRegistrationFlowState &state);

Q_SIGNALS:
    void openApplicationForm();

private:
    ZentaroRegistrationFlowController *m_controller;
    QWidget *m_missing = nullptr;
    QWidget *m_review = nullptr;
    QLabel *m_franchiseName = nullptr;
    QLabel *m_franchiseUrl = nullptr;
    QLabel *m_parentName = nullptr;
    QLabel *m_parentEmail = nullptr;
    QLabel *m_parentPhone = nullptr;
    QVBoxLayout *m_studentRows = nullptr;
    QCheckBox *m_approval = nullptr;
    QLabel *m_approvalError = nullptr;
};
