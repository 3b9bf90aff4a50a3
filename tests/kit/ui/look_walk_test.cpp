/*
 * Opens the program's screens one at a time in a 1280 × 800 window, over fake services, and
 * gathers one line of text for each thing that cannot be read; a row fails when lines are left
 * over. Most rows set up a session or fixture, push a page on a Navigator, call walkSettle() and
 * hand the page to lookFaults(), which runs the LookMeasure checks. The press rows go through
 * pressEach(), which clicks the buttons it may press and sends what opens to lookFaults() as well.
 * Fixtures must outlive the windows that show them, so the order of declarations, inner blocks and
 * scope guards decides what ends first. The figures, the known faults seen and the rows run are
 * kept on the test object and summed up in cleanupTestCase().
 */
#include "../../features/family/zori_hub/zori_hub_fixture.h"
#include "../../features/rewards/ledger/journey_test_case.h"
#include "learning_rows.h"
#include "app_config_override.h"
#include "centre_look_learners.h"
#include "institution_dashboard_fixture.h"
#include "local/fake_support_service.h"
#include "local/sample_pdf.h"
#include "look_measure.h"
#include "secure_storage_wipe.h"
#include "route_walk_arguments.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"
#include "features/arcade/hub/platform/launch/arcade_stage_frame.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/arcade/memory/memory_levels_page.h"
#include "features/arcade/memory/memory_phase_progress.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "features/arcade/spelling_bee/bee_controller.h"
#include "features/arcade/spelling_bee/spelling_bee_screen.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/learning_plan/centre_learning_assignments_screen.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/practice/player_practice_workspace.h"
#include "features/family/insights/learning_progress_panel.h"
#include "features/family/insights/learning_story_overview.h"
#include "features/family/learning_plan/parent_learning_plan.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_record_editor.h"
#include "features/family/school_records/school_records_controller.h"
#include "features/family/school_records/school_report_reader.h"
#include "features/family/school_records/school_report_file_view.h"
#include "features/family/school_records/school_report_review.h"
#include "features/family/hub/family_hub_screen.h"
#include "features/family/zori_hub/zori_catalogue_sheet.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_shell.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/help/support/support_chat_button.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "features/help/support/zida_avatar.h"
#include "features/family/hub/parent_family_home.h"
#include "kit/ui/overlay_sheet.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"
#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "features/centre/dashboard/views/institution_catchup_board.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "features/help/support/zida_help_launcher.h"
#include "kit/ui/colour_contrast.h"
#include "platform/preferences.h"
#include "screens/parent_invoices_screen.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "screens/parent_reports_screen.h"
#include "screens/auth_screen.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_runtime.h"
#include "startup/app_routes.h"
#include "features/help/support/learning_world_guide.h"
#include "features/help/support/parent_bug_report_screen.h"
#include "kit/ui/input_guard.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/program_icon.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/tinted_icon.h"
#include "kit/zori/zori_look.h"
#include "core/kestrova_application.h"

#include <QApplication>
#include <QBuffer>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <tuple>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The walk draws on a real X server, as a person's desktop does: an Xvfb of its own, started before
// the application and ended after it; the other tests stay on the offscreen platform.
class XvfbDisplay
{
public:
    // Starts the server and waits until it names its display, then points DISPLAY and the Qt
    // platform at it. Everything here has to be done before the application object is built,
    // because Qt picks its platform and opens its display connection while that object is
    // constructed.
    XvfbDisplay()
    {
        // An unset variable counts as "xcb" and starts the server. Another value, such as
        // "offscreen", returns at once: the environment stays as the caller left it and m_server
        // keeps -1, so the destructor has nothing to end.
        if (qEnvironmentVariable("KESTROVA_LOOK_WALK_PLATFORM", QStringLiteral("xcb")) != QLatin1String("xcb"))
            return;
        // The pipe carries the display number back. With -displayfd Xvfb picks a free display
        // itself and writes its number to the given descriptor, so parts of the walk running side
        // by side do not compete for one fixed number.
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        // The fork comes before any application object exists, so the child does not inherit an
        // open display connection. A failed fork gives -1, which skips the reading loop below and
        // ends in the "did not start" branch.
        m_server = ::fork();
        if (m_server == 0) {
            // The server ends with the walk, also when the walk is killed or aborts.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipe[0]);
            // Descriptors from pipe() stay open across exec, so the server can write to this one;
            // it only has to be told the number, and command line arguments are text.
            const QByteArray fd = QByteArray::number(pipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char *>(nullptr));
            // Reached only when execlp could not start the server. _Exit leaves without running
            // the exit handlers and static destructors copied from the parent. The write end
            // closes with the child, so the parent reads end of file and finds no number.
            std::_Exit(127);
        }
        ::close(pipe[1]);
        // Collects the digits up to the line end. When the server writes "7" and a newline, this
        // holds "7" and DISPLAY becomes ":7".
        QByteArray number;
        char c = 0;
        // read() blocks until the server is ready to name its display, so no separate wait is
        // needed. The parent has closed its own copy of the write end just above; with that copy
        // open, a server that ended early would leave this loop waiting for ever instead of giving
        // end of file.
        while (m_server > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(pipe[0]);
        // Empty after a failed fork, a failed exec or a server that ended before it was ready. The
        // walk stops with exit code 1, so a machine without Xvfb gives a failed run and not one
        // that measured nothing.
        if (number.isEmpty()) {
            std::fprintf(stderr, "look walk: Xvfb did not start (is it installed?)\n");
            std::_Exit(1);
        }
        // Qt reads both variables when the application object is built, which WalkApplication does
        // right after this constructor returns.
        qputenv("DISPLAY", ":" + number);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No desktop's settings (themes, scaling) reach the program on this server.
        qunsetenv("QT_QPA_PLATFORMTHEME");
        qunsetenv("QT_SCALE_FACTOR");
    }
    // Runs after the application object is gone, as the server is the first base of
    // WalkApplication, so the X connection is closed before its server ends. waitpid() then reaps
    // the child, so that none is left behind as a zombie.
    ~XvfbDisplay()
    {
        // The test is needed for more than tidiness: kill() with a process id of -1 signals every
        // process the user may signal, and -1 is what m_server holds when no server was started.
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }
    // A copy would hold the same process id, and two destructors would signal and wait for one
    // server.
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

private:
    // The server's process id in the parent. It stays -1 on another platform, and also when the
    // fork failed.
    pid_t m_server = -1;
};

// The application of the walk: its X server first, then the program's application object on it.
class WalkApplication : private XvfbDisplay, public KestrovaApplication
{
public:
    // C++ builds base classes in the order the class lists them and destroys them in reverse,
    // whatever this initialiser list says. Swapping the two bases in the class head would build
    // the application before DISPLAY is set. `argc` is passed on by reference because a Qt
    // application keeps using it for as long as it lives.
    WalkApplication(int &argc, char **argv) : XvfbDisplay(), KestrovaApplication(argc, argv) {}
};

// The parts of the walk that run as CTest entries of their own (named on the command line); a run
// that names no function runs the fixtures and the smaller pages.
bool namedOnCommandLine(const char *function)
{
    // The program's own path is dropped. What follows may be "function" or "function:row", Qt
    // Test's way of asking for one row, so only the part before the first colon is compared:
    // "everyRouteCanBeRead:some row" counts as naming everyRouteCanBeRead. Options such as "-v2"
    // simply match no function.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    return std::any_of(arguments.cbegin(), arguments.cend(), [function](const QString &argument) {
        return argument.section(QLatin1Char(':'), 0, 0) == QLatin1String(function);
    });
}
// A larger part may run in shares, side by side: KESTROVA_LOOK_WALK_SHARE "i/n" keeps every n-th
// row of its table, starting at row i.
bool inShare(int row)
{
    // With "1/3" the rows 1, 4, 7 and so on are kept, with "0/3" the rows 0, 3, 6. Rows count from
    // 0, so `i` runs from 0 to n - 1, and "3/3" would keep none. An unset variable, a missing
    // slash or a part that is no number clears `ok`, and then every row is kept. The shares cover
    // the table once only if each process numbers its rows alike, which is why the tables are
    // built in a fixed order.
    const QStringList share = qEnvironmentVariable("KESTROVA_LOOK_WALK_SHARE").split(QLatin1Char('/'));
    bool ok = share.size() == 2;
    const int at = ok ? share.at(0).toInt(&ok) : 0;
    const int of = ok ? share.at(1).toInt(&ok) : 1;
    return !ok || of <= 1 || row % of == at;
}

// init() compares these names with the running test function, letter for letter, and skips a match
// that the command line does not name. A function that is renamed here or in the class but not in
// both falls back into the plain run with the smaller pages.
const char *const kOwnEntries[] = {"everyRouteCanBeRead",      "familyPagesCanBeRead",   "gameLaunchPagesCanBeRead",
                                   "arcadeHubPagesCanBeRead",  "dashboardTabsCanBeRead", "whatAPressOpensCanBeRead",
                                   "hubPressesCanBeRead",      "gamePressesCanBeRead",   "dashboardTabPressesCanBeRead"};

// The games' own routes: their presses run in an entry of their own.
const QRegularExpression kGameRoutes(QStringLiteral("^/(rocket|spelling|hangman|play$|memory|reading$|percept|comprehension)"));

// The size of the walk's windows and fixture pages. It fits inside the 1440 × 900 screen the
// server is started with, so a window can be shown whole.
constexpr QSize kWalkWindow(1280, 800);

// Faults the walk still finds and this change could not mend, each with the figure it last showed:
// a line of the walk that starts with `screen` and holds `fault` is logged, not failed. A mended
// fault must leave the list: each part of the walk fails on a fault of its own (one of `part`'s rows
// whose name starts with `screen` ran) that it no longer finds.
struct KnownFault
{
    // The walk function whose rows show it.
    const char *part;
    // The start of the fault line, which is the row's tag and so holds route, language and look.
    // An empty text matches no line. cleanupTestCase() compares the same text with the start of
    // the rows that ran, so it must not reach past the row's name.
    const char *screen;
    // A part of the fault line that tells this fault from others of the same screen. It is read as
    // UTF-8, so it may hold signs such as "×".
    const char *fault;
    // False for a fault shown only on some runs.
    bool everyRun = true;
};
// While the list is empty isKnown() answers false for every line, so every fault found fails its
// row. The places in this list are what m_knownSeen stores.
const QList<KnownFault> kKnownFaults = {
};

// Looks for the first entry that fits the line and notes its place in `seen`, so that
// cleanupTestCase() can tell which entries were met. A line that two entries fit marks only the
// first of them, so entries should not overlap.
bool isKnown(const QString &line, QSet<int> &seen)
{
    for (int at = 0; at < int(kKnownFaults.size()); ++at) {
        const KnownFault &known = kKnownFaults[at];
        // The first test asks whether `screen` holds anything at all; without it an empty `screen`
        // would fit every line, since every text starts with the empty text.
        if (*known.screen && line.startsWith(QLatin1String(known.screen)) && line.contains(QString::fromUtf8(known.fault))) {
            seen.insert(at);
            return true;
        }
    }
    return false;
}

// The tallest scroll area shown under `root` that can scroll, or null.
QScrollArea *mainScroll(QWidget *root)
{
    // An area whose content fits has a scroll bar maximum of 0 and is passed over, as there is
    // nothing to step through. Of two areas with equally tall viewports the first found stays,
    // since only a taller one replaces it. findChildren() does not return `root` itself, so a root
    // that is a scroll area is not found here.
    QScrollArea *best = nullptr;
    for (QScrollArea *area : root->findChildren<QScrollArea *>()) {
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0
            && (!best || area->viewport()->height() > best->viewport()->height()))
            best = area;
    }
    return best;
}

// Where `widget` shows in `window`: the part of it its parents leave on screen.
QRect shownIn(QWidget *widget, QWidget *window)
{
    // The visible region is cut off by the parents, such as a scroll viewport. A button 200 px
    // tall of which a viewport shows the top 100 px gives a rectangle 100 px tall. A hidden widget
    // has an empty region and gives an empty rectangle, which intersects nothing.
    const QRect part = widget->visibleRegion().boundingRect();
    return part.isEmpty() ? QRect() : QRect(widget->mapTo(window, part.topLeft()), part.size());
}

// The staff screens' help launcher: its pill as large as its face asks, its avatar and title drawn,
// and no control or text of the screen under it.
QStringList launcherFaults(QWidget *root, QWidget *window, const QImage &picture, int &measured)
{
    // Checks each launcher shown under `root` in four steps: the pill's size, its avatar (its
    // size, then its pixels), its title, and what the pill lies over. A launcher or pill that is
    // hidden is passed over and not counted in `measured`. `picture` must be the picture of
    // `window`, since its pixels are read at window coordinates.
    QStringList faults;
    for (ZidaHelpLauncher *launcher : root->findChildren<ZidaHelpLauncher *>()) {
        QAbstractButton *pill = launcher->button();
        if (!launcher->isVisible() || !pill->isVisible())
            continue;
        ++measured;
        // Two pixels of slack on each side of the comparison: a pill that asks for 120 px passes
        // at 118 and is named at 117.
        const QSize needs = pill->sizeHint();
        if (pill->width() + 2 < needs.width() || pill->height() + 2 < needs.height())
            faults.append(QStringLiteral("\"Ask Zode\" (%1): %2×%3, needs %4×%5")
                              .arg(LookMeasure::describe(pill))
                              .arg(pill->width()).arg(pill->height()).arg(needs.width()).arg(needs.height()));
        // The avatar is judged by the part on screen, not by its geometry, so an avatar clipped by
        // its pill is caught although its own size is right. Only an avatar shown at full size
        // goes on to the pixel count, since the count would say little about a clipped one.
        ZidaAvatar *avatar = launcher->avatar();
        const QRect face = shownIn(avatar, window);
        if (face.width() < avatar->avatarSize() || face.height() < avatar->avatarSize()) {
            faults.append(QStringLiteral("\"Ask Zode\" (%1): its avatar shows %2×%3 of %4 px")
                              .arg(LookMeasure::describe(avatar)).arg(face.width()).arg(face.height()).arg(avatar->avatarSize()));
        } else {
            // The pill's own fill beside the avatar: the avatar must stand out of it.
            const QPoint beside(face.right() + 4, face.center().y());
            // Taken 4 px to the right of the avatar at half its height. The avatar's pixels are
            // compared with this one colour.
            const QColor fill(picture.pixel(beside));
            // Counts the pixels at 1.5 : 1 or more against the fill. An eighth of the area is
            // enough to pass: for an avatar of 24 × 24, 576 pixels, that is 72. The low bar lets a
            // small drawing on a plain ground through and still names an avatar that draws next to
            // nothing.
            int drawn = 0;
            for (int y = face.top(); y <= face.bottom(); ++y) {
                for (int x = face.left(); x <= face.right(); ++x)
                    drawn += contrastRatio(QColor(picture.pixel(x, y)), fill) >= 1.5 ? 1 : 0;
            }
            if (drawn < face.width() * face.height() / 8)
                faults.append(QStringLiteral("\"Ask Zode\" (%1): its avatar draws %2 of %3 px")
                                  .arg(LookMeasure::describe(avatar)).arg(drawn).arg(face.width() * face.height()));
        }
        // A title that the launcher itself keeps hidden is no fault, which is what isVisibleTo()
        // asks. A title that shows has to be at least as wide as its size hint, with no slack
        // here.
        auto *title = launcher->findChild<QLabel *>(QStringLiteral("zida-help-title"));
        if (title && title->isVisibleTo(launcher) && (!title->isVisible() || title->width() < title->sizeHint().width()))
            faults.append(QStringLiteral("\"Ask Zode\" (%1): its title is %2 px of %3")
                              .arg(LookMeasure::describe(title)).arg(title->width()).arg(title->sizeHint().width()));
        const QRect place = shownIn(pill, window);
        // Goes through all widgets of the window and not only those under `root`, as the pill can
        // also lie over a header or bar that is outside the page being measured.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const auto *label = qobject_cast<QLabel *>(widget);
            // The kinds of widget a person presses, fills in or reads. Plain containers are left
            // out, since the pill always lies over some of those. A label counts only when it
            // holds words or a picture, so an empty spacer label is not named.
            const bool needed = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                                || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                                || qobject_cast<QAbstractSlider *>(widget)
                                || (label && (!label->text().trimmed().isEmpty() || !label->pixmap().isNull()));
            if (!needed || !widget->isVisible() || launcher->isAncestorOf(widget) || widget == launcher)
                continue;
            // Both sides are window coordinates, so they can be intersected. The overlap has to be
            // more than 2 px in both directions: 30 × 2 px is taken for touching edges, 3 × 3 px
            // is named. The widget is named by its label text, else its button text, else its
            // accessible name.
            const QRect under = shownIn(widget, window).intersected(place);
            if (under.width() > 2 && under.height() > 2)
                faults.append(QStringLiteral("\"Ask Zode\" (%1) covers \"%2\" (%3): %4×%5 px of it")
                                  .arg(LookMeasure::describe(pill),
                                       label ? label->text().simplified().left(40) : qobject_cast<QAbstractButton *>(widget)
                                                                                            ? qobject_cast<QAbstractButton *>(widget)->text().simplified().left(40)
                                                                                            : widget->accessibleName(),
                                       LookMeasure::describe(widget))
                                  .arg(under.width()).arg(under.height()));
        }
    }
    return faults;
}

