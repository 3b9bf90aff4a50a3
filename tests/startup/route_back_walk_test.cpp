#include "database_fixture.h"
#include "route_walk_arguments.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "features/family/devices/player_pairing_screen.h"
#include "features/help/support/parent_bug_report_screen.h"
#include "features/family/zori_hub/zori_hub_state.h"
#include "platform/routing/navigator.h"
#include "platform/routing/route_message_page.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_bindings.h"
#include "startup/app_routes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace {
// Routes whose screen cannot be built on this computer, each with the reason: they open the
// program's message page saying so. Family hub pages are keyed "hub <route>", pages other screens
// push by the name in directPages(). Any other page that shows a message page in place of its
// screen is a fault of the walk.
const QHash<QString, QString> &messagePages()
{
    static const QHash<QString, QString> table{};
    return table;
}

QString hubKey(const QString &route)
{
    return QStringLiteral("hub ") + route;
}

// Pages other screens push directly rather than by a route.
QList<std::pair<QString, std::function<QWidget *()>>> directPages()
{
    return {
        // The sign-in screen's "Login as student".
        {QStringLiteral("Login as student"), [] { return new PlayerPairingScreen(); }},
        // The parent dashboard's "Report a problem" on one of its tabs.
        {QStringLiteral("Report a problem"), [] { return new ParentBugReportScreen(QStringLiteral("Home")); }},
        // The student dashboard's and the report workspace's school records of a learner.
        {QStringLiteral("School progress"),
         [] { return new SchoolProgressScreen(QStringLiteral("Ava"), schoolStaffPath(QStringLiteral("kid-1")), QStringLiteral("en"), false); }},
    };
}

// The message a page shows in place of its screen, if it does.
std::optional<QString> messageOf(const QWidget *page)
{
    if (const auto *message = qobject_cast<const RouteMessagePage *>(page))
        return message->message();
    for (const RouteMessagePage *message : page->findChildren<RouteMessagePage *>())
        if (message->isVisibleTo(page))
            return message->message();
    return std::nullopt;
}

bool isBackControl(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button)
        return false;
    static const QStringList words{QStringLiteral("Back"), QStringLiteral("Terug")};
    const QString name = button->objectName();
    return (name.contains(QLatin1String("back"), Qt::CaseInsensitive) && !name.contains(QLatin1String("background"), Qt::CaseInsensitive))
        || words.contains(button->text().trimmed()) || words.contains(button->accessibleName())
        || words.contains(button->toolTip());
}

// The texts a person sees on `page`, its title and its back control left out.
QStringList visibleTexts(QWidget *page, const QString &title)
{
    QStringList texts;
    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->size().isEmpty() || widget->objectName() == QLatin1String("pageTitle")
            || isBackControl(widget))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text().isEmpty() ? button->accessibleName() : button->text();
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            text = line->text().isEmpty() ? line->placeholderText() : line->text();
        else if (auto *edit = qobject_cast<QTextEdit *>(widget))
            text = edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            text = plain->toPlainText().isEmpty() ? plain->placeholderText() : plain->toPlainText();
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            text = combo->currentText();
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            text = tabs->count() > 0 ? tabs->tabText(0) : QString();
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            text = view->model() && view->model()->rowCount() > 0 ? QStringLiteral("(rows)") : QString();
        else
            text = widget->accessibleName();
        text = text.trimmed();
        if (!text.isEmpty() && text != title && !texts.contains(text))
            texts << text;
    }
    return texts;
}
} // namespace

// Every route of the route table and every page the family hub opens shows its screen (a message
// page only where the table above says the screen cannot be built here), something besides its
// title, can be left, and opens without an error.
class RouteBackWalkTest : public QObject
{
    Q_OBJECT
private:
    QStringList m_errors;
    // The program opens its database before any page: pages read it as they show.
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<ZoriHubState> m_hub;

    struct Window
    {
        QWidget window;
        Navigator *navigator = nullptr;
    };

    std::unique_ptr<Window> openWindow()
    {
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/base"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        auto window = std::make_unique<Window>();
        window->navigator = new Navigator(routes, QStringLiteral("/base"));
        (new QVBoxLayout(&window->window))->addWidget(window->navigator);
        window->window.resize(800, 600);
        window->window.show();
        if (!QTest::qWaitForWindowExposed(&window->window))
            return nullptr;
        window->window.activateWindow();
        return window;
    }

