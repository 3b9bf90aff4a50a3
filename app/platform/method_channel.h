#pragma once

#include "core/app_exception.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

// A call on a named channel: the method and its arguments (maps, lists, bytes, text, numbers).
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The failure a channel handler reports to its caller.
class PlatformException : public AppException
{
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const QString &code() const { return m_code; }
    const QVariant &details() const { return m_details; }
    QString toString() const override;

private:
    QString m_code;
    QVariant m_details;
};

// No handler serves this channel or method.
class MissingPluginException : public AppException
{
public:
    MissingPluginException(const QString &channel, const QString &method);
    QString toString() const override { return QStringLiteral("MissingPluginException(") + message() + QLatin1Char(')'); }
};

// In-process bus between the host and the app: a channel name + method + arguments reach the
// handler the host registered, and the reply (or error) comes back to the awaiting caller.
class MethodChannelBus : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<QVariant>(MethodCall)>;

    explicit MethodChannelBus(QObject *parent = nullptr);

    // The bus the app calls through (the one handed to the app's entry); may be null.
    static MethodChannelBus *current();
    static void setCurrent(MethodChannelBus *bus);

    void setHandler(const QString &channel, Handler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    // Fails with MissingPluginException when nobody serves the channel or the method, or with
    // the handler's PlatformException. The handler never runs inside the caller's stack frame.
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant arguments = {});

private:
    QHash<QString, Handler> m_handlers;
};

// One named channel on a bus, as the Parts' code calls it.
class MethodChannel
{
public:
    explicit MethodChannel(QString name, MethodChannelBus *bus = nullptr);
    const QString &name() const { return m_name; }
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    // For handlers: the standard "method not served" answer.
    [[noreturn]] static void notImplemented(const QString &channel, const QString &method);

private:
    QString m_name;
    QPointer<MethodChannelBus> m_bus;
};
