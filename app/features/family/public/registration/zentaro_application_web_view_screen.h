#pragma once

#include "features/family/public/registration/registration_models.h"
#include "features/family/public/registration/registration_webview_autofill.h"

#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineView;
class WebViewBackend;

// The franchise's online application form in a web view, filled from the registration draft once
// its first page has loaded. The parent submits it inside the page; the app never does.
class ZentaroApplicationWebViewScreen : public QWidget
{
    Q_OBJECT
public:
    static const QString kAutofillFailed;
    static const QString kNoMatch;

    using ReturnBarBuilder = std::function<QWidget *(QWidget *parent)>;
    // The bottom bar (the return actions, built by the screens layer); none until set.
    static void setReturnBarBuilder(ReturnBarBuilder builder);

    explicit ZentaroApplicationWebViewScreen(RegistrationDraftModel draft, QWidget *parent = nullptr);
    ~ZentaroApplicationWebViewScreen() override;

    QWebEngineView *webView() const { return m_view; }
    bool isLoading() const { return m_loading; }
    bool isAutofillRunning() const { return m_running; }
    bool autofillAttempted() const { return m_attempted; }
    const std::optional<AutofillExecutionResult> &result() const { return m_result; }
    const std::optional<QString> &error() const { return m_error; }
    // An error, or a result with nothing filled.
    bool showsFallback() const;

    // The details sheet's lines and the text "Copy all" puts on the clipboard.
    QStringList detailLines() const;
    QByteArray copyAllText() const;

Q_SIGNALS:
    // The state shown changed (loading, autofill running, result or error).
    void stateChanged();

private:
    void pageStarted();
    void pageFinished();
    void runAutofill();
    void reloadAndRetryAutofill();
    void showDetailsSheet();
    void copyAllDetails();
    void refresh();

    RegistrationDraftModel m_draft;
    WebViewBackend *m_web = nullptr;
    QWebEngineView *m_view = nullptr;
    QProgressBar *m_progress = nullptr;
    QFrame *m_notice = nullptr;
    QLabel *m_noticeIcon = nullptr;
    QLabel *m_noticeText = nullptr;
    QPushButton *m_details = nullptr;
    QPushButton *m_copyAll = nullptr;
    bool m_loading = true;
    bool m_running = false;
    bool m_attempted = false;
    bool m_closing = false;
    std::optional<AutofillExecutionResult> m_result;
    std::optional<QString> m_error;
};
