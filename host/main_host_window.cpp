/*
 * Keeps the main window's place and size between runs in an INI file. Construction applies the
 * default size, then the kept geometry, then fits the result to the screen, so a place kept from a
 * larger display is still pulled into view. Closing the window and quitting the application both
 * save through the same method.
 */
#include "main_host_window.h"

#include "host_logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

MainHostWindow::MainHostWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(kDefaultSize);
    setMinimumSize(kMinimumSize);
    restoreKeptGeometry();
    fitToScreen();
    // Quitting without closing the window sends no close event here, so the geometry is saved on
    // this signal too. The application object must therefore exist before the window.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainHostWindow::keepGeometry);
}

QString MainHostWindow::settingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("host_window.ini"));
}

void MainHostWindow::restoreKeptGeometry()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    const QVariant kept = settings.value(QString::fromLatin1(kGeometryKey));
    // Nothing kept yet, as on a first start: the default size stays and no warning is logged.
    if (!kept.isValid())
        return;
    const auto decoded =
        QByteArray::fromBase64Encoding(kept.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !decoded.decoded.isEmpty() && restoreGeometry(decoded.decoded)) {
        qCInfo(lcHost).noquote() << "🪟 [host] window geometry restored";
        return;
    }
    // Dropping the unreadable value keeps the next start from failing on it again.
    resize(kDefaultSize);
    settings.remove(QString::fromLatin1(kGeometryKey));
    qCWarning(lcHost).noquote() << "🪟 [host] window geometry reset (unreadable)";
}

// A placed 1280×800 window at (1000, 500) on an available 1920×1080 area at (0, 0) moves to (640,
// 280). QRect's right() and bottom() are the last pixel inside, hence the + 1. Bounding the size
// first keeps each upper limit from falling below the lower one, which std::clamp requires.
QRect MainHostWindow::fittedGeometry(const QRect &window, bool placed, const QRect &available)
{
    const QSize size = window.size().boundedTo(available.size());
    const bool shrunk = size != window.size();
    // Without a kept place the window manager places the window, unless it had to shrink.
    if (!shrunk && !placed)
        return window;
    QPoint place = placed ? window.topLeft() : available.topLeft();
    place.setX(std::clamp(place.x(), available.left(), available.right() - size.width() + 1));
    place.setY(std::clamp(place.y(), available.top(), available.bottom() - size.height() + 1));
    return {place, size};
}

void MainHostWindow::fitToScreen()
{
    // The offscreen platform's screen is a fixed stand-in, not a display anyone sees: the window
    // keeps its own size there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty())
        return;
    // Device-independent pixels: at a scale factor of 2 a 1920×1080 screen is 960×540 of them.
    const QRect available = screen->availableGeometry();
    // Lowered before the resize below, since a minimum larger than the available area would stop
    // the window from shrinking to fit.
    setMinimumSize(kMinimumSize.boundedTo(available.size()));
    if (isMaximized() || isFullScreen())
        return;
    const QRect fitted = fittedGeometry(geometry(), testAttribute(Qt::WA_Moved), available);
    if (fitted == geometry())
        return;
    if (fitted.size() != size())
        qCInfo(lcHost).noquote() << "🪟 [host] window fitted to the screen:" << fitted.width() << "×" << fitted.height();
    setGeometry(fitted);
}

void MainHostWindow::keepGeometry()
{
    // HostShell switches this off when the application fails to load, so closing the failure page
    // writes nothing.
    if (!m_keepsGeometry)
        return;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kGeometryKey), QString::fromLatin1(saveGeometry().toBase64()));
    // Writes now, so that status() reports a failed write. Closing and quitting both come here,
    // hence the flag that limits the warning to one.
    settings.sync();
    if (settings.status() != QSettings::NoError && !m_writeFailureLogged) {
        m_writeFailureLogged = true;
        qCWarning(lcHost).noquote() << "⚠️ [host] the window's place and size could not be kept in" << settingsFile();
    }
}

void MainHostWindow::closeEvent(QCloseEvent *event)
{
    keepGeometry();
    QMainWindow::closeEvent(event);
}