// A button the walk over presses leaves alone: what it does cannot be taken back (signing out,
// deleting, sending, paying, saving), or it leaves the screen for a game or another screen the walk
// reaches on its own. The same words in Afrikaans, as the text tables write them, so the walk in
// Afrikaans leaves the same buttons alone.
bool pressLeavesAlone(const QAbstractButton *button)
{
    // Built once and matched without regard to case. The dots let one sign or none stand between
    // two words, so "sign out", "sign-out" and "signOut" all match. The English words match
    // anywhere in a name: "display" is left alone because it holds "play". A new word here
    // therefore takes more buttons out of the walk than the ones it was added for. The last
    // alternative matches names without any Latin letter, such as "+" or "12".
    static const QRegularExpression denied(
        QStringLiteral("sign.?out|log.?out|delete|remove|send|pay|buy|purchase|redeem|spend|submit|save|sync|approve|"
                       "reject|reset|clear|exit|quit|back|close|cancel|skip|start|play|launch|join|generate|refresh|"
                       "retry|upload|import|print|share|unlink|disconnect|switch|toggle|language|look|mode|"
                       "speak|listen|hear|audio|sound|record|microphone|"
                       "meld\\b.*\\baf\\b|verwyder|skrap|stuur|betaal|koop|bestee|spandeer|dien.?in|stoor|sinkronis|"
                       "keur\\b|verwerp|stel.?terug|herstel|maak.?skoon|vee.?uit|verlaat|terug|maak\\b.*\\btoe\\b|"
                       "\\bsluit\\b|kanselleer|slaan\\b.*\\boor\\b|begin|speel|speler|lanseer|genereer|verfris|"
                       "probeer\\b.*\\bweer|oplaai|opgelaai|laai\\b.*\\bop\\b|voer.?in|\\bdruk\\b|deel|ontkoppel|skakel|"
                       "wissel|taal|voorkoms|modus|praat|luister|hoor|klank|neem.?op|opneem|rekord|aangeteken|mikrofoon|"
                       "^[^A-Za-z]*$"),
        QRegularExpression::CaseInsensitiveOption);
    // All four names are put into one text, so a symbol button without words is still recognised
    // by its tool tip or object name. One denied word in any of them is enough.
    const QString words = QStringList{button->text(), button->objectName(), button->toolTip(), button->accessibleName()}
                              .join(QLatin1Char(' '))
                              .simplified();
    // Checkable buttons are left alone whatever they are called, as a press changes a setting or
    // choice of the page. A button with no name at all is left alone too, because nothing tells
    // what it would do.
    return button->isCheckable() || words.isEmpty() || denied.match(words).hasMatch();
}

// What a press can open over a screen: a window of its own (a dialog, a menu), or a sheet or popup
// laid over the screen's window.
QList<QWidget *> openSurfaces(QWidget *window)
{
    // Two searches are needed: dialogs and menus are windows of their own and are found among the
    // application's top level widgets, while sheets and popups are children of `window`.
    // pressEach() compares the list before a press with the list after it, so surfaces that were
    // open all along do no harm.
    QList<QWidget *> open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // QTipLabel is Qt's tool tip window. One that happens to show is not something a press
        // opened.
        if (top != window && top->isVisible() && !top->inherits("QTipLabel"))
            open.append(top);
    }
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->isVisible() && (qobject_cast<OverlaySheet *>(child) || qobject_cast<ZoriSheet *>(child)
                                   || qobject_cast<YarlaPopupDialog *>(child) || qobject_cast<QDialog *>(child)))
            open.append(child);
    }
    return open;
}

// Closes what a press opened as a person would: Escape, and where that is not heard, its own close.
void closeSurface(QWidget *surface)
{
    // Closing may delete the surface, at once or on a later turn of the event loop, so it is
    // watched through a QPointer and not through the bare pointer after the key press.
    QPointer<QWidget> open(surface);
    QTest::keyClick(surface, Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 300);
    // Escape had 300 ms to work. What still shows is closed by its own kind: a popup with an empty
    // answer, a dialog by reject(), which also ends an exec() that waits on it, and anything else
    // by close(). The wait that follows gives up after two seconds without reporting it.
    if (open && open->isVisible()) {
        if (auto *popup = qobject_cast<YarlaPopupDialog *>(open.data()))
            popup->closeWith(QVariant());
        else if (auto *dialog = qobject_cast<QDialog *>(open.data()))
            dialog->reject();
        else
            open->close();
    }
    (void)QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 2000);
}

// A look together with the word that stands for it in the row tags.
struct Look
{
    DashboardViewMode mode;
    const char *name;
};
// The order counts. The tables take entry 0 as the default look, shown in both languages, and
// entry 1 as the other look, shown in English only; dashboardTabPressesCanBeRead_data() also skips
// entry 0 for a first tab.
const Look kLooks[] = {{DashboardViewMode::colourful, "colourful"}, {DashboardViewMode::classic, "classic"}};
// The codes go into the row tags as words of their own. lookFaults() finds "af" there and from
// that decides whether to look for English texts, so a tag without the code would leave that check
// out without notice.
const char *const kLanguages[] = {"en", "af"};

// Waits for the change to finish, so a page built after this call starts in the look asked for.
// cleanup() uses it to put the colourful look back after each row.
void walkLook(DashboardViewMode mode)
{
    awaitTask(DashboardViewModeController::instance().setMode(mode));
}

// The work a walked screen keeps running while it rests, which the settle does not wait for.
std::function<int()> &restingWork()
{
    // Returned by reference so that WalkCentre can set it and clear it again. While it is empty
    // walkSettle() takes the resting work as 0 and waits for all work to end.
    static std::function<int()> s_resting;
    return s_resting;
}

// Lets a page load from the fakes and draw what it loaded.
void walkSettle()
{
    (void)QTest::qWaitFor([] { return ErrorZone::running() <= (restingWork() ? restingWork()() : 0); }, 1500);
    // Pages rebuild on the turn after a change: their layouts settle before the picture is taken.
    for (int turn = 0; turn < 3; ++turn) {
        // Each turn runs the event loop for 40 ms and then delivers the layout requests still
        // queued. One layout pass can ask for another in a parent or child, hence three turns, at
        // least 120 ms in all. The wait for running work before this gives up after 1.5 s and its
        // answer is dropped: a page with work that does not end is measured as it stands.
        QTest::qWait(40);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// A window of 1280 × 800 with a language scope and a navigator over a page of its own.
struct WalkWindow
{
    // Holds everything shown: the language scope is its child, and the navigator lies inside the
    // scope. An owned navigator goes with it, and so do the pages on it.
    QWidget window;
    Navigator *navigator = nullptr;

    // The table is taken by value, so adding "/base" does not touch the caller's routes. The base
    // page is an empty widget and keeps the navigator at depth 1 when all pushed pages are popped,
    // which is what the loops with "depth() > 1" count on.
    explicit WalkWindow(const QString &language, RouteTable routes = {})
    {
        routes.insert(QStringLiteral("/base"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        place(new Navigator(routes, QStringLiteral("/base")), language);
    }

    // Over a navigator that another keeps (a fixture's): it is given back when the window goes.
    WalkWindow(Navigator &kept, const QString &language) : m_kept(&kept) { place(&kept, language); }

    ~WalkWindow()
    {
        // Without this the window would delete the kept navigator along with its other children,
        // although the fixture still owns it. The body of a destructor runs before the members are
        // destroyed, so the navigator is out of the tree in time. The QPointer covers a navigator
        // that its keeper has already deleted.
        if (m_kept)
            m_kept->setParent(nullptr);
    }
    WalkWindow(const WalkWindow &) = delete;
    WalkWindow &operator=(const WalkWindow &) = delete;

private:
    // The language is chosen before the window shows, so the first layout already has the texts
    // that will be measured. The margins are 0 so that a page gets the full 1280 × 800.
    void place(Navigator *shown, const QString &language)
    {
        navigator = shown;
        auto *scope = new KestrovaLanguageScope(navigator);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(scope);
        KestrovaLanguageScope::select(navigator, language);
        window.resize(kWalkWindow);
        window.show();
    }

    // Null when the window made its own navigator; the destructor then leaves that one to the
    // widget tree.
    QPointer<Navigator> m_kept;
};

const QString kCentreRoute = QStringLiteral("/institutionDashboard");

// The centre dashboard as a centre's staff see it: the dashboard tests' centre session and fakes,
// the five learners of openLookCentre (three on this morning's roster) and a lesson on each board of
// the Catch up tab, the clock on that Monday morning, in a walk window.
struct WalkCentre
{
    // Pins the clock for as long as the member lives. `clock` is the first member of WalkCentre,
    // so the time is fixed before the fixture asks for today's roster, and it runs again only
    // after window and fixture are gone.
    struct PinnedClock
    {
        PinnedClock() { Clock::setNow(kLookMonday); }
        ~PinnedClock() { Clock::reset(); }
        PinnedClock(const PinnedClock &) = delete;
        PinnedClock &operator=(const PinnedClock &) = delete;
    } clock;
    // The order of these members matters. The window borrows the fixture's navigator, so it is
    // built after the fixture and destroyed before it, handing the navigator back while its owner
    // still lives.
    InstitutionDashboardFixture fixture{walkOptions()};
    WalkWindow walk;
    QPointer<AcceptedInstitutionDashboard> dashboard;

    // The program's own periods: the walk reads the dashboard between its periodic steps.
    static InstitutionDashboardOptions walkOptions()
    {
        InstitutionDashboardOptions options;
        options.offerOnboarding = false;
        return options;
    }

    // The order of the steps matters: the resting work is set before the first walkSettle(), the
    // look after the fixture has started, and the service's answers before openLookCentre() loads
    // the dashboard with them. A dashboard that did not load leaves `dashboard` null, which
    // onRoute() turns into a fault line.
    WalkCentre(const QString &language, DashboardViewMode look) : walk(fixture.navigator(), language)
    {
        // Each page of the fixture's navigator (it has no first page of its own) stands on a push
        // that runs until its pop.
        restingWork() = [navigator = QPointer<Navigator>(&fixture.navigator())] { return navigator ? navigator->depth() : 0; };
        // The fixture starts the look anew from the preferences.
        walkLook(look);
        const QString day = kLookMonday.date().toString(Qt::ISODate);
        // Builds one catch up lesson as the service would answer it. lesson(3, "kid-0", "home",
        // true) is a completed lesson with a time and a score of 90; lesson(1, "kid-3", "home",
        // false) is only assigned and carries neither `completedAt` nor `result`.
        const auto lesson = [&day](int id, const char *learner, const char *target, bool done) {
            QJsonObject row{{"id", id}, {"studentSlug", learner}, {"day", day}, {"slot", "08:00"}, {"target", target},
                            {"status", done ? "completed" : "assigned"}};
            if (done) {
                row.insert("completedAt", day + QStringLiteral("T08:40:00"));
                row.insert("result", QJsonObject{{"xpAwarded", 30}, {"revezAwardedUnits", 1500}, {"score", 90}});
            }
            return row;
        };
        // The four lessons cover home and centre, each once open and once done, so that no board
        // of the tab is empty. tabFilled() waits for a row on the board of done home lessons, so
        // lesson 3 must stay. "center" is the spelling the service uses.
        fixture.backend().overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                                        FakeReply::json(QJsonArray{lesson(1, "kid-3", "home", false), lesson(2, "kid-4", "center", false),
                                                                   lesson(3, "kid-0", "home", true), lesson(4, "kid-1", "center", true)}));
        fixture.backend().overrideRoute("GET", QStringLiteral("/v1/app/institution/home-lesson-results"), FakeReply::json(QJsonArray{}));
        dashboard = openLookCentre(fixture);
        walkSettle();
    }
    // Clears the function so that the next row's settle waits for all work again and not for a
    // depth that no longer applies.
    ~WalkCentre() { restingWork() = {}; }
    WalkCentre(const WalkCentre &) = delete;
    WalkCentre &operator=(const WalkCentre &) = delete;
};

// A file choice that ends at once with no file. The school record editor is given this, so a press
// there opens no file window that would wait for a person.
QCoro::Task<std::optional<PickedSchoolFile>> noSchoolFile()
{
    co_return std::nullopt;
}

// The fixture pages: one per fault class, drawn with Qt's plain call or with the kit's helper.
QWidget *faultPage(const QString &fault, bool kit)
{
    // Paints its ground itself: a dark blue over the whole rectangle and, when set, the glow over
    // it. Children that fill no background of their own show this ground, which is what their
    // texts are measured against.
    class Backdrop : public QWidget
    {
    public:
        // Invalid until it is set, and then paintEvent() leaves out the second fill. Only the
        // "alpha colour" fixture sets it.
        QColor glow;
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0x1B, 0x1A, 0x33));
            if (glow.isValid())
                painter.fillRect(rect(), glow);
        }
    };
    // Returned without a parent, so the caller owns it and everything built below. A fault name
    // that no branch knows gives the bare backdrop, on which the plain row would find nothing and
    // fail.
    auto *backdrop = new Backdrop;
    backdrop->resize(kWalkWindow);
    auto *column = new QVBoxLayout(backdrop);
    QPalette light;
    light.setColor(QPalette::WindowText, Qt::white);
    // Sets the text colour through the palette and not through a style sheet, so the label brings
    // no background along and stays white on whatever lies behind it.
    const auto whiteLabel = [&](const QString &text, QWidget *parent) {
        auto *label = new QLabel(text, parent);
        label->setPalette(light);
        return label;
    };
    // QScrollArea::setWidget() turns on the page's automatic background fill, so in the plain case
    // the platform's light window colour comes between the white words and the dark backdrop. The
    // kit's helper takes its place in the other case.
    if (fault == QLatin1String("scroll area")) {
        auto *scroll = new QScrollArea(backdrop);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        (new QVBoxLayout(page))->addWidget(whiteLabel(QStringLiteral("Choose your adventure"), page));
        if (kit)
            setSeeThroughPage(scroll, page);
        else
            scroll->setWidget(page);
        column->addWidget(scroll);
    } else if (fault == QLatin1String("alpha colour")) {
        // White at an alpha of 51 out of 255, a fifth. QColor(QRgb) ignores the alpha, so the
        // plain case covers the backdrop in solid white and the white words vanish.
        // QColor::fromRgba() keeps it and the ground becomes about (73, 72, 92), on which white
        // reads well.
        const QRgb soft = 0x33FFFFFF;
        backdrop->glow = kit ? QColor::fromRgba(soft) : QColor(soft);
        column->addWidget(whiteLabel(QStringLiteral("How to earn your stars"), backdrop));
    } else if (fault == QLatin1String("ampersand")) {
        // On a Qt button a single "&" marks the shortcut letter after it and is not drawn itself;
        // "&&" draws one "&". The plain case therefore loses the sign from its words, which
        // underlinedAmpersands() looks for.
        const QString text = QStringLiteral("School & preschool");
        column->addWidget(new QPushButton(kit ? literalAmpersands(text) : text, backdrop));
    } else if (fault == QLatin1String("squeezed text")) {
        // Two lines in a box held to a button's height, as a card made of a button once was.
        auto *card = new QWidget(backdrop);
        // The margins take 12 px above and 12 px below. At a height of 44 that leaves 20 px for
        // two lines of text and the gap between them, at 72 it leaves 48.
        card->setFixedHeight(kit ? 72 : 44);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 12, 16, 12);
        lines->addWidget(whiteLabel(QStringLiteral("Ava"), card));
        lines->addWidget(whiteLabel(QStringLiteral("Home Player"), card));
        column->addWidget(card);
    } else if (fault == QLatin1String("white card")) {
        // A card of a dark page: the page's light text needs the look's dark card behind it.
        ZoriLook::applyTo(backdrop);
        // Both cases have the same look and the same words and differ only in the card. The plain
        // one sets its own white fill under the look's light text, the other carries the property
        // that the look's style sheet selects cards by.
        auto *card = new QFrame(backdrop);
        if (kit)
            card->setProperty("zoriCard", true);
        else
            card->setStyleSheet(QStringLiteral("QFrame { background: white; border-radius: 16px; }"));
        (new QVBoxLayout(card))->addWidget(new QLabel(QStringLiteral("Your account"), card));
        column->addWidget(card);
    } else if (fault == QLatin1String("drop-down list")) {
        auto *choice = new QComboBox(backdrop);
        choice->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("No labelled term")});
        column->addWidget(choice, 0, Qt::AlignLeft);
        if (kit) {
            ZoriLook::applyTo(backdrop);
        } else {
            // The look as it was: its drop-down styled, the list the drop-down opens left as it comes.
            backdrop->setPalette(ZoriLook::theme().palette);
            backdrop->setStyleSheet(QStringLiteral("QComboBox { background: #20283D; color: #F5F6FF; border: 1px solid #64738D;"
                                                   " border-radius: 12px; padding: 9px 13px; }"));
        }
    } else if (fault == QLatin1String("checked chip")) {
        // Three chips with one chosen, so alikeChips() has a chosen member and others to compare.
        // The plain style sheet below has no `:checked` rule and draws all three alike.
        auto *chips = new QWidget(backdrop);
        auto *row = new QHBoxLayout(chips);
        for (const char *text : {"7 days", "30 days", "Recent 50"}) {
            auto *chip = new QPushButton(QString::fromLatin1(text), chips);
            chip->setCheckable(true);
            chip->setChecked(text == QLatin1String("30 days"));
            chip->setProperty("zoriChip", true);
            row->addWidget(chip);
        }
        column->addWidget(chips, 0, Qt::AlignLeft);
        if (kit) {
            ZoriLook::applyTo(backdrop);
        } else {
            backdrop->setPalette(ZoriLook::theme().palette);
            backdrop->setStyleSheet(QStringLiteral("QPushButton[zoriChip=\"true\"] { min-height: 32px; padding: 4px 12px;"
                                                   " border-radius: 16px; border: 1px solid rgba(188, 198, 217, 153);"
                                                   " background: transparent; color: #F5F6FF; }"));
        }
    } else if (fault == QLatin1String("bold checked chip")) {
        // Chips sized by their plain font whose chosen state draws its words bold: cut only when chosen.
        auto *chips = new QWidget(backdrop);
        auto *row = new QHBoxLayout(chips);
        for (const char *text : {"Reading & Languages", "Maths & Logic"}) {
            auto *chip = new QPushButton(literalAmpersands(QString::fromLatin1(text)), chips);
            chip->setCheckable(true);
            chip->setChecked(text == QLatin1String("Maths & Logic"));
            chip->setProperty("zoriChip", true);
            row->addWidget(chip);
        }
        column->addWidget(chips, 0, Qt::AlignLeft);
        if (kit) {
            ZoriLook::applyTo(backdrop);
        } else {
            // Here the `:checked` rule does change fill and text colour, so the chosen chip stands
            // out from the other. What is left to find is the bold weight: the chip's room is
            // asked for in the plain font, and the bold words need more.
            backdrop->setPalette(ZoriLook::theme().palette);
            backdrop->setStyleSheet(QStringLiteral("QPushButton[zoriChip=\"true\"] { min-height: 32px; padding: 4px 12px;"
                                                   " border-radius: 16px; border: 1px solid #BCC6D9; background: transparent;"
                                                   " color: #F5F6FF; }"
                                                   " QPushButton[zoriChip=\"true\"]:checked { background: #F5F6FF; color: #1B1A33;"
                                                   " font-weight: 700; }"));
        }
    } else if (fault == QLatin1String("current tab")) {
        // The second tab is the current one. The plain style sheet has a single rule for all tabs
        // and none for `:selected`, so nothing marks which page is open; alikeChips() covers tab
        // bars as well.
        auto *tabs = new QTabWidget(backdrop);
        tabs->setDocumentMode(true);
        for (const char *text : {"Report insights", "Report image"})
            tabs->addTab(new QWidget, QString::fromLatin1(text));
        tabs->setCurrentIndex(1);
        column->addWidget(tabs, 1);
        if (kit) {
            ZoriLook::applyTo(backdrop);
        } else {
            backdrop->setPalette(ZoriLook::theme().palette);
            backdrop->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: #F5F6FF; padding: 6px 16px; }"));
        }
    } else if (fault == QLatin1String("missing icon")) {
        ZoriLook::applyTo(backdrop);
        // The button has no words, only a tool tip, so blankButtons() judges it by what it draws.
        // Auto raise keeps a frame from being drawn while the pointer is elsewhere; a frame would
        // count as something drawn. In the plain case an icon theme without this name gives an
        // empty icon.
        auto *print = new QToolButton(backdrop);
        print->setToolTip(QStringLiteral("Print"));
        print->setAutoRaise(true);
        print->setIconSize(QSize(22, 22));
        print->setMinimumSize(40, 40);
        if (kit)
            setTextTintedIcon(print, programIcon(QStringLiteral("document-print")));
        else
            print->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
        column->addWidget(print, 0, Qt::AlignLeft);
    } else if (fault == QLatin1String("empty scroll page")) {
        // A page placed while empty and filled once its data arrives.
        auto *scroll = new QScrollArea(backdrop);
        // The area is not made resizable here. setWidget() gives a page of its own size hint once,
        // at the moment it is placed, and this page is still empty then. What is added afterwards
        // does not make it grow, which squeezedControls() reports as a page laid out empty.
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        auto *rows = new QVBoxLayout(page);
        rows->setContentsMargins(0, 0, 0, 0);
        if (kit)
            setSeeThroughPage(scroll, page);
        else
            scroll->setWidget(page);
        // Added only after the page was placed. Moving these lines above setWidget() would give
        // the page its height in time and leave the plain row without a fault.
        auto *content = new QWidget(page);
        (new QVBoxLayout(content))->addWidget(whiteLabel(QStringLiteral("Tidy your room"), content));
        rows->addWidget(content);
        column->addWidget(scroll);
    } else if (fault == QLatin1String("help launcher")) {
        // A screen's bar with its last action at the right edge, where the help button once floated.
        auto *screen = new QWidget;
        auto *rows = new QVBoxLayout(screen);
        auto *bar = new QHBoxLayout;
        bar->addStretch(1);
        auto *slot = new QWidget(screen);
        bar->addWidget(slot);
        bar->addWidget(new QPushButton(QStringLiteral("Upload Stories"), screen));
        rows->addLayout(bar);
        rows->addStretch(1);
        // With a slot the launcher gets a place in the bar, beside the action. With 0 from the top
        // and 0 from the right it floats in the corner where "Upload Stories" stands, and
        // launcherFaults() reports the overlap.
        YarlaButtonOffsets offsets;
        if (kit) {
            offsets.slot = slot;
        } else {
            offsets.top = 0;
            offsets.right = 0;
        }
        column->addWidget(new YarlaAssistantWidget(screen, YarlaAreaSummary{}, QString(), {}, offsets, backdrop), 1);
    } else if (fault == QLatin1String("light dialog") || fault == QLatin1String("light sheet")
               || fault == QLatin1String("faint check box")) {
        // A screen whose look lies on a page inside it, as a dashboard's route holds its look: a dialog
        // or sheet opened from the screen opens outside that look.
        auto *inner = new QWidget;
        auto *rows = new QVBoxLayout(inner);
        if (fault == QLatin1String("light sheet")) {
            ZoriLook::applyTo(inner);
            rows->addWidget(new QLabel(QStringLiteral("Your account"), inner));
        } else {
            // A card of the colourful dashboard, as the Report Card tab lays its learners on.
            const DashboardPalette &look = DashboardPalette::colourful();
            auto *card = new QFrame(inner);
            card->setAutoFillBackground(true);
            QPalette colours = card->palette();
            // With automatic fill on, Window becomes the card's ground and WindowText its words.
            // Base is the colour a Qt style fills the box of a check box with, so it takes part in
            // whether the empty box can be seen on the card.
            colours.setColor(QPalette::Window, look.surface);
            colours.setColor(QPalette::WindowText, look.textStrong);
            colours.setColor(QPalette::Base, look.surfaceRaised);
            card->setPalette(colours);
            auto *tick = new QCheckBox(QStringLiteral("Anika van Wyk"), card);
            (new QVBoxLayout(card))->addWidget(tick);
            rows->addWidget(card);
        }
        column->addWidget(new DashboardViewScope(DashboardViewMode::colourful, DashboardPalette::colourful(), inner, backdrop), 1);
    } else if (fault == QLatin1String("faint symbol")) {
        // A row of tab tiles, the second chosen: its symbol must read on the chosen fill, not only
        // the fill on the page.
        auto *tiles = new QWidget;
        auto *row = new QHBoxLayout(tiles);
        if (kit) {
            row->addWidget(new DashboardActionIcon(DashboardIcon::schedule, QStringLiteral("Roster"), {}, false, nullptr, tiles));
            row->addWidget(new DashboardActionIcon(DashboardIcon::people, QStringLiteral("Students"), {}, true, nullptr, tiles));
        } else {
            // The symbol drawn in one light shade in both states, on a chosen fill as light.
            QPixmap symbol(24, 24);
            // A light disc on a clear ground, used for both tiles. Its colour stands at about 1.5
            // : 1 against the chosen fill #C7A6FF, below the 3 : 1 that faintSymbols() asks for,
            // while on the dark page it reads well.
            symbol.fill(Qt::transparent);
            QPainter painter(&symbol);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xE4, 0xDA, 0xFF));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(symbol.rect().adjusted(3, 3, -3, -3));
            // The painter has to let go of the pixmap before the icon takes it, as a pixmap should
            // not be copied or destroyed while it is painted on.
            painter.end();
            for (const bool chosen : {false, true}) {
                auto *tile = new QToolButton(tiles);
                tile->setCheckable(true);
                tile->setChecked(chosen);
                tile->setIcon(QIcon(symbol));
                tile->setIconSize(QSize(24, 24));
                tile->setFixedSize(60, 60);
                tile->setAccessibleName(chosen ? QStringLiteral("Students") : QStringLiteral("Roster"));
                row->addWidget(tile);
            }
            tiles->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #3A4560; border-radius: 16px; background: transparent; }"
                                                " QToolButton:checked { background: #C7A6FF; border-color: #C7A6FF; }"));
        }
        row->addStretch(1);
        column->addWidget(new DashboardViewScope(DashboardViewMode::colourful, DashboardPalette::colourful(), tiles, backdrop));
    } else if (fault == QLatin1String("light icon button")) {
        // A header's symbol buttons on the family look's dark page, as the parent's home has two:
        // the program's input guard gives them the page's look.
        ZoriLook::applyTo(backdrop);
        // These buttons start without a parent. They join the backdrop, and with it the look, when
        // addLayout() puts their row into the page's column.
        auto *updates = new QToolButton;
        updates->setIcon(programIcon(QStringLiteral("chat")));
        updates->setToolTip(QStringLiteral("All updates"));
        auto *more = new QToolButton;
        more->setIcon(programIcon(QStringLiteral("grid")));
        more->setToolTip(QStringLiteral("More options"));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(updates);
        row->addWidget(more);
        column->addLayout(row);
    } else if (fault == QLatin1String("cut text")) {
        auto *chip = new QPushButton(literalAmpersands(QStringLiteral("Reading & Languages")), backdrop);
        // 60 px is too narrow for the words, so the plain chip cuts them. The other case takes the
        // width the chip itself asks for.
        chip->setFixedWidth(kit ? chip->sizeHint().width() : 60);
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    // The stretch takes up the height left over, so the small fixtures stay at the top at their
    // own size.
    column->addStretch();
    return backdrop;
}

