/*
 * Lays out the parent's overview of a child and its desktop column and grid widgets in real
 * windows, then checks texts, headings and pixel positions. Most checks wait until the window is
 * exposed, because sizes and visibility mean little before the first layout. overviewInputs()
 * supplies fresh widgets for a page, and overviewShows() looks for a label that is visible within
 * it. Layout limits are tested in pairs, one value on the limit and one just past it, so changing
 * a breakpoint or gap means changing the numbers in the rows too.
 */
#include "test_environment.h"

#include "features/family/hub/family_card_action_screen.h"
#include "kit/family/family_views.h"
#include "features/family/hub/parent_child_overview.h"
#include "kit/zori/zori_shell.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/text_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A blank item with a fixed vertical policy, so that spare height in a layout does not stretch it
// and upset the position checks.
QWidget *sizedView(int height = 40)
{
    auto *widget = new QWidget;
    widget->setMinimumHeight(height);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return widget;
}

// Needs the exact text of a label, and visibility relative to root. Hidden labels do not count, so
// widgets left over from an earlier state cannot satisfy a check.
bool overviewShows(const QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

// The widgets are made without a parent and are new on each call, so one set of inputs serves one
// overview. Without options optionCards stays empty, which is how a test asks for a page without
// that section.
ParentChildOverviewInputs overviewInputs(bool withOptions)
{
    ParentChildOverviewInputs in;
    in.name = QStringLiteral("Lindiwe");
    in.subtitle = QStringLiteral("Sunrise Centre");
    in.wallet = sizedView();
    in.onPlayAsKid = [] {};
    auto *practice = new QPushButton(QStringLiteral("Lindiwe’s Kestrova"));
    in.practiceCards = {practice};
    in.teamActions = {new QPushButton(QStringLiteral("Devices"))};
    if (withOptions)
        in.optionCards = {new QPushButton(QStringLiteral("Edit student"))};
    return in;
}
} // namespace

class ChildOverviewLayoutsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The session scope is static and outlives a test. The windows are locals of the slots, so
    // they are already destroyed when this runs.
    void cleanup() { SessionScopeChanges::resetForTesting(); }

    // Compares the page before and after a session change: the child's name, cards and wide column
    // must give way to a neutral title, the account message and the narrow column.
    void anAccountChangeLeavesOnlyTheLineToReopen()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *overview = new ParentChildOverview(overviewInputs(true), &window);
        layout->addWidget(overview);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(overview->shell()->title(), QStringLiteral("Lindiwe"));
        // A window of 1280 by 800 is large enough for the wide column, so the 980 checked after
        // the change comes from the new state and not from the window's size.
        QCOMPARE(overview->shell()->columnMaxWidth(), ParentChildOverview::kWideWidth);
        QVERIFY(!overview->findChildren<QPushButton *>().isEmpty());

        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(overview->shell()->title(), QStringLiteral("Your team"));
        QVERIFY(overviewShows(overview, ParentChildOverview::kAccountChanged));
        QCOMPARE(overview->shell()->columnMaxWidth(), 980);
        // No control of the old child is left anywhere below the page.
        for (QAbstractButton *button : overview->findChildren<QAbstractButton *>())
            QVERIFY2(button == overview->shell()->backButton() || button->parent() == overview->shell()->toolbar()
                         || !button->isVisibleTo(overview),
                     qPrintable(button->text()));
        // findChildren also returns hidden buttons. The inputs brought in three push buttons, so
        // at most one remaining means that the old ones have left the widget tree at once and are
        // not just hidden.
        QVERIFY(overview->findChildren<QPushButton *>(QString()).size() <= 1);
        QVERIFY(!overviewShows(overview, QStringLiteral("Lindiwe")));
    }

    // The two flags switch the two optional sections separately, so a heading tied to the wrong
    // list would fail a row.
    void headingsFollowTheirContent_data()
    {
        QTest::addColumn<bool>("rightNow");
        QTest::addColumn<bool>("options");
        QTest::newRow("nothing timely, no options") << false << false;
        QTest::newRow("an empty lesson card still heads Right now") << true << false;
        QTest::newRow("options") << false << true;
    }

    void headingsFollowTheirContent()
    {
        QFETCH(bool, rightNow);
        QFETCH(bool, options);
        ParentChildOverviewInputs in = overviewInputs(options);
        // A bare widget with no text or size: the heading depends on the list having an entry, not
        // on what the entry shows.
        if (rightNow)
            in.rightNow = {new QWidget};
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *overview = new ParentChildOverview(std::move(in), &window);
        layout->addWidget(overview);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(overviewShows(overview, QStringLiteral("Right now")), rightNow);
        QCOMPARE(overviewShows(overview, QStringLiteral("Profile & options")), options);
        QVERIFY(!overviewShows(overview, QStringLiteral("Vuvivovo Dereds")));
        // These texts are expected in all three rows, whether or not the optional sections are
        // filled.
        QVERIFY(overviewShows(overview, QStringLiteral("Kestrova")));
        QVERIFY(overviewShows(overview, QStringLiteral("My Team")));
        QVERIFY(overviewShows(overview, QStringLiteral("Play as kid")));
    }

    // The overview is built before it sits in the window, as the dashboard builds it; its own texts
    // and the family tiles follow the window's language, also when it changes while they show.
    void textsFollowTheWindowsLanguage_data()
    {
        // Both lists travel with each row, and first and then pick between them. Running both
        // directions shows that neither language works merely because it was the starting one.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<QStringList>("afrikaans");
        const QStringList english{"Play as kid", "Their own Kid Mode. Return with Parent Mode.", "Right now", "My Team",
                                  "Profile & options", "Kestrova", "School / preschool progress",
                                  "Reports, marks, symbols and observations", "Explore progress", "Connect device", "Devices"};
        const QStringList afrikaans{"Speel as kind", "Hul eie Kindermodus. Keer terug met Ouermodus.", "Nou dadelik", "My Span",
                                    "Profiel en opsies", "Kestrova", "Skool- / voorskoolse vordering",
                                    "Rapporte, punte, simbole en waarnemings", "Verken vordering", "Koppel toestel", "Toestelle"};
        QTest::newRow("Afrikaans, then English") << "af" << "en" << english << afrikaans;
        QTest::newRow("English, then Afrikaans") << "en" << "af" << english << afrikaans;
    }
    void textsFollowTheWindowsLanguage()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QStringList, english);
        QFETCH(QStringList, afrikaans);
        const auto expected = [&](const QString &language) { return language == QLatin1String("af") ? afrikaans : english; };
        // Returns the absent texts instead of a yes or no, so that a failure message names them.
        const auto missing = [](const QWidget *root, const QStringList &texts) {
            QStringList absent;
            for (const QString &text : texts)
                if (!overviewShows(root, text))
                    absent << text;
            return absent;
        };
        // The language choice goes through Preferences, so a temporary file keeps the test away
        // from real settings and from other runs.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("overview.ini")));
        ParentChildOverviewInputs in = overviewInputs(true);
        // Without an entry here the "Right now" heading would be left out and its text reported
        // missing.
        in.rightNow = {sizedView()};
        // Replaces the plain button of overviewInputs() with the real tiles, whose titles and
        // subtitles are part of the expected lists.
        in.teamActions = {new FamilyCardActions(QStringLiteral("Lindiwe"), {})};
        auto *overview = new ParentChildOverview(std::move(in));

        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        KestrovaLanguageScope scope(box, nullptr, &preferences);
        // Selected before the overview joins the box, so the overview has to pick up the language
        // on entering the scope and not from a later change.
        KestrovaLanguageScope::select(box, first);
        column->addWidget(overview);
        // A width of 1000 is below the 1100 that desktopColumnsAtTheirEdge needs, hence the 980
        // column at the end.
        scope.resize(1000, 800);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // Retried, because texts may be updated through the event loop and not at the moment of
        // the change.
        QTRY_VERIFY2(missing(overview, expected(first)).isEmpty(), qPrintable(missing(overview, expected(first)).join(" | ")));

        KestrovaLanguageScope::select(box, then);
        QTRY_VERIFY2(missing(overview, expected(then)).isEmpty(), qPrintable(missing(overview, expected(then)).join(" | ")));
        // Off the desktop workspace the page stays narrow.
        QCOMPARE(overview->shell()->columnMaxWidth(), 980);
    }

    // Three limits must hold together, each inclusive: window width 1100, window height 600 and
    // own width 780. At 1100 by 600 a width of 780 gives two columns and 779 does not; at 1099 or
    // 599 even a width of 1000 stays stacked.
    void desktopColumnsAtTheirEdge_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("780 on the desktop") << QSize(1100, 600) << 780 << true;
        QTest::newRow("779 on the desktop") << QSize(1100, 600) << 779 << false;
        QTest::newRow("a window just too narrow") << QSize(1099, 800) << 1000 << false;
        QTest::newRow("a window just too short") << QSize(1200, 599) << 1000 << false;
    }

    void desktopColumnsAtTheirEdge()
    {
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QWidget page;
        auto *row = new QHBoxLayout(&page);
        // With no margins and a fixed width aligned left, the columns get exactly the row's width,
        // while the window's size varies independently.
        row->setContentsMargins(0, 0, 0, 0);
        auto *columns = new DesktopColumns(sizedView(), sizedView(), {1, 2}, &page);
        columns->setFixedWidth(width);
        row->addWidget(columns, 0, Qt::AlignLeft | Qt::AlignTop);
        page.resize(window);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The width is awaited first, so that sideBySide() is judged at the intended size.
        QTRY_COMPARE(columns->width(), width);
        QTRY_COMPARE(columns->sideBySide(), sideBySide);
    }

    // At a scale of 1.3 two items share 600 with a gap of 16: (600 - 16) / 2 = 292. At 1.31 the
    // grid falls back to one column and the item takes the full 600.
    void actionGridWidthsAndGaps_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("itemWidth");
        QTest::newRow("two at 600 and 1.3") << 1.3 << 2 << 292;
        QTest::newRow("one above 1.3") << 1.31 << 1 << 600;
    }

    void actionGridWidthsAndGaps()
    {
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, itemWidth);
        QWidget page;
        // The factor is set on the page before the grid is created below it, so the grid's first
        // layout already uses it.
        setTextScaleFactor(&page, scale);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        // Three items, so that two columns still leave one for a second row.
        QList<QWidget *> items{sizedView(), sizedView(), sizedView()};
        auto *grid = new DesktopActionGrid(items, &page);
        column->addWidget(grid);
        // The stretch takes the spare height, leaving the grid at its natural one.
        column->addStretch(1);
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(items.first()->width(), itemWidth);
        if (columns == 2)
        {
            QCOMPARE(items.at(1)->x(), itemWidth + 16);
            QCOMPARE(items.at(1)->y(), items.first()->y());
        }
        // 4 between rows.
        QCOMPARE(items.last()->y(), items.at(items.size() - 1 - columns)->geometry().bottom() + 1 + 4);

        // A grid without items must take no height, or it would leave a blank strip in the page.
        // The size hint is checked too, as layouts ask for it.
        auto *empty = new DesktopActionGrid({}, &page);
        column->insertWidget(0, empty);
        QTRY_COMPARE(empty->height(), 0);
        QCOMPARE(empty->sizeHint().height(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ChildOverviewLayoutsTest)
#include "child_overview_layouts_test.moc"
