#include "platform/web/web_view_backend.h"

#include "platform/libraries/app_library.h"

WebViewBackend *WebViewBackend::instance()
{
    static WebViewBackend *const backend = static_cast<WebViewBackend *>(
        app_library::loadOrWarn(QLatin1StringView(kWebLibraryName), kWebLibraryEntry, "web pages cannot be shown"));
    return backend;
}

QString WebViewBackend::unavailableText()
{
    return QStringLiteral("Web pages cannot be shown: a part of the program is missing. Please reinstall Kestrova.");
}
