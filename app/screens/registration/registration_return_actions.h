#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

// The bar under the franchise's application form: how the registration goes on, and the way to
// sign in once the franchise has confirmed it.
class RegistrationReturnActions : public QWidget
{
    Q_OBJECT
public:
    // The pages the bar opens; each waits until its page closes. The defaults: the sign-in screen
    // on its sign-in tab with the centre account, and the gateway bootstrap. The Vuvivovo Dereds
    // directory has no default until its screen exists: without one, the sign-in fails with the
    // bar's snack bar.
    struct Pages
    {
        std::function<QCoro::Task<>(QWidget *page)> signIn;
        std::function<QCoro::Task<bool>(QWidget *page)> directory;
        std::function<QCoro::Task<>(QWidget *page)> bootstrap;
    };

    static const QString kFailed;

    explicit RegistrationReturnActions(QWidget *parent = nullptr);
    RegistrationReturnActions(Pages pages, QWidget *parent);

    bool isBusy() const { return m_busy; }

    // The pages of every bar made from now on (tests; the app keeps the defaults).
    static void setDefaultPagesForTesting(Pages pages);
    // Makes this bar the application form's bottom bar.
    static void registerAsApplicationFormBar();

private:
    void signIn();
    static QCoro::Task<> runSignIn(QPointer<RegistrationReturnActions> self, Pages pages);
    void setBusy(bool busy);

    Pages m_pages;
    QPushButton *m_button = nullptr;
    bool m_busy = false;
};
