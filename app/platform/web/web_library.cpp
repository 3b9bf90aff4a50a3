// The web library: Qt WebEngine behind App's WebViewBackend, loaded by App on first use.
#include "platform/web/web_view_backend.h"

#include "platform/libraries/app_library.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
class QtWebViewBackend : public WebViewBackend
{
public:
    QWebEngineView *newView(QWidget *parent) override
    {
        auto *view = new QWebEngineView(parent);
        view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        return view;
    }

    QWidget *widget(QWebEngineView *view) override { return view; }

    void onLoad(QWebEngineView *view, QObject *context, std::function<void()> started,
                std::function<void(bool)> finished) override
    {
        QObject::connect(view, &QWebEngineView::loadStarted, context, std::move(started));
        QObject::connect(view, &QWebEngineView::loadFinished, context, std::move(finished));
    }

    void load(QWebEngineView *view, const QUrl &url) override { view->load(url); }

    void reload(QWebEngineView *view) override { view->reload(); }

    QUrl url(const QWebEngineView *view) override { return view->url(); }

    void runJavaScript(QWebEngineView *view, const QString &script,
                       std::function<void(const QVariant &)> done) override
    {
        view->page()->runJavaScript(script, std::move(done));
    }
};
} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrovaWebViewBackend(int version)
{
    return app_library::libraryBackend<WebViewBackend, QtWebViewBackend>(version);
}
