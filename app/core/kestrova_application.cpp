#include "core/kestrova_application.h"

#include "core/error_zone.h"

namespace {
// Qt Multimedia picks its backend once, when the first media object is made. On Linux its
// default (GStreamer) depends on whichever GStreamer plugins the machine has and fails without
// them; the FFmpeg backend ships with Qt Multimedia itself. An explicit QT_MEDIA_BACKEND wins.
void preferSelfContainedMediaBackend()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
}
} // namespace

KestrovaApplication::KestrovaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    prepare();
}

void KestrovaApplication::prepare()
{
    preferSelfContainedMediaBackend();
    setApplicationName(QStringLiteral("Kestrova"));
    setOrganizationName(QStringLiteral("Kestrova"));
    setApplicationDisplayName(QStringLiteral("Kestrova"));
}

bool KestrovaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorZone::handle(std::current_exception());
        return false;
    }
}

#include "moc_kestrova_application.cpp"