    QStringList appRouteNames() const
    {
        QStringList names = appRoutes().keys();
        names.sort();
        return names;
    }

    // The page of a family hub route, as the hub makes it.
    QWidget *hubPage(const HubPageWalk &walk)
    {
        QVariantMap arguments = walk.arguments;
        if (arguments.contains(QStringLiteral("revision")))
            arguments.insert(QStringLiteral("revision"), SessionScopeChanges::revision());
        arguments.insert(QStringLiteral("hub"), QVariant::fromValue<QObject *>(m_hub.get()));
        return m_hub->makePage(walk.route, arguments, walk.title);
    }

    // Opens `key` (a route, or a page `make` builds), checks it and leaves it; returns what is
    // wrong with it, empty when nothing is.
    QStringList visit(Navigator &navigator, const QString &key, const std::function<QWidget *()> &make,
                      const QString &title)
    {
        QStringList faults;
        m_errors.clear();
        const int depth = navigator.depth();
        if (make) {
            QWidget *page = nullptr;
            try {
                page = make();
            } catch (...) {
                faults << QStringLiteral("throws: ") + describeError(std::current_exception());
                return faults;
            }
            ErrorZone::launch(navigator.push(page, RouteSettings{key, QVariant()}));
        } else {
            ErrorZone::launch(navigator.pushNamed(key, routeWalkArguments(key)));
        }
        if (navigator.depth() != depth + 1) {
            faults << QStringLiteral("opens no page: ") + m_errors.join(QStringLiteral("; "));
            return faults;
        }
        const QPointer<QWidget> page = navigator.topPage();
        (void)QTest::qWaitFor([&page] { return !page || page->isVisible(); }, 2000);
        if (!page) {
            faults << QStringLiteral("closes at once");
            return faults;
        }

        const std::optional<QString> message = messageOf(page);
        const bool listed = messagePages().contains(key);
        if (message && !listed)
            faults << QStringLiteral("shows a message in place of its screen: ") + *message;
        if (!message && listed)
            faults << QStringLiteral("shows its screen: take it off the message pages");
        // Without a known title, the page's one text is taken for its title.
        const auto shows = [&] {
            if (!page)
                return true;
            const bool titleKnown = !title.isEmpty() || page->findChild<QLabel *>(QStringLiteral("pageTitle"));
            return visibleTexts(page, title).size() >= (titleKnown ? 1 : 2);
        };
        if (!QTest::qWaitFor(shows, 3000))
            faults << QStringLiteral("shows nothing but its title: ") + (page ? visibleTexts(page, title).join(QLatin1Char('|')) : QString());
        if (!m_errors.isEmpty())
            faults << QStringLiteral("throws: ") + m_errors.join(QStringLiteral("; "));

        if (!leave(navigator, page, depth))
            faults << QStringLiteral("has no way back");
        while (navigator.depth() > depth)
            navigator.pop();
        return faults;
    }

    // Leaves the top page by the system back (Alt+Left through the navigator), Escape or a back
    // control, whichever works first. A back move that asks first ("leave without saving?") counts
    // as a way back; the question is dismissed and the page closed for the next one.
    static bool leave(Navigator &navigator, const QPointer<QWidget> &page, int depth)
    {
        // A dialog the page opened by itself (its settings on a first start) is dismissed first.
        QTest::qWait(50);
        dismissDialogs(navigator);
        const auto left = [&navigator, depth] {
            return QTest::qWaitFor([&] { return navigator.depth() <= depth || !openDialogs().isEmpty(); }, 1500);
        };
        const auto tried = [&](const std::function<void()> &move) {
            if (!page)
                return navigator.depth() <= depth;
            move();
            const bool answered = left();
            dismissDialogs(navigator);
            return answered;
        };
        if (tried([&] { QTest::keySequence(page, QKeySequence::Back); }))
            return true;
        if (tried([&] { QTest::keyClick(page, Qt::Key_Escape); }))
            return true;
        if (!page)
            return navigator.depth() <= depth;
        const QList<QAbstractButton *> buttons = page->findChildren<QAbstractButton *>();
        for (const QPointer<QAbstractButton> button : buttons) {
            if (button && button->isVisible() && button->isEnabled() && isBackControl(button)
                && tried([&] { QTest::mouseClick(button, Qt::LeftButton); }))
                return true;
        }
        return false;
    }