// What the fixture `fault` opens over its page `page`: a dialog window, or a sheet over the page
// (the kit's, or a plain panel laid over it as the sheet once was); null for the other faults.
QWidget *openedOver(QWidget *page, const QString &fault, bool kit)
{
    if (fault == QLatin1String("light dialog")) {
        // The dialog has `page` as its parent but is a window of its own, so it is measured in its
        // own picture. It is shown without exec(), since the test has to go on while it is open.
        auto *dialog = new QDialog(page);
        auto *rows = new QVBoxLayout(dialog);
        rows->addWidget(new QLabel(QStringLiteral("Save settings before leaving?"), dialog));
        rows->addWidget(new QPushButton(QStringLiteral("Keep editing"), dialog));
        dialog->show();
        return dialog;
    }
    if (fault != QLatin1String("light sheet"))
        return nullptr;
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->addWidget(new QLabel(QStringLiteral("Account & Settings"), content));
    rows->addWidget(new QPushButton(literalAmpersands(QStringLiteral("Legal & Policies")), content));
    if (kit)
        return OverlaySheet::showBareBottomSheet(page, content);
    // A frame that fills itself with the palette it gets, outside the look of the inner page: the
    // platform's light window colour over a dark screen, as platformGrounds() looks for.
    auto *panel = new QFrame(page);
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::StyledPanel);
    content->setParent(panel);
    (new QVBoxLayout(panel))->addWidget(content);
    // The bottom third of the page. At a height of 800 the panel starts at 533 and is 266 tall.
    panel->setGeometry(0, page->height() * 2 / 3, page->width(), page->height() / 3);
    panel->show();
    return panel;
}

// How a page is pressed: what holds its buttons where a part of it is pressed (a dashboard's tab),
// read anew before each press, and the buttons it shares with the route's other tabs, pressed with
// the route.
struct PressScope
{
    // Called before each press, so it must look the part up anew and not hold on to a widget that
    // a press may rebuild. Left empty, the whole page is searched; a null answer ends the presses.
    std::function<QWidget *()> holder;
    // True for a button that belongs to another entry and is to be skipped here. Left empty, no
    // button is skipped for this reason.
    std::function<bool(const QAbstractButton *)> shared;
    // A list whose rows repeat the same actions (a learner per row): each action is pressed on
    // the first row that has it.
    bool namesakesOnce = false;
};
} // namespace

// Every screen of the program can be read: every route of the route table, every tab of the
// dashboards, every page the family hub, the arcade hub and the kid hub open, every sheet, dialog and
// menu one press away from a route's screen, and the Kid Mode dialogs, drawn on an X server at
// 1280 × 800 in both languages (and both looks for the routes and tabs), with every text measured
// against the pixels drawn behind it, every text its box cuts and every "&" drawn as a shortcut
// underline named.
class LookWalkTest : public QObject
{
    Q_OBJECT

    int m_screens = 0;
    // Counts from here down are only reported at the end and decide no row.
    // theWalkFindsEachFault() puts back the ones its fixtures change.
    int m_texts = 0;
    int m_launchers = 0;
    // What the presses pressed and opened.
    int m_pressed = 0;
    int m_opened = 0;
    // Keeps this run's own keyring name in force for as long as the test object lives, so the wipe
    // in cleanupTestCase() still reaches the entries of this run and no other.
    std::unique_ptr<AppConfigOverride> m_ownKeyring;
    // 21 : 1 is black on white, the greatest contrast there is, so the first lower value measured
    // replaces it. If it is still 21 at the end no text fell below that, and m_lowestAt is empty.
    double m_lowest = 21;
    QString m_lowestAt;
    // Places in kKnownFaults, filled by isKnown() over all rows of the run and read once in
    // cleanupTestCase().
    QSet<int> m_knownSeen;
    // The rows that ran, each as "function|row".
    QSet<QString> m_rowsRun;

    // The faults of the page under `root` in `window`, each line starting with `screen`; scrolls
    // the page's main scroll area half a screen at a time so every text is measured where it shows.
    // `overADarkPage`: `root` opened over a dark page, which it must not cover in the platform's grey.
    QStringList lookFaults(QWidget *root, QWidget *window, const QString &screen, bool overADarkPage = false)
    {
        // Works in two parts. First the main scroll area is moved from top to bottom and the texts
        // are measured at each stop; then it goes back to the top, one picture is taken, and the
        // checks on chips, symbols, boxes and buttons all read that picture. Each line gets the
        // screen and a word for its kind in front, the form that the known faults are matched
        // against.
        ++m_screens;
        QStringList faults;
        int measured = 0;
        double lowest = 21;
        LookMeasure::layOutPending();
        // The measure lets the page settle, and a page may build its scroll area anew meanwhile:
        // the walk then ends with what it measured.
        QPointer<QScrollArea> scroll = mainScroll(root);
        // Looks for "af" as a whole word of the tag, as in "family members af". The letters inside
        // a route or page name do not count.
        const bool afrikaans = screen.split(QLatin1Char(' ')).contains(QLatin1String("af"));
        // Half a viewport at a time, so a text cut by the edge at one stop is shown whole at the
        // next. With a viewport of 600 and a maximum of 700 the stops are 0, 300 and 600, and then
        // 900, which the scroll bar holds at 700; that reaches the maximum and ends the loop.
        // Without a scroll area the step is 0 and a single pass is made.
        for (int at = 0;; at += scroll ? scroll->viewport()->height() / 2 : 0) {
            if (scroll)
                scroll->verticalScrollBar()->setValue(at);
            for (const QString &line : LookMeasure::faintTexts(root, window, screen, measured, lowest))
                faults.append(QStringLiteral("%1: too faint: %2").arg(screen, line));
            if (afrikaans) {
                for (const QString &line : LookMeasure::englishTexts(root, window))
                    faults.append(QStringLiteral("%1: english: %2").arg(screen, line));
            }
            // `scroll` is asked again because measuring runs the event loop, and a page that
            // rebuilt its scroll area meanwhile has set the QPointer to null.
            if (!scroll || scroll->verticalScrollBar()->value() >= scroll->verticalScrollBar()->maximum())
                break;
        }
        if (scroll)
            scroll->verticalScrollBar()->setValue(0);
        // The picture at the top of the page: chips and symbols are read where they first show.
        const QImage picture = LookMeasure::windowPicture(window);
        for (const QString &line : LookMeasure::alikeChips(root, window, picture))
            faults.append(QStringLiteral("%1: chip: %2").arg(screen, line));
        for (const QString &line : LookMeasure::faintSymbols(root, window, picture))
            faults.append(QStringLiteral("%1: chip: %2").arg(screen, line));
        for (const QString &line : LookMeasure::blankButtons(root, window, picture))
            faults.append(QStringLiteral("%1: blank: %2").arg(screen, line));
        for (const QString &line : LookMeasure::faintCheckBoxes(root, window, picture))
            faults.append(QStringLiteral("%1: tick box: %2").arg(screen, line));
        for (const QString &line : LookMeasure::lightButtons(root, window, picture))
            faults.append(QStringLiteral("%1: light button: %2").arg(screen, line));
        // Only for what opened over a dark page. On a light page the platform's light colour is
        // nothing out of place, so the check would name sound dialogs.
        if (overADarkPage) {
            for (const QString &line : LookMeasure::platformGrounds(root, window, picture))
                faults.append(QStringLiteral("%1: light window: %2").arg(screen, line));
        }
        for (const QString &line : launcherFaults(root, window, picture, m_launchers))
            faults.append(QStringLiteral("%1: help: %2").arg(screen, line));
        for (const QString &line : LookMeasure::squeezedControls(root))
            faults.append(QStringLiteral("%1: squeezed: %2").arg(screen, line));
        for (const QString &line : LookMeasure::widePages(root))
            faults.append(QStringLiteral("%1: wide: %2").arg(screen, line));
        // Opens the drop-downs one after another, which changes what is on screen, so it comes
        // after the checks that read `picture`. Its texts are added to the same two figures as the
        // page's own.
        for (const QString &line : LookMeasure::faintDropDownLists(root, screen, measured, lowest))
            faults.append(QStringLiteral("%1: too faint: %2").arg(screen, line));
        for (const QString &line : LookMeasure::cutTexts(root))
            faults.append(QStringLiteral("%1: cut: %2").arg(screen, line));
        for (const QString &line : LookMeasure::underlinedAmpersands(root))
            faults.append(QStringLiteral("%1: underline: %2").arg(screen, line));
        m_texts += measured;
        // Keeps the lowest contrast of the run along with the screen that showed it, for the
        // closing line.
        if (lowest < m_lowest) {
            m_lowest = lowest;
            m_lowestAt = screen;
        }
        return unknownFaults(faults);
    }

    // `faults` less the known ones, which are logged; each unknown one is warned of.
    QStringList unknownFaults(QStringList faults)
    {
        // The scroll stops overlap by half a viewport, so one text can give the same line at two
        // stops. Without this the number of faults in the failure message would count it twice.
        faults.removeDuplicates();
        QStringList failing;
        for (const QString &line : std::as_const(faults)) {
            if (isKnown(line, m_knownSeen)) {
                qInfo().noquote() << "known fault:" << line;
            } else {
                qWarning().noquote() << line;
                failing.append(line);
            }
        }
        return failing;
    }

