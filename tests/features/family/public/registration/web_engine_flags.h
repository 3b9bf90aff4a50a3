#pragma once

#include <QCoreApplication>

// The web engine runs offscreen as root in CI: no sandbox, no GPU. Set before the application
// is made, by every test executable that includes this.
inline const bool kRegistrationWebEngineFlags = [] {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();
