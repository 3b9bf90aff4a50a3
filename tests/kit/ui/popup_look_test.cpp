/*
 * Opens real popups and measures whether their words stand out, once in plain Qt and then with the
 * guard in place. PopupPage builds and shows the window, and each test waits until it is exposed
 * before it measures or opens anything. The guard is state of the whole program: it is installed
 * before each test and row, and the plain row takes it away again before its page exists. The
 * later tests read the list's palette directly, to see which colours won.
 */
#include "look_measure.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/drop_down_list_look.h"
#include "kit/ui/input_guard.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// A page with a drop-down and a calendar, as a screen makes them: no colours of their own, inside a
// dashboard look or outside any.
struct PopupPage
{
    // Owns the widgets below through Qt's parent chain; the raw pointers beside it are only good
    // while this window lives. The scope stays null for a page outside any look.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DashboardViewScope *scope = nullptr;
    QComboBox *choice = nullptr;
    QCalendarWidget *calendar = nullptr;

    explicit PopupPage(std::optional<DashboardViewMode> look)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        choice = new QComboBox(page);
        choice->addItems({QStringLiteral("Reading Report"), QStringLiteral("Reading Skills Test")});
        column->addWidget(choice);
        calendar = new QCalendarWidget(page);
        // A fixed date keeps the month shown and the chosen day the same in every run.
        calendar->setSelectedDate(QDate(2026, 12, 29));
        column->addWidget(calendar);
        auto *outer = new QVBoxLayout(window.get());
        if (look) {
            scope = new DashboardViewScope(*look, DashboardPalette::forMode(*look), page);
            outer->addWidget(scope);
        } else {
            outer->addWidget(page);
        }
        window->resize(480, 420);
        window->show();
    }
};
} // namespace

// A drop-down's list and a calendar that a screen leaves in the platform's colours choose in a
// highlight that white words cannot be read on; the program's guard gives them their look's.
class PopupLookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so the row that removes
    // the guard cannot leave the next one without it.
    void init() { InputGuard::install(); }

    void popupsCanBeRead_data()
    {
        QTest::addColumn<bool>("kit");
        QTest::addColumn<QString>("lookName");
        QTest::addRow("plain Qt") << false << QString();
        QTest::addRow("the kit, outside a look") << true << QString();
        QTest::addRow("the kit, classic dashboard") << true << QStringLiteral("classic");
        QTest::addRow("the kit, colourful dashboard") << true << QStringLiteral("colourful");
    }

    void popupsCanBeRead()
    {
        QFETCH(bool, kit);
        QFETCH(QString, lookName);
        // A row without a name gets no look. Any name other than "classic" selects the colourful
        // look, so a misspelt name would not be noticed here.
        const std::optional<DashboardViewMode> look =
            lookName.isEmpty() ? std::nullopt
                               : std::optional(lookName == QLatin1String("classic") ? DashboardViewMode::classic
                                                                                    : DashboardViewMode::colourful);
        // Must come before the page is built, so that its widgets are made and shown without the
        // guard.
        if (!kit)
            InputGuard::uninstallForTesting();
        PopupPage page(look);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        int measured = 0;
        double lowest = 21;
        const QStringList lists = LookMeasure::faintDropDownLists(page.window.get(), QStringLiteral("page"), measured, lowest);
        const QStringList calendar = LookMeasure::faintTexts(page.calendar, page.window.get(), QStringLiteral("page"), measured, lowest);
        if (kit) {
            // The measuring returns the faint entries as text, and joining them makes a failure
            // say which ones were found.
            QVERIFY2(lists.isEmpty(), qPrintable(lists.join(QLatin1Char('\n'))));
            QVERIFY2(calendar.isEmpty(), qPrintable(calendar.join(QLatin1Char('\n'))));
            if (look) {
                const DashboardPalette &colours = DashboardPalette::forMode(*look);
                // Being readable is not enough inside a look: the calendar's highlight must be the
                // look's own accent, which is the tertiary one for a classic palette.
                QCOMPARE(page.calendar->palette().color(QPalette::Highlight),
                         colours.isClassic() ? colours.accentTertiary : colours.accent);
            }
        } else {
            // This row shows that the measuring does find faint words; if it found none here, the
            // empty lists of the other rows would prove little.
            QVERIFY(!lists.isEmpty());
            QVERIFY(!calendar.isEmpty());
        }
    }

    // A list the kit coloured takes the new look's colours the next time it opens.
    void aListFollowsAChangeOfLook()
    {
        PopupPage page(DashboardViewMode::classic);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        // The ground is read while the list is still open. If the popup is never exposed, an
        // invalid colour comes back, which equals no valid one, so the comparison at the caller
        // fails.
        const auto open = [&page] {
            page.choice->showPopup();
            const bool shown = QTest::qWaitForWindowExposed(page.choice->view()->window());
            const QColor ground = page.choice->view()->palette().color(QPalette::Base);
            page.choice->hidePopup();
            return shown ? ground : QColor();
        };
        // The first opening matters: it leaves the list already coloured for the classic look when
        // the look changes, and the same list is then opened again. The expected ground is surface
        // in the classic look but baseSurface in the colourful one.
        QCOMPARE(open(), DashboardPalette::classic().surface);
        page.scope->setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        QCOMPARE(open(), DashboardPalette::colourful().baseSurface);
    }

    // A screen's own readable colours stay: the gold of a game's list is not made teal.
    void aScreensOwnColoursStay()
    {
        PopupPage page(DashboardViewMode::classic);
        const QColor gold(0xF5, 0xC5, 0x42);
        // Set before the first opening and inside a look, so there are look colours that could
        // replace these. The checks below expect the first colour as the list's ground and gold as
        // its highlight.
        setDropDownListColours(page.choice, Qt::black, Qt::white, gold, Qt::black);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        page.choice->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(page.choice->view()->window()));
        QCOMPARE(page.choice->view()->palette().color(QPalette::Highlight), gold);
        QCOMPARE(page.choice->view()->palette().color(QPalette::Base), QColor(Qt::black));
        page.choice->hidePopup();
    }
};

KESTROVA_WIDGET_TEST_MAIN(PopupLookTest)
#include "popup_look_test.moc"
