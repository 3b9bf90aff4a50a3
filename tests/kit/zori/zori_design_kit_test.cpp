/*
 * Checks the Zori theme values, the motion durations and the widgets built on them: shell, sheet,
 * orb, section and notice. Most tests build a widget, show it, wait until it is exposed and then
 * compare its geometry, texts or accessibility data. Text scale is set on the widget under test,
 * while reduced motion, low power and the bottom inset are process-wide overrides that cleanup()
 * takes back. Values that settle through layout or animation are polled with QTRY macros, and
 * plain QCOMPARE is kept for what must hold at once.
 */
#include "test_environment.h"
#include "core/kestrova_application.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/preferences.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/ui_capabilities.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QWidget *filler()
{
    auto *box = new QWidget;
    box->setMinimumHeight(40);
    return box;
}
} // namespace

// The Zori look, its motion rule and the page parts with their breakpoints.
class ZoriDesignKitTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early, so an override set in one test can't leak into the next.
    void cleanup()
    {
        ReducedMotion::setForTesting(std::nullopt);
        UiCapabilities::setLowPowerForTesting(std::nullopt);
        ZoriLook::setBottomInsetForTesting(0);
    }

    void palette()
    {
        const ZoriTheme &theme = ZoriLook::theme();
        QCOMPARE(theme.page, QColor(0x10, 0x14, 0x25));
        QCOMPARE(theme.card, QColor(0x20, 0x28, 0x3D));
        QCOMPARE(theme.text, QColor(0xF5, 0xF6, 0xFF));
        QCOMPARE(theme.mutedText, QColor(0xBC, 0xC6, 0xD9));
        QCOMPARE(theme.accent, QColor(0xB6, 0xA0, 0xFF));
        QCOMPARE(theme.child, QColor(0xD4, 0xF7, 0x87));
        QCOMPARE(theme.learning, QColor(0x9B, 0xDC, 0xFF));
        QCOMPARE(theme.revez, QColor(0x7D, 0xE2, 0xBD));
        QCOMPARE(theme.rewards, QColor(0xFF, 0xBD, 0x9A));
        QCOMPARE(theme.error, QColor(0xFF, 0xAA, 0xAA));
        QCOMPARE(theme.inputOutline, QColor(0x64, 0x73, 0x8D));
        QCOMPARE(theme.backdropStart, QColor(0x20, 0x24, 0x3E));
        QCOMPARE(theme.backdropEnd, QColor(0x14, 0x2B, 0x35));
        // Callers may hold the reference: repeated calls must give the same object, not merely
        // equal colours.
        QVERIFY(&ZoriLook::theme() == &theme);

        QWidget page;
        ZoriLook::applyTo(&page);
        // Created after applyTo() ran on the page, so the 48 pixel minimum has to reach the button
        // through its parent.
        auto *button = new QPushButton(QStringLiteral("Go"), &page);
        page.show();
        QVERIFY(button->height() >= 48 && button->width() >= 48);
    }

    // In each row exactly one of rail and bottom bar is shown. A supplied rail appears at 1280
    // wide but gives way to the bar at 1000. The limit is 1440 with the rail, the requested 1100
    // without it at 1280, and 980 at 1000 wide.
    void shellBreakpoints_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("withRail");
        QTest::addColumn<bool>("railShown");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("toolbar");
        QTest::addColumn<bool>("eyebrow");
        QTest::addColumn<int>("titleLines");
        QTest::newRow("wide with a rail") << QSize(1280, 800) << 1.0 << true << true << false << 1440 << 56 << true << 2;
        QTest::newRow("wide without a rail") << QSize(1280, 800) << 1.0 << false << false << true << 1100 << 56 << true << 2;
        QTest::newRow("1000 wide") << QSize(1000, 800) << 1.0 << true << false << true << 980 << 56 << true << 2;
        QTest::newRow("short") << QSize(1000, 640) << 1.0 << false << false << true << 980 << 56 << false << 1;
        QTest::newRow("large text") << QSize(1000, 900) << 2.0 << false << false << true << 980 << 144 << true << 2;
        // The toolbar does not grow in proportion all the way: 94 at 1.31 and 144 at 2.0 are about
        // 72 per unit of scale, but 156 at 2.5 is only about 62.
        QTest::newRow("larger text") << QSize(1000, 900) << 2.5 << false << false << true << 980 << 156 << true << 2;
        // A short page wins over large text: at scale 2.0 the toolbar is back to 56, the eyebrow
        // is gone and the title has one line.
        QTest::newRow("large text, short page") << QSize(1000, 600) << 2.0 << false << false << true << 980 << 56 << false << 1;
        QTest::newRow("just over 1.3") << QSize(1000, 900) << 1.31 << false << false << true << 980 << 94 << true << 2;
    }

    void shellBreakpoints()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(bool, withRail);
        QFETCH(bool, railShown);
        QFETCH(bool, barShown);
        QFETCH(int, limit);
        QFETCH(int, toolbar);
        QFETCH(bool, eyebrow);
        QFETCH(int, titleLines);
        ZoriShell::Options options;
        options.eyebrow = QStringLiteral("My own eyebrow");
        options.bottomBar = filler();
        options.rail = withRail ? filler() : nullptr;
        options.maxWidth = 1100;
        ZoriShell shell(QStringLiteral("A long family page title"), filler(), options);
        setTextScaleFactor(&shell, scale);
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Only this check waits for the layout; the ones below read the shell once and rely on it
        // having settled here.
        QTRY_COMPARE(shell.columnMaxWidth(), limit);
        QCOMPARE(shell.railShown(), railShown);
        QCOMPARE(shell.bottomBarShown(), barShown);
        QCOMPARE(shell.toolbar()->height(), toolbar);
        QCOMPARE(shell.eyebrowText().isEmpty(), !eyebrow);
        QCOMPARE(shell.titleLabel()->maxLines(), titleLines);
    }

    // An inset of 200 leaves 600 of the 800 pixels, so the shell must drop its eyebrow as it does
    // in a window that is really 600 high.
    void shellKeyboardMakesThePageShort()
    {
        ZoriLook::setBottomInsetForTesting(200);
        ZoriShell shell(QStringLiteral("Title"), filler());
        shell.resize(1000, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_VERIFY(shell.eyebrowText().isEmpty());
    }

    void shellEyebrowInAfrikaans()
    {
        QTemporaryDir dir;
        // The language choice is stored in a temporary directory, away from real settings. The
        // scope is declared after the preferences and is therefore destroyed before them.
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        ZoriShell::Options options;
        options.kidMode = true;
        auto *shell = new ZoriShell(QStringLiteral("Tuis"), filler(), options);
        KestrovaLanguageScope scope(shell, nullptr, &preferences);
        scope.resize(900, 800);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // The shell already on screen must change its text, and change it back, without being
        // rebuilt.
        KestrovaLanguageScope::select(shell, QStringLiteral("af"));
        QTRY_COMPARE(shell->eyebrowText(), QStringLiteral("Kestrova · Speler"));
        KestrovaLanguageScope::select(shell, QStringLiteral("en"));
        QTRY_COMPARE(shell->eyebrowText(), QStringLiteral("Kestrova · Player"));
    }

    // Covers the limits of the height: 900 in a 1200 high window, and 160 where only 170 is there.
    // The action is pinned at 426 and 900 but not at 160 or 352.
    void sheetHeightAndAction_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("keyboard open") << 600 << 200 << 352 << false;
        QTest::newRow("tall window") << 1200 << 0 << 900 << true;
        QTest::newRow("tiny window") << 170 << 0 << 160 << false;
        QTest::newRow("just enough for a pinned action") << 680 << 200 << 426 << true;
    }

    void sheetHeightAndAction()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, inset);
        QFETCH(int, height);
        QFETCH(bool, pinned);
        QCOMPARE(ZoriSheet::heightFor(windowHeight, inset), height);
        ZoriLook::setBottomInsetForTesting(inset);
        QWidget window;
        window.resize(800, windowHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZoriSheet::Options options;
        options.title = QStringLiteral("Choose");
        options.primaryAction = new QPushButton(QStringLiteral("Save"));
        ZoriSheet *sheet = ZoriSheet::open(&window, filler(), options);
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->overlay()->panel()->height(), std::min(height, windowHeight - inset));
        // The panel stands on the inset, not on the window's edge. QRect::bottom() is top + height
        // - 1, hence the + 1: with 600 and 200 the panel runs from 48 to 400.
        QCOMPARE(sheet->overlay()->panel()->geometry().bottom() + 1, windowHeight - inset);
        QCOMPARE(sheet->actionPinned(), pinned);
        // An action that isn't pinned must lie inside the scrolled content, so it can still be
        // reached in a low sheet.
        QCOMPARE(sheet->list()->widget()->isAncestorOf(sheet->primaryAction()), !pinned);
        QSignalSpy closed(sheet, &ZoriSheet::closed);
        // Taken before the click, so the outcome can be read without touching the sheet once it
        // has closed. Closing by the button completes it with no value.
        const SharedResult<std::optional<QVariant>> result = sheet->result();
        QCOMPARE(sheet->closeButton()->toolTip(), QStringLiteral("Close"));
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(result.isDone());
        QCOMPARE(result.get(), std::nullopt);
        QTRY_VERIFY(OverlaySheet::openOver(&window).isEmpty());

        // A sheet that gives a result completes its awaitable with it.
        ZoriSheet *giving = ZoriSheet::open(&window, filler(), ZoriSheet::Options{QStringLiteral("Pick"), {}, nullptr});
        // The sheet must outlive this call, since its result is asked for on the next line; only
        // then does the test wait for the overlay to go.
        giving->finish(QStringLiteral("chosen"));
        QCOMPARE(giving->result().get(), std::optional<QVariant>(QStringLiteral("chosen")));
        QTRY_VERIFY(OverlaySheet::openOver(&window).isEmpty());
    }

    // The default is 180 ms and a requested duration is passed through. Low power alone changes
    // neither; reduced motion turns every tried duration into 0.
    void motionRule()
    {
        QCOMPARE(ZoriLook::motion(nullptr), 180);
        UiCapabilities::setLowPowerForTesting(true);
        QCOMPARE(ZoriLook::motion(nullptr), 180);
        QCOMPARE(ZoriLook::motion(nullptr, 110), 110);
        ReducedMotion::setForTesting(true);
        for (int ms : {0, 100, 110, 180, 220, 1000})
            QCOMPARE(ZoriLook::motion(nullptr, ms), 0);
    }

    void orbPressAndSelection()
    {
        // With reduced motion the press scale and selection jump to their end values, so they can
        // be compared without waiting.
        ReducedMotion::setForTesting(true);
        int taps = 0;
        ZoriOrb orb(QIcon(), QStringLiteral("Ana"), ZoriLook::theme().learning, false, 80, [&taps] { ++taps; });
        orb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&orb));
        QTest::mousePress(&orb, Qt::LeftButton);
        QCOMPARE(orb.pressScale(), 0.94);
        QTest::mouseRelease(&orb, Qt::LeftButton);
        QCOMPARE(orb.pressScale(), 1.0);
        QCOMPARE(taps, 1);
        orb.setSelected(true);
        QCOMPARE(orb.selection(), 1.0);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&orb);
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Ana"));
        QVERIFY(face->state().selected);

        ReducedMotion::setForTesting(std::nullopt);
        orb.setSelected(false);
        // With the override gone, deselecting has to fade: right after the call some selection is
        // left, and it reaches 0 later.
        QVERIFY(orb.selection() > 0.0);
        QTRY_COMPARE(orb.selection(), 0.0);
    }

    // A part without a callback must not look usable: the orb and destination are disabled, and
    // the section has no button even though a label was given.
    void partsWithoutActions()
    {
        ZoriOrb orb(QIcon(), QStringLiteral("Ben"), ZoriLook::theme().accent, true, 80);
        QVERIFY(!orb.isEnabled());
        QVERIFY(QAccessible::queryAccessibleInterface(&orb)->state().disabled);

        ZoriSection quiet(QStringLiteral("Players"), QStringLiteral("Open"));
        QVERIFY(!quiet.actionButton());
        int opened = 0;
        // A label of blanks counts as none and falls back to the default text.
        ZoriSection section(QStringLiteral("Players"), QStringLiteral("  "), [&opened] { ++opened; });
        QCOMPARE(section.actionButton()->text(), QStringLiteral("See all"));
        QTest::mouseClick(section.actionButton(), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(section.heading())->role(), QAccessible::Heading);

        ZoriDestination disabled(QStringLiteral("Rewards"), QStringLiteral("Treats"), QIcon(), ZoriLook::theme().rewards, {});
        QVERIFY(!disabled.isEnabled());
        QCOMPARE(ZoriWorldLabel(true).text(), QStringLiteral("Zoralune · Revez"));
        QCOMPARE(ZoriWorldLabel(false).text(), QStringLiteral("Family Solar System · Reduz"));
        ZoriCoin coin(40);
        // The coin is decoration, so it offers no role to assistive technology.
        QCOMPARE(QAccessible::queryAccessibleInterface(&coin)->role(), QAccessible::NoRole);
    }

    // Stacking needs both conditions: a width under 480 and text larger than 1.4. The rows sit on
    // those edges, 479 against 480 at scale 1.5, and 1.4 in a page of only 300.
    void sectionStacksWithLargeTextOnNarrowPages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("narrow, large text") << 479 << 1.5 << true;
        QTest::newRow("wide, large text") << 480 << 1.5 << false;
        QTest::newRow("narrow, 1.4") << 300 << 1.4 << false;
    }

    void sectionStacksWithLargeTextOnNarrowPages()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, stacked);
        ZoriSection section(QStringLiteral("Missions"), QString(), [] {});
        setTextScaleFactor(&section, scale);
        section.resize(width, 120);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QTRY_COMPARE(section.stacked(), stacked);
        // Side by side the button is right of the heading and not below it; stacked, the reverse
        // holds for both checks.
        QCOMPARE(section.actionButton()->x() > section.heading()->x(), !stacked);
        QCOMPARE(section.actionButton()->y() >= section.heading()->geometry().bottom(), stacked);
    }

    void noticeIsALiveRegion()
    {
        ZoriNotice notice(QStringLiteral("<b>Saved</b> on this device"));
        // Connected before show(), because showing the notice already announces its first message.
        QSignalSpy announced(&notice, &ZoriNotice::announced);
        notice.show();
        QCOMPARE(announced.count(), 1);
        notice.setMessage(QStringLiteral("Sent"));
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.last().first().toString(), QStringLiteral("Sent"));
        // Setting the same text again must stay silent, or a screen reader would repeat it.
        notice.setMessage(QStringLiteral("Sent"));
        QCOMPARE(announced.count(), 2);
        QCOMPARE(notice.accessibleName(), QStringLiteral("Sent"));
        // Plain text makes the tags in a message such as the first one appear as typed instead of
        // being read as markup.
        QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("zori-notice-text"))->textFormat(), Qt::PlainText);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriDesignKitTest)
#include "zori_design_kit_test.moc"
