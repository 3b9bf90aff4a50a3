/*
 * Builds small windows out of ordinary Qt widgets, shows them, and checks the colours they end up
 * with, both from palettes and from pixels of a grabbed picture. Before each run the guard is
 * installed. A test then builds its page, waits until the window is exposed, and only then
 * measures, because hidden widgets are left out of the measuring. The LookMeasure functions return
 * one line of text for each fault they find, so an empty list means a pass and a full one is
 * printed as the failure message. Several tests also switch a live page to another look and
 * measure again.
 */
#include "look_measure.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/drop_down_list_look.h"
#include "kit/ui/input_guard.h"
#include "kit/ui/scroll_bar_look.h"
#include "kit/ui/surface_look.h"
#include "kit/zori/zori_look.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A page with a drop-down and a calendar, as a screen makes them: no colours of their own, inside a
// dashboard look or outside any.
struct PopupPage
{
    // Owns the whole page through Qt's parent and child tree. The raw pointers below point into
    // that tree, so they are valid only as long as this object lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Stays null when the page is built without a look; a test that calls setLook() must pass one.
    DashboardViewScope *scope = nullptr;
    QComboBox *choice = nullptr;
    QCalendarWidget *calendar = nullptr;

    // Shows the window before it returns, so the guard has to be installed or removed before a
    // PopupPage is made.
    explicit PopupPage(std::optional<DashboardViewMode> look, bool pageColours = false)
    {
        auto *page = new QWidget;
        if (pageColours) {
            // A page that colours itself: its drop-downs' lists open in windows of their own, which
            // take none of it.
            QPalette dark = page->palette();
            // Starts from the page's own palette and changes four roles; Base, Text and the others
            // keep their values.
            dark.setColor(QPalette::Window, DashboardPalette::colourful().surface);
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Highlight, DashboardPalette::colourful().accent);
            dark.setColor(QPalette::HighlightedText, DashboardPalette::colourful().background);
            page->setPalette(dark);
        }
        auto *column = new QVBoxLayout(page);
        choice = new QComboBox(page);
        choice->addItems({QStringLiteral("Reading Report"), QStringLiteral("Reading Skills Test")});
        column->addWidget(choice);
        calendar = new QCalendarWidget(page);
        // A fixed date keeps the month on show and the chosen day the same in each run, whatever
        // today is.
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

// What the program's guard gives every screen: a drop-down's list and a calendar left in the
// platform's colours (which choose in a highlight white words cannot be read on) take their look's,
// and a scroll bar over a dark page is drawn dark.
class GuardedLooksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each data row as well as each test, so the guard is back after the
    // row that removes it. It also means install() runs many times in one process, mostly with the
    // guard already in place.
    void init() { InputGuard::install(); }

    void popupsCanBeRead_data()
    {
        QTest::addColumn<bool>("kit");
        QTest::addColumn<QString>("lookName");
        QTest::addColumn<bool>("pageColours");
        QTest::addRow("plain Qt") << false << QString() << false;
        QTest::addRow("the kit, outside a look") << true << QString() << false;
        QTest::addRow("the kit, classic dashboard") << true << QStringLiteral("classic") << false;
        QTest::addRow("the kit, colourful dashboard") << true << QStringLiteral("colourful") << false;
        QTest::addRow("the kit, a page that colours itself") << true << QStringLiteral("colourful") << true;
    }

    void popupsCanBeRead()
    {
        QFETCH(bool, kit);
        QFETCH(QString, lookName);
        QFETCH(bool, pageColours);
        // An empty name gives no look, "classic" gives the classic one, and whatever else stands
        // in the column is taken as colourful.
        const std::optional<DashboardViewMode> look =
            lookName.isEmpty() ? std::nullopt
                               : std::optional(lookName == QLatin1String("classic") ? DashboardViewMode::classic
                                                                                    : DashboardViewMode::colourful);
        // The guard has to go before the page exists; removed later, it could already have
        // coloured the widgets this row needs in the platform's colours.
        if (!kit)
            InputGuard::uninstallForTesting();
        PopupPage page(look, pageColours);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        int measured = 0;
        // 21 : 1 is the highest contrast there is (black on white), so the first measured text can
        // only lower it. Both figures are passed by reference and carry on from one call to the
        // next.
        double lowest = 21;
        const QStringList lists = LookMeasure::faintDropDownLists(page.window.get(), QStringLiteral("page"), measured, lowest);
        // With the calendar as root, the texts found are those of its child widgets, such as the
        // month bar's buttons. The day cells are painted by a view and are not among them, so the
        // palette comparison below is what covers the chosen day's colour.
        const QStringList calendar = LookMeasure::faintTexts(page.calendar, page.window.get(), QStringLiteral("page"), measured, lowest);
        if (kit) {
            QVERIFY2(lists.isEmpty(), qPrintable(lists.join(QLatin1Char('\n'))));
            QVERIFY2(calendar.isEmpty(), qPrintable(calendar.join(QLatin1Char('\n'))));
            if (look && !pageColours) {
                const DashboardPalette &colours = DashboardPalette::forMode(*look);
                QCOMPARE(page.calendar->palette().color(QPalette::Highlight),
                         colours.isClassic() ? colours.accentTertiary : colours.accent);
            }
        } else {
            // The counter-check: without the guard the same measuring must find faint texts, or
            // the empty lists above would prove little. It rests on the platform's highlight being
            // too weak for its words, so a platform with readable colours fails this row.
            QVERIFY(!lists.isEmpty());
            QVERIFY(!calendar.isEmpty());
        }
    }

