/*
 * Puts a static function in place of Qt's process-wide message handler, collects each line in a
 * static list under a mutex, and passes it on to the handler that was there before. Because the
 * list and the chained handler are static, captures share them, so keep one alive at a time.
 */
#include "log_capture.h"

#include <QMutex>
#include <QStringList>

namespace {
QMutex s_mutex;
QList<LogCapture::Line> s_lines;
QtMessageHandler s_chain = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&s_mutex);
    s_lines.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    s_chain = m_previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&s_mutex);
    s_chain = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler chain = nullptr;
    {
        QMutexLocker lock(&s_mutex);
        s_lines.append({type, QString::fromUtf8(context.category ? context.category : ""), message});
        // The pointer is copied under the lock but called after its release, so slow printing does
        // not block threads that read the lines.
        chain = s_chain;
    }
    if (chain)
        chain(type, context, message);
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&s_mutex);
    return s_lines;
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const Line &line : lines())
        out.append(line.message);
    return out;
}

int LogCapture::count(const QString &text) const
{
    int n = 0;
    for (const Line &line : lines())
        n += line.message.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&s_mutex);
    s_lines.clear();
}
