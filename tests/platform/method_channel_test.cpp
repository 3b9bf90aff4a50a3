/*
 * Checks how a call travels over a method channel: the bus hands it to the handler set under the
 * channel's name, and the handler's result or exception comes back through the awaited task. The
 * tests use a bus of their own and run the coroutine to its end with awaitTask.
 */
#include "await_task.h"
#include "test_environment.h"

#include "platform/method_channel.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

class MethodChannelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replyReachesTheCaller()
    {
        MethodChannelBus bus;
        bus.setHandler(QStringLiteral("demo/echo"), [](MethodCall call) -> QCoro::Task<QVariant> {
            // Suspending first means that the reply has to arrive through the event loop.
            co_await QCoro::sleepFor(1ms);
            co_return QVariantMap{{QStringLiteral("method"), call.method}, {QStringLiteral("args"), call.arguments}};
        });
        const QVariantMap reply =
            awaitTask(MethodChannel(QStringLiteral("demo/echo"), &bus).invokeMethod(QStringLiteral("ping"), QByteArray("abc")))
                .toMap();
        QCOMPARE(reply.value(QStringLiteral("method")).toString(), QStringLiteral("ping"));
        QCOMPARE(reply.value(QStringLiteral("args")).toByteArray(), QByteArray("abc"));
    }

    void handlerErrorReachesTheCaller()
    {
        MethodChannelBus bus;
        bus.setHandler(QStringLiteral("demo/fail"), [](MethodCall) -> QCoro::Task<QVariant> {
            throw PlatformException(QStringLiteral("updater_unavailable"), QStringLiteral("Updater unavailable"));
            // Not reached, but it makes the lambda a coroutine: the exception is then kept in the
            // task instead of leaving the handler call directly.
            co_return QVariant();
        });
        try {
            awaitTask(MethodChannel(QStringLiteral("demo/fail"), &bus).invokeMethod(QStringLiteral("check")));
            QFAIL("expected an error");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("updater_unavailable"));
            QCOMPARE(e.message(), QStringLiteral("Updater unavailable"));
        }
    }

    void missingHandlerOrBusIsNotImplemented()
    {
        MethodChannelBus bus;
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 awaitTask(MethodChannel(QStringLiteral("nobody"), &bus).invokeMethod(QStringLiteral("x"))));
        // With no current bus, a channel built without one has nowhere to send the call.
        MethodChannelBus::setCurrent(nullptr);
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 awaitTask(MethodChannel(QStringLiteral("nobody")).invokeMethod(QStringLiteral("x"))));
    }

    void handlerNeverRunsInsideTheCallersFrame()
    {
        MethodChannelBus bus;
        bool ran = false;
        bus.setHandler(QStringLiteral("demo/sync"), [&ran](MethodCall) -> QCoro::Task<QVariant> {
            ran = true;
            co_return QVariant(1);
        });
        // A QCoro task starts running when its coroutine is called, so a bus that called the
        // handler at once would have set ran before returning here.
        auto task = bus.invokeMethod(QStringLiteral("demo/sync"), QStringLiteral("m"));
        QVERIFY(!ran);
        QCOMPARE(awaitTask(std::move(task)).toInt(), 1);
        QVERIFY(ran);
    }
};

KESTROVA_GUILESS_TEST_MAIN(MethodChannelTest)
#include "method_channel_test.moc"
