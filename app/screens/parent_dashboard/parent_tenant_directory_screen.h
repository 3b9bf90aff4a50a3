#pragma once

#include "features/family/public/parent_dashboard/parent_tenant_service.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class KestrovaShell;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Signs the parent in to one provider of the directory: the provider account's e-mail and password,
// then ParentTenantService::connect. Closes with Accepted once connected; "cancel" and the back move
// close it with Rejected, except while a connection runs. The password leaves the editor when the
// dialog closes and is never logged.
class ParentTenantConnectDialog : public QDialog
{
    Q_OBJECT
public:
    ParentTenantConnectDialog(ParentTenantService service, QJsonObject entry, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString error() const;
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The message for a failed connect: the "error" text of an error answer's JSON object, else
    // "worlds.connectFailed".
    static QString failureMessage(std::exception_ptr error, const QString &fallback);

    void reject() override;

Q_SIGNALS:
    // A submit ended (sent or refused before sending) and the dialog shows its outcome.
    void submitSettled();

private:
    QCoro::Task<> submit();
    void setBusy(bool busy);
    void setError(const QString &error);
    void retranslate();

    ParentTenantService m_service;
    QJsonObject m_entry;
    bool m_busy = false;
    QString m_errorKey;
    QString m_errorText;
    QLabel *m_title;
    QLabel *m_account;
    QLabel *m_emailLabel;
    QLineEdit *m_email;
    QLabel *m_passwordLabel;
    QLineEdit *m_password;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_submit;
};

// One provider of the directory: its mark, name and state line; the chevron and the tap only when
// the provider can be connected.
class ParentTenantDirectoryEntry : public QAbstractButton
{
    Q_OBJECT
public:
    ParentTenantDirectoryEntry(const QJsonObject &entry, const QString &line, std::function<void()> onTap,
                               QWidget *parent = nullptr);

    bool showsChevron() const { return m_chevron != nullptr; }
    QString line() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_line;
    QLabel *m_chevron = nullptr;
};

// The providers a parent may connect to, from the gateway's directory. A provider that can be
// connected opens the sign-in dialog; once connected the page closes with true, and leaving it
// closes it with nothing. A failed reload keeps the entries and shows "worlds.connectError".
class ParentTenantDirectoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ParentTenantDirectoryScreen(ParentTenantService service, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The load's error message; empty when the last load succeeded.
    QString error() const;
    const QList<QJsonObject> &entries() const { return m_entries; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The dialog now open, if any.
    ParentTenantConnectDialog *openDialog() const { return m_dialog; }

    // The directory again: the entries on success, the error (and the entries kept) on failure.
    QCoro::Task<> load();
    // The sign-in dialog for one provider; true closes the page with true.
    QCoro::Task<> connectTo(QJsonObject entry);

    // A flag of an entry counts only when it is exactly true.
    static bool flag(const QJsonObject &entry, const char *key);
    // "worlds.connected", "worlds.existing" or "worlds.notAvailable".
    static QString lineKey(const QJsonObject &entry);

    // How long the editors outlive the closed dialog.
    static constexpr int kEditorRelease = 300;

Q_SIGNALS:
    void loadSettled();

private:
    void rebuild();
    void setLoading(bool loading);

    ParentTenantService m_service;
    QList<QJsonObject> m_entries;
    bool m_loading = true;
    QString m_error;
    QString m_language;
    int m_generation = 0;
    QVBoxLayout *m_frame;
    KestrovaShell *m_shell = nullptr;
    QToolButton *m_refresh = nullptr;
    QPointer<ParentTenantConnectDialog> m_dialog;
};

// Opens the directory from `context` with `service`: once a provider is connected and `context` is
// still shown, signs the app in again through the gateway bootstrap; otherwise `restoreTenantContext`.
QCoro::Task<> openParentTenantDirectory(QPointer<QWidget> context, ParentTenantService service,
                                        std::function<void()> restoreTenantContext);
