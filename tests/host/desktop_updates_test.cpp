/*
 * Tests the desktop update check from both ends: the host's replies on the update channel, and the
 * screen and controller that send the check and show its outcome. HostSide supplies a bus with a
 * chosen answer, openScreen puts a screen on a bus, and the tests click its button and read its
 * labels by object name. Replies and version reads are coroutines, so most results are polled
 * while the event loop runs. Where a test must look at the time in between, a SharedResult holds
 * the answer back until the test completes or fails it.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "desktop_updater.h"
#include "host_main.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "platform/method_channel.h"
#include "platform/package_info.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"
#include "screens/desktop_updates_screen.h"
#include "screens/desktop_updates_screen_controller.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kChannel = QStringLiteral("kestrova/desktop-updates");

// The host takes ownership of its updater, so the count lives in a shared integer that the test
// can still read through HostSide.
class RecordingUpdater : public DesktopUpdater
{
public:
    explicit RecordingUpdater(std::shared_ptr<int> calls) : m_calls(std::move(calls)) {}
    void checkForUpdates() override { ++*m_calls; }

private:
    std::shared_ptr<int> m_calls;
};

// How the host side answers the screen's check.
enum class Answer { noHandler, notImplemented, hostError, opened, hostWithoutUpdater, hostWithUpdater };

// The bus the screen talks to, with the answer a row asks for.
struct HostSide
{
    // The members are initialised before this body runs, so the window and the counter already
    // exist when a host is built from them.
    explicit HostSide(Answer answer)
    {
        switch (answer) {
        case Answer::noHandler:
            break;
        case Answer::notImplemented:
            bus.setHandler(kChannel, [](MethodCall call) -> QCoro::Task<QVariant> {
                MethodChannel::notImplemented(QStringLiteral("kestrova/desktop-updates"), call.method);
                co_return QVariant();
            });
            break;
        case Answer::hostError:
            bus.setHandler(kChannel, [](MethodCall) -> QCoro::Task<QVariant> {
                // The co_return after the throw is not reached, but it makes the lambda a
                // coroutine. Without it the exception would leave the handler call itself instead
                // of being kept in the task and rethrown to whoever awaits it.
                throw PlatformException(QStringLiteral("updater_failed"), QStringLiteral("The updater crashed"));
                co_return QVariant();
            });
            break;
        case Answer::opened:
            // An invalid QVariant stands for a reply without a value, which the screen takes as a
            // successful check.
            bus.setHandler(kChannel, [](MethodCall) -> QCoro::Task<QVariant> { co_return QVariant(); });
            break;
        case Answer::hostWithoutUpdater:
            host = std::make_unique<KestrovaHost>(&window);
            break;
        case Answer::hostWithUpdater:
            host = std::make_unique<KestrovaHost>(&window, std::make_unique<RecordingUpdater>(updaterCalls));
            break;
        }
    }
    // With a real host the screen must talk to the host's own bus, and the plain one stays without
    // a handler. Either bus belongs to this object, so it has to outlive the screen; the tests
    // declare it first.
    MethodChannelBus *channels() { return host ? host->channels() : &bus; }

    MethodChannelBus bus;
    std::shared_ptr<int> updaterCalls = std::make_shared<int>(0);
    QMainWindow window;
    // Declared last and so destroyed first, while the window it was given still exists.
    std::unique_ptr<KestrovaHost> host;
};

PackageInfo package(const QString &version, const QString &build)
{
    PackageInfo info;
    info.version = version;
    info.buildNumber = build;
    return info;
}

// The result is taken by value, so the suspended coroutine holds its own handle to the shared
// state. Completing the test's handle resumes it.
QCoro::Task<PackageInfo> readFrom(SharedResult<PackageInfo> read)
{
    co_return co_await read;
}

QCoro::Task<PackageInfo> readAtOnce()
{
    co_return package(QStringLiteral("1.0.0"), QStringLiteral("1"));
}

// The screen has no parent, so the caller must delete it, hold it in a unique_ptr or put it in a
// layout. It is shown here because textOf counts hidden labels as empty.
DesktopUpdatesScreen *openScreen(MethodChannelBus *bus,
                                 DesktopUpdatesScreenController::PackageReader reader = &readAtOnce)
{
    auto *screen = new DesktopUpdatesScreen(nullptr, new DesktopUpdatesScreenController(bus, std::move(reader)));
    screen->show();
    return screen;
}

// Gives an empty string for a label that is missing, hidden or blank alike. Comparing with
// QString() therefore proves that nothing is shown, not that the label exists.
QString textOf(QWidget *screen, const char *name)
{
    auto *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisible() ? label->text() : QString();
}

QPushButton *checkButton(QWidget *screen)
{
    return screen->findChild<QPushButton *>(QStringLiteral("checkForUpdates"));
}

// A handler that counts its calls and answers once the test opens the gate.
MethodChannelBus::Handler gatedHandler(std::shared_ptr<int> calls, SharedResult<QVariant> gate)
{
    // The count rises before the wait, so a test can see that a call has arrived while its answer
    // is still held. The coroutine reads its captures from the lambda object, which must stay
    // alive until the gate opens.
    return [calls, gate](MethodCall) -> QCoro::Task<QVariant> {
        ++*calls;
        co_return co_await gate;
    };
}

} // namespace

// The test data tables carry Answer as a column type. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class DesktopUpdatesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, failed ones included. Handlers set by the tests
    // capture local variables by reference, so none may stay installed once its test has returned.
    void cleanup() { ErrorZone::resetHandler(); }

    void hostAnswersTheUpdateChannel_data()
    {
        QTest::addColumn<bool>("withUpdater");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("updaterCalls");
        QTest::newRow("check opens the updater") << true << "check" << "no result" << 1;
        QTest::newRow("check without updater") << false << "check" << "updater_unavailable: Updater unavailable" << 0;
        QTest::newRow("other method") << true << "other" << "not implemented" << 0;
        // Method names match by exact case: "Check" is an unknown method and must not reach the
        // updater, hence the count of 0.
        QTest::newRow("letter case differs") << true << "Check" << "not implemented" << 0;
    }
    void hostAnswersTheUpdateChannel()
    {
        QFETCH(bool, withUpdater);
        QFETCH(QString, method);
        QFETCH(QString, answer);
        QFETCH(int, updaterCalls);
        HostSide side(withUpdater ? Answer::hostWithUpdater : Answer::hostWithoutUpdater);
        QString got;
        try {
            const QVariant reply = awaitTask(MethodChannel(kChannel, side.channels())
                                                 .invokeMethod(method, QVariantMap{{QStringLiteral("ignored"), 1}}));
            // Every outcome becomes one string, so a single column can describe them all. A reply
            // with a value, say 1, would read "value 1" and match no row.
            got = reply.isValid() ? QStringLiteral("value ") + reply.toString() : QStringLiteral("no result");
        } catch (const PlatformException &e) {
            got = e.code() + QStringLiteral(": ") + e.message();
            // The host's error carries only its code and message; anything in the details fails
            // the row.
            QVERIFY(!e.details().isValid());
        } catch (const MissingPluginException &) {
            got = QStringLiteral("not implemented");
        }
        QCOMPARE(got, answer);
        QCOMPARE(*side.updaterCalls, updaterCalls);
    }

    void versionBlock_data()
    {
        QTest::addColumn<bool>("readSucceeds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read") << true << "Installed version: 2.4.1\nBuild: 87";
        QTest::newRow("read fails") << false << "Installed version unavailable. Please contact support.";
    }
    void versionBlock()
    {
        QFETCH(bool, readSucceeds);
        QFETCH(QString, shown);
        MethodChannelBus bus;
        // Held open so that the placeholder text can be checked before the read succeeds or fails.
        SharedResult<PackageInfo> read;
        std::unique_ptr<QWidget> screen(openScreen(&bus, [read] { return readFrom(read); }));
        QCOMPARE(textOf(screen.get(), "pageTitle"), QStringLiteral("About & updates"));
        QCOMPARE(textOf(screen.get(), "headline"), QStringLiteral("Kestrova"));
        QCOMPARE(textOf(screen.get(), "installedVersion"), QStringLiteral("Reading installed version…"));
        if (readSucceeds)
            read.complete(package(QStringLiteral("2.4.1"), QStringLiteral("87")));
        else
            read.fail(std::make_exception_ptr(StateError(QStringLiteral("no package information"))));
        // Polled, because the waiting coroutine may resume only in a later turn of the event loop.
        QTRY_COMPARE(textOf(screen.get(), "installedVersion"), shown);
        auto *label = screen->findChild<QLabel *>(QStringLiteral("installedVersion"));
        // Only a version that was really read can be selected with the mouse; the failure sentence
        // cannot.
        QCOMPARE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse), readSucceeds);
    }

    // Under a page in Afrikaans every text of the page is Afrikaans, the check's outcome too (the
    // controller keeps it in English); English again after the page's language changes.
    void thePageSpeaksItsPagesLanguage()
    {
        // The language choice is stored in a temporary folder, so the test neither reads nor
        // changes the person's own settings. Declared before the preferences, the folder is
        // removed after they are gone.
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        HostSide side(Answer::opened);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        KestrovaLanguageScope scope(page, nullptr, &preferences);
        // Chosen before the screen is created, so this half covers a page built in Afrikaans and
        // the second half covers a change while it is open.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        auto *screen = new DesktopUpdatesScreen(nullptr, new DesktopUpdatesScreenController(side.channels(), &readAtOnce));
        column->addWidget(screen);
        scope.show();
        QTRY_COMPARE(textOf(screen, "installedVersion"), QStringLiteral("Geïnstalleerde weergawe: 1.0.0\nBou: 1"));
        QCOMPARE(checkButton(screen)->text(), QStringLiteral("Soek na opdaterings"));
        QCOMPARE(screen->backButton()->accessibleName(), QStringLiteral("Terug"));
        QTest::mouseClick(checkButton(screen), Qt::LeftButton);
        QTRY_COMPARE(textOf(screen, "updateMessage"),
                     QStringLiteral("Die opdateringskontrole is oopgemaak. Volg die opdateerder se venster vir die uitslag."));
        QCOMPARE(*screen->controller()->message(), DesktopUpdatesScreenController::checkOpenedMessage());
        // The tooltip is added by hand to the collected texts. An empty result means that none of
        // them is still English copy.
        QCOMPARE(englishCopyTexts(shownTexts(screen) << screen->backButton()->toolTip()), QStringList());

        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        // The button is not pressed again: the outcome already on the page has to be translated
        // anew from the message the controller kept.
        QTRY_COMPARE(textOf(screen, "updateMessage"), DesktopUpdatesScreenController::checkOpenedMessage());
        QCOMPARE(textOf(screen, "installedVersion"), QStringLiteral("Installed version: 1.0.0\nBuild: 1"));
        QCOMPARE(checkButton(screen)->text(), QStringLiteral("Check for updates"));
        QCOMPARE(textOf(screen, "closingNote"),
                 QStringLiteral("Updating keeps your saved work in place. Do not delete the app's data to install an update."));
    }

    // The page leaves by its back control and by Escape.
    void backAndEscapeLeave()
    {
        Navigator navigator{RouteTable{}};
        // Gives the navigator a bottom page, so that leaving the screen has somewhere to return
        // to.
        navigator.replaceAll(new QWidget);
        navigator.resize(800, 600);
        navigator.show();
        QWidget *root = navigator.topPage();
        auto *screen = new DesktopUpdatesScreen();
        ErrorZone::launch(navigator.push(screen));
        QTRY_VERIFY(navigator.topPage() == screen);
        QVERIFY(screen->backButton()->isVisible());
        QCOMPARE(screen->backButton()->accessibleName(), QStringLiteral("Back"));
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QTRY_VERIFY(navigator.topPage() == root);

        // The first screen has left the navigator, so Escape is tried on a fresh one.
        auto *again = new DesktopUpdatesScreen();
        ErrorZone::launch(navigator.push(again));
        QTRY_VERIFY(navigator.topPage() == again);
        // From the page itself and from its check button, which leaves Escape to the page.
        QTest::keyClick(checkButton(again), Qt::Key_Escape);
        QTRY_VERIFY(navigator.topPage() == root);
        // Both pushes were launched in the error zone. None running means that each push task
        // ended with its page instead of waiting on.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void versionOfThisBuildIsShownByDefault()
    {
        std::unique_ptr<QWidget> screen(new DesktopUpdatesScreen());
        screen->show();
        // The expected text is built from the build's own data, so the test holds when the version
        // changes. The screen is created without a reader and must find the same values by itself.
        const PackageInfo build = PackageInfo::fromBuild();
        QTRY_COMPARE(textOf(screen.get(), "installedVersion"),
                     QStringLiteral("Installed version: %1\nBuild: %2").arg(build.version, build.buildNumber));
    }

    void checkOutcome_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("updaterCalls");
        const QString opened = QStringLiteral("Update check opened. Follow the updater window for the result.");
        const QString failed = QStringLiteral("The updater could not open. Keep your installed app and contact "
                                              "support with the version shown above.");
        const QString unavailable =
            QStringLiteral("Update checking is available in installed Windows and macOS desktop releases.");
        // A missing handler and an unimplemented method both mean that this installation has no
        // update check, so they share one message. An error from a host that does answer gives the
        // other one, whether it crashed or lacks an updater.
        QTest::newRow("no handler") << Answer::noHandler << unavailable << 0;
        QTest::newRow("not implemented") << Answer::notImplemented << unavailable << 0;
        QTest::newRow("host error") << Answer::hostError << failed << 0;
        QTest::newRow("opened") << Answer::opened << opened << 0;
        QTest::newRow("host without updater") << Answer::hostWithoutUpdater << failed << 0;
        // The only row that counts a call: in the "opened" row a plain handler replies and no
        // updater is involved.
        QTest::newRow("host with updater") << Answer::hostWithUpdater << opened << 1;
    }
    void checkOutcome()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        QFETCH(int, updaterCalls);
        // Counts errors that reach the error zone. The controller must turn each failure in the
        // table into a message, so the count stays 0 even for the host error.
        int uncaught = 0;
        ErrorZone::setHandler([&uncaught](std::exception_ptr) { ++uncaught; });
        HostSide side(answer);
        std::unique_ptr<QWidget> screen(openScreen(side.channels()));
        // Lets the version read finish first, so that what changes afterwards comes from the
        // check.
        QTRY_VERIFY(textOf(screen.get(), "installedVersion").startsWith(QStringLiteral("Installed version: ")));

        QTest::mouseClick(checkButton(screen.get()), Qt::LeftButton);
        // Looked at before the event loop runs again: the click itself must already have disabled
        // the button, with no message shown yet.
        QVERIFY(!checkButton(screen.get())->isEnabled());
        QCOMPARE(textOf(screen.get(), "updateMessage"), QString());
        // The enabled button marks the end of the check. The message is compared once, without
        // polling, so it has to be in place by then.
        QTRY_VERIFY(checkButton(screen.get())->isEnabled());
        QCOMPARE(textOf(screen.get(), "updateMessage"), message);
        QCOMPARE(*side.updaterCalls, updaterCalls);
        QCOMPARE(uncaught, 0);
    }

    void secondPressDuringACheckDoesNothing()
    {
        MethodChannelBus bus;
        auto calls = std::make_shared<int>(0);
        SharedResult<QVariant> gate;
        bus.setHandler(kChannel, gatedHandler(calls, gate));
        std::unique_ptr<DesktopUpdatesScreen> screen(openScreen(&bus));
        QTest::mouseClick(checkButton(screen.get()), Qt::LeftButton);
        QTest::mouseClick(checkButton(screen.get()), Qt::LeftButton);
        // The disabled button already swallows the second click, so the controller is also called
        // directly to prove its own guard. That call has to return while the gate is still closed;
        // if it waited for the running check, the test could not go on to open the gate.
        awaitTask(screen->controller()->checkForUpdates());
        QTRY_COMPARE(*calls, 1);
        gate.complete(QVariant());
        QTRY_VERIFY(checkButton(screen.get())->isEnabled());
        // Counted again after the check ends, so a press that was merely queued would show up as a
        // second call.
        QCOMPARE(*calls, 1);
        QCOMPARE(textOf(screen.get(), "updateMessage"),
                 QStringLiteral("Update check opened. Follow the updater window for the result."));
    }

    void otherErrorsReachTheErrorZoneAfterTheFlagIsCleared()
    {
        MethodChannelBus bus;
        // StateError is neither a platform error nor a missing handler, so the controller has no
        // message for it and must let it through.
        bus.setHandler(kChannel, [](MethodCall) -> QCoro::Task<QVariant> {
            throw StateError(QStringLiteral("bus broke"));
            co_return QVariant();
        });
        std::unique_ptr<DesktopUpdatesScreen> screen(openScreen(&bus));
        QStringList uncaught;
        // Starts as true, so only a report made after the flag was cleared can turn it to false.
        bool checkingWhenReported = true;
        ErrorZone::setHandler([&](std::exception_ptr error) {
            uncaught << describeError(error);
            checkingWhenReported = screen->controller()->checking();
        });
        QTest::mouseClick(checkButton(screen.get()), Qt::LeftButton);
        // Comparing the whole list checks the text and also that the error was reported once, not
        // twice.
        QTRY_COMPARE(uncaught, QStringList{QStringLiteral("Bad state: bus broke")});
        QVERIFY(!checkingWhenReported);
        QVERIFY(checkButton(screen.get())->isEnabled());
        // An unexpected error leaves the page without an outcome; it is not shown as a failed
        // updater.
        QCOMPARE(textOf(screen.get(), "updateMessage"), QString());
    }

    void closedScreenIgnoresTheAnswer_data()
    {
        QTest::addColumn<bool>("answerIsAnError");
        QTest::newRow("success") << false;
        QTest::newRow("unexpected error") << true;
    }
    void closedScreenIgnoresTheAnswer()
    {
        QFETCH(bool, answerIsAnError);
        MethodChannelBus bus;
        auto calls = std::make_shared<int>(0);
        SharedResult<QVariant> gate;
        bus.setHandler(kChannel, gatedHandler(calls, gate));
        int uncaught = 0;
        ErrorZone::setHandler([&uncaught](std::exception_ptr) { ++uncaught; });
        auto *screen = openScreen(&bus);
        QTest::mouseClick(checkButton(screen), Qt::LeftButton);
        // Waits until the handler has the call, so the screen is deleted while an answer is really
        // outstanding.
        QTRY_COMPARE(*calls, 1);
        delete screen;
        if (answerIsAnError)
            gate.fail(std::make_exception_ptr(StateError(QStringLiteral("late failure"))));
        else
            gate.complete(QVariant());
        // The answer travels through a few event-loop turns; give it time to arrive and be dropped.
        QTest::qWait(50);
        // Holds for the error row too: the same kind of error reaches the error zone while the
        // screen is open, but is dropped once the screen is gone.
        QCOMPARE(uncaught, 0);
    }
};

// The moc output included below defines the meta-object of the class above, so it must come after
// that class.
KESTROVA_WIDGET_TEST_MAIN(DesktopUpdatesTest)
#include "desktop_updates_test.moc"
