/*
 * Checks the pieces that give the dashboards their look, from the saved view mode, the palettes
 * and the scope that hands them down to the section intro, workspace, glass panel and page shell.
 * View mode tests each work on a store path of their own, so a saved choice cannot pass from one
 * to the next. Widget tests set sizes by hand, show the window and then compare geometry or the
 * pixels of a grabbed picture. The low-power flag is fixed once at the start, and tests that
 * depend on it ask UiCapabilities which result to expect.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "platform/preferences.h"
#include "kit/ui/adaptive_card_shadow.h"
#include "kit/ui/adaptive_glass_container.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/kestrova_shell.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/ui_capabilities.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

// Test tables keep their cells by metatype; this lets the enum be a column type that QFETCH can
// read back.
Q_DECLARE_METATYPE(DashboardViewMode)

namespace {
// Vertical black and white stripes, two pixels each.
void paintStripes(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, Qt::white);
    // Each period of four pixels is two black, then two white. As x stays below area.right(), the
    // two pixel bar never crosses the right edge.
    for (int x = area.left(); x < area.right(); x += 4)
        painter.fillRect(QRect(x, area.top(), 2, area.height()), Qt::black);
}

// Paints its pattern itself, so it can serve as the parent of a glass panel or as a sibling
// beneath it.
class StripedWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintStripes(painter, rect());
    }
};

// The area must not be empty and must lie inside the image. QRect::right() and bottom() are the
// last pixels inside, hence the `<=`. Over whole stripe periods the mean is (0 + 0 + 255 + 255) /
// 4 = 127.5.
double grayMean(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return sum / (area.width() * area.height());
}

double grayVariance(const QImage &image, const QRect &area)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            squares += g * g;
            ++n;
        }
    }
    const double mean = sum / n;
    return squares / n - mean * mean;
}

// Allows one step per channel for rounding. An 8 bit alpha step is about 0.0039, so one step of
// alpha passes and two do not.
bool near(const QColor &actual, const QColor &expected)
{
    return std::abs(actual.red() - expected.red()) <= 1 && std::abs(actual.green() - expected.green()) <= 1
        && std::abs(actual.blue() - expected.blue()) <= 1 && std::abs(actual.alphaF() - expected.alphaF()) < 0.005;
}

QString describe(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// QColor's constructor takes alpha as an int from 0 to 255, so the fraction is set separately.
QColor rgba(int r, int g, int b, qreal a)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
} // namespace

class DashboardLookShellTest : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object goes.
    QTemporaryDir m_dir;
    int m_storeCount = 0;

    // The counter grows before use, so the first path ends in prefs-1.ini and none is handed out
    // twice. Nothing is created at the path; that is left to the caller.
    QString freshStorePath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeCount)); }

private Q_SLOTS:
    // The variable counts as soon as it is set, even to an empty value. Without it the setter gets
    // false, so the machine's own default does not decide the results.
    void initTestCase()
    {
        // The second registration of this executable runs it as a low-power build.
        UiCapabilities::setLowPowerForTesting(qEnvironmentVariableIsSet("KESTROVA_TEST_LOW_POWER_UI"));
        QVERIFY(m_dir.isValid());
    }

    // The rows hold the raw text of the store. Two are special: an empty text means that no file
    // is written, and "<dir>" is a marker for a folder in its place.
    void viewModeLoadsSavedChoice_data()
    {
        QTest::addColumn<QString>("fileContent");
        QTest::addColumn<DashboardViewMode>("expected");
        QTest::newRow("classic") << "[General]\ndashboard_view_mode_v1=classic\n" << DashboardViewMode::classic;
        // The saved word is matched by exact case; anything but "classic" falls back to colourful.
        QTest::newRow("other case") << "[General]\ndashboard_view_mode_v1=Classic\n" << DashboardViewMode::colourful;
        QTest::newRow("unknown") << "[General]\ndashboard_view_mode_v1=dark\n" << DashboardViewMode::colourful;
        QTest::newRow("colourful") << "[General]\ndashboard_view_mode_v1=colourful\n" << DashboardViewMode::colourful;
        QTest::newRow("absent") << QString() << DashboardViewMode::colourful;
        QTest::newRow("unreadable") << QStringLiteral("<dir>") << DashboardViewMode::colourful;
    }

    void viewModeLoadsSavedChoice()
    {
        QFETCH(QString, fileContent);
        QFETCH(DashboardViewMode, expected);
        const QString path = freshStorePath();
        // A folder at the store's path cannot be read as a file, and the controller still has to
        // finish loading.
        if (fileContent == QLatin1String("<dir>")) {
            QVERIFY(QDir().mkpath(path));
        } else if (!fileContent.isEmpty()) {
            // The file object ends with this block, which closes it and writes out its buffer
            // before the store is opened below.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent.toUtf8());
        }
        Preferences preferences(path);
        DashboardViewModeController controller(&preferences);
        // The saved choice arrives later, so right after construction even the classic row still
        // reads colourful.
        QCOMPARE(controller.state(), DashboardViewMode::colourful);
        QTRY_VERIFY(controller.isLoaded());
        QCOMPARE(controller.state(), expected);
    }

    void viewModeChangesAndSaves()
    {
        const QString path = freshStorePath();
        Preferences preferences(path);
        // A controller gone before its saved choice arrives is left alone.
        delete new DashboardViewModeController(&preferences);
        // Gives a load still under way for the deleted controller the chance to finish and touch
        // it, if it were going to.
        QCoreApplication::processEvents();

        DashboardViewModeController controller(&preferences);
        QTRY_VERIFY(controller.isLoaded());
        // Attached only after loading, so that a change made by the load itself would not be
        // counted.
        QSignalSpy changes(&controller, &DashboardViewModeController::stateChanged);

        // Setting the mode it already has neither signals nor writes: the key stays absent from
        // the store.
        awaitTask(controller.setMode(DashboardViewMode::colourful));
        QVERIFY(changes.isEmpty());
        QVERIFY(!Preferences(path).contains(DashboardViewModeController::kPreferenceKey));

        awaitTask(controller.toggle());
        QCOMPARE(controller.state(), DashboardViewMode::classic);
        // Read through a second store on the same path, so the answer is what was saved and not
        // what the controller holds in memory.
        QCOMPARE(Preferences(path).getString(DashboardViewModeController::kPreferenceKey), QStringLiteral("classic"));
        awaitTask(controller.toggle());
        QCOMPARE(controller.state(), DashboardViewMode::colourful);
        QCOMPARE(Preferences(path).getString(DashboardViewModeController::kPreferenceKey), QStringLiteral("colourful"));
        // One for each toggle; the first setMode added none.
        QCOMPARE(changes.size(), 2);

        // A later run starts from what was saved.
        QVERIFY(Preferences(path).contains(DashboardViewModeController::kPreferenceKey));
    }

    // The new look is applied before it is saved, and a failed save does not undo it; the caller
    // learns of the failure from the exception.
    void viewModeSaveFailureReachesCallerAfterChange()
    {
        // The store's folder is a plain file, so nothing can be written.
        const QString blocker = freshStorePath();
        // Opening for writing creates the file. With a plain file where a folder is needed,
        // prefs.ini cannot be created beneath it.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Preferences preferences(blocker + QStringLiteral("/prefs.ini"));
        DashboardViewModeController controller(&preferences);
        // Loading ends even though there is nothing to read.
        QTRY_VERIFY(controller.isLoaded());
        QSignalSpy changes(&controller, &DashboardViewModeController::stateChanged);

        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(controller.setMode(DashboardViewMode::classic)));
        QCOMPARE(controller.state(), DashboardViewMode::classic);
        // A count of one also rules out a second signal that would switch the look back.
        QCOMPARE(changes.size(), 1);
    }

    // The meaning of `amount` depends on the rule: a strength for border, an opacity for surface,
    // where -1 asks for the default, and unused for orb and chip.
    void paletteColourRules_data()
    {
        QTest::addColumn<DashboardViewMode>("mode");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QColor>("input");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QColor>("expected");
        const auto classic = DashboardViewMode::classic;
        const auto colourful = DashboardViewMode::colourful;
        const QColor red(255, 0, 0);
        // 1.5 is cut to 1 and then multiplied by 0.7. The next row is within range, so it only
        // scales: 0.5 * 0.7 = 0.35.
        QTest::newRow("border classic clamps then scales") << classic << "border" << red << 1.5 << rgba(255, 0, 0, 0.7);
        QTest::newRow("border classic scales") << classic << "border" << red << 0.5 << rgba(255, 0, 0, 0.35);
        QTest::newRow("border colourful clamps") << colourful << "border" << red << 1.5 << rgba(255, 0, 0, 1);
        QTest::newRow("border colourful as given") << colourful << "border" << red << 0.3 << rgba(255, 0, 0, 0.3);
        // 0.12 red over 0xF7F8FA.
        QTest::newRow("orb classic composited") << classic << "orb" << red << 0.0 << rgba(248, 218, 220, 1);
        // Colourful keeps the orb translucent, whereas classic mixes it with the page into an
        // opaque colour.
        QTest::newRow("orb colourful") << colourful << "orb" << red << 0.0 << rgba(255, 0, 0, 0.18);
        // 0.16 x 0.45 = 0.072 red over white.
        QTest::newRow("surface classic default") << classic << "surface" << red << -1.0 << rgba(255, 237, 237, 1);
        // 2.0 is cut to 1 and scaled by 0.45. Red at 0.45 over white leaves 255 * 0.55 = 140.25 in
        // green and blue, so 140.
        QTest::newRow("surface classic clamps") << classic << "surface" << red << 2.0 << rgba(255, 140, 140, 1);
        QTest::newRow("surface colourful default") << colourful << "surface" << red << -1.0 << rgba(255, 0, 0, 0.16);
        QTest::newRow("chip classic") << classic << "chip" << QColor() << 0.0 << DashboardPalette::classic().textStrong;
        QTest::newRow("chip colourful") << colourful << "chip" << QColor() << 0.0 << rgba(255, 255, 255, 0.96);
    }

    void paletteColourRules()
    {
        QFETCH(DashboardViewMode, mode);
        QFETCH(QString, rule);
        QFETCH(QColor, input);
        QFETCH(double, amount);
        QFETCH(QColor, expected);
        const DashboardPalette &palette = DashboardPalette::forMode(mode);
        QCOMPARE(palette.mode, mode);
        // The rule's name picks the call, and whatever is not border, orb or surface ends at the
        // chip. A negative amount leaves the argument out, so that surfaceFor's own default is
        // what gets tested.
        QColor actual;
        if (rule == QLatin1String("border"))
            actual = palette.borderFor(input, amount);
        else if (rule == QLatin1String("orb"))
            actual = palette.orbSurfaceFor(input);
        else if (rule == QLatin1String("surface"))
            actual = amount < 0 ? palette.surfaceFor(input) : palette.surfaceFor(input, amount);
        else
            actual = palette.chipForeground();
        // Compared with a tolerance, because mixing and scaling round to whole steps; the message
        // shows both colours.
        QVERIFY2(near(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)));
    }

    void viewScopeHandsDownNearestLook()
    {
        QWidget outside;
        // A widget outside every scope still gets an answer, the colourful look.
        QCOMPARE(DashboardViewScope::of(&outside).mode, DashboardViewMode::colourful);
        // Compares addresses, not colours: the shared palette itself is handed out, not a copy.
        QCOMPARE(&DashboardViewScope::paletteOf(&outside), &DashboardPalette::colourful());

        // The nesting is leaf in inner in outer, with a different look on each scope, so the
        // nearest one can be told from the outermost.
        auto *leaf = new QWidget();
        auto *inner = new DashboardViewScope(DashboardViewMode::colourful, DashboardPalette::colourful(), leaf);
        DashboardViewScope outer(DashboardViewMode::classic, DashboardPalette::classic(), inner);
        // Starting at inner's parent leaves inner out of the search, so outer answers; starting at
        // the leaf, inner answers first.
        QCOMPARE(DashboardViewScope::of(inner->parentWidget()).mode, DashboardViewMode::classic);
        QCOMPARE(DashboardViewScope::of(leaf).mode, DashboardViewMode::colourful);

        // Setting the same look again is silent. Only a real change signals, and the leaf then
        // finds the new palette without being rebuilt.
        QSignalSpy changes(inner, &DashboardViewScope::modeChanged);
        inner->setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        QVERIFY(changes.isEmpty());
        inner->setLook(DashboardViewMode::classic, DashboardPalette::classic());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(&DashboardViewScope::paletteOf(leaf), &DashboardPalette::classic());
    }

    void sectionIntroDrawsInScopeLook()
    {
        auto *intro = new DashboardSectionIntro(QStringLiteral("Learners"), QStringLiteral("Saved on this device"),
                                                QIcon(), {}, QStringLiteral("Up to date"));
        DashboardViewScope scope(DashboardViewMode::classic, DashboardPalette::classic(), intro);
        scope.resize(500, 220);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // Samples the card's own surface, halfway across and 8 pixels above the bottom edge. Each
        // call grabs a new picture, so the second one sees the look set in between.
        auto lightness = [&] { return QColor(intro->grab().toImage().pixel(intro->width() / 2, intro->height() - 8)).lightness(); };
        // Lightness runs from 0 to 255. The limits of 200 and 80 lie far apart, so small colour
        // changes do not matter but a wrong look does.
        QVERIFY2(lightness() > 200, "classic card is light");
        scope.setLook(DashboardViewMode::colourful, DashboardPalette::colourful());
        QVERIFY2(lightness() < 80, "colourful card is dark");
        auto *title = intro->findChild<QLabel *>(QStringLiteral("introTitle"));
        QCOMPARE(title->palette().color(QPalette::WindowText), DashboardPalette::colourful().textStrong);
    }

    // Three tiles share a row as long as each gets 140. At 470 with two gaps of 10 that is (470 -
    // 20) / 3 = 150, at 440 exactly 140. At 439 it would be 139.67, so the tiles stack and each
    // takes the full width.
    void sectionIntroTiles_data()
    {
        QTest::addColumn<int>("tileAreaWidth");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("tileWidth");
        QTest::newRow("one row at 470") << 470 << 1 << 150;
        QTest::newRow("one row at 440") << 440 << 1 << 140;
        QTest::newRow("stacked at 439") << 439 << 3 << 439;
        QTest::newRow("stacked at 400") << 400 << 3 << 400;
    }

    void sectionIntroTiles()
    {
        QFETCH(int, tileAreaWidth);
        QFETCH(int, rows);
        QFETCH(int, tileWidth);
        const QList<DashboardSectionIntro::Metric> metrics{
            {12, QIcon(), QStringLiteral("Learners")}, {3, QIcon(), QStringLiteral("Waiting")}, {0, QIcon(), QStringLiteral("Failed")}};
        DashboardSectionIntro intro(QStringLiteral("Sync"), QStringLiteral("Outbox"), QIcon(), metrics, QStringLiteral("Idle"));
        intro.resize(600, 400);
        intro.show();
        QVERIFY(QTest::qWaitForWindowExposed(&intro));
        auto *area = intro.findChild<QWidget *>(QStringLiteral("metricTiles"));
        // The rows give the width of the tile area, not of the intro. What surrounds the area is
        // measured at 600 and added to the wanted width.
        const int padding = intro.width() - area->width();
        // The height follows from the width, so that stacked tiles get the room they need.
        intro.resize(tileAreaWidth + padding, intro.heightForWidth(tileAreaWidth + padding));
        QTRY_COMPARE(area->width(), tileAreaWidth);

        const auto tiles = area->findChildren<QWidget *>(QStringLiteral("metricTile"), Qt::FindDirectChildrenOnly);
        QCOMPARE(tiles.size(), 3);
        // Collects the distinct top edges, whose number is the number of rows: one when side by
        // side, three when stacked.
        QSet<int> tops;
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->width(), tileWidth);
            tops.insert(tiles[i]->y());
            // right() is the last pixel inside the tile, hence the extra 1. With a tile from 0 to
            // 149 and the next at 160, the gap is 160 - 149 - 1 = 10.
            if (i > 0 && rows == 1)
                QCOMPARE(tiles[i]->x() - tiles[i - 1]->geometry().right() - 1, DashboardSectionIntro::kTileSpacing);
            if (i > 0 && rows > 1)
                QCOMPARE(tiles[i]->y() - tiles[i - 1]->geometry().bottom() - 1, DashboardSectionIntro::kTileSpacing);
        }
        QCOMPARE(int(tops.size()), rows);
        QVERIFY(area->geometry().bottom() >= tiles.last()->geometry().bottom());
    }

    // The intro only asks for a refresh; the caller reports its start and end through
    // setRefreshing.
    void sectionIntroRefresh()
    {
        DashboardSectionIntro intro(QStringLiteral("Sync"), QString(), QIcon(), {}, QStringLiteral("Idle"));
        intro.resize(500, 200);
        intro.show();
        QVERIFY(QTest::qWaitForWindowExposed(&intro));
        auto *button = intro.findChild<QToolButton *>(QStringLiteral("refreshButton"));
        auto *bar = intro.findChild<QProgressBar *>(QStringLiteral("refreshProgress"));
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh saved content"));
        QSignalSpy refreshes(&intro, &DashboardSectionIntro::refreshRequested);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(refreshes.size(), 1);
        // The click alone does not show progress, as nobody has called setRefreshing yet.
        QVERIFY(!bar->isVisible());

        intro.setRefreshing(true);
        QVERIFY(!button->isEnabled());
        // A disabled button swallows the click, so no second request goes out while one is
        // running.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(refreshes.size(), 1);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->height(), 2);
        // With minimum and maximum both 0, QProgressBar shows a busy indicator instead of a share
        // done.
        QCOMPARE(bar->maximum(), 0);

        intro.setRefreshing(false);
        QVERIFY(button->isEnabled());
        QVERIFY(!bar->isVisible());
    }

    // 1100 by 600 is the smallest window that qualifies, and one pixel less on either side is too
    // small. The text may grow to 1.6 but not to 1.7. A scale of 0 means that the test sets none.
    void workspaceSizeRule_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("available");
        QTest::newRow("1100x600") << QSize(1100, 600) << 1.0 << true;
        QTest::newRow("1099 wide") << QSize(1099, 600) << 1.0 << false;
        QTest::newRow("599 high") << QSize(1100, 599) << 1.0 << false;
        QTest::newRow("text scale 1.6") << QSize(1400, 900) << 1.6 << true;
        QTest::newRow("text scale 1.7") << QSize(1400, 900) << 1.7 << false;
        QTest::newRow("no text scale given") << QSize(1400, 900) << 0.0 << true;
    }

    void workspaceSizeRule()
    {
        QFETCH(QSize, window);
        QFETCH(double, textScale);
        QFETCH(bool, available);
        QWidget top;
        if (textScale > 0)
            setTextScaleFactor(&top, textScale);
        // The question is put to a small child, so the size that counts must be the window's and
        // not the widget's own.
        auto *inner = new QWidget(&top);
        top.resize(window);
        QCOMPARE(desktopWorkspaceAvailable(inner), available);
    }

    void workspaceLayouts()
    {
        QWidget window;
        auto *content = new QWidget();
        auto *navigation = new QWidget();
        // In the narrow layout this minimum becomes the height of the navigation bar.
        navigation->setMinimumHeight(64);
        auto *workspace = new DesktopWorkspace(content, navigation, true, &window);
        QSignalSpy wideChanges(workspace, &DesktopWorkspace::wideChanged);
        window.resize(1280, 720);
        // No QLayout ties the workspace to the window, so each change of window size needs this
        // second call.
        workspace->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(DesktopWorkspaceScope::of(navigation));
        // The navigation takes 0 to 235, the divider is pixel 236, and the content starts at 237
        // with the remaining 1043.
        QCOMPARE(navigation->geometry(), QRect(0, 0, 236, 720));
        QCOMPARE(content->geometry(), QRect(237, 0, 1280 - 237, 720));
        auto *divider = workspace->findChild<QWidget *>(QStringLiteral("workspaceDivider"));
        QCOMPARE(divider->geometry(), QRect(236, 0, 1, 720));

        // 900 is below the 1100 that a wide layout needs, so the navigation moves to the bottom.
        window.resize(900, 720);
        workspace->setGeometry(window.rect());
        QTRY_VERIFY(!DesktopWorkspaceScope::of(navigation));
        QCOMPARE(wideChanges.last().at(0).toBool(), false);
        QCOMPARE(navigation->height(), 64);
        // The content keeps 720 - 64 = 656 above the bar. The bar's last pixel row is 719, the
        // window's last.
        QCOMPARE(content->geometry(), QRect(0, 0, 900, 720 - 64));
        QCOMPARE(navigation->geometry().bottom(), 719);
        QCOMPARE(navigation->width(), 900);
        QVERIFY(!divider->isVisible());

        window.resize(1280, 720);
        workspace->setGeometry(window.rect());
        // The size would allow the wide layout again, but the flag has the last word.
        workspace->setEnabledFlag(false);
        QVERIFY(!DesktopWorkspaceScope::of(content));

        QWidget outside;
        QVERIFY(!DesktopWorkspaceScope::of(&outside));
    }

    // Settings are trimmed and matched without regard to case; unknown or empty ones count as no
    // override.
    void lowPowerSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("parsed"); // -1: no override
        QTest::newRow("padded mixed case on") << " On " << 1;
        QTest::newRow("true") << "TRUE" << 1;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("yes") << "yes" << 1;
        QTest::newRow("off") << "off" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("no") << " no" << 0;
        QTest::newRow("maybe") << "maybe" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void lowPowerSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, parsed);
        const std::optional<bool> override = UiCapabilities::parseSetting(setting);
        QCOMPARE(override.has_value(), parsed >= 0);
        // Tried with both defaults: a recognised setting wins over either, and an unrecognised one
        // gives back the default it was passed.
        for (const bool platformDefault : {false, true})
            QCOMPARE(UiCapabilities::resolve(setting, platformDefault), parsed < 0 ? platformDefault : parsed == 1);
    }

    // In the second row the stripes are not painted by the panel's parent, so a panel that looked
    // only at its parent would miss them.
    void glassPanelOverStripes_data()
    {
        QTest::addColumn<bool>("stripesFromSibling");
        QTest::newRow("parent paints the stripes") << false;
        QTest::newRow("a sibling below paints them") << true;
    }

    void glassPanelOverStripes()
    {
        QFETCH(bool, stripesFromSibling);
        // Owns the striped sibling and the panel as its children, so both go with it at the end.
        std::unique_ptr<QWidget> backdrop(stripesFromSibling ? new QWidget() : new StripedWidget());
        backdrop->resize(320, 220);
        if (stripesFromSibling)
            (new StripedWidget(backdrop.get()))->setGeometry(backdrop->rect());
        AdaptiveGlassContainer::Options options;
        options.blurSigma = 6;
        options.radius = 12;
        auto *panel = new AdaptiveGlassContainer(new QWidget(), options, backdrop.get());
        // Covers x 40 to 279 and y 30 to 189. The samples below depend on these edges.
        panel->setGeometry(40, 30, 240, 160);
        backdrop->show();
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));

        const QImage image = backdrop->grab().toImage();
        // This strip ends at y 24, above the panel, and shows the bare stripes. The inner sample
        // stays 30 pixels away from every panel edge, clear of the rounded corners.
        const double outside = grayVariance(image, QRect(0, 0, 320, 25));
        const double inside = grayVariance(image, QRect(70, 60, 180, 100));
        // Bare stripes have a variance of about 16256. This makes sure they were painted at all,
        // as the ratios below would otherwise mean nothing.
        QVERIFY(outside > 10000);
        // What shows through is the backdrop behind the panel, whether blurred or not.
        for (const QRect &part : {QRect(45, 35, 100, 70), QRect(170, 110, 100, 70)}) {
            // Stripes average 127.5. The range leaves room for the fill's tint but rules out an
            // empty black or white backdrop in either corner of the panel.
            const double mean = grayMean(image, part);
            QVERIFY2(mean > 110 && mean < 160, qPrintable(QString::number(mean)));
        }
        // A blur of sigma 6 evens out stripes that repeat every four pixels. Without it, a fill of
        // alpha 0.14 leaves 0.86 of the contrast and so about 0.74 of the variance, well above
        // half.
        if (UiCapabilities::allowBlur())
            QVERIFY2(inside < outside * 0.05, qPrintable(QString::number(inside)));
        else
            QVERIFY2(inside > outside * 0.5, qPrintable(QString::number(inside)));

        // The fill is lighter over a blurred backdrop than over a sharp one.
        QVERIFY(qAbs(panel->effectiveDecoration().fill.color().alphaF() - (UiCapabilities::allowBlur() ? 0.08 : 0.14)) < 0.001);
        // Corners are clipped only while blurring.
        QCOMPARE(panel->mask().isEmpty(), !UiCapabilities::allowBlur());
    }

    void lowPowerLook()
    {
        const bool lowPower = !UiCapabilities::allowBlur();
        // No widget takes this effect over, so the test has to delete it itself.
        std::unique_ptr<QGraphicsDropShadowEffect> shadow(adaptiveCardShadow());
        // Alpha 0x33 is 51 of 255, a fifth; 0x14 is 20, about 8 %, for the lighter low-power
        // shadow.
        QCOMPARE(shadow->color(), QColor(0, 0, 0, lowPower ? 0x14 : 0x33));
        QCOMPARE(shadow->offset(), QPointF(0, lowPower ? 1 : 8));
        QCOMPARE(shadow->blurRadius(), lowPower ? 4.0 : 20.0);

        UiCapabilities::applyToApplication();
        QPushButton button;
        // The button is never shown, so it is polished by hand; that is when a style sets the
        // hover attribute.
        button.ensurePolished();
        // The root theme: no hover looks and no animations in low-power mode, the style's own otherwise.
        QCOMPARE(button.testAttribute(Qt::WA_Hover), !lowPower);
        if (lowPower) {
            QVERIFY(!QApplication::isEffectEnabled(Qt::UI_General));
            // A duration of 0 tells widgets not to animate.
            QCOMPARE(button.style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, &button), 0);
        }
    }

    // The heights fit 16 fixed pixels plus 52 for the title and 32 for a subtitle, both growing
    // with the text: 16 + 52 * 1.5 = 94 and 16 + 84 * 1.5 = 142.
    void shellFrame_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<int>("headerHeight");
        QTest::newRow("title only") << QString() << 1.0 << 68;
        QTest::newRow("with subtitle") << QStringLiteral("This week") << 1.0 << 100;
        QTest::newRow("title only, larger text") << QString() << 1.5 << 94;
        QTest::newRow("with subtitle, larger text") << QStringLiteral("This week") << 1.5 << 142;
    }

    void shellFrame()
    {
        QFETCH(QString, subtitle);
        QFETCH(double, textScale);
        QFETCH(int, headerHeight);
        QWidget window;
        // Set on the window and not on the shell, which has to pick it up from its parent.
        setTextScaleFactor(&window, textScale);
        auto *body = new QWidget();
        auto *action = new QPushButton(QStringLiteral("Add"));
        auto *shell = new KestrovaShell(QStringLiteral("Family missions"), subtitle, body, {action}, &window);
        window.resize(1400, 800);
        shell->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(shell->header()->height(), headerHeight);
        // Without a subtitle no label is made, rather than an empty one that would take up space.
        QCOMPARE(shell->findChild<QLabel *>(QStringLiteral("shellSubtitle")) != nullptr, !subtitle.isEmpty());

        // The page's actions come first, the language picker last.
        auto *picker = shell->header()->findChild<KestrovaLanguagePicker *>();
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QVERIFY(picker->x() > action->geometry().right());
        // Checks every visible direct child of the header, so a new item placed after the picker
        // would fail here.
        for (QWidget *item : shell->header()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (item->isVisible())
                QVERIFY(item == picker || item->geometry().right() < picker->x());
        }

        // The body is centred and at most 1000 wide.
        QCOMPARE(body->width(), 1000);
        // In a parent 1400 wide this leaves 200 on each side.
        QCOMPARE(body->x(), (body->parentWidget()->width() - 1000) / 2);
        QVERIFY(body->mapTo(shell, QPoint(0, 0)).y() >= headerHeight);
        // Below 1000 the body takes the full width and the side margins vanish.
        window.resize(700, 800);
        shell->setGeometry(window.rect());
        QTRY_COMPARE(body->width(), 700);
        QCOMPARE(body->x(), 0);

        // The family theme: a dark page with light title text.
        const QImage image = shell->grab().toImage();
        // This point is halfway across and far below the tallest header, so it shows the page
        // itself.
        QVERIFY(QColor(image.pixel(350, 600)).lightness() < 100);
        auto *title = shell->findChild<QLabel *>(QStringLiteral("shellTitle"));
        // Mapped into the shell's coordinates, since the picture was grabbed from the shell.
        const QRect titleArea(title->mapTo(shell, QPoint(0, 0)), title->size());
        // Letters cover only part of the label and an average would be mostly background, so the
        // brightest pixel stands for the text.
        int brightest = 0;
        for (int y = titleArea.top(); y <= titleArea.bottom(); ++y) {
            for (int x = titleArea.left(); x <= titleArea.right(); ++x)
                brightest = qMax(brightest, QColor(image.pixel(x, y)).lightness());
        }
        QVERIFY2(brightest > 200, qPrintable(QString::number(brightest)));
    }

    void shellClampsLongTitle()
    {
        const QString title = QStringLiteral("A very long family page title that cannot possibly fit on two lines of a narrow header bar");
        KestrovaShell shell(title, QString(), new QWidget());
        shell.resize(360, 500);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto *label = shell.findChild<QLabel *>(QStringLiteral("shellTitle"));
        // U+2026 is the ellipsis that marks the cut. The label's own text is shortened, so it can
        // be read from there.
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        // One line break means exactly two lines.
        QCOMPARE(label->text().count(QLatin1Char('\n')), 1);
    }

    void shellBackControlFollowsNavigator()
    {
        Navigator navigator{RouteTable()};
        navigator.resize(800, 600);
        navigator.show();
        auto *first = new KestrovaShell(QStringLiteral("Home"), QString(), new QWidget());
        // The pushes are launched and not awaited: the test goes on while both pages stay on the
        // navigator.
        ErrorZone::launch(navigator.push(first));
        auto *second = new KestrovaShell(QStringLiteral("Missions"), QString(), new QWidget());
        ErrorZone::launch(navigator.push(second));
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));

        auto *back = second->findChild<QToolButton *>(QStringLiteral("backButton"));
        QTRY_VERIFY(back->isVisible());
        // The second page covers the first, so isVisible() would be false there in any case.
        // isVisibleTo(first) tells whether the button would show if its page did.
        QVERIFY(!first->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisibleTo(first));
        QTest::mouseClick(back, Qt::LeftButton);
        // Going back takes the depth from 2 to 1, and the pointer check shows that the first page
        // itself returns, not a rebuilt one.
        QTRY_COMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.topPage(), first);
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardLookShellTest)
#include "dashboard_look_shell_test.moc"
