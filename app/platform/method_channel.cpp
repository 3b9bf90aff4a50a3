#include "platform/method_channel.h"

#include "core/async.h"
#include "core/logging.h"

namespace {
QPointer<MethodChannelBus> s_currentBus;
}

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : AppException(std::move(message)), m_code(std::move(code)), m_details(std::move(details))
{
}

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(%1, %2)").arg(m_code, message());
}

MissingPluginException::MissingPluginException(const QString &channel, const QString &method)
    : AppException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel))
{
}

MethodChannelBus::MethodChannelBus(QObject *parent) : QObject(parent) {}

MethodChannelBus *MethodChannelBus::current()
{
    return s_currentBus.data();
}

void MethodChannelBus::setCurrent(MethodChannelBus *bus)
{
    s_currentBus = bus;
}

void MethodChannelBus::setHandler(const QString &channel, Handler handler)
{
    m_handlers.insert(channel, std::move(handler));
}

void MethodChannelBus::removeHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool MethodChannelBus::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

QCoro::Task<QVariant> MethodChannelBus::invokeMethod(QString channel, QString method, QVariant arguments)
{
    QPointer<MethodChannelBus> self(this);
    co_await yieldToEventLoop();
    if (!self || !self->m_handlers.contains(channel))
        throw MissingPluginException(channel, method);
    // Copy: the handler may replace itself while it runs.
    Handler handler = self->m_handlers.value(channel);
    co_return co_await handler(MethodCall{method, arguments});
}

MethodChannel::MethodChannel(QString name, MethodChannelBus *bus)
    : m_name(std::move(name)), m_bus(bus ? bus : MethodChannelBus::current())
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    if (!m_bus)
        throw MissingPluginException(m_name, method);
    co_return co_await m_bus->invokeMethod(m_name, std::move(method), std::move(arguments));
}

void MethodChannel::notImplemented(const QString &channel, const QString &method)
{
    throw MissingPluginException(channel, method);
}

#include "moc_method_channel.cpp"