    // Presses each button under `page` (or under `scope`'s holder) that is safe to press, in turn:
    // what a press opens over `window` (a dialog, a menu, a sheet) is measured and closed, a page it
    // pushes on `navigator` is left again, and `restore` (where given) brings back a hub's page a press
    // turned to another. Over a dark page, what opens and what is pushed must not draw the platform's
    // light grey.
    QStringList pressEach(QWidget *page, QWidget *window, Navigator *navigator, const QString &tag,
                          const std::function<void()> &restore = {}, const PressScope &scope = {})
    {
        QStringList faults;
        // The depth to return to. Whatever a press pushes lies above it and is popped before the
        // next press.
        const int depth = navigator->depth();
        // Read once, before a press has changed anything, and then used for everything this page
        // opens.
        const bool darkPage = LookMeasure::darkPicture(LookMeasure::windowPicture(window));
        // A press may rebuild the page (a page pushed and left again, a reload): the buttons are
        // read anew before each press, each known by its names and its place among its namesakes.
        const auto nextButton = [page, &scope](const QSet<QString> &pressed) -> QAbstractButton * {
            // Counts buttons by their names. Two buttons that both say "Edit" get the keys
            // "|Edit|#0" and "|Edit|#1", so both are pressed. Hidden and disabled buttons are
            // counted too, so a button keeps its number when one of its namesakes is shown or
            // hidden. With `namesakesOnce` the number is always 0, and once one "Edit" is pressed
            // the others count as pressed.
            QHash<QString, int> seen;
            QWidget *holder = scope.holder ? scope.holder() : page;
            if (!holder)
                return nullptr;
            for (QAbstractButton *button : holder->findChildren<QAbstractButton *>()) {
                if (scope.shared && scope.shared(button))
                    continue;
                const QString names = QStringList{button->objectName(), button->text(), button->toolTip()}.join(QLatin1Char('|'));
                const QString key = names + QLatin1Char('#') + QString::number(scope.namesakesOnce ? 0 : seen[names]++);
                if (button->isVisible() && button->isEnabled() && !pressLeavesAlone(button) && !pressed.contains(key)) {
                    // Hands the key to the caller on the button itself, so that the key noted as
                    // pressed is exactly the one this search would skip.
                    button->setProperty("walkPressKey", key);
                    return button;
                }
            }
            return nullptr;
        };
        // A limit on the work for one page: with more buttons than this the rest go without a
        // press, and the log line at the end tells how many were pressed.
        constexpr int kMostPresses = 24;
        // A screen's presses end within a minute: a screen whose presses each start long work (a
        // game's) is walked as far as that goes.
        constexpr qint64 kMostTime = 60000;
        QElapsedTimer clock;
        clock.start();
        QSet<QString> pressed;
        QStringList names;
        const int openedBefore = m_opened;
        // Stops as well when `page` is no longer on top after the clean-up of the last press, for
        // example because a press replaced it. Its buttons can then not be pressed any more.
        while (pressed.size() < kMostPresses && navigator->topPage() == page) {
            if (clock.elapsed() > kMostTime) {
                qInfo().noquote() << tag << "presses stopped after" << pressed.size() << "buttons: a minute went by";
                break;
            }
            QPointer<QAbstractButton> button = nextButton(pressed);
            if (!button)
                break;
            // Noted before the click. A press that does nothing, or rebuilds the page with the
            // same buttons, would otherwise be chosen again and again.
            pressed.insert(button->property("walkPressKey").toString());
            // What is open already, so that only surfaces missing from this list count as opened
            // by the press.
            const QList<QWidget *> before = openSurfaces(window);
            // The first of text, accessible name and tool tip that says anything, cut to 32 signs.
            // It becomes part of each fault line and of the log.
            const QString name = (button->text().isEmpty() ? button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName()
                                                           : button->text())
                                     .simplified()
                                     .left(32);
            names.append(name);
            const QString screen = QStringLiteral("%1 press \"%2\"").arg(tag, name);
            // What opens is measured from a timer: a dialog that runs its own event loop holds the
            // press until it closes.
            bool done = false;
            int turns = 0;
            // Work that ran before the press, such as a page's own pushes. Only work above this
            // number holds the timer back.
            const int running = ErrorZone::running();
            QTimer watch;
            watch.setInterval(40);
            // Decides in steps of 40 ms whether the press opened something. A surface ends the
            // wait at once. Without one it looks for at least 8 turns, 320 ms, and up to 30 turns,
            // 1.2 s, while work started by the press still runs; after that the press counts as
            // having opened nothing. The function holds references to local variables, so the
            // timer has to stop before this turn of the loop ends.
            connect(&watch, &QTimer::timeout, this, [&] {
                QWidget *opened = nullptr;
                for (QWidget *surface : openSurfaces(window)) {
                    if (!before.contains(surface))
                        opened = surface;
                }
                // A press may load before it opens: the walk waits while work it started runs.
                ++turns;
                if (!opened && (turns < 8 || (ErrorZone::running() > running && turns < 30)))
                    return;
                // Stopped before the settle and the measuring, both of which run the event loop. A
                // timer still going would fire inside them and measure the same surface a second
                // time.
                watch.stop();
                if (opened) {
                    ++m_opened;
                    // The settle runs the event loop: a surface that closes itself is gone after it.
                    const QPointer<QWidget> shown(opened);
                    walkSettle();
                    if (shown) {
                        // A dialog or menu is measured in its own picture, a sheet or popup in
                        // that of the window it lies over.
                        faults += lookFaults(shown, shown->isWindow() ? shown.data() : window, screen, darkPage);
                        closeSurface(shown);
                    }
                }
                done = true;
            });
            watch.start();
            // Queued, so the click happens inside the wait below. A dialog that runs its own event
            // loop blocks the click, but the timer still fires in that loop, measures and closes
            // it. The call belongs to the button, so it is dropped if the button is deleted first.
            QMetaObject::invokeMethod(button.data(), &QAbstractButton::click, Qt::QueuedConnection);
            (void)QTest::qWaitFor([&] { return done; }, 20000);
            // Needed when the 20 seconds ran out with `done` still false: the timer would
            // otherwise go on while the clean-up below runs the event loop.
            watch.stop();
            // Closes what the timer did not: a second surface from the same press, or one that
            // came up only after the timer had decided.
            for (QWidget *left : openSurfaces(window)) {
                if (!before.contains(left))
                    closeSurface(left);
            }
            // A page the press pushed is walked as a route of its own, if it is one; over a dark
            // page it must not stand in the platform's grey.
            if (darkPage && navigator->depth() > depth) {
                walkSettle();
                // A hub's routes are recorded, not opened: a message page stands for them.
                QWidget *pushed = navigator->topPage();
                // A null top page and the message pages are passed over. Only the ground of a
                // pushed page is checked here, not its texts.
                if (pushed && !pushed->inherits("RouteMessagePage")) {
                    QStringList light;
                    for (const QString &line : LookMeasure::platformGrounds(pushed, window, LookMeasure::windowPicture(window)))
                        light.append(QStringLiteral("%1: light page: %2").arg(screen, line));
                    faults += unknownFaults(light);
                }
            }
            // Several pages may have been pushed by one press. pop() answering false ends the
            // loop, so a page that cannot be left does not hold the walk here.
            while (navigator->depth() > depth && navigator->pop())
                walkSettle();
            // Only when the page is on top again; otherwise the condition of the outer loop ends
            // the presses anyway.
            if (restore && navigator->topPage() == page)
                restore();
        }
        walkSettle();
        m_pressed += int(pressed.size());
        qInfo().noquote() << tag << "pressed" << pressed.size() << "buttons," << m_opened - openedBefore << "opened something:"
                          << names.join(QStringLiteral(", "));
        return faults;
    }

