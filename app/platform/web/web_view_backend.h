#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QObject;
class QWebEngineView;
class QWidget;

// Web pages inside the program (Qt WebEngine, the Chromium engine) go through the web library
// (platform/web/web_library.cpp), which App loads on first use: mapping and binding the engine's
// libraries at every start would cost more than the rest of the sign-in screen's loading.
// The engine wants Qt::AA_ShareOpenGLContexts set before the application object is made.
class WebViewBackend
{
public:
    virtual ~WebViewBackend() = default;

    // A view with JavaScript on, owned by `parent`.
    virtual QWebEngineView *newView(QWidget *parent) = 0;
    // The view as a widget, for layouts.
    virtual QWidget *widget(QWebEngineView *view) = 0;
    // Calls `started` and `finished` (in `context`) as the view starts and finishes loading a page.
    virtual void onLoad(QWebEngineView *view, QObject *context, std::function<void()> started,
                        std::function<void(bool ok)> finished) = 0;
    virtual void load(QWebEngineView *view, const QUrl &url) = 0;
    virtual void reload(QWebEngineView *view) = 0;
    virtual QUrl url(const QWebEngineView *view) = 0;
    // Runs `script` in the shown page; `done` receives its result (invalid when it failed).
    virtual void runJavaScript(QWebEngineView *view, const QString &script,
                               std::function<void(const QVariant &)> done) = 0;

    // The web library's backend, loaded on the first call (GUI thread); null, with a warning logged
    // once, when it cannot be loaded.
    static WebViewBackend *instance();
    // What a screen shows where a web page would be when the library cannot be loaded.
    static QString unavailableText();
};

inline constexpr char kWebLibraryEntry[] = "kestrovaWebViewBackend";
inline constexpr char kWebLibraryName[] = "kestrova_web";