    static QList<QDialog *> openDialogs()
    {
        QList<QDialog *> dialogs;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                dialogs << dialog;
        return dialogs;
    }

    // Closes the open dialogs and gives the window back its focus (the system back is a shortcut of
    // the active window).
    static void dismissDialogs(Navigator &navigator)
    {
        for (QDialog *dialog : openDialogs())
            dialog->reject();
        QTest::qWait(10);
        if (!navigator.window()->isActiveWindow()) {
            navigator.window()->activateWindow();
            (void)QTest::qWaitForWindowActive(navigator.window(), 1000);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        installAppBindings();
    }

    void init()
    {
        ErrorZone::setHandler([this](std::exception_ptr error) { m_errors << describeError(error); });
        m_database = std::make_unique<DatabaseFixture>();
        ZoriHubInputs inputs;
        inputs.familyId = QStringLiteral("f1");
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        m_hub = std::make_unique<ZoriHubState>(std::move(inputs));
    }

    void cleanup()
    {
        m_hub.reset();
        ErrorZone::resetHandler();
        SessionRuntime::resetForTesting();
        QTest::qWait(1);
        m_database.reset();
    }

    void everyPageShowsItselfAndLeadsBack()
    {
        const std::unique_ptr<Window> window = openWindow();
        QVERIFY(window);
        Navigator &navigator = *window->navigator;
        QStringList failures;
        const auto note = [&failures](const QString &key, const QStringList &faults) {
            for (const QString &fault : faults)
                failures << key + QStringLiteral(": ") + fault;
        };
        for (const QString &name : appRouteNames())
            note(name, visit(navigator, name, {}, QString()));
        for (const HubPageWalk &walk : hubPageWalks())
            note(hubKey(walk.route), visit(navigator, hubKey(walk.route), [this, walk] { return hubPage(walk); }, walk.title));
        for (const auto &[name, make] : directPages())
            note(name, visit(navigator, name, make, QString()));
        QVERIFY2(failures.isEmpty(), qPrintable(QLatin1Char('\n') + failures.join(QLatin1Char('\n'))));
        QCOMPARE(navigator.depth(), 1);
    }

    // The walk itself fails on each kind of fault: a page that shows nothing, one that cannot be
    // left, one that cannot be made, and a message in place of a screen.
    void theWalkFindsEachFault_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fault");
        QTest::newRow("empty") << "empty" << "shows nothing but its title";
        QTest::newRow("no way back") << "blocks back" << "has no way back";
        QTest::newRow("throws") << "throws" << "throws: ";
        QTest::newRow("message") << "message" << "shows a message in place of its screen: Not here.";
        QTest::newRow("a screen") << "screen" << "";
    }

    void theWalkFindsEachFault()
    {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        const std::unique_ptr<Window> window = openWindow();
        QVERIFY(window);
        const std::function<QWidget *()> make = [page]() -> QWidget * {
            if (page == QLatin1String("throws"))
                throw AppException(QStringLiteral("no such learner"));
            if (page == QLatin1String("message"))
                return new RouteMessagePage(QStringLiteral("Fixture"), QStringLiteral("Not here."));
            auto *made = new QWidget;
            if (page != QLatin1String("empty"))
                (new QVBoxLayout(made))->addWidget(new QLabel(QStringLiteral("Something to read"), made));
            if (page == QLatin1String("blocks back"))
                Navigator::setBlocksBack(made, true);
            return made;
        };
        const QStringList faults = visit(*window->navigator, QStringLiteral("fixture"), make, QStringLiteral("Fixture"));
        if (fault.isEmpty())
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        else
            QVERIFY2(std::any_of(faults.begin(), faults.end(), [&fault](const QString &found) { return found.startsWith(fault); }),
                     qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(window->navigator->depth(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RouteBackWalkTest)
#include "route_back_walk_test.moc"