    // The family hub's members or devices page over a family with a home player and a learner linked
    // from a centre, each on its card.
    static QWidget *pushFamilyHubScreen(ZoriHubFixture &fixture, bool devices)
    {
        // The service is given the family and both players before the screen is made, so the
        // screen's first load already finds them. Ava is a home player as the fake builds one;
        // Sipho gets the source kind "student", which marks a learner from a centre. The screen
        // returned belongs to the navigator.
        QJsonObject home = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ava"));
        home.insert("progress", QJsonObject{{"source", "rewards_account"}});
        QJsonObject linked = FakeFamilyService::player(QStringLiteral("p2"), QStringLiteral("Sipho"));
        linked.insert("progress", QJsonObject{{"source", "rewards_account"}});
        linked.insert("sourceKind", "student");
        fixture.service().setCapabilities(QJsonObject{{"familyHub", true}});
        fixture.service().setFamilies({QJsonObject{{"id", "f1"}, {"name", "Dube"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        fixture.service().setPlayers(QStringLiteral("f1"), {home, linked});
        auto *shown = new FamilyHubScreen(devices);
        ErrorZone::launch(fixture.navigator->push(shown));
        return shown;
    }

    // The presses of a route's screen, as whatAPressOpensCanBeRead and gamePressesCanBeRead read them.
    // The centre dashboard's presses stay on its roster tab: its other tabs are pressed on their own.
    QStringList routePresses(const QString &route, const QString &language)
    {
        // The row's tag names the presses. For the centre dashboard the page is first turned to
        // the roster tab, `restore` brings it back there after a press that changed the tab, and
        // each action is pressed on one learner only. Other routes have an empty `restore`, which
        // pressEach() skips.
        return onRoute(route, routeWalkArguments(route), language, DashboardViewMode::colourful,
                       [this, &route](QWidget *page, QWidget *window, Navigator *navigator) {
                           std::function<void()> restore;
                           PressScope scope;
                           if (route == kCentreRoute) {
                               QString shown;
                               restore = showDashboardTab(page, route, InstitutionDashboardState::rosterTab, shown);
                               scope.namesakesOnce = true;
                           }
                           QStringList faults = pressEach(page, window, navigator, QString::fromLatin1(QTest::currentDataTag()), restore, scope);
                           walkSettle();
                           return faults;
                       });
    }

    // Opens `route` with `arguments` in a walk window in `language` and `look`, and gives its page to
    // `walk`: the centre dashboard as its staff see it (WalkCentre, its own centre whatever
    // `arguments` name), every other route under a guardian's session. What could not be opened is
    // a fault.
    using RouteWalk = std::function<QStringList(QWidget *page, QWidget *window, Navigator *navigator)>;
    // Must be called from a running test row, as the tag in its fault lines is that row's. It
    // returns texts and does not use QVERIFY, since those macros only work in functions without a
    // return value; the caller checks the list. `walk` has finished when this returns, so it may
    // capture the caller's locals by reference.
    static QStringList onRoute(const QString &route, const QVariantMap &arguments, const QString &language, DashboardViewMode look,
                               const RouteWalk &walk)
    {
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (route == kCentreRoute) {
            WalkCentre centre(language, look);
            // The wait for the learners lies in openLookCentre(). Measuring a dashboard without
            // them would pass a page that shows next to nothing.
            if (!centre.dashboard)
                return {QStringLiteral("%1: the centre dashboard did not load its learners").arg(tag)};
            const QStringList faults = walk(centre.walk.navigator->topPage(), &centre.walk.window, centre.walk.navigator);
            walkSettle();
            return faults;
        }
        ZoriHubSession session;
        session.start();
        // Declared before the window, so it runs after the window and its pages are gone: the
        // settle lets their last work end, and only then does the session stop.
        const auto stop = qScopeGuard([&] {
            walkSettle();
            session.stop();
        });
        DatabaseFixture database;
        // Set before the window is built, so that the page is made in this look and does not have
        // to change over.
        walkLook(look);
        WalkWindow window(language, appRoutes());
        if (!QTest::qWaitForWindowExposed(&window.window))
            return {QStringLiteral("%1: the window was not shown").arg(tag)};
        ErrorZone::launch(window.navigator->pushNamed(route, arguments));
        walkSettle();
        return walk(window.navigator->topPage(), &window.window, window.navigator);
    }

    // Turns the dashboard of `page` (a "/institutionDashboard" or "/parentDashboard" screen) to its
    // tab `tab`, naming it in `shown`; returns what turns it there again, or null when the dashboard
    // did not show.
    static std::function<void()> showDashboardTab(QWidget *page, const QString &route, int tab, QString &shown)
    {
        // Stays empty until the dashboard is found. Both waits return an empty function after 10
        // seconds, and the callers test for that.
        std::function<void()> select;
        if (route == QLatin1String("/institutionDashboard")) {
            AcceptedInstitutionDashboard *centre = nullptr;
            if (!QTest::qWaitFor([&] { return (centre = page->findChild<AcceptedInstitutionDashboard *>()) != nullptr; }, 10000))
                return {};
            // The function returned is called again after later presses, when the dashboard may
            // have been deleted. It then does nothing.
            QPointer<AcceptedInstitutionDashboard> held(centre);
            select = [held, tab] {
                // Asks first, so that a dashboard which is already on the tab is not made to build
                // or load it again.
                if (held && held->state()->selectedTab() != tab)
                    held->state()->selectTab(tab);
            };
            select();
            shown = QString::number(centre->state()->selectedTab());
        } else {
            // The family home is turned by the tab's label and not by its number. The label is
            // read from the home itself, so it is in the language of the row; a number beyond its
            // tabs counts as not shown.
            ParentFamilyHome *home = nullptr;
            if (!QTest::qWaitFor([&] { return (home = page->findChild<ParentFamilyHome *>()) != nullptr; }, 10000) || tab >= home->tabs().size())
                return {};
            QPointer<ParentFamilyHome> held(home);
            const QString label = home->tabs().at(tab);
            select = [held, label] {
                if (held)
                    held->chooseTab(label);
            };
            select();
            shown = label;
        }
        walkSettle();
        return select;
    }

    // Waits until tab `tab` of the centre dashboard on `page` shows what it holds for its learners:
    // the roster its booked learners, the Students tab its tiles, the Catch up tab its boards'
    // lessons, the Report Card tab its learners. Other routes' tabs are shown as they come.
    static bool tabFilled(QWidget *page, const QString &route, int tab)
    {
        // Only the centre has something definite to wait for. Other routes count as filled
        // straight away.
        if (route != kCentreRoute)
            return true;
        const QPointer<AcceptedInstitutionDashboard> centre(page->findChild<AcceptedInstitutionDashboard *>());
        // Tries for up to 20 seconds. Each tab has its own sign of being filled, such as an edit
        // button on a learner's pill for the roster or a check box per learner for the report
        // cards. A tab without a case counts as filled, so a new tab needs one here if it loads
        // its content.
        const bool filled = QTest::qWaitFor([&] {
            if (!centre)
                return false;
            switch (tab) {
            case InstitutionDashboardState::rosterTab:
                return centre->rosterCard() && !centre->rosterCard()->findChildren<QAbstractButton *>(QStringLiteral("rosterPillEdit")).isEmpty();
            case InstitutionDashboardState::studentsTab:
                return !centre->studentsPanel()->column()->builtWidgets().isEmpty();
            // The section has to be settled first and then hold a row on the board of done home
            // lessons, which the lesson of kid-0 from WalkCentre provides.
            case InstitutionDashboardState::catchupTab:
                return centre->catchupSection() && centre->catchupSection()->settled()
                       && !centre->catchupSection()->board()->cardRows(InstitutionCatchupBoard::homeDone).isEmpty();
            case InstitutionDashboardState::reportCardTab:
                return !centre->tabBodies()->currentWidget()->findChildren<QCheckBox *>().isEmpty();
            default:
                return true;
            }
        }, 20000);
        walkSettle();
        return filled;
    }

    static QString failure(const QStringList &faults)
    {
        // value(0) gives an empty text for an empty list, where first() must not be called. The
        // message is built for rows without faults too, because it is an argument of QVERIFY2.
        return QStringLiteral("%1 faults, first %2").arg(faults.size()).arg(faults.value(0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The parts of the walk run side by side: each signs in and out on keyring entries of its own.
        QString part = QCoreApplication::arguments().mid(1).join(QLatin1Char('-')) + QLatin1Char('-')
                       + qEnvironmentVariable("KESTROVA_LOOK_WALK_SHARE");
        // Arguments and share become one name with only letters, digits, "_" and "-".
        // "everyRouteCanBeRead" with the share "1/3" gives "everyRouteCanBeRead-1_3", so two
        // shares of one part get different names.
        part.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
        m_ownKeyring = std::make_unique<AppConfigOverride>(
            [&part](AppConfig::Values &values) { values.secureStorageService += QLatin1Char('-') + part; });
        // Clears what an earlier run of the same part left when it was ended before its own
        // clean-up. It comes after the override, so it only touches the entries of this part.
        wipeSecureStorageService(AppConfig::secureStorageService());
        ReducedMotion::setForTesting(true);
        // The program's own rules for input, as its entry installs them.
        InputGuard::install();
        qInfo().noquote() << "look walk on the" << QGuiApplication::platformName() << "platform";
    }

    // Runs before each row. QSKIP here skips the row itself, so the functions of kOwnEntries need
    // no test of their own.
    void init()
    {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        for (const char *own : kOwnEntries) {
            if (function == QLatin1String(own) && !namedOnCommandLine(own))
                QSKIP("runs as a CTest entry of its own (look_walk_* names it)");
        }
        // Comes after the skip, so a skipped row does not count as walked. cleanupTestCase() would
        // otherwise report its known faults as mended.
        m_rowsRun.insert(function + QLatin1Char('|') + QString::fromLatin1(QTest::currentDataTag()));
    }

    void cleanupTestCase()
    {
        // The known faults of the rows this run walked must still be there, whichever part it is.
        QStringList gone;
        // An entry is reported when one of its rows ran and its fault was not seen. The prefix has
        // the form of m_rowsRun, "function|row": an entry for the screen "family members af" in
        // familyPagesCanBeRead fits the row of that name and no row of another function. With a
        // share, an entry whose row ran elsewhere is left alone.
        for (int at = 0; at < int(kKnownFaults.size()); ++at) {
            const KnownFault &known = kKnownFaults[at];
            const QString prefix = QString::fromLatin1(known.part) + QLatin1Char('|') + QString::fromUtf8(known.screen);
            const bool walked = std::any_of(m_rowsRun.cbegin(), m_rowsRun.cend(), [&prefix](const QString &row) { return row.startsWith(prefix); });
            if (known.everyRun && walked && !m_knownSeen.contains(at))
                gone.append(QStringLiteral("%1 | %2").arg(QString::fromUtf8(known.screen), QString::fromUtf8(known.fault)));
        }
        // The wipe and the reset come before the check at the end, because a failing QVERIFY2
        // returns from the function.
        wipeSecureStorageService(AppConfig::secureStorageService());
        ReducedMotion::setForTesting(std::nullopt);
        // Each arg() fills the lowest marker still open, so the values follow the numbers and not
        // the sentence: the contrast and its screen, %3 and %4, come third and fourth although
        // they stand last in the text.
        qInfo().noquote() << QStringLiteral("look walk: %1 screens, %2 texts measured, %5 help launchers, %6 presses opened %7 surfaces, lowest contrast %3 : 1 (%4)")
                                 .arg(m_screens)
                                 .arg(m_texts)
                                 .arg(m_lowest, 0, 'f', 2)
                                 .arg(m_lowestAt)
                                 .arg(m_launchers)
                                 .arg(m_pressed)
                                 .arg(m_opened);
        QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("mended, remove from the known faults: %1").arg(gone.join(QStringLiteral("; ")))));
    }

    void cleanup()
    {
        // Runs after every row, also a failed one, so a row in the classic look does not pass its
        // look on to the next.
        walkLook(DashboardViewMode::colourful);
        Preferences::instance().clear();
    }

    // The walk itself: each fault class fails on its fixture page until the kit's helper is used.
    void theWalkFindsEachFault_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("kit");
        // Each name must match a branch of faultPage(). 18 names with two rows each make 36 rows.
        for (const char *fault : {"scroll area", "alpha colour", "ampersand", "cut text", "squeezed text", "white card",
                                  "drop-down list", "checked chip", "bold checked chip", "current tab", "missing icon", "empty scroll page",
                                  "help launcher", "light dialog", "light sheet", "faint check box", "faint symbol", "light icon button"}) {
            QTest::addRow("%s, plain Qt", fault) << QString::fromLatin1(fault) << false;
            QTest::addRow("%s, the kit", fault) << QString::fromLatin1(fault) << true;
        }
    }

    // Each plain row has to give at least one fault and each kit row none at all. The first shows
    // that the walk sees this kind of fault, the second that the kit's way passes every check and
    // not only the one for its own kind.
    void theWalkFindsEachFault()
    {
        QFETCH(QString, fault);
        QFETCH(bool, kit);
        // The program's input guard gives dialogs, check boxes and symbol buttons their looks: plain Qt
        // is without it.
        const bool guarded = kit
                             || (fault != QLatin1String("light dialog") && fault != QLatin1String("faint check box")
                                 && fault != QLatin1String("light icon button"));
        if (!guarded)
            InputGuard::uninstallForTesting();
        // Runs on every way out, also when a QVERIFY returns early, so no later test is left
        // without the guard.
        const auto reinstall = qScopeGuard([] { InputGuard::install(); });
        // Declared before `opened` and its guard, so what was opened is deleted first and the page
        // it has as a parent after it.
        const std::unique_ptr<QWidget> page(faultPage(fault, kit));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        const QPointer<QWidget> opened = openedOver(page.get(), fault, kit);
        if (opened && opened->isWindow())
            QVERIFY(QTest::qWaitForWindowExposed(opened));
        // The QPointer is null if the surface has gone by itself, and deleting a null pointer does
        // nothing.
        const auto close = qScopeGuard([&opened] { delete opened.data(); });
        // The fixtures are no screens of the program: the walk's figures leave them out.
        const auto figures = std::make_tuple(m_screens, m_texts, m_launchers, m_lowest, m_lowestAt);
        walkSettle();
        // What was opened is measured in place of the page under it, and as something over a dark
        // page, so that a light ground counts as a fault. For the other fixtures the page is both
        // the root and the window.
        const QStringList faults = opened ? lookFaults(opened, opened->isWindow() ? opened.data() : page.get(), QStringLiteral("fixture"), true)
                                          : lookFaults(page.get(), page.get(), QStringLiteral("fixture"));
        std::tie(m_screens, m_texts, m_launchers, m_lowest, m_lowestAt) = figures;
        if (kit)
            QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
        else
            QVERIFY(!faults.isEmpty());
    }

    // A drop-down the pointer passes while the page scrolls keeps its value; the page scrolls on.
    void wheelLeavesUnfocusedDropDowns_data()
    {
        QTest::addColumn<bool>("kit");
        QTest::addRow("plain Qt") << false;
        QTest::addRow("the kit") << true;
    }

    void wheelLeavesUnfocusedDropDowns()
    {
        QFETCH(bool, kit);
        if (!kit)
            InputGuard::uninstallForTesting();
        const auto restore = qScopeGuard([] { InputGuard::install(); });
        QScrollArea area;
        // With 500 px of space above and below the fields the page is far taller than these 400
        // px, so it can scroll on when the drop-down does not take the wheel.
        area.resize(480, 400);
        auto *form = new QWidget;
        auto *rows = new QVBoxLayout(form);
        rows->addSpacing(500);
        auto *kind = new QComboBox(form);
        kind->addItems({QStringLiteral("Percentage"), QStringLiteral("Mark out of a total"), QStringLiteral("Symbol")});
        rows->addWidget(kind);
        auto *name = new QLineEdit(form);
        rows->addWidget(name);
        rows->addSpacing(500);
        setSeeThroughPage(&area, form);
        area.show();
        area.activateWindow();
        // A widget can only get the focus in an active window, and the rest of the test depends on
        // where the focus is.
        QVERIFY(QTest::qWaitForWindowActive(&area));
        area.ensureWidgetVisible(kind);
        // Puts the focus in the text field, so the drop-down under the pointer is without it. That
        // is the case the rule is about.
        name->setFocus();
        QVERIFY(QTest::qWaitFor([name] { return name->hasFocus(); }, 2000));
        const int scrolled = area.verticalScrollBar()->value();
        const QPoint at = kind->rect().center();
        // One notch downwards: 120 is Qt's unit for a step of the wheel, and a negative value
        // turns towards the user. On a drop-down that takes it, the choice moves from entry 0 to
        // entry 1.
        QWheelEvent wheel(at, kind->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(kind, &wheel);
        if (!kit) {
            // Shows that the fixture can fail: the wheel does change a plain Qt drop-down. Without
            // this the kit row might pass only because the event had no effect on anything.
            QVERIFY2(kind->currentIndex() != 0, "without the kit's rule the wheel changes the drop-down");
            return;
        }
        QCOMPARE(kind->currentIndex(), 0);
        QVERIFY2(area.verticalScrollBar()->value() > scrolled, "the page scrolls instead");
        // Given focus (a click or Tab), the drop-down takes the wheel.
        kind->setFocus();
        QVERIFY(QTest::qWaitFor([kind] { return kind->hasFocus(); }, 2000));
        // The same event a second time. Only the focus has changed, so it is the focus that
        // decides whether the drop-down moves.
        QCoreApplication::sendEvent(kind, &wheel);
        QCOMPARE(kind->currentIndex(), 1);
    }

    void everyRouteCanBeRead_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("look");
        // Sorted so that every process gives a route the same row numbers. Shares that run side by
        // side would otherwise leave out some rows and run others twice.
        QStringList routes = appRoutes().keys();
        routes.sort();
        // Both languages in the default look, and the other look in English: a look changes colours,
        // a language the length of texts.
        int row = 0;
        // Three rows a route: route 0 has the rows 0 to 2, route 2 the rows 6 to 8. `row` goes up
        // for each possible row, kept or not; counting only the kept ones would make the shares
        // overlap. The look is stored as a number and turned back into the enum by the test.
        for (const QString &route : std::as_const(routes)) {
            for (const char *language : kLanguages) {
                if (inShare(row++))
                    QTest::addRow("%s %s %s", qPrintable(route), language, kLooks[0].name) << route << QString::fromLatin1(language) << int(kLooks[0].mode);
            }
            if (inShare(row++))
                QTest::addRow("%s en %s", qPrintable(route), kLooks[1].name) << route << QStringLiteral("en") << int(kLooks[1].mode);
        }
    }

    void everyRouteCanBeRead()
    {
        QFETCH(QString, route);
        QFETCH(QString, language);
        QFETCH(int, look);
        const QStringList faults = onRoute(route, routeWalkArguments(), language, DashboardViewMode(look),
                                           [this](QWidget *page, QWidget *window, Navigator *) {
                                               return lookFaults(page, window, QString::fromLatin1(QTest::currentDataTag()));
                                           });
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The tabs of the dashboards' own navigation, each shown in turn: the centre dashboard's five and
    // the parent's family home's four.
    void dashboardTabsCanBeRead_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("look");
        int row = 0;
        // Three rows a tab as for the routes, which makes 27 for the five and the four tabs. The
        // parent's count is written out here; a number beyond the tabs that the home has is
        // reported by showDashboardTab() as a tab that did not show.
        for (const auto &[route, tabs] : {std::pair{"/institutionDashboard", InstitutionDashboardState::kTabCount}, std::pair{"/parentDashboard", 4}}) {
            for (int tab = 0; tab < tabs; ++tab) {
                for (const char *language : kLanguages) {
                    if (inShare(row++))
                        QTest::addRow("%s tab %d %s %s", route, tab, language, kLooks[0].name)
                            << QString::fromLatin1(route) << tab << QString::fromLatin1(language) << int(kLooks[0].mode);
                }
                if (inShare(row++))
                    QTest::addRow("%s tab %d en %s", route, tab, kLooks[1].name)
                        << QString::fromLatin1(route) << tab << QStringLiteral("en") << int(kLooks[1].mode);
            }
        }
    }

    void dashboardTabsCanBeRead()
    {
        QFETCH(QString, route);
        QFETCH(int, tab);
        QFETCH(QString, language);
        QFETCH(int, look);
        const QStringList faults = onRoute(route, routeWalkArguments(route), language, DashboardViewMode(look),
                                           [&](QWidget *page, QWidget *window, Navigator *) -> QStringList {
                                               const QString tag = QString::fromLatin1(QTest::currentDataTag());
                                               QString shown;
                                               // The order matters: the tab is turned to first, and
                                               // only then is there something to wait for. The
                                               // tab's own name goes into the fault lines after the
                                               // tag, so the lines still start with the row's name.
                                               if (!showDashboardTab(page, route, tab, shown) || !tabFilled(page, route, tab))
                                                   return {QStringLiteral("%1: the tab did not show its learners").arg(tag)};
                                               walkSettle();
                                               return lookFaults(page, window, QStringLiteral("%1 (%2)").arg(tag, shown));
                                           });
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The dashboards' tabs pressed as a route's first screen is: the centre dashboard's in both its
    // looks, the parent's family home's in its one. A route's first tab in its first look is pressed
    // with the route (whatAPressOpensCanBeRead); the centre's roster in its other look here.
    void dashboardTabPressesCanBeRead_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("look");
        int row = 0;
        // The third value is the number of looks walked. The centre starts at tab 0, but there
        // only with the second look: 2 rows, and 16 more for its other four tabs in two looks and
        // two languages. The parent's home starts at tab 1 in one look, which gives 6. That makes
        // 24 rows in all.
        for (const auto &[route, tabs, looks] : {std::tuple{"/institutionDashboard", InstitutionDashboardState::kTabCount, 2},
                                                 std::tuple{"/parentDashboard", 4, 1}}) {
            for (int tab = looks > 1 ? 0 : 1; tab < tabs; ++tab) {
                for (int look = tab == 0 ? 1 : 0; look < looks; ++look) {
                    for (const char *language : kLanguages) {
                        if (inShare(row++))
                            QTest::addRow("%s tab %d %s %s presses", route, tab, language, kLooks[look].name)
                                << QString::fromLatin1(route) << tab << QString::fromLatin1(language) << int(kLooks[look].mode);
                    }
                }
            }
        }
    }

    void dashboardTabPressesCanBeRead()
    {
        QFETCH(QString, route);
        QFETCH(int, tab);
        QFETCH(QString, language);
        QFETCH(int, look);
        const QStringList faults = onRoute(route, routeWalkArguments(route), language, DashboardViewMode(look),
                                           [&](QWidget *page, QWidget *window, Navigator *navigator) -> QStringList {
            const QString tag = QString::fromLatin1(QTest::currentDataTag());
            QString shown;
            const std::function<void()> select = showDashboardTab(page, route, tab, shown);
            // An empty `select` means the dashboard or the tab was not there, and nothing can be
            // pressed.
            if (!select || !tabFilled(page, route, tab))
                return {QStringLiteral("%1: the tab did not show its learners").arg(tag)};
            // The tab's own page is pressed; the header every tab shares is pressed with the route.
            PressScope scope;
            if (route == kCentreRoute) {
                const QPointer<AcceptedInstitutionDashboard> centre(page->findChild<AcceptedInstitutionDashboard *>());
                // Asks for the current page of the tabs at each press. If a press turned the
                // dashboard to another tab, `restore` has turned it back before this is asked
                // again.
                scope.holder = [centre]() -> QWidget * { return centre ? centre->tabBodies()->currentWidget() : nullptr; };
                scope.namesakesOnce = true;
            } else {
                const QPointer<ParentFamilyHome> home(page->findChild<ParentFamilyHome *>());
                scope.holder = [home]() -> QWidget * { return home ? home->scrollArea() : nullptr; };
                // Climbs from the button through its parents. A button anywhere inside the header
                // is skipped here, whatever its depth.
                scope.shared = [](const QAbstractButton *button) {
                    for (const QWidget *at = button; at; at = at->parentWidget()) {
                        if (at->objectName() == QLatin1String("parent-family-header"))
                            return true;
                    }
                    return false;
                };
            }
            if (!scope.holder())
                return {QStringLiteral("%1: the tab has no page").arg(tag)};
            // m_pressed counts over all rows, so the tab's own presses show only as a difference.
            const int pressedBefore = m_pressed;
            // Copies `select`, which itself watches the dashboard through a QPointer, and lets the
            // tab load again before the next button is looked for.
            QStringList found = pressEach(page, window, navigator, tag, [select] {
                select();
                walkSettle();
            }, scope);
            walkSettle();
            // Every tab of the centre holds buttons that are safe to press: a tab that pressed none
            // showed its learners without them.
            if (route == kCentreRoute && m_pressed == pressedBefore)
                found.append(QStringLiteral("%1: no button of the tab was pressed").arg(tag));
            return found;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // Every sheet, dialog and menu one press away from a route's screen: each button that is safe to
    // press pressed in turn, what it opened measured and closed again, and the screen left as it was.
    void whatAPressOpensCanBeRead_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("language");
        QStringList routes = appRoutes().keys();
        routes.sort();
        // The games' own routes run in an entry of their own (gamePressesCanBeRead).
        int row = 0;
        // Routes of the games are passed over before `row` is counted, so they take no numbers and
        // the shares stay even. gamePressesCanBeRead_data() uses the same expression the other way
        // round: each route falls into exactly one of the two tables.
        for (const QString &route : std::as_const(routes)) {
            if (kGameRoutes.match(route).hasMatch())
                continue;
            for (const char *language : kLanguages) {
                if (inShare(row++))
                    QTest::addRow("%s %s presses", qPrintable(route), language) << route << QString::fromLatin1(language);
            }
        }
    }

    void whatAPressOpensCanBeRead()
    {
        QFETCH(QString, route);
        QFETCH(QString, language);
        const QStringList faults = routePresses(route, language);
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The games' own routes, pressed as the other routes are: a press that starts a level or a round
    // is left alone by the deny list, the rest (a game's settings, help, word lists) opens what it opens.
    void gamePressesCanBeRead_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("language");
        QStringList routes = appRoutes().keys();
        routes.sort();
        int row = 0;
        for (const QString &route : std::as_const(routes)) {
            if (!kGameRoutes.match(route).hasMatch())
                continue;
            for (const char *language : kLanguages) {
                if (inShare(row++))
                    QTest::addRow("%s %s presses", qPrintable(route), language) << route << QString::fromLatin1(language);
            }
        }
    }

    void gamePressesCanBeRead()
    {
        QFETCH(QString, route);
        QFETCH(QString, language);
        const QStringList faults = routePresses(route, language);
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // Every page of the family hub (its members and devices pages too), the kid hub and the arcade hub, pressed: each button that is safe
    // to press on the page pressed in turn, what it opened measured and closed, and the hub brought
    // back to the page. The family hub's routes are recorded, not opened: a route's screen is walked
    // on its own. The hubs draw one look whatever the dashboards' look is.
    void hubPressesCanBeRead_data()
    {
        QTest::addColumn<QString>("hub");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        int row = 0;
        for (const char *language : kLanguages) {
            // The family hub's pages are asked from the hub itself, so a page added there is
            // walked without a change here. "Zori" is not among the page names of that list and is
            // added by hand. The kid hub's five pages are written out below.
            for (const QString &page : ZoriHub::parentPages() + QStringList{QStringLiteral("Zori")}) {
                if (inShare(row++))
                    QTest::addRow("family hub %s %s presses", qPrintable(page), language) << "parent" << page << QString::fromLatin1(language);
            }
            for (const char *page : {"Home", "Play", "Do", "Schedule", "Rewards"}) {
                if (inShare(row++))
                    QTest::addRow("kid hub %s %s presses", page, language) << "kid" << QString::fromLatin1(page) << QString::fromLatin1(language);
            }
            for (const char *page : {"members", "devices"}) {
                if (inShare(row++))
                    QTest::addRow("family %s %s presses", page, language) << "family" << QString::fromLatin1(page) << QString::fromLatin1(language);
            }
            // Counts through the enum from `home` to `support`. A page placed after `support`, or
            // outside this span, would not be walked.
            for (int page = int(ArcadePlatformPage::home); page <= int(ArcadePlatformPage::support); ++page) {
                if (inShare(row++))
                    QTest::addRow("arcade %s %s presses", qPrintable(arcadePlatformPageName(ArcadePlatformPage(page))), language)
                        << "arcade" << QString::number(page) << QString::fromLatin1(language);
            }
        }
    }

    void hubPressesCanBeRead()
    {
        QFETCH(QString, hub);
        QFETCH(QString, page);
        QFETCH(QString, language);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QStringList faults;
        if (hub == QLatin1String("arcade")) {
            // The guard is declared before the window, so the window and its screen are gone when
            // the journey's after-steps run, also after a QVERIFY that returned early.
            JourneyTestCase journey;
            journey.beforeAll();
            journey.beforeEach();
            const auto stop = qScopeGuard([&] {
                journey.afterEach();
                journey.afterAll();
            });
            WalkWindow walk(language);
            ArcadePlatformInputs inputs;
            inputs.playerName = QStringLiteral("Amy");
            auto *arcade = new ArcadePlatformScreen(inputs);
            ErrorZone::launch(walk.navigator->push(arcade));
            QVERIFY(QTest::qWaitFor([arcade] { return !arcade->state().loading(); }, 15000));
            // The arcade keeps a language of its own beside the window's scope, so it is set as
            // well. Without it an Afrikaans row would show the arcade in whatever language it
            // started with.
            arcade->state().selectArcadeLanguage(language);
            const auto shown = ArcadePlatformPage(page.toInt());
            arcade->state().go(shown);
            walkSettle();
            faults = pressEach(arcade, &walk.window, walk.navigator, tag, [arcade, shown] {
                if (arcade->state().page() != shown) {
                    arcade->state().go(shown);
                    walkSettle();
                }
            });
            // Pops down to the base page while the window still stands, so that the task behind
            // the screen's push can end before its fixture does.
            while (walk.navigator->depth() > 1 && walk.navigator->pop())
                walkSettle();
        } else {
            ZoriHubFixture fixture;
            fixture.start();
            const auto stop = qScopeGuard([&] {
                walkSettle();
                fixture.stop();
            });
            // This scope is a window of its own, and the navigator inside it belongs to the
            // fixture. The guard after it takes the navigator out again before the scope is
            // destroyed, since a scope deletes its children. The guard before it, which stops the
            // fixture, runs last.
            KestrovaLanguageScope scope(fixture.navigator.get());
            const auto release = qScopeGuard([&] { fixture.navigator->setParent(nullptr); });
            KestrovaLanguageScope::select(fixture.navigator.get(), language);
            scope.resize(kWalkWindow);
            scope.show();
            fixture.recordPages();
            if (hub == QLatin1String("family")) {
                // The members and devices pages stand on the navigator; their presses push no hub page.
                QWidget *shown = pushFamilyHubScreen(fixture, page == QLatin1String("devices"));
                // The first settle lets the pushed screen come to the top; the second, after the
                // check, lets it load and draw the family's players.
                walkSettle();
                QVERIFY(QTest::qWaitFor([&] { return fixture.navigator->topPage() == shown; }, 10000));
                walkSettle();
                faults = pressEach(shown, &scope, fixture.navigator.get(), tag);
                QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
                return;
            }
            fixture.openReady(hub == QLatin1String("kid") ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs());
            fixture.state()->_go(page);
            QVERIFY(fixture.drawn());
            walkSettle();
            // The hub's own word for the page it shows. Comparing with it tells whether a press
            // has turned the hub to another page.
            const QString shown = fixture.state()->_tab;
            // Goes back only when a press left the page, and waits until the hub has drawn it
            // again before the next button is looked for. fixture.hub is asked first because a
            // press may have closed the hub.
            faults = pressEach(fixture.hub, &scope, fixture.navigator.get(), tag, [&fixture, shown] {
                if (fixture.hub && fixture.state()->_tab != shown) {
                    fixture.state()->_go(shown);
                    (void)fixture.drawn();
                    walkSettle();
                }
            });
            qInfo().noquote() << tag << "routes a press asked for (walked on their own):" << fixture.opened.size();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void arcadeHubPagesCanBeRead_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("language");
        // Takes no part in the shares: this table is run whole, one row for each page and
        // language.
        for (int page = int(ArcadePlatformPage::home); page <= int(ArcadePlatformPage::support); ++page) {
            for (const char *language : kLanguages)
                QTest::addRow("arcade %s %s", qPrintable(arcadePlatformPageName(ArcadePlatformPage(page))), language)
                    << page << QString::fromLatin1(language);
        }
    }

    void arcadeHubPagesCanBeRead()
    {
        QFETCH(int, page);
        QFETCH(QString, language);
        JourneyTestCase journey;
        journey.beforeAll();
        journey.beforeEach();
        const auto stop = qScopeGuard([&] {
            journey.afterEach();
            journey.afterAll();
        });
        QStringList faults;
        {
            // Stands in a block of its own. The window and the arcade screen go at its end, before
            // the final check and before the journey's after-steps.
            WalkWindow walk(language);
            ArcadePlatformInputs inputs;
            inputs.playerName = QStringLiteral("Amy");
            auto *hub = new ArcadePlatformScreen(inputs);
            ErrorZone::launch(walk.navigator->push(hub));
            QVERIFY(QTest::qWaitFor([hub] { return !hub->state().loading(); }, 15000));
            hub->state().selectArcadeLanguage(language);
            hub->state().go(ArcadePlatformPage(page));
            walkSettle();
            faults = lookFaults(hub, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void signInErrorCanBeRead_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages)
            QTest::addRow("sign-in error %s", language) << QString::fromLatin1(language);
    }

    // The sign-in form showing the error of a log in without an e-mail or password.
    void signInErrorCanBeRead()
    {
        QFETCH(QString, language);
        DatabaseFixture database;
        QStringList faults;
        {
            WalkWindow walk(language);
            QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
            auto *screen = new AuthScreen(false, AuthTab::login, std::nullopt);
            ErrorZone::launch(walk.navigator->push(screen));
            // Looked up anew in each round of the wait, as the form may still be building. The
            // button must be shown and enabled, because a click on a disabled button does nothing.
            QPushButton *login = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                login = screen->findChild<QPushButton *>(QStringLiteral("login-submit"));
                return login && login->isVisible() && login->isEnabled();
            }, 10000));
            QTest::mouseClick(login, Qt::LeftButton);
            // The banner is part of the form from the start and only shows once there is an error,
            // so it can be looked up at once and then waited for.
            auto *banner = screen->findChild<QLabel *>(QStringLiteral("auth-error-banner"));
            QVERIFY(banner);
            QVERIFY(QTest::qWaitFor([banner] { return banner->isVisible(); }, 5000));
            walkSettle();
            // The error reads at the size of the form it speaks of.
            auto *field = screen->findChild<QLineEdit *>();
            QVERIFY(field);
            // QFontInfo tells the size that is really used, so the two compare whether a font was
            // set in points or in pixels.
            QCOMPARE(QFontInfo(banner->font()).pixelSize(), QFontInfo(field->font()).pixelSize());
            faults = lookFaults(screen, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
        }
        walkSettle();
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void gameLaunchPagesCanBeRead_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        // Two of the pages are not opened through the arcade hub, and their tags go without the
        // word "arcade". Seven pages in two languages make 14 rows.
        for (const char *language : kLanguages) {
            for (const char *page : {"level ladder", "memory intro", "memory board", "memory results", "memory practice results",
                                     "spelling bee flight", "spelling bee free flight"})
                QTest::addRow("%s%s %s", page == QLatin1String("spelling bee free flight") || page == QLatin1String("memory practice results") ? "" : "arcade ", page, language)
                    << QString::fromLatin1(page) << QString::fromLatin1(language);
        }
    }

    // The pages a game launch opens from the arcade hub: the memory game's level ladder, its timed
    // challenge's intro, the board under its HUD and the stage's result, and the spelling bee's
    // flight of a stage, framed as the launch frames them; and a free flight on the bee's own page.
    void gameLaunchPagesCanBeRead()
    {
        QFETCH(QString, page);
        QFETCH(QString, language);
        JourneyTestCase journey;
        journey.beforeAll();
        journey.beforeEach();
        const auto stop = qScopeGuard([&] {
            journey.afterEach();
            journey.afterAll();
        });
        QStringList faults;
        // Three ways to a page: the bee's own route, a practice launch of the memory game, and a
        // stage launched from the arcade hub. All wait for state and not for a fixed time, and
        // each leaves its pages before its window goes.
        if (page == QLatin1String("spelling bee free flight")) {
            // The bee's own page, as its route opens it, with a flight started from its lobby.
            WalkWindow walk(language, appRoutes());
            ErrorZone::launch(walk.navigator->pushNamed(QStringLiteral("/spelling-bee"), routeWalkArguments()));
            SpellingBeeScreen *screen = nullptr;
            QAbstractButton *start = nullptr;
            // The button can exist before it works. It has to be shown and enabled and the
            // controller idle, or the click would come too early and no flight would start.
            QVERIFY(QTest::qWaitFor([&] {
                screen = qobject_cast<SpellingBeeScreen *>(walk.navigator->topPage());
                start = screen ? screen->findChild<QAbstractButton *>(QStringLiteral("bee-start")) : nullptr;
                return start && start->isVisible() && start->isEnabled() && !screen->controller()->busy();
            }, 15000));
            QTest::mouseClick(start, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([screen] { return screen->view() == QLatin1String("flight") && !screen->controller()->busy(); }, 15000));
            walkSettle();
            faults = lookFaults(screen, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
            walk.navigator->pop();
            walkSettle();
        } else if (page == QLatin1String("memory practice results")) {
            // A practice launch opens the memory game's own levels and board, each under the arcade's
            // look, and the board ends on the game's own results.
            WalkWindow walk(language);
            // Puts a page in a frame that carries the arcade's theme. The levels page gets it as a
            // function as well and wraps the board's screen with it, so both pages lie under the
            // same look. The board is then a child of the page on the navigator and not that page
            // itself.
            const auto themed = [](QWidget *inner) {
                auto *frame = new QWidget;
                auto *column = new QVBoxLayout(frame);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(inner);
                applyArcadeTheme(frame);
                return frame;
            };
            auto *levels = new MemoryLevelsPage(QStringLiteral("amy"), QStringLiteral("Amy"), true,
                                                [themed](MemoryGameScreen *screen) -> QWidget * { return themed(screen); });
            // The language is handed to the levels page as a word, "Afrikaans" or "English", and
            // not as the code used in the tags.
            levels->setRouteArguments(
                QVariantMap{{"language", language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English")}});
            ErrorZone::launch(walk.navigator->push(themed(levels)));
            QAbstractButton *play = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                play = levels->content() ? levels->content()->findChild<QAbstractButton *>(QStringLiteral("memory-levels-play")) : nullptr;
                return !levels->controller()->loading() && play && play->isVisible();
            }, 15000));
            QTest::mouseClick(play, Qt::LeftButton);
            MemoryGameScreen *memory = nullptr;
            // Ready means more than shown: the controller is set up, the board has loaded its
            // pictures and the game has reached its ready phase. Clicks on cards before that could
            // be lost, and the pairs would not be found.
            QVERIFY(QTest::qWaitFor([&] {
                memory = walk.navigator->topPage()->findChild<MemoryGameScreen *>();
                return memory && memory->isVisible() && memory->controller()->ready() && memory->boardSurface()
                       && memory->boardSurface()->isLoaded() && memory->controller()->game()->phase() == GamePhase::ready;
            }, 15000));
            MemoryGame *board = memory->controller()->game();
            const QList<MemoryCard *> &cards = board->cards();
            // Takes each card that is not yet matched and looks for its partner further on. With
            // the keys A B A B, card 0 is paired with card 2 and card 1 with card 3; cards 2 and 3
            // are matched by then and are skipped.
            for (int i = 0; i < cards.size(); ++i) {
                for (int j = i + 1; j < cards.size() && !cards.at(i)->isMatched(); ++j) {
                    if (cards.at(j)->pairKey() != cards.at(i)->pairKey())
                        continue;
                    for (int at : {i, j})
                        QTest::mouseClick(memory->boardSurface(), Qt::LeftButton, {}, cards.at(at)->position().toPoint());
                    // Waits until the pair is matched and the game has finished with it. The next
                    // pair is clicked only then, as the game is still busy with the last one until
                    // this phase ends.
                    QVERIFY(QTest::qWaitFor([&] { return cards.at(i)->isMatched() && board->phase() != GamePhase::resolvingMatch; },
                                            10000));
                }
            }
            // The results come by themselves after the last pair, so every pair has to be found to
            // get here.
            QVERIFY(QTest::qWaitFor([memory] { return memory->resultsOverlay() && memory->resultsOverlay()->isVisible(); }, 15000));
            walkSettle();
            faults = lookFaults(memory->resultsOverlay(), &walk.window, QString::fromLatin1(QTest::currentDataTag()));
            while (walk.navigator->depth() > 1 && walk.navigator->pop())
                walkSettle();
        } else {
            WalkWindow walk(language);
            ArcadePlatformInputs inputs;
            inputs.playerName = QStringLiteral("Amy");
            auto *hub = new ArcadePlatformScreen(inputs);
            ErrorZone::launch(walk.navigator->push(hub));
            QVERIFY(QTest::qWaitFor([hub] { return !hub->state().loading(); }, 15000));
            hub->state().selectArcadeLanguage(language);
            walkSettle();
            const bool bee = page.startsWith(QLatin1String("spelling bee"));
            const std::optional<ArcadeGameDefinition> game =
                ArcadeGameRepository::byId(bee ? QStringLiteral("spelling_bee") : QStringLiteral("memory_match"));
            QVERIFY(game);
            // Sends the signal with which the hub asks for a game's levels, so the launch goes its
            // usual way from there without a search for the game's tile.
            Q_EMIT hub->levelsRequested(*game);
            ArcadeLaunchLevels *levels = nullptr;
            // The ladder is usable once it has its progress and is not busy. Its stage buttons,
            // named by level and stage, are looked up only after that.
            QVERIFY(QTest::qWaitFor([&] {
                levels = walk.navigator->topPage()->findChild<ArcadeLaunchLevels *>();
                return levels && levels->progress() && !levels->busy();
            }, 15000));
            QWidget *shown = walk.navigator->topPage();
            if (bee) {
                auto *stage = levels->findChild<QPushButton *>(QStringLiteral("arcade-stage-1-1"));
                QVERIFY(stage);
                QTest::mouseClick(stage, Qt::LeftButton);
                SpellingBeeScreen *screen = nullptr;
                QVERIFY(QTest::qWaitFor([&] {
                    screen = walk.navigator->topPage()->findChild<SpellingBeeScreen *>();
                    return screen && screen->isVisible() && screen->view() == QLatin1String("stageFlight")
                           && !screen->controller()->busy();
                }, 15000));
                // The page on the navigator and not the game's screen inside it, so that the frame
                // which the launch puts around the game is measured too.
                shown = walk.navigator->topPage();
            } else if (page != QLatin1String("level ladder")) {
                auto *stage = levels->findChild<QPushButton *>(QStringLiteral("arcade-stage-1-1"));
                QVERIFY(stage);
                QTest::mouseClick(stage, Qt::LeftButton);
                MemoryGameScreen *memory = nullptr;
                QVERIFY(QTest::qWaitFor([&] {
                    memory = walk.navigator->topPage()->findChild<MemoryGameScreen *>();
                    return memory && memory->isVisible();
                }, 15000));
                shown = walk.navigator->topPage();
                // The pages build on each other: the intro stops here, the board starts the game
                // and stops at its ready phase, and the results play on from there.
                if (page != QLatin1String("memory intro")) {
                    QPushButton *start = nullptr;
                    QVERIFY(QTest::qWaitFor([&] {
                        start = memory->findChild<QPushButton *>(QStringLiteral("memory-intro-start"));
                        return start && start->isVisible();
                    }, 10000));
                    QTest::mouseClick(start, Qt::LeftButton);
                    MemoryGameScreenController *c = memory->controller();
                    QVERIFY(QTest::qWaitFor([&] {
                        return c->ready() && memory->boardSurface() && memory->boardSurface()->isLoaded()
                               && c->game()->phase() == GamePhase::ready;
                    }, 15000));
                }
                if (page == QLatin1String("memory results")) {
                    // Every pair found in turn, as a child plays the board.
                    MemoryGame *board = memory->controller()->game();
                    const QList<MemoryCard *> &cards = board->cards();
                    // The same search for pairs as in the practice launch, on the board of the
                    // stage.
                    for (int i = 0; i < cards.size(); ++i) {
                        for (int j = i + 1; j < cards.size() && !cards.at(i)->isMatched(); ++j) {
                            if (cards.at(j)->pairKey() != cards.at(i)->pairKey())
                                continue;
                            for (int at : {i, j})
                                QTest::mouseClick(memory->boardSurface(), Qt::LeftButton, {}, cards.at(at)->position().toPoint());
                            QVERIFY(QTest::qWaitFor([&] {
                                return cards.at(i)->isMatched() && board->phase() != GamePhase::resolvingMatch;
                            }, 10000));
                        }
                    }
                    // The stage's result lies over the board and its own results.
                    ArcadeStageFrame *frame = nullptr;
                    // Both have to be there: the game's own results, and above them the frame's
                    // result, which is the one that shows and is measured.
                    QVERIFY(QTest::qWaitFor([&] {
                        frame = walk.navigator->topPage()->findChild<ArcadeStageFrame *>();
                        return memory->resultsOverlay() != nullptr && frame && frame->result() && frame->result()->isVisible();
                    }, 15000));
                    shown = frame->result();
                }
            }
            walkSettle();
            faults = lookFaults(shown, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
            // The phase chips paint their words: each needs its room and all of it on screen.
            for (MemoryPhaseChip *chip : shown->findChildren<MemoryPhaseChip *>()) {
                // Judged by the part on screen, so a chip pushed past the edge of its bar is named
                // even when its own size is right.
                const QRect shownPart = chip->visibleRegion().boundingRect();
                if (chip->isVisible() && (shownPart.width() < chip->sizeHint().width() || shownPart.height() < chip->sizeHint().height()))
                    faults.append(QStringLiteral("%1: cut: \"%2\" (%3): needs %4×%5 px, has %6×%7")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()), chip->accessibleName(), LookMeasure::describe(chip))
                                      .arg(chip->sizeHint().width()).arg(chip->sizeHint().height())
                                      .arg(shownPart.width()).arg(shownPart.height()));
            }
            // Goes back to the hub page itself and not to a depth, since the rows differ in how
            // many pages lie above it.
            while (walk.navigator->topPage() != hub && walk.navigator->pop())
                walkSettle();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void familyPagesCanBeRead_data()
    {
        QTest::addColumn<QString>("audience");
        // What this holds depends on the audience: the name of a view or a hub page, the number of
        // a tab or section, "results", or nothing for the audiences with one page.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        const QStringList kidPages{"Home", "Play", "Do", "Schedule", "Rewards"};
        for (const char *language : kLanguages) {
            QTest::addRow("family members %s", language) << "members" << QString() << QString::fromLatin1(language);
            QTest::addRow("family devices %s", language) << "devices" << QString() << QString::fromLatin1(language);
            QTest::addRow("family centre assignments %s", language) << "centreAssignments" << QString() << QString::fromLatin1(language);
            QTest::addRow("family bug report %s", language) << "bug report" << QString() << QString::fromLatin1(language);
            QTest::addRow("family learning-world guide %s", language) << "guide" << QString() << QString::fromLatin1(language);
            for (const char *view : {"packs", "checks", "leaderboard", "insights", "guidance"})
                QTest::addRow("family learning hub %s %s", view, language) << "learningHub" << QString::fromLatin1(view)
                                                                          << QString::fromLatin1(language);
            for (const char *section : {"0", "1", "2", "results"})
                QTest::addRow("family learning plan %s %s", section, language) << "learningPlan" << QString::fromLatin1(section)
                                                                               << QString::fromLatin1(language);
            for (int tab = 0; tab < 5; ++tab)
                QTest::addRow("family practice workspace %d %s", tab, language) << "workspace" << QString::number(tab)
                                                                                << QString::fromLatin1(language);
            for (const QString &page : ZoriHub::parentPages() + QStringList{QStringLiteral("Zori")})
                QTest::addRow("family hub %s %s", qPrintable(page), language) << "parent" << page << QString::fromLatin1(language);
            QTest::addRow("family reward idea %s", language) << "catalogue" << QString() << QString::fromLatin1(language);
            for (const QString &page : kidPages)
                QTest::addRow("kid hub %s %s", qPrintable(page), language) << "kid" << page << QString::fromLatin1(language);
        }
    }

    void familyPagesCanBeRead()
    {
        QFETCH(QString, audience);
        QFETCH(QString, page);
        QFETCH(QString, language);
        ZoriHubFixture fixture;
        fixture.start();
        const auto stop = qScopeGuard([&] {
            walkSettle();
            fixture.stop();
        });
        QStringList faults;
        {
            // The order of what follows in the block matters: `release` is declared after the
            // scope and so runs before it is destroyed, while `stop`, outside the block, runs once
            // the scope is gone.
            KestrovaLanguageScope scope(fixture.navigator.get());
            // The fixture deletes its navigator itself.
            const auto release = qScopeGuard([&] { fixture.navigator->setParent(nullptr); });
            KestrovaLanguageScope::select(fixture.navigator.get(), language);
            scope.resize(kWalkWindow);
            scope.show();
            QWidget *shown = nullptr;
            if (audience == QLatin1String("members") || audience == QLatin1String("devices")) {
                shown = pushFamilyHubScreen(fixture, audience == QLatin1String("devices"));
            } else if (audience == QLatin1String("centreAssignments")) {
                // One open assignment with 1 of 4 rounds done, and below a copy of it that is
                // completed with 4. A QJsonObject is a value, so the changes to `done` leave
                // `open` as it is.
                const QJsonObject open{{"id", "as-1"}, {"status", "assigned"}, {"title", "Count the comets"},
                                       {"message", "Two rounds before Friday, please."}, {"centreName", "Bright Minds"},
                                       {"assignedBy", QJsonObject{{"name", "Ms Dlamini"}}}, {"gameId", "meteor_maths"},
                                       {"difficulty", 3}, {"language", "af"}, {"targetRounds", 4}, {"completedRounds", 1},
                                       {"dueAt", "2027-01-15T21:59:00.000Z"}};
                QJsonObject done = open;
                done.insert("id", "as-2");
                done.insert("status", "completed");
                done.insert("completedRounds", 4);
                fixture.service().assignmentDocuments["app/arcade/students/ada"] = QJsonObject{
                    {"version", "learning-assignments-v1"}, {"items", QJsonArray{open, done}}, {"canAssign", true},
                    {"shared", false}, {"hasMore", true},
                    {"activities", QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 3}}}}}};
                shown = new CentreLearningAssignmentsScreen(QStringLiteral("ada"), QStringLiteral("Ada"), {});
                ErrorZone::launch(fixture.navigator->push(shown));
                // Waits for the second assignment's widget, so the page is measured with its list
                // built and not while it still loads.
                QVERIFY(detail::spinUntil([&] { return shown->findChild<QWidget *>("assignment-as-2") != nullptr; }, 10000));
            } else if (audience == QLatin1String("bug report")) {
                shown = new ParentBugReportScreen(QStringLiteral("Home"));
                ErrorZone::launch(fixture.navigator->push(shown));
            } else if (audience == QLatin1String("guide")) {
                shown = new LearningWorldGuide(language == QLatin1String("af"));
                ErrorZone::launch(fixture.navigator->push(shown));
            } else if (audience == QLatin1String("learningHub")) {
                const QJsonObject catalogue{{"activated", QJsonArray{"reading_booster", "memory_check"}}, {"canManage", true}};
                // The keys are the client's root followed by the learning path given in the
                // options: "/families" and "/f1/players/p1/learning". A path changed in one place
                // and not in the other would leave the view without its answer. Documents for the
                // other views are set as well; each view reads its own.
                fixture.service().learningDocuments["/families/f1/players/p1/learning"] = catalogue;
                fixture.service().learningDocuments["/families/f1/players/p1/learning/leaderboard"] =
                    QJsonObject{{"entries", QJsonArray{QJsonObject{{"rank", 1}, {"alias", "Nova"}, {"lessonXp", 120}},
                                                       QJsonObject{{"rank", 2}, {"lessonXp", 80}}}}};
                fixture.service().learningDocuments["/families/f1/players/p1/learning/results"] =
                    QJsonObject{{"items", QJsonArray{}}, {"centreId", "c1"}, {"centreSharing", true}};
                fixture.service().learningDocuments["/app/arcade/students/ada/learning/results"] =
                    QJsonObject{{"items", QJsonArray{}}, {"shared", false}};
                LearningHubScreen::Options options;
                options.client = FamilyRepository(page == QLatin1String("guidance") ? QStringLiteral("/app/arcade") : QStringLiteral("/families"));
                options.learningPath = page == QLatin1String("guidance") ? QStringLiteral("/students/ada/learning") : QStringLiteral("/f1/players/p1/learning");
                // "guidance" is not a view of its own. It is the insights view as a centre sees
                // it, with the centre's path and client and without managing.
                options.view = page == QLatin1String("guidance") ? QStringLiteral("insights") : page;
                options.manageMode = page != QLatin1String("guidance") && page != QLatin1String("leaderboard");
                options.centreMode = page == QLatin1String("guidance");
                options.closeClientOnDispose = page == QLatin1String("guidance");
                auto *hub = new LearningHubScreen(options);
                shown = hub;
                ErrorZone::launch(fixture.navigator->push(shown));
                QVERIFY(detail::spinUntil([&] { return !hub->loading() && hub->document(); }, 10000));
            } else if (audience == QLatin1String("workspace")) {
                // One practice activity for each game that can be picked, at the first of its
                // levels. constFirst() needs a list that is not empty, so a pickable game must
                // have a level.
                QJsonArray activities;
                for (const QString &game : PlayerPracticeWorkspaceState::pickableGames())
                    activities.append(QJsonObject{{"game", PlayerPracticeWorkspaceState::serviceGame(game)},
                                                  {"band", PlayerPracticeWorkspaceState::levels(game).constFirst()},
                                                  {"language", "en"}});
                fixture.service().practiceWorkspaces.insert(
                    "p1", QJsonObject{{"canManage", true}, {"player", QJsonObject{{"language", "en"}}},
                                      {"focusPlan", QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"band", 1}, {"language", "en"}}}},
                                      {"practiceActivities", activities}, {"allowance", QJsonObject{{"balance", 40}}},
                                      {"progress", QJsonObject{{"source", "rewards_account"}, {"balanceRevezUnits", 12500},
                                                               {"xp", QJsonObject{{"total", 340}}}}}});
                fixture.service().learningDocuments["/families/f1/players/p1/learning"] =
                    QJsonObject{{"activated", QJsonArray{"reading_booster", "memory_check"}}, {"canManage", true}};
                auto *workspace = new PlayerPracticeWorkspace(PracticeWorkspaceInputs{
                    .client = FamilyRepository(QStringLiteral("/families")), .familyId = "f1", .playerId = "p1",
                    .childName = "Ava", .ownsClient = true, .initialTab = page.toInt()});
                shown = workspace;
                ErrorZone::launch(fixture.navigator->push(shown));
                QVERIFY(detail::spinUntil([&] { return !workspace->state()->loading(); }, 10000));
                // Only a game that can be picked is chosen here. With it and its five stars the
                // tabs show a plan that is filled in.
                if (PlayerPracticeWorkspaceState::pickable("meteor_maths")) {
                    workspace->state()->setZori("meteor_maths", true);
                    workspace->state()->setStars("meteor_maths", 5);
                }
            } else if (audience == QLatin1String("learningPlan")) {
                QJsonObject child = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ava"));
                // Makes Ava a learner from a centre, with the slug and the progress that such a
                // player has, before the service answers with her.
                child.insert("sourceKind", "student");
                child.insert("studentSlug", "ava-k");
                child.insert("progress", QJsonObject{{"source", "rewards_account"}, {"xp", QJsonObject{{"total", 120}}},
                                                     {"balanceRevezUnits", 1500}});
                fixture.service().setPlayers("f1", {child});
                fixture.service().learningDocuments["/families/f1/players/p1/learning/results"] = QJsonObject{
                    {"items", QJsonArray{}},
                    {"focusPlan", QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"band", 2}, {"language", "af"}}}}};
                fixture.service().assignmentDocuments["families/f1/players/p1"] =
                    QJsonObject{{"version", "learning-assignments-v1"}, {"items", QJsonArray{}}, {"canAssign", false}, {"shared", true}};
                FamilySummary family;
                family.id = QStringLiteral("f1");
                auto *plan = new ParentLearningPlan(family, FamilyPlayer::fromJson(child), [](const ChildLearningIntent &) {},
                                                    [] {}, FamilyRepository(QStringLiteral("/families")), page == QLatin1String("results"));
                shown = plan;
                ErrorZone::launch(fixture.navigator->push(shown));
                QVERIFY(detail::spinUntil([&] { return !plan->loading() && plan->loadedPlayer(); }, 10000));
                // With the last argument of the constructor true the plan opens its results as a
                // page of its own on top. That page is waited for by name and measured in place of
                // the plan.
                if (page == QLatin1String("results")) {
                    QVERIFY(detail::spinUntil([&] { return fixture.navigator->topPage()->objectName() == QStringLiteral("learning-plan-results"); },
                                              10000));
                    shown = fixture.navigator->topPage();
                } else {
                    plan->showSection(page.toInt());
                }
            } else if (audience == QLatin1String("catalogue")) {
                // The reward ideas sheet over the hub, one idea chosen.
                fixture.zori().child(QStringLiteral("p1")).catalogue = {QJsonObject{
                    {"id", "idea-1"}, {"version", 3}, {"kind", "reward"}, {"name", "Ice cream outing"},
                    {"description", "A scoop of their choice."}, {"suggestedStars", 5}, {"minimumStars", 2}, {"maximumStars", 20},
                    {"activities", QJsonArray{QJsonObject{{"kind", "lesson"}, {"title", "Reading"}}}}}};
                fixture.openReady(ZoriHubFixture::parentInputs());
                // The lambda captures nothing and takes the hub as an argument. The lambda object
                // is gone once this statement ends while the coroutine runs on; arguments are
                // copied into the coroutine, captures are not.
                ErrorZone::launch([](QWidget *context) -> QCoro::Task<> {
                    co_await ZoriCatalogueSheet::open(context, FamilyRepository(QStringLiteral("/families")), QStringLiteral("f1"),
                                                      QStringLiteral("p1"), QStringLiteral("Africa/Johannesburg"),
                                                      *ZoriHubFixture::family(1));
                }(fixture.hub));
                ZoriCatalogueSheet *ideas = nullptr;
                QVERIFY(detail::spinUntil([&] {
                    ideas = scope.window()->findChild<ZoriCatalogueSheet *>();
                    return ideas && !ideas->_loading;
                }, 10000));
                QVERIFY(!ideas->_items.isEmpty());
                // Choosing an idea turns the sheet from its list to that idea. The
                // "catalogue-another" button tells that this part is built.
                ideas->_pick(ideas->_items.first());
                QVERIFY(detail::spinUntil([&] { return ideas->findChild<QPushButton *>("catalogue-another") != nullptr; }, 5000));
                auto *sheet = scope.window()->findChild<ZoriSheet *>();
                QVERIFY(sheet);
                walkSettle();
                faults = lookFaults(sheet, &scope, QString::fromLatin1(QTest::currentDataTag()));
                // The sheet is closed and given time to end while hub and fixture still stand.
                // This row then checks its own faults and returns, as the code after the branches
                // would measure the hub.
                sheet->close();
                walkSettle();
                QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
                return;
            } else {
                fixture.openReady(audience == QLatin1String("kid") ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs());
                fixture.state()->_go(page);
                QVERIFY(fixture.drawn());
                shown = fixture.hub;
            }
            walkSettle();
            // The hub's drawing is asked for once more after the settle, so the picture is not
            // taken while it is building.
            QVERIFY(fixture.drawn());
            faults = lookFaults(shown, &scope, QString::fromLatin1(QTest::currentDataTag()));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The learning views over one answer of every kind: the story overview (both wordings), its
    // explore page and the detailed progress panel, as their hosts frame them.
    void learningViewsCanBeRead_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages) {
            for (const char *view : {"story", "story child", "explore", "progress"})
                QTest::addRow("family learning %s %s", view, language) << QString::fromLatin1(view) << QString::fromLatin1(language);
        }
    }

    void learningViewsCanBeRead()
    {
        QFETCH(QString, view);
        QFETCH(QString, language);
        // All times count back from now. The six rows w0 to w5 lie a minute apart, from 60 to 55
        // minutes ago, the first three at 0.5 and the last three at 0.7.
        const QDateTime now = QDateTime::currentDateTime();
        QJsonArray items;
        for (int i = 0; i < 6; ++i)
            items.append(learning_rows::practice(QStringLiteral("w%1").arg(i), now.addSecs(-3600 + 60 * i), i < 3 ? 0.5 : 0.7));
        items.append(learning_rows::practice(QStringLiteral("r"), now.addSecs(-7200), 0.6, {{"gameId", "space_radar"}}));
        items.append(learning_rows::practice(QStringLiteral("m"), now.addSecs(-9000), 0.6, {{"gameId", "moon_maze"}}));
        items.append(learning_rows::check(QStringLiteral("c"), now.addSecs(-600)));
        // An entry that is no object at all: the views have to be readable with such an entry
        // among the others.
        items.append(5);
        const QJsonObject answer = learning_rows::answer(items, true);
        // Lives on the stack and outside the block. The guard in the block takes it out of the
        // scope first; a scope that still held it would delete an object that was not made with
        // `new`.
        Navigator navigator{RouteTable()};
        QStringList faults;
        {
            KestrovaLanguageScope scope(&navigator);
            const auto release = qScopeGuard([&] { navigator.setParent(nullptr); });
            KestrovaLanguageScope::select(&navigator, language);
            scope.resize(kWalkWindow);
            scope.show();
            QWidget *content = nullptr;
            if (view == QLatin1String("progress")) {
                LearningProgressPanel::Inputs inputs;
                inputs.response = answer;
                inputs.learnerId = learning_rows::kLearner;
                inputs.refreshing = true;
                inputs.onPractice = [](const QJsonObject &) {};
                content = new LearningProgressPanel(inputs);
                // The evidence parts start out hidden. They are shown here so that their texts are
                // measured as well.
                for (QWidget *evidence : content->findChildren<QWidget *>(QStringLiteral("learning-evidence")))
                    evidence->show();
            } else {
                LearningStoryOverview::Inputs inputs;
                inputs.response = answer;
                inputs.learnerId = learning_rows::kLearner;
                inputs.title = QStringLiteral("Ana");
                inputs.onPractice = [](const QJsonObject &) {};
                inputs.onHistory = [] {};
                inputs.childWording = view == QLatin1String("story child");
                content = new LearningStoryOverview(inputs);
            }
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            setSeeThroughPage(scroll, content);
            // The shell's title as the learning hub gives it, in the walk's language.
            QWidget *shown = new ZoriShell(FamilyCopy(language == QLatin1String("af")).text(QStringLiteral("Learning progress")), scroll);
            // The shell is the only page of this navigator, which was made with an empty route
            // table.
            navigator.replaceAll(shown);
            walkSettle();
            if (view == QLatin1String("explore")) {
                // The cast holds because only the "progress" view makes another kind of content.
                // The explore page is pushed on the navigator and found there by its name.
                static_cast<LearningStoryOverview *>(content)->explore(DevelopmentalSection::language);
                walkSettle();
                shown = navigator.findChild<QWidget *>(QStringLiteral("learning-explore-page"));
                QVERIFY(shown);
                for (QWidget *evidence : shown->findChildren<QWidget *>(QStringLiteral("learning-evidence")))
                    evidence->show();
                walkSettle();
            }
            faults = lookFaults(shown, &scope, QString::fromLatin1(QTest::currentDataTag()));
            // The explore page's push ends while its navigator still stands.
            if (view == QLatin1String("explore")) {
                navigator.pop();
                walkSettle();
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void kidModeDialogsCanBeRead_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages) {
            for (const char *dialog : {"kid mode choice", "parent PIN", "parent PIN setup"})
                QTest::addRow("%s %s", dialog, language) << QString::fromLatin1(dialog) << QString::fromLatin1(language);
        }
    }

    void kidModeDialogsCanBeRead()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, language);
        WalkWindow walk(language);
        QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
        // The page that the dialog is opened from; the question runs as a coroutine that waits for
        // the answer, so the test goes on while the dialog is open.
        QWidget *context = walk.navigator->topPage();
        if (dialog == QLatin1String("kid mode choice"))
            ErrorZone::launch([](QWidget *at) -> QCoro::Task<> { co_await kidModeProtectionDialog(at); }(context));
        else
            ErrorZone::launch([](QWidget *at, bool setup) -> QCoro::Task<> { co_await parentPinDialog(at, setup); }(
                context, dialog.endsWith(QLatin1String("setup"))));
        // Takes a visible dialog among the top level windows. No other dialog may be open at this
        // point, which holds because the window was made just now with an empty page.
        QDialog *open = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QDialog *>(top); candidate && candidate->isVisible())
                    open = candidate;
            }
            return open != nullptr;
        }, 5000));
        walkSettle();
        const QStringList faults = lookFaults(open, open, QString::fromLatin1(QTest::currentDataTag()));
        open->reject();
        // Rejecting the dialog answers the waiting coroutine. The test waits for its end, so that
        // it does not run on after its window is gone.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void parentDocumentPagesCanBeRead_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages) {
            for (const char *page : {"invoices", "invoice preview", "reports"})
                QTest::addRow("parent %s %s", page, language) << QString::fromLatin1(page) << QString::fromLatin1(language);
        }
    }

    // The parent's invoices (two children, a new and an opened invoice) and reports pages, and the
    // preview a click on the new invoice pushes over the invoices.
    void parentDocumentPagesCanBeRead()
    {
        QFETCH(QString, page);
        QFETCH(QString, language);
        ZoriHubSession session;
        session.start();
        const auto stop = qScopeGuard([&] {
            walkSettle();
            session.stop();
        });
        QStringList faults;
        {
            WalkWindow walk(language);
            QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
            QWidget *shown = nullptr;
            // Fits both "invoices" and "invoice preview", which share the page and its data; the
            // inner test adds the answers that only the preview asks for.
            if (page.startsWith(QLatin1String("invoice"))) {
                if (page == QLatin1String("invoice preview")) {
                    // The centre's answers for the new invoice: the list, its file and its receipt.
                    FakeBackend &backend = session.service.backend();
                    const QString invoices = QStringLiteral("/v1/app/students/kid-1/invoices");
                    const QJsonObject fresh{{"slug", "1"}, {"number", "INV-1"}, {"status", "approved"}, {"total", "R 1 250.00"},
                                            {"balance", "R 1 250.00"}, {"invoice_date", "2025-03-05"}, {"isUnread", true},
                                            {"shareVersion", 1}};
                    backend.overrideRoute("GET", invoices, FakeReply::json(QJsonObject{{"invoices", QJsonArray{fresh}}}));
                    backend.overrideRoute("GET", QStringLiteral("/v1/app/students/kid-2/invoices"),
                                          FakeReply::json(QJsonObject{{"invoices", QJsonArray()}}));
                    backend.overrideRoute("GET", invoices + QStringLiteral("/1/download"), FakeReply::raw(onePagePdf(), "application/pdf"));
                    backend.overrideRoute("POST", invoices + QStringLiteral("/1/viewed"), FakeReply::json(QJsonObject{{"ok", true}}));
                }
                // invoice("1", true) is approved, unread, owes the full amount and has a share
                // version; invoice("2", false) is paid, read and owes R 0.00. Together they show
                // both states of a row. The second child, Ben, has none.
                const auto invoice = [](const QString &slug, bool isNew) {
                    QJsonObject json{{"slug", slug}, {"number", "INV-" + slug}, {"status", isNew ? "approved" : "paid"},
                                     {"total", "R 1 250.00"}, {"balance", isNew ? "R 1 250.00" : "R 0.00"},
                                     {"invoice_date", "2025-03-05"}, {"isUnread", isNew},
                                     {"line_items", QJsonArray{QJsonObject{{"description", "Reading lessons"}, {"amount", "R 1 100.00"}}}}};
                    if (isNew)
                        json.insert("shareVersion", 1);
                    return ParentInvoice::fromJson(json, QStringLiteral("kid-1"));
                };
                shown = new ParentInvoicesScreen({{"kid-1", "Ana Dlamini"}, {"kid-2", "Ben"}},
                                                 {{"kid-1", {invoice("1", true), invoice("2", false)}}, {"kid-2", {}}});
            } else {
                shown = new ParentReportsScreen(QStringLiteral("kid-1"), QStringLiteral("Ana Dlamini"));
            }
            ErrorZone::launch(walk.navigator->push(shown));
            walkSettle();
            if (page == QLatin1String("invoice preview")) {
                const bool darkPage = LookMeasure::darkPicture(LookMeasure::windowPicture(&walk.window));
                // The preview is measured as a page over a dark one. Should the invoices ever draw
                // light, this stops the row instead of letting that check fall away.
                QVERIFY(darkPage);
                QPushButton *view = nullptr;
                QVERIFY(QTest::qWaitFor([&] {
                    const QList<QPushButton *> views = shown->findChildren<QPushButton *>(QStringLiteral("documentView"));
                    view = views.isEmpty() ? nullptr : views.first();
                    return view && view->isVisible() && view->isEnabled();
                }, 10000));
                QTest::mouseClick(view, Qt::LeftButton);
                ParentDocumentPreview *preview = nullptr;
                QVERIFY(QTest::qWaitFor([&] {
                    // The preview is ready when it has drawn the page of the file and is no longer
                    // busy; before that there would be an empty page to measure.
                    preview = qobject_cast<ParentDocumentPreview *>(walk.navigator->topPage());
                    return preview && !preview->pageLabels().isEmpty() && !preview->isBusy();
                }, 10000));
                walkSettle();
                faults = lookFaults(preview, &walk.window, QString::fromLatin1(QTest::currentDataTag()), darkPage);
                walk.navigator->pop();
                walkSettle();
            } else {
                faults = lookFaults(shown, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The learner dashboard's question on leaving, asked by its back button, over both its looks.
    void learnerLeaveQuestionCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        for (const Look &look : kLooks)
            QTest::addRow("learner leave question en %s", look.name) << int(look.mode);
    }

    void learnerLeaveQuestionCanBeRead()
    {
        QFETCH(int, look);
        ZoriHubSession session;
        session.start();
        const auto stop = qScopeGuard([&] {
            walkSettle();
            session.stop();
        });
        DatabaseFixture database;
        walkLook(DashboardViewMode(look));
        QStringList faults;
        {
            WalkWindow walk(QStringLiteral("en"), appRoutes());
            QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
            ErrorZone::launch(walk.navigator->pushNamed(QStringLiteral("/studentDashboard"), routeWalkArguments()));
            QToolButton *back = nullptr;
            // The tag of this row is put together from the look only; the language is English
            // throughout.
            QVERIFY(QTest::qWaitFor([&] {
                back = walk.navigator->topPage()->findChild<QToolButton *>(QStringLiteral("dashboard-back"));
                return back && back->isVisible() && back->isEnabled();
            }, 10000));
            walkSettle();
            const bool darkPage = LookMeasure::darkPicture(LookMeasure::windowPicture(&walk.window));
            // Ties the measure to the look: colourful has to read as dark and classic as light. If
            // they did not, the check on light windows would be left out where it is needed, or
            // made where it does not apply.
            QCOMPARE(darkPage, DashboardViewMode(look) == DashboardViewMode::colourful);
            QTest::mouseClick(back, Qt::LeftButton);
            QDialog *question = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                // The question is a child of the page on top, so it is looked for there and not
                // among all windows.
                question = walk.navigator->topPage()->findChild<QDialog *>(QStringLiteral("dashboard-exit-dialog"));
                return question && question->isVisible();
            }, 10000));
            QVERIFY(QTest::qWaitForWindowExposed(question));
            walkSettle();
            faults = lookFaults(question, question, QString::fromLatin1(QTest::currentDataTag()), darkPage);
            // Closes the question by its own button and waits until it is deleted, so the
            // dashboard stays and the session can stop after the window is gone.
            auto *keep = question->findChild<QPushButton *>(QStringLiteral("exit-keep"));
            QVERIFY(keep);
            QTest::mouseClick(keep, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !walk.navigator->topPage()->findChild<QDialog *>(QStringLiteral("dashboard-exit-dialog")); }, 10000));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    // The centre's Evaluations dialog, opened by a learner's "Assessments" on the Report Card tab,
    // over both looks of the dashboard.
    void evaluationsDialogCanBeRead_data()
    {
        QTest::addColumn<int>("look");
        for (const Look &look : kLooks)
            QTest::addRow("evaluations dialog en %s", look.name) << int(look.mode);
    }

    void evaluationsDialogCanBeRead()
    {
        QFETCH(int, look);
        walkLook(DashboardViewMode(look));
        InstitutionDashboardFixture centre;
        // One learner is enough for the tab to have a card with an "Assessments" button. The
        // answer is set before the dashboard opens and loads its learners.
        centre.backend().overrideRoute("GET", QStringLiteral("/v1/app/students"),
                                       FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-0"}, {"name", "Ana Dlamini"}}}));
        AcceptedInstitutionDashboard *dashboard = centre.open(QVariantMap{{"franchiseId", "c1"}});
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        QVERIFY(QTest::qWaitFor([state] { return state->initialDataLoaded(); }, 60000));
        // There is no walk window here: the fixture's navigator is itself the window, so it gets
        // the walk's size and its picture is the one read below.
        centre.navigator().resize(kWalkWindow);
        state->selectTab(InstitutionDashboardState::reportCardTab);
        // The tab builds its learners' cards again as their reports load: the button is read anew.
        const auto assessments = [dashboard]() -> QPushButton * {
            // Searches only the tab that shows, and finds the button by its words. Hidden and
            // disabled buttons are passed over, so null can also mean that the cards are still
            // loading.
            for (QPushButton *button : dashboard->tabBodies()->currentWidget()->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Assessments") && button->isVisible() && button->isEnabled())
                    return button;
            }
            return nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return assessments() != nullptr; }, 20000));
        walkSettle();
        const bool darkPage = LookMeasure::darkPicture(LookMeasure::windowPicture(&centre.navigator()));
        QCOMPARE(darkPage, DashboardViewMode(look) == DashboardViewMode::colourful);
        // Asked a second time because the settle and the picture run the event loop, in which the
        // cards may have been built again. The click then goes to the button of that moment.
        QVERIFY(QTest::qWaitFor([&] { return assessments() != nullptr; }, 20000));
        QTest::mouseClick(assessments(), Qt::LeftButton);
        QPointer<QDialog> dialog;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("centreStudentEvaluationsDialog") && top->isVisible())
                    dialog = qobject_cast<QDialog *>(top);
            }
            return dialog != nullptr;
        }, 10000));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        walkSettle();
        const QStringList faults = lookFaults(dialog, dialog, QString::fromLatin1(QTest::currentDataTag()), darkPage);
        dialog->reject();
        // The QPointer turns null when the dialog has been deleted, which happens after it closes.
        // The fixture is taken down only after that.
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog; }, 10000));
        walkSettle();
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void supportChatCanBeRead_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages) {
            QTest::addRow("support chat %s", language) << false << QString::fromLatin1(language);
            QTest::addRow("help popup chat %s", language) << true << QString::fromLatin1(language);
        }
    }

    // The chat with support, standalone and in the help popup's "Ask Zode" tab, over the fake service.
    void supportChatCanBeRead()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, language);
        trustFakeBackendCertificate();
        FakeSupportService service;
        wipeSecureStorageService(AppConfig::secureStorageService());
        // Points the program at the fake service. It is declared after the service and before the
        // window, so the window goes first, then the override, then the service.
        const AppConfigOverride config(
            [origin = service.origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
        QStringList faults;
        {
            WalkWindow walk(language);
            QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
            QWidget *context = walk.navigator->topPage();
            if (embedded) {
                ErrorZone::launch(showYarlaHelpPopup(context, QStringLiteral("Roster"), QStringLiteral("Who comes this week."), {}));
                // Looked up right after the launch, without a wait: a coroutine runs at once up to
                // its first suspension, and the popup has to be built by then.
                auto *popup = walk.window.findChild<YarlaHelpPopup *>();
                QVERIFY(popup);
                popup->ask(QStringLiteral("Where is the roster?"));
            } else {
                ErrorZone::launch(SupportChatButton::openChat(context));
            }
            SupportChatScreen *chat = walk.window.findChild<SupportChatScreen *>();
            QVERIFY(chat);
            // Waits for a conversation and for the chat to be idle, so the answer of the service
            // is on screen and not its loading state.
            QVERIFY(QTest::qWaitFor([chat] { return chat->conversation().has_value() && !chat->busy(); }, 10000));
            walkSettle();
            auto *dialog = walk.window.findChild<YarlaPopupDialog *>();
            faults = lookFaults(dialog, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
            dialog->closeWith(QVariant());
            // The chat's and the popup's work has to end while the fake service still answers.
            QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }

    void schoolPagesCanBeRead_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("language");
        for (const char *language : kLanguages) {
            for (const char *page : {"school report review", "school record editor", "school report file", "school progress"})
                QTest::addRow("%s %s", page, language) << QString::fromLatin1(page) << QString::fromLatin1(language);
        }
    }

    void schoolPagesCanBeRead()
    {
        QFETCH(QString, page);
        QFETCH(QString, language);
        QStringList faults;
        {
            WalkWindow walk(language);
            // A plain white page of 300 × 420, written as a PNG into memory, so the pages that
            // show a report need no file on disk.
            QImage photo(300, 420, QImage::Format_RGB32);
            photo.fill(Qt::white);
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            photo.save(&png, "PNG");
            const SchoolFile file(QStringLiteral("report.png"), QStringLiteral("image/png"), png.data());
            SchoolReportReader reader;
            SchoolRecordsController controller(FamilyRepository(QStringLiteral("/families")), true,
                                               QStringLiteral("/f1/players/p1/school-records-v1"));
            QWidget *shown = nullptr;
            if (page == QLatin1String("school report review")) {
                QList<ReportTextRow> rows;
                // Lines as a report might give them: a heading with two terms, a subject with two
                // percentages, one with a mark out of a total and a symbol, and one that is no
                // subject at all.
                for (const char *line : {"Subject Term 1 Term 2", "Mathematics 60% 70%", "English 13 / 20 B", "Days absent 2"})
                    rows << ReportTextRow{QString::fromLatin1(line), 1, 0.6};
                shown = new SchoolReportReview(file, SchoolReportDraft(rows), 30, {QStringLiteral("English")}, std::nullopt,
                                               language == QLatin1String("af"));
                // A period and the first row are chosen, so the page is measured with a choice
                // made and not only in its first state.
                static_cast<SchoolReportReview *>(shown)->choosePeriod(QStringLiteral("Term 1"));
                static_cast<SchoolReportReview *>(shown)->setTicked(0, true);
            } else if (page == QLatin1String("school report file")) {
                QJsonObject record{{"version", "school-records-v1"}, {"id", "r1"},         {"status", "saved"},
                                   {"stage", "school"},             {"language", "en"},    {"title", "Term 1 report"},
                                   {"date", "2026-03-27"},          {"period", "Term 1"},  {"school", "Hillside"},
                                   {"grade", "3"},                  {"curriculum", "CAPS"}, {"notes", ""},
                                   {"entries", QJsonArray()}};
                shown = new SchoolReportFileView(SchoolRecord(record), file, &reader, language == QLatin1String("af"), true,
                                                 FamilyCopy(language == QLatin1String("af")));
            } else if (page == QLatin1String("school progress")) {
                shown = new SchoolProgressScreen(QStringLiteral("Ava"), QStringLiteral("/f1/players/p1/school-records-v1"), language,
                                                 true);
            } else {
                // The editor starts with no record and no file, which gives its empty form;
                // placeholders of empty fields are measured too.
                shown = new SchoolRecordEditor(&reader, &controller, language, std::nullopt, std::nullopt,
                                               [] { return noSchoolFile(); });
            }
            ErrorZone::launch(walk.navigator->push(shown));
            walkSettle();
            faults = lookFaults(shown, &walk.window, QString::fromLatin1(QTest::currentDataTag()));
        }
        walkSettle();
        QVERIFY2(faults.isEmpty(), qPrintable(failure(faults)));
    }
};

// Names WalkApplication as the application class, so the X server is up before the application and
// ends after it. The test class itself starts only when both stand.
KESTROVA_TEST_MAIN_IMPL(WalkApplication, LookWalkTest)
#include "look_walk_test.moc"
