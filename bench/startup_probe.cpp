// Loaded by bench_startup into each program it starts (LD_PRELOAD), so the programs run unchanged:
// it watches their paints and leaves in a result file the moment of the first frame, and, when
// asked, the first moment the sign-in form's e-mail field accepts a typed key, each with the peak
// resident memory and processor time so far. It then ends the process at once: tearing down is
// not part of start-up.
#include "startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Peak resident set size of this process so far, in KiB (VmHWM); 0 when unknown.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Processor time of this process so far, every thread, user and system, in microseconds.
qint64 processorTimeUs()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

QStringList listFrom(const char *variable)
{
    return qEnvironmentVariable(variable).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

class StartupProbe : public QObject
{
public:
    StartupProbe(QObject *parent)
        : QObject(parent), m_frameOf(listFrom(startup_probe::kFrameOfVariable)),
          m_field(qEnvironmentVariable(startup_probe::kInputFieldVariable)),
          m_result(std::fopen(qgetenv(startup_probe::kResultFileVariable).constData(), "w"))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || m_queued)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!m_framed && !isFrame(widget))
            return false;
        // Measured on the next turn of the event loop, once the painted frame has been shown.
        m_queued = true;
        QMetaObject::invokeMethod(this, [this] { afterPaint(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool isFrame(QWidget *painted) const
    {
        if (m_frameOf.isEmpty())
            return painted->window()->isVisible();
        for (QWidget *widget = painted; widget; widget = widget->parentWidget()) {
            if (m_frameOf.contains(widget->objectName()))
                return true;
        }
        return false;
    }

    void afterPaint()
    {
        m_queued = false;
        if (!m_framed) {
            m_framed = true;
            record("frame");
            if (m_field.isEmpty())
                finish();
        }
        if (acceptsKey()) {
            record("ready");
            finish();
        }
    }

    // Types one key into the field, as a person would once the form shows.
    bool acceptsKey() const
    {
        QLineEdit *field = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!field && window->isVisible())
                field = window->findChild<QLineEdit *>(m_field);
        }
        if (!field || !field->isVisible() || !field->isEnabled() || field->isReadOnly())
            return false;
        const QString before = field->text();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        QCoreApplication::sendEvent(field, &release);
        return field->text() != before;
    }

    void record(const char *what)
    {
        const qint64 now = startup_probe::monotonicNs();
        if (m_result)
            std::fprintf(m_result, "%s %lld %lld %lld\n", what, static_cast<long long>(now),
                         static_cast<long long>(peakResidentKb()), static_cast<long long>(processorTimeUs()));
    }

    void finish()
    {
        const int status = m_result && std::fclose(m_result) == 0 ? 0 : 3;
        m_result = nullptr;
        std::fflush(stderr);
        ::_exit(status);
    }

    const QStringList m_frameOf;
    const QString m_field;
    FILE *m_result;
    bool m_framed = false;
    bool m_queued = false;
};

void installProbe()
{
    if (qEnvironmentVariableIsEmpty(startup_probe::kResultFileVariable))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new StartupProbe(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