    // A list the kit coloured takes the new look's colours the next time it opens.
    void aListFollowsAChangeOfLook()
    {
        PopupPage page(DashboardViewMode::classic);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        // Opens the list, reads its ground and closes it again. QVERIFY cannot be used here
        // because it returns without a value; a list that never appeared gives an invalid colour
        // instead, which matches neither expected one.
        const auto open = [&page] {
            page.choice->showPopup();
            const bool shown = QTest::qWaitForWindowExposed(page.choice->view()->window());
            const QColor ground = page.choice->view()->palette().color(QPalette::Base);
            page.choice->hidePopup();
            return shown ? ground : QColor();
        };
        QCOMPARE(open(), DashboardPalette::classic().surface);
        // The list is closed at this point, so the second open() has to replace the colours left
        // from the first. The two looks use different palette entries for a list's ground: surface
        // in classic, baseSurface in colourful.
        page.scope->setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        QCOMPARE(open(), DashboardPalette::colourful().baseSurface);
    }

    // A screen's own readable colours stay: the gold of a game's list is not made teal.
    void aScreensOwnColoursStay()
    {
        PopupPage page(DashboardViewMode::classic);
        const QColor gold(0xF5, 0xC5, 0x42);
        // Set before the list first opens, so the guard meets colours already in place. They are
        // readable: black on this gold is nearly 13 : 1 and white on black 21 : 1, against the 4.5
        // : 1 a list row needs.
        setDropDownListColours(page.choice, Qt::black, Qt::white, gold, Qt::black);
        QVERIFY(QTest::qWaitForWindowExposed(page.window.get()));
        page.choice->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(page.choice->view()->window()));
        QCOMPARE(page.choice->view()->palette().color(QPalette::Highlight), gold);
        QCOMPARE(page.choice->view()->palette().color(QPalette::Base), QColor(Qt::black));
        page.choice->hidePopup();
    }

    void scrollBarsFollowThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("dark");
        QTest::addRow("plain page") << QStringLiteral("plain") << false;
        QTest::addRow("classic dashboard") << QStringLiteral("classic") << false;
        QTest::addRow("colourful dashboard") << QStringLiteral("colourful") << true;
        // A sheet that sets light words for itself inside a panel a style sheet draws.
        QTest::addRow("sheet with light words") << QStringLiteral("sheet") << true;
        // The family look draws its own bars.
        QTest::addRow("family look") << QStringLiteral("family") << false;
    }

    void scrollBarsFollowThePage()
    {
        QFETCH(QString, page);
        QFETCH(bool, dark);
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *area = new QScrollArea;
        auto *tall = new QLabel(QStringLiteral("Dashboard view"));
        // 900 px of content in a window 240 px high must overflow, which is what makes the
        // vertical bar visible for the checks below.
        tall->setMinimumHeight(900);
        area->setWidget(tall);
        // The outermost widget of the page under test; the plain and family pages use the scroll
        // area itself.
        QWidget *holder = area;
        if (page == QLatin1String("classic") || page == QLatin1String("colourful")) {
            const DashboardViewMode mode = page == QLatin1String("classic") ? DashboardViewMode::classic : DashboardViewMode::colourful;
            holder = new DashboardViewScope(mode, DashboardPalette::forMode(mode), area);
        } else if (page == QLatin1String("sheet")) {
            auto *panel = new QWidget;
            panel->setObjectName(QStringLiteral("panel"));
            // The selector matches this one widget by its object name. The palette set on the
            // content below changes WindowText alone, so light words, not a dark Window role, are
            // what the bar can go by.
            panel->setStyleSheet(QStringLiteral("#panel { background: #18214A; }"));
            auto *content = new QWidget(panel);
            QPalette light = content->palette();
            light.setColor(QPalette::WindowText, DashboardPalette::colourful().text);
            content->setPalette(light);
            (new QVBoxLayout(content))->addWidget(area);
            (new QVBoxLayout(panel))->addWidget(content);
            holder = panel;
        } else if (page == QLatin1String("family")) {
            ZoriLook::applyTo(&window);
        }
        outer->addWidget(holder);
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(scrollBarLooksDark(bar), dark);
        // Runs for the colourful row only: the classic row has a scope but is not dark, and the
        // sheet row is dark but its holder is a plain widget, so the cast gives null. No events
        // are processed after setLook(), so the bar must have changed by the time it returns.
        if (auto *scope = qobject_cast<DashboardViewScope *>(holder); scope && dark) {
            // The dashboard turned classic: its bars are the platform's again.
            scope->setLook(DashboardViewMode::classic, DashboardPalette::classic());
            QVERIFY(!scrollBarLooksDark(bar));
        }
    }

    // A dialog a screen makes on a page that holds the family look inside (its shell), unstyled:
    // it opens in that look, its texts, its calendar's month bar and its drop-down's list readable.
    void aFamilyPagesDialogTakesItsLook()
    {
        QWidget screen;
        auto *shell = new QWidget(&screen);
        // The look goes on the shell, not on the screen. The dialog's parent is the screen, so it
        // inherits nothing from the shell through the parent chain and the look has to be found
        // among the screen's children.
        ZoriLook::applyTo(shell);
        (new QVBoxLayout(shell))->addWidget(new QLabel(QStringLiteral("Family members")));
        (new QVBoxLayout(&screen))->addWidget(shell);
        screen.resize(480, 320);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        auto *dialog = new QDialog(&screen);
        // A failing QVERIFY returns early, and this still deletes the dialog. Declared after the
        // screen, it runs before the screen is destroyed, so the dialog is not deleted twice.
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        auto *column = new QVBoxLayout(dialog);
        column->addWidget(new QLabel(QStringLiteral("Pick a day for the visit")));
        auto *calendar = new QCalendarWidget(dialog);
        calendar->setSelectedDate(QDate(2026, 12, 29));
        column->addWidget(calendar);
        auto *choice = new QComboBox(dialog);
        choice->addItems({QStringLiteral("Morning"), QStringLiteral("Afternoon")});
        column->addWidget(choice);
        // Its field holds a time, and line edits are measured only for the placeholder of an empty
        // field, so the time adds nothing to the count below.
        column->addWidget(new QTimeEdit(QTime(9, 30), dialog));
        column->addWidget(new QCheckBox(QStringLiteral("I am the parent and agree"), dialog));
        column->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog));
        // open() returns at once, where exec() would block here until the dialog closed.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        QVERIFY(surfaceTookItsPageLook(dialog));
        const QImage picture = LookMeasure::windowPicture(dialog);
        // Samples a strip 10 px wide along the dialog's edge, where margins show the ground, and
        // reports it when at least half the samples match the platform's window colour: of 1000
        // samples, 500 are reported and 499 are not.
        const QStringList grey = LookMeasure::platformGrounds(dialog, dialog, picture);
        QVERIFY2(grey.isEmpty(), qPrintable(grey.join(QLatin1Char('\n'))));
        int measured = 0;
        double lowest = 21;
        QStringList faint = LookMeasure::faintTexts(dialog, dialog, QStringLiteral("dialog"), measured, lowest);
        faint += LookMeasure::faintDropDownLists(dialog, QStringLiteral("dialog"), measured, lowest);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
        // Keeps the empty list above from passing because nothing was found. The drop-down's two
        // rows give at most 2, so more than 3 needs texts from the dialog itself.
        QVERIFY(measured > 3);
    }

    // A day bar's buttons, a search field and a tool button left in the platform's colours on the
    // colourful dashboard: dark fills under readable words, the platform's again in the classic look.
    void controlsStandInTheirPagesLook()
    {
        QWidget window;
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        auto *previous = new QPushButton(QStringLiteral("Previous day"));
        auto *search = new QLineEdit;
        search->setPlaceholderText(QStringLiteral("Search Student"));
        auto *refresh = new QToolButton;
        refresh->setText(QStringLiteral("Refresh"));
        const QList<QWidget *> controls{previous, search, refresh};
        for (QWidget *control : controls) {
            row->addWidget(control);
            // Called while the page has no scope above it, so the look cannot be settled from the
            // control's parents at this moment; it has to arrive once the scope holds the page.
            giveControlItsPageLook(control);
        }
        auto *scope = new DashboardViewScope(DashboardViewMode::colourful, DashboardPalette::colourful(), page);
        (new QVBoxLayout(&window))->addWidget(scope);
        window.resize(520, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Taking the picture first also processes waiting events and layouts, so a change of look
        // has been worked through before the controls are asked. A failed check leaves this lambda
        // only: the test is marked failed, but the steps after the call still run.
        const auto measure = [&](bool dark) {
            const QImage picture = LookMeasure::windowPicture(&window);
            for (QWidget *control : controls) {
                QVERIFY2(controlTookADarkLook(control) == dark, control->metaObject()->className());
                // The fill beside the words, inside the control's frame.
                const QPoint inside = control->mapTo(&window, QPoint(4, control->height() / 2));
                QCOMPARE(relativeLuminance(QColor(picture.pixel(inside))) < 0.2, dark);
            }
            int measured = 0;
            double lowest = 21;
            const QStringList faint = LookMeasure::faintTexts(&window, &window, QStringLiteral("bar"), measured, lowest);
            QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
            // The two buttons' words and the search field's placeholder. Text typed into the field
            // would take the placeholder out of the count and leave 2.
            QCOMPARE(measured, 3);
        };
        measure(true);
        scope->setLook(DashboardViewMode::classic, DashboardPalette::classic());
        measure(false);
    }
};

// The class is declared in a source file, so its moc output is included at the end; without it the
// Q_OBJECT members would have no definitions to link to.
KESTROVA_WIDGET_TEST_MAIN(GuardedLooksTest)
#include "guarded_looks_test.moc"
