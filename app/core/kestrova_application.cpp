#include "core/kestrova_application.h"

#include "core/error_zone.h"

KestrovaApplication::KestrovaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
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
