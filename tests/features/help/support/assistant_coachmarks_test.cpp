/*
 * Plays the user against the guided help: it clicks through the assistant's help popup and the
 * coachmark cards, then checks what was shown and how the run ended. init() builds a window with
 * two buttons, which the steps use as targets, and cleanup() takes it down, so the member pointers
 * serve one test at a time. A run is started as a task whose outcome goes into a SharedResult,
 * while the test keeps the event loop turning and sends clicks and keys. The runner hands back no
 * card, so cards are found among the window's children and their parts by object name or button
 * text.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/help/support/zida_help_launcher.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hidden labels are listed too, because findChildren() ignores visibility: an empty list means the
// label was not built at all. Order follows the widget tree, so comparing whole lists also checks
// the order.
QStringList coachTexts(const QWidget *root, const char *name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name)))
        texts.append(label->text());
    return texts;
}

// The whole list is compared by the caller, which catches an extra or misplaced button as well as
// a missing one.
QStringList coachButtons(const QWidget *root)
{
    QStringList texts;
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        texts.append(button->text());
    return texts;
}

// The text must match exactly, and no match gives null. twoStepRun() compares the full button list
// before it looks a button up here.
QPushButton *coachButton(const QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

struct RecordedHelpCall
{
    QString title;
    // Reads null once the widget is deleted, so a late check cannot follow a dangling pointer.
    QPointer<QWidget> context;
};

} // namespace

class AssistantCoachmarksTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // The window owns these three through Qt's parent chain. Deleting m_screen takes both buttons
    // with it, and the raw pointers are not reset until init() runs again.
    QWidget *m_screen = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_second = nullptr;

    // The card being shown; waits until the one before it is gone.
    CoachmarkOverlay *overlayAfter(QPointer<CoachmarkOverlay> previous)
    {
        CoachmarkOverlay *found = nullptr;
        // Polls the window's children until a card other than `previous` turns up. A deleted
        // `previous` reads null here, so then any card counts. If none was found the result is
        // null, which callers check before using it.
        detail::spinUntil(
            [&] {
                for (CoachmarkOverlay *overlay : m_window->findChildren<CoachmarkOverlay *>()) {
                    if (overlay != previous.data())
                        found = overlay;
                }
                return found != nullptr;
            },
            5000);
        return found;
    }

    // The two steps differ on purpose: the first has its own title and no details, the second has
    // no title but a source and a tip. One run therefore covers the stock title and both detail
    // sections. The keys are taken from the live buttons, so this needs init() first.
    QList<CoachmarkStep> twoSteps() const
    {
        CoachmarkStep first;
        first.targetKey = CoachmarkTargetKey::of(m_first);
        first.title = QStringLiteral("First");
        first.body = QStringLiteral("The first control.");
        CoachmarkStep second;
        second.targetKey = CoachmarkTargetKey::of(m_second);
        second.body = QStringLiteral("The second control.");
        second.source = QStringLiteral("From the store.");
        second.tip = QStringLiteral("Try it.");
        return {first, second};
    }

private Q_SLOTS:
    void init()
    {
        // Set before any widget is made, so what a test builds starts without motion. Tests that
        // need motion override it themselves.
        ReducedMotion::setForTesting(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        auto *layout = new QVBoxLayout(m_window.get());
        m_screen = new QWidget;
        auto *column = new QVBoxLayout(m_screen);
        m_first = new QPushButton(QStringLiteral("first control"));
        m_second = new QPushButton(QStringLiteral("second control"));
        column->addWidget(m_first);
        column->addWidget(m_second);
        // The stretch takes up the spare height, which keeps both buttons at the top, where
        // content inserted above them pushes them down.
        column->addStretch(1);
        layout->addWidget(m_screen);
        m_window->show();
        // Tests compare mapped positions, which are settled only once the window has been shown
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        // Deferred deletes otherwise wait for an event loop to run. A null receiver delivers those
        // of all objects now, so no leftover widget lives on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReducedMotion::setForTesting(std::nullopt);
    }

    void helpButtonRunsChosenAction_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("closeScreenFirst");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("runs") << QStringLiteral("What the area is for.") << false << QStringLiteral("What the area is for.");
        // A null description makes the popup fall back to the introduction given to the overlay.
        QTest::newRow("no description shows the introduction") << QString() << false << QStringLiteral("Intro text.");
        QTest::newRow("screen closed before the delay") << QStringLiteral("About.") << true << QStringLiteral("About.");
    }

    // Follows one choice all the way: help button, popup, card, popup gone, and after a pause the
    // card's action, which receives the screen as its context.
    void helpButtonRunsChosenAction()
    {
        QFETCH(QString, description);
        QFETCH(bool, closeScreenFirst);
        QFETCH(QString, subtitle);

        // Shared with the actions, so the list stays alive for as long as any of them does.
        auto calls = std::make_shared<QList<RecordedHelpCall>>();
        const auto action = [calls](const QString &title) {
            return YarlaScreenHelpAction{title, title + QStringLiteral(" guide"), QIcon(),
                                         [calls, title](QWidget *context) -> QCoro::Task<> {
                                             // Recorded before the task is handed back. This
                                             // lambda is not a coroutine itself, so its captures
                                             // are not needed once it has returned.
                                             calls->append({title, context});
                                             return yieldToEventLoop();
                                         },
                                         {}};
        };
        Navigator navigator(RouteTable{});
        navigator.resize(900, 700);
        // A plain page at the bottom of the stack, so that the assistant can be pushed on top and
        // popped again.
        navigator.replaceAll(new QWidget);
        auto *screen = new QWidget;
        new QLabel(QStringLiteral("page"), screen);
        auto *assistant = new YarlaAssistantOverlay(screen, YarlaAreaSummary{QStringLiteral("Area"), description, QIcon(), std::nullopt},
                                                    QStringLiteral("Intro text."),
                                                    {action(QStringLiteral("Alpha")), action(QStringLiteral("Beta"))});
        // Nobody reads how this route ends, so its result goes into a throwaway SharedResult.
        feedSharedResult<QVariant>(navigator.push(assistant), SharedResult<QVariant>());
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        QVERIFY(assistant->helpButton()->isVisible());
        // QRect's bottomRight() lies one pixel inside the true edge, hence the added point. In an
        // overlay 900 wide the launcher ends at 880 and QRect reports 879.
        QCOMPARE(assistant->launcher()->geometry().bottomRight() + QPoint(1, 1),
                 QPoint(assistant->width() - 20, assistant->height() - 20));
        QVERIFY(!assistant->launcher()->compact());

        QTest::mouseClick(assistant->helpButton(), Qt::LeftButton);
        QTRY_VERIFY(assistant->popup());
        QPointer<YarlaHelpPopup> popup = assistant->popup();
        QCOMPARE(coachTexts(popup, "yarla-guide-section"), QStringList{QStringLiteral("EXPLORE AREA")});
        QCOMPARE(coachTexts(popup, "yarla-guides-description"), QStringList{subtitle});
        QStringList cards;
        for (const YarlaGuideCard *card : popup->findChildren<YarlaGuideCard *>(QStringLiteral("yarla-guide-card")))
            cards.append(card->accessibleName());
        QCOMPARE(cards, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

        QElapsedTimer clock;
        // Started before the click, so the time measured covers the closing of the popup as well
        // as the pause. Only a lower bound is checked later, so a slow machine cannot fail it.
        clock.start();
        for (YarlaGuideCard *card : popup->findChildren<YarlaGuideCard *>(QStringLiteral("yarla-guide-card"))) {
            if (card->accessibleName() == QLatin1String("Beta"))
                QTest::mouseClick(card, Qt::LeftButton);
        }
        // The QPointer turns null only when the popup is really deleted, not when it is merely
        // hidden.
        QTRY_VERIFY(!popup);
        if (closeScreenFirst) {
            navigator.pop();
            // Twice as long as the 190 ms the other rows demand and more, so an action still
            // pending would have run by now.
            QTest::qWait(400);
            QVERIFY(calls->isEmpty());
            return;
        }
        QTRY_COMPARE(calls->size(), 1);
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(calls->first().title, QStringLiteral("Beta"));
        QCOMPARE(calls->first().context.data(), screen);
    }

    // The round help button moves above a control it would cover, and back once the control is gone.
    void helpButtonLeavesTheScreensControlsFree()
    {
        QWidget root;
        auto *screen = new QWidget;
        auto *finish = new QPushButton(QStringLiteral("Voltooi"), screen);
        auto *assistant = new YarlaAssistantOverlay(screen, YarlaAreaSummary{QStringLiteral("Area"), QString(), QIcon(), std::nullopt},
                                                    QStringLiteral("Intro text."), {}, {}, &root);
        assistant->resize(1280, 800);
        root.resize(1280, 800);
        // Placed right under the launcher's usual corner: the button spans 1100 to 1259 across and
        // 730 to 777 down, while the launcher would end at 1259, 779.
        finish->setGeometry(1280 - 180, 800 - 70, 160, 48);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        ZidaHelpLauncher *launcher = assistant->launcher();
        // The help button's own geometry is relative to its parent, so it is mapped into the
        // overlay before it is compared with the screen's control.
        const auto drawn = [assistant] {
            return QRect(assistant->helpButton()->mapTo(assistant, QPoint()), assistant->helpButton()->size());
        };
        QTRY_VERIFY(!drawn().intersects(finish->geometry()));
        QVERIFY(launcher->geometry().bottom() < finish->geometry().top());
        // Only the height gives way; the right edge stays at 1259, 20 pixels from the side.
        QCOMPARE(launcher->geometry().right(), 1280 - 20 - 1);

        finish->hide();
        screen->updateGeometry();
        // The screen's controls are placed by hand without a layout, so the test posts the event
        // that tells of a changed arrangement.
        QCoreApplication::postEvent(screen, new QEvent(QEvent::LayoutRequest));
        QTRY_COMPARE(launcher->geometry().bottomRight(), QPoint(1280 - 20 - 1, 800 - 20 - 1));

        // Controls down the whole right edge, a header button at the top: no place above is free, so
        // the button keeps its corner rather than climb over the header.
        QList<QPushButton *> column;
        // Rows start at 8, 68, 128 and so on to 788. Each is 48 high, which leaves gaps of 12
        // pixels, too small for the launcher.
        for (int top = 8; top < 800; top += 60) {
            auto *row = new QPushButton(QStringLiteral("Row"), screen);
            row->setGeometry(1280 - 200, top, 190, 48);
            // A child added to a parent that is already visible stays hidden until it is shown,
            // and a hidden row would block nothing.
            row->show();
            column.append(row);
        }
        QCoreApplication::postEvent(screen, new QEvent(QEvent::LayoutRequest));
        // The launcher is in its corner already, so the check below would pass at once. The wait
        // lets the posted event be handled first and a wrong move show up.
        QTest::qWait(50);
        QTRY_COMPARE(launcher->geometry().bottomRight(), QPoint(1280 - 20 - 1, 800 - 20 - 1));
        QVERIFY(!launcher->geometry().intersects(column.first()->geometry()));
    }

    // The two lists run in step: counters[i] is what the card shows just before presses[i] is
    // sent, so they must be equally long. The run is expected to give true only when it ends with
    // Finish.
    void twoStepRun_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<bool>("expected");
        const QString one = QStringLiteral("1 / 2");
        const QString two = QStringLiteral("2 / 2");
        QTest::newRow("finish") << QStringList{QStringLiteral("Next"), QStringLiteral("Finish")} << QStringList{one, two}
                                << true;
        QTest::newRow("exit") << QStringList{QStringLiteral("Exit")} << QStringList{one} << false;
        QTest::newRow("escape on the first") << QStringList{QStringLiteral("Escape")} << QStringList{one} << false;
        QTest::newRow("escape on the second") << QStringList{QStringLiteral("Next"), QStringLiteral("Escape")}
                                              << QStringList{one, two} << false;
        // Going back builds the first card again: 1 / 2 Next, 2 / 2 Back, 1 / 2 Next, 2 / 2
        // Finish.
        QTest::newRow("back") << QStringList{QStringLiteral("Next"), QStringLiteral("Back"), QStringLiteral("Next"),
                                             QStringLiteral("Finish")}
                              << QStringList{one, two, one, two} << true;
    }

    void twoStepRun()
    {
        QFETCH(QStringList, presses);
        QFETCH(QStringList, counters);
        QFETCH(bool, expected);

        m_first->setFocus();
        SharedResult<bool> result;
        feedSharedResult<bool>(CoachmarkRunner::runSequence(m_screen, twoSteps()), result);
        // Checked without turning the event loop: the page must have lost the focus by the time
        // the run has started, or keys would still reach the control under the card.
        QVERIFY(!m_first->hasFocus());
        QPointer<CoachmarkOverlay> overlay;
        for (int i = 0; i < presses.size(); ++i) {
            // Passing the last card in keeps a card that is still on its way out from being taken
            // for the new one.
            overlay = overlayAfter(overlay);
            QVERIFY(overlay);
            QCOMPARE(coachTexts(overlay, "zida-guide-counter"), QStringList{counters.at(i)});
            // The counter decides what to expect: "1 / 2" means the first step, which has no Back
            // button, has its own title and shows no details.
            const bool first = counters.at(i).startsWith(u'1');
            QCOMPARE(coachButtons(overlay), first ? (QStringList{QStringLiteral("Exit"), QStringLiteral("Next")})
                                                  : (QStringList{QStringLiteral("Exit"), QStringLiteral("Back"),
                                                                 QStringLiteral("Finish")}));
            QCOMPARE(coachTexts(overlay, "zida-guide-title"),
                     QStringList{first ? QStringLiteral("First") : QStringLiteral("Let’s explore")});
            QCOMPARE(coachTexts(overlay, "zida-guide-detail-label"),
                     first ? QStringList() : (QStringList{QStringLiteral("WHERE IT COMES FROM"), QStringLiteral("ZODE’S TIP")}));
            QVERIFY(coachTexts(overlay, "zida-guide-missing").isEmpty());
            QVERIFY(overlay->target());
            // The target is given in window coordinates, so the button's corner is mapped to the
            // window before comparing.
            QCOMPARE(overlay->target()->toRect(), QRect(first ? m_first->mapTo(m_window.get(), QPoint()) : m_second->mapTo(m_window.get(), QPoint()),
                                                         first ? m_first->size() : m_second->size()));
            QVERIFY(!result.isDone());

            // A click beside the card changes nothing.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
            // Gives a wrongly accepted click time to end the run before the result is checked.
            QTest::qWait(20);
            QVERIFY(!result.isDone());

            // Sent to whichever widget holds the focus, as a real key press would be, so it must
            // work from inside the card too. The card itself is the fallback when nothing is
            // focused.
            if (presses.at(i) == QLatin1String("Escape"))
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay.data(), Qt::Key_Escape);
            else
                QTest::mouseClick(coachButton(overlay, presses.at(i)), Qt::LeftButton);
        }
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.get(), expected);
        QTRY_VERIFY(m_window->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    void missingTarget_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("never built") << 0;
        QTest::newRow("hidden") << 1;
        QTest::newRow("zero size") << 2;
    }

    // A step whose control cannot be shown must not stop the run: the card appears without a
    // spotlight, carries a notice, and can still be finished.
    void missingTarget()
    {
        QFETCH(int, kind);
        CoachmarkStep step;
        step.body = QStringLiteral("Body.");
        step.tip = QStringLiteral("Open the roster tab first, choose today's date and pick a learner; the guide then shows "
                                  "this control and what it does for the lesson.");
        // The program's looks set the labels' fonts through style sheets, as the screen kit does.
        m_window->setStyleSheet(QStringLiteral("QLabel { font-size: 17px; }"));
        if (kind == 0) {
            // A fresh key that is given to no widget, as if the control had never been built.
            step.targetKey = CoachmarkTargetKey::create();
        } else {
            step.targetKey = CoachmarkTargetKey::of(m_second);
            if (kind == 1)
                m_second->hide();
            else
                m_second->setFixedHeight(0);
            // Lets the layout apply the change, so the run starts with the control already hidden
            // or flat.
            QTest::qWait(10);
        }
        SharedResult<bool> result;
        feedSharedResult<bool>(CoachmarkRunner::runSequence(m_screen, {step}), result);
        CoachmarkOverlay *overlay = overlayAfter(nullptr);
        QVERIFY(overlay);
        QVERIFY(!overlay->target());
        QCOMPARE(coachTexts(overlay, "zida-guide-missing"), QStringList{CoachmarkStep::kDefaultMissingText});
        // The highlight widget exists even without a target; it is only kept hidden.
        QVERIFY(!overlay->findChild<QWidget *>(QStringLiteral("zida-guide-highlight"))->isVisible());
        // Centred in the window.
        const QRect card = overlay->card()->geometry();
        // One pixel of slack for whole-number rounding: a card 440 wide, centred in 1000, spans
        // 280 to 719, whose centre comes out as 499 and not 500.
        QVERIFY(qAbs(card.center().x() - m_window->width() / 2) <= 1);
        QCOMPARE(card.width(), 440);
        // The card grows for the notice: its tip is shown whole, nothing to scroll.
        auto *copy = overlay->card()->findChild<QScrollArea *>(QStringLiteral("zida-guide-copy"));
        QVERIFY(copy);
        // A maximum of 0 means the content fits the viewport. It is retried because the height
        // settles only after layout passes.
        QTRY_COMPARE(copy->verticalScrollBar()->maximum(), 0);
        const QList<QLabel *> details = overlay->card()->findChildren<QLabel *>(QStringLiteral("zida-guide-detail-text"));
        QCOMPARE(details.size(), 1);
        QTRY_VERIFY(copy->viewport()->rect().contains(QRect(details.first()->mapTo(copy->viewport(), QPoint(0, 0)),
                                                            details.first()->size())));
        QTest::mouseClick(coachButton(overlay, QStringLiteral("Finish")), Qt::LeftButton);
        QTRY_VERIFY(result.isDone());
        // Finishing counts as completed although the target was missing.
        QVERIFY(result.get());
    }

    void closedScreenEndsTheRun()
    {
        SharedResult<bool> result;
        feedSharedResult<bool>(CoachmarkRunner::runSequence(m_screen, twoSteps()), result);
        QVERIFY(overlayAfter(nullptr));
        // Deleted outright while a card is up, which also destroys the buttons the steps point at.
        // The run has to notice this by itself and end with false, as if it had been left.
        delete m_screen;
        QTRY_VERIFY(result.isDone());
        QVERIFY(!result.get());
        QTRY_VERIFY(m_window->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    // Content above the target that arrives late moves it: the spotlight follows, and stays on it.
    void spotlightFollowsAMovedTarget()
    {
        SharedResult<bool> result;
        // mid(1) leaves only the second step, so m_second is the target from the start.
        feedSharedResult<bool>(CoachmarkRunner::runSequence(m_screen, twoSteps().mid(1)), result);
        QPointer<CoachmarkOverlay> overlay = overlayAfter(nullptr);
        QVERIFY(overlay);
        const auto spotlit = [&] {
            return overlay->target()
                   && overlay->target()->toRect() == QRect(m_second->mapTo(m_window.get(), QPoint()), m_second->size());
        };
        QVERIFY(spotlit());
        const QPoint before = m_second->mapTo(m_window.get(), QPoint());

        auto *late = new QLabel(QStringLiteral("late content"));
        late->setFixedHeight(120);
        static_cast<QVBoxLayout *>(m_screen->layout())->insertWidget(0, late);
        // Waits for the layout to move the button first; otherwise the next check could pass on
        // the old position.
        QTRY_VERIFY(m_second->mapTo(m_window.get(), QPoint()) != before);
        QTRY_VERIFY(spotlit());

        // Ends the run, so that no task is left waiting when the window goes.
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(result.isDone());
    }

    void targetBelowTheFoldIsScrolledIntoView_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }

    void targetBelowTheFoldIsScrolledIntoView()
    {
        QFETCH(bool, reduced);
        // Replaces the setting from init(), so the animated row really animates.
        ReducedMotion::setForTesting(reduced);
        auto *scroll = new QScrollArea;
        auto *content = new QWidget;
        content->setFixedHeight(3000);
        auto *target = new QPushButton(QStringLiteral("far"), content);
        target->setGeometry(10, 2000, 200, 40);
        scroll->setWidget(content);
        m_screen->layout()->addWidget(scroll);
        scroll->setFixedHeight(400);
        QTest::qWait(20);
        QScrollBar *bar = scroll->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // The target's top should come to rest 12 % of the viewport's height below its upper edge.
        // For a viewport 400 high that is 48 pixels, so the bar ends at 1952.
        const int wanted = 2000 - qRound(0.12 * scroll->viewport()->height());

        SharedResult<> revealed;
        feedSharedResult<void>(CoachmarkRunner::revealTarget(CoachmarkTargetKey::of(target), m_screen), revealed);
        // Read before the event loop turns again: with reduced motion the jump is made within the
        // call, while the animation has not yet moved the bar.
        QCOMPARE(bar->value(), reduced ? wanted : 0);
        QTRY_VERIFY(revealed.isDone());
        QCOMPARE(bar->value(), wanted);
        // The same distance measured from the button itself, which proves that the bar's value
        // brought the right widget there.
        QCOMPARE(target->mapTo(scroll->viewport(), QPoint()).y(), qRound(0.12 * scroll->viewport()->height()));
    }
};

KESTROVA_WIDGET_TEST_MAIN(AssistantCoachmarksTest)
#include "assistant_coachmarks_test.moc"
