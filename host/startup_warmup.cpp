#include "startup_warmup.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QLibrary>
#include <QPainter>
#include <QSqlDatabase>

namespace {
// Images the sign-in form shows as soon as the check of a saved sign-in ends.
constexpr const char *kSignInImages[] = {
    ":/assets/images/login_brand.png",
    ":/assets/images/icons/sparkle.svg",
    ":/assets/images/icons/support.svg",
};

// fontconfig reads its configuration files and font cache once per process, at its first use;
// Qt's font database starts with it. The library is already loaded with Qt's GUI module.
void loadFontConfiguration()
{
    using InitFunction = int (*)();
    QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
    if (auto init = reinterpret_cast<InitFunction>(fontconfig.resolve("FcInit")))
        init();
}

// Loads the SQLite driver plug-in the database worker opens the file with.
void loadSqlDriver()
{
    const QString name = QStringLiteral("startup-warmup");
    {
        QSqlDatabase driver = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    }
    QSqlDatabase::removeDatabase(name);
}

void readyFontsAndImages()
{
    // The font database is shared by every thread; laying out a line also readies the shaper
    // and the default font's file.
    QFontDatabase::families();
    QImage scratch(64, 32, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        QFont bold;
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(scratch.rect(), QStringLiteral("Kestrova"));
    }
    QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("Kestrova"));

    // The list of image plug-ins and the ones these images need (the SVG reader brings Qt SVG).
    for (const char *path : kSignInImages)
        QImageReader(QString::fromLatin1(path)).read();
}
} // namespace

StartupWarmup::StartupWarmup() = default;

StartupWarmup::~StartupWarmup()
{
    finish();
}

void StartupWarmup::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("startup-warmup"));
    m_thread->start();
}

void StartupWarmup::applicationReady()
{
    m_applicationReady.release();
}

void StartupWarmup::finish()
{
    if (!m_thread)
        return;
    m_abandoned = true;
    m_applicationReady.release();
    m_thread->wait();
    m_thread.reset();
}

void StartupWarmup::run()
{
    loadFontConfiguration();

    m_applicationReady.acquire();
    if (m_abandoned)
        return;
    loadSqlDriver();
    readyFontsAndImages();
}
