#include "main_host_window.h"

#include "host_logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

MainHostWindow::MainHostWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(kDefaultSize);
    setMinimumSize(kMinimumSize);
    restoreKeptGeometry();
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
    if (!kept.isValid())
        return;
    const auto decoded =
        QByteArray::fromBase64Encoding(kept.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !decoded.decoded.isEmpty() && restoreGeometry(decoded.decoded)) {
        qCInfo(lcHost).noquote() << "🪟 [host] window geometry restored";
        return;
    }
    resize(kDefaultSize);
    settings.remove(QString::fromLatin1(kGeometryKey));
    qCWarning(lcHost).noquote() << "🪟 [host] window geometry reset (unreadable)";
}

void MainHostWindow::keepGeometry()
{
    if (!m_keepsGeometry)
        return;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kGeometryKey), QString::fromLatin1(saveGeometry().toBase64()));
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
