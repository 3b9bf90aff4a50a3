#include "route_walk_arguments.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "session/session_runtime.h"
#include "features/family/player_pairing_screen.h"
#include "startup/app_routes.h"
#include "ui/kestrova_language_scope.h"
#include "ui/placeholder_page.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
enum class Leave { backControl, escape, systemBack };
} // namespace

// Every page that is still its bare frame can be left: a title, a back control, Escape and the
// system back each return to the page below.
class RouteBackWalkTest : public QObject
{
    Q_OBJECT
private:
    // Pushes `page` (or the route `name`) over a base page and leaves it the way `leave` says.
    void walk(Navigator &navigator, const QString &name, QWidget *direct, Leave leave, bool &placeholder)
    {
        const int depth = navigator.depth();
        if (direct)
            ErrorZone::launch(navigator.push(direct));
        else
            ErrorZone::launch(navigator.pushNamed(name, routeWalkArguments()));
        QCOMPARE(navigator.depth(), depth + 1);
        QWidget *page = navigator.topPage();
        placeholder = PlaceholderPage::isPlaceholder(page);
        if (!placeholder) {
            navigator.pop();
            return;
        }
        QTRY_VERIFY(page->isVisible());
        auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"));
        QVERIFY2(title && !title->text().trimmed().isEmpty(), qPrintable(name));
        auto *back = page->findChild<QToolButton *>(QStringLiteral("pageBack"));
        QVERIFY2(back && back->isVisible(), qPrintable(name));
        QTRY_VERIFY2(!back->size().isEmpty(), qPrintable(name + QStringLiteral(" %1x%2 in %3x%4").arg(back->width()).arg(back->height()).arg(page->width()).arg(page->height())));
        switch (leave) {
        case Leave::backControl:
            QTest::mouseClick(back, Qt::LeftButton);
            break;
        case Leave::escape:
            QTest::keyClick(page, Qt::Key_Escape);
            break;
        case Leave::systemBack:
            QTest::keySequence(page, QKeySequence::Back);
            break;
        }
        QTRY_COMPARE(navigator.depth(), depth);
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/base"));
    }

private Q_SLOTS:
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        QTest::qWait(1);
    }

    void everyBareRouteLeadsBack_data()
    {
        QTest::addColumn<int>("leave");
        QTest::newRow("back control") << int(Leave::backControl);
        QTest::newRow("Escape") << int(Leave::escape);
        QTest::newRow("system back") << int(Leave::systemBack);
    }

    void everyBareRouteLeadsBack()
    {
        QFETCH(int, leave);
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/base"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        QWidget window;
        auto *navigator = new Navigator(routes, QStringLiteral("/base"));
        (new QVBoxLayout(&window))->addWidget(navigator);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();

        QStringList names = routes.keys();
        names.sort();
        QStringList bare;
        for (const QString &name : std::as_const(names)) {
            if (name == QLatin1String("/base"))
                continue;
            bool placeholder = false;
            walk(*navigator, name, nullptr, Leave(leave), placeholder);
            if (QTest::currentTestFailed())
                return;
            if (placeholder)
                bare << name;
        }
        // The sign-in screen's "Login as student" page is pushed directly.
        bool placeholder = false;
        walk(*navigator, QStringLiteral("Login as student"), new PlayerPairingScreen(), Leave(leave), placeholder);
        qInfo().noquote() << "bare pages:" << bare.join(QStringLiteral(", "));
    }

    // A bare page whose title exists in Afrikaans follows the language scope, also when the
    // language changes while it is open; the others keep their English title.
    void bareTitlesFollowTheLanguageScope_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        // Bare pages pushed directly: the named routes stop being bare as their screens are built.
        QTest::newRow("both languages") << QString() << "Star charts" << "Sterrekaarte";
        QTest::newRow("English only") << QString() << "Star charts" << "Star charts";
    }

    void bareTitlesFollowTheLanguageScope()
    {
        QFETCH(QString, route);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/base"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        auto *navigator = new Navigator(routes, QStringLiteral("/base"));
        KestrovaLanguageScope scope(navigator);
        KestrovaLanguageScope::select(navigator, QStringLiteral("af"));
        scope.resize(800, 600);
        scope.show();

        if (route.isEmpty()) {
            auto *bare = new QWidget();
            if (afrikaans == english)
                PlaceholderPage::frame(bare, english);
            else
                PlaceholderPage::frame(bare, english, afrikaans);
            ErrorZone::launch(navigator->push(bare));
        } else {
            ErrorZone::launch(navigator->pushNamed(route, routeWalkArguments()));
        }
        QWidget *page = navigator->topPage();
        QVERIFY(PlaceholderPage::isPlaceholder(page));
        auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"));
        QTRY_COMPARE(title->text(), afrikaans);
        KestrovaLanguageScope::select(navigator, QStringLiteral("en"));
        QTRY_COMPARE(title->text(), english);
        KestrovaLanguageScope::select(navigator, QStringLiteral("af"));
        QTRY_COMPARE(title->text(), afrikaans);
        navigator->pop();
        QTRY_COMPARE(navigator->depth(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RouteBackWalkTest)
#include "route_back_walk_test.moc"
