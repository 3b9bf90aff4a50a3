/*
 * Checks the help actions offered for a lesson: one general walkthrough followed by one guide per
 * activity. A small copy of the lesson screen is built with fixed controls and a long list, and
 * the keys in m_keys connect the actions to its widgets. Selecting an action starts a task that
 * asks the reveal callback to bring each target into view and then shows overlays, which the tests
 * find in the window and click through. buildScreen has to run before actions(), because the
 * actions are made from the keys and the list that exist at that moment.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/support/lesson_journey_guide.h"
#include "features/help/support/yarla_guide_search.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The id is both the name of the key and the name under which the activity text is looked up; the
// label becomes the title of the action. The position in this list also decides where the card is
// placed.
const QList<LessonJourneySection> kJourneySections{
    {QStringLiteral("perceptual_reading"), QStringLiteral("Perceptual Reading")},
    {QStringLiteral("spelling"), QStringLiteral("Spelling")},
    {QStringLiteral("reading"), QStringLiteral("Reading & Comprehension")},
};

QStringList journeyTitles(const QList<YarlaScreenHelpAction> &actions)
{
    QStringList titles;
    for (const YarlaScreenHelpAction &action : actions)
        titles.append(action.title);
    return titles;
}

// A missing label and an empty one both give an empty string, so a check for empty text passes
// whether the overlay leaves the label out or blank.
QString journeyLabel(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

} // namespace

class LessonJourneyGuideTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Both are set by buildScreen and owned by m_window, so they are valid only until cleanup
    // destroys the window.
    QWidget *m_screen = nullptr;
    QScrollArea *m_list = nullptr;
    QHash<QString, CoachmarkTarget> m_keys;
    int m_reveals = 0;

    // The lesson screen: the fixed controls on top, the activity cards in a list that builds a
    // card only when it is scrolled near.
    void buildScreen(bool withArcade)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        auto *layout = new QVBoxLayout(m_window.get());
        m_screen = new QWidget;
        layout->addWidget(m_screen);
        auto *column = new QVBoxLayout(m_screen);
        QStringList fixed{QStringLiteral("header"), QStringLiteral("details"), QStringLiteral("finish"),
                          QStringLiteral("rewards")};
        if (withArcade)
            fixed.append(QStringLiteral("arcade"));
        else // the screen keeps the key; its button is not built
            m_keys.insert(QStringLiteral("arcade"), CoachmarkTargetKey::create(QStringLiteral("arcade")));
        auto *row = new QHBoxLayout;
        for (const QString &name : fixed) {
            auto *control = new QPushButton(name);
            m_keys.insert(name, CoachmarkTargetKey::of(control, name));
            row->addWidget(control);
        }
        column->addLayout(row);

        m_list = new QScrollArea;
        m_list->setFixedHeight(300);
        auto *cards = new QWidget;
        cards->setFixedHeight(3000);
        m_list->setWidget(cards);
        column->addWidget(m_list);
        // Each activity card sits 1000 further down and is built when the viewport comes near.
        for (int i = 0; i < kJourneySections.size(); ++i)
            m_keys.insert(kJourneySections.at(i).id, CoachmarkTargetKey::create(kJourneySections.at(i).id));
        // With cards as the context object, the connection ends when the list content is
        // destroyed.
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, cards, [this, cards](int value) {
            for (int i = 0; i < kJourneySections.size(); ++i) {
                const CoachmarkTarget key = m_keys.value(kJourneySections.at(i).id);
                // The cards start at 800, 1800 and 2800. At position 0 the test is 800 < 300, so
                // none exists at first; the three appear once the position passes 500, 1500 and
                // 2500.
                const int top = 800 + i * 1000;
                // The signal comes with each move of the bar, so an attached key must be skipped
                // or the same card would be created again.
                if (!key->widget() && top < value + 300) {
                    auto *card = new QPushButton(kJourneySections.at(i).label, cards);
                    card->setGeometry(10, top, 300, 80);
                    card->show();
                    key->attach(card);
                }
            }
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QList<YarlaScreenHelpAction> actions(QList<LessonJourneySection> sections = kJourneySections)
    {
        // The callback may run after the window is gone. The QPointer is null by then, and
        // revealLazyTarget accepts a null area.
        QPointer<QScrollArea> list = m_list;
        return lessonJourneyHelpActions(m_keys, [this, list](CoachmarkTarget key) {
            // Counts each request, whether or not scrolling turns out to be needed.
            ++m_reveals;
            return CoachmarkRunner::revealLazyTarget(std::move(key), list);
        }, std::move(sections));
    }

    // Waits for an overlay other than the previous one, which may still be a child of the window
    // for a while after its button was clicked. If it has already been deleted, the QPointer is
    // null and excludes nothing. On timeout the result is null, so callers verify it.
    CoachmarkOverlay *nextOverlay(QPointer<CoachmarkOverlay> previous)
    {
        CoachmarkOverlay *found = nullptr;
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

    static QPushButton *journeyButton(const QWidget *root, const QString &text)
    {
        for (QPushButton *button : root->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_keys.clear();
        m_reveals = 0;
    }

    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReducedMotion::setForTesting(std::nullopt);
    }

    void actionsFollowTheLesson()
    {
        buildScreen(true);
        const QList<YarlaScreenHelpAction> built = actions();
        QCOMPARE(journeyTitles(built), (QStringList{QStringLiteral("How this lesson works"), QStringLiteral("Perceptual Reading"),
                                                    QStringLiteral("Spelling"), QStringLiteral("Reading & Comprehension")}));
        QCOMPARE(built.at(0).description, QStringLiteral("Activities, completion, saved results and the arcade."));
        QCOMPARE(built.at(0).keywords,
                 (QStringList{QStringLiteral("finish"), QStringLiteral("save"), QStringLiteral("zentaro"), QStringLiteral("progress"),
                              QStringLiteral("missing"), QStringLiteral("arcade"), QStringLiteral("xp"), QStringLiteral("revez")}));
        for (int i = 0; i < kJourneySections.size(); ++i) {
            // Index 0 is the general walkthrough, so section i is found at i + 1.
            const YarlaScreenHelpAction &action = built.at(i + 1);
            QCOMPARE(action.description, lessonActivityGuideText(kJourneySections.at(i).id).body);
            QCOMPARE(action.keywords, (QStringList{kJourneySections.at(i).id, QStringLiteral("game"), QStringLiteral("how to play")}));
        }
        QVERIFY(built.at(3).description.startsWith(QStringLiteral("Read the selected story, then answer")));
        QCOMPARE(lessonActivityGuideText(QStringLiteral("eye_kinetics")).title, QStringLiteral("Warm up those explorer eyes"));

        // Without activities the walkthrough remains as the only action.
        QCOMPARE(journeyTitles(actions({})), QStringList{QStringLiteral("How this lesson works")});

        // All three activities share the keyword "how to play", but the two with "Reading" in the
        // title must come before Spelling. The walkthrough must not appear in the result.
        QCOMPARE(journeyTitles(matchingYarlaGuides(built, QStringLiteral("how to play reading"))),
                 (QStringList{QStringLiteral("Perceptual Reading"), QStringLiteral("Reading & Comprehension"),
                              QStringLiteral("Spelling")}));
    }

    // The arcade key exists but has no widget. Its step must still be shown, with a note and a
    // centred card, instead of being skipped or ending the walkthrough.
    void walkthroughWithoutArcade()
    {
        buildScreen(false);
        SharedResult<> run;
        // The task is started without waiting for it, because it can finish only after the clicks
        // made below.
        feedSharedResult<void>(actions().at(0).onSelected(m_screen), run);
        const QStringList titles{QStringLiteral("Your lesson, one mission at a time"),
                                 QStringLiteral("Check the setup before you start"),
                                 QStringLiteral("Bring the adventure back home"), QStringLiteral("Why is the arcade locked?"),
                                 QStringLiteral("XP, Revez and scores do different jobs")};
        QPointer<CoachmarkOverlay> overlay;
        for (int i = 0; i < titles.size(); ++i) {
            overlay = nextOverlay(overlay);
            QVERIFY(overlay);
            QCOMPARE(journeyLabel(overlay, "zida-guide-counter"), QStringLiteral("%1 / 5").arg(i + 1));
            QCOMPARE(journeyLabel(overlay, "zida-guide-title"), titles.at(i));
            const bool arcade = i == 3;
            QCOMPARE(journeyLabel(overlay, "zida-guide-missing"),
                     arcade ? QStringLiteral("This activity is not visible in the current lesson. Check the chosen lesson "
                                             "activities on the student dashboard.")
                            : QString());
            QCOMPARE(overlay->target().has_value(), !arcade);
            // Whole-pixel rounding can shift the centre by one, hence the tolerance.
            if (arcade)
                QVERIFY(qAbs(overlay->card()->geometry().center().x() - m_window->width() / 2) <= 1);
            QTest::mouseClick(journeyButton(overlay, i + 1 == titles.size() ? QStringLiteral("Finish") : QStringLiteral("Next")),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(run.isDone());
        run.get();
        // Each of the five steps asks for its target once, including the controls that are already
        // visible and the arcade that never appears.
        QCOMPARE(m_reveals, 5);
    }

    void activityGuideShowsOneCard()
    {
        buildScreen(true);
        SharedResult<> run;
        // Action 3 is the reading activity, whose card starts at 2800 and is not built yet. The
        // overlay can have a target only if the reveal scrolled past 2500 first.
        feedSharedResult<void>(actions().at(3).onSelected(m_screen), run);
        CoachmarkOverlay *overlay = nextOverlay(nullptr);
        QVERIFY(overlay);
        QCOMPARE(journeyLabel(overlay, "zida-guide-counter"), QStringLiteral("1 / 1"));
        QCOMPARE(journeyLabel(overlay, "zida-guide-title"), QStringLiteral("Read for the story, not just the speed"));
        QVERIFY(journeyLabel(overlay, "zida-guide-missing").isEmpty());
        QVERIFY(overlay->target());
        QCOMPARE(qobject_cast<QPushButton *>(m_keys.value(QStringLiteral("reading"))->widget())->text(), QStringLiteral("Reading & Comprehension"));
        // A single step is also the last one, so it offers Finish and no Next.
        QVERIFY(journeyButton(overlay, QStringLiteral("Finish")));
        QVERIFY(!journeyButton(overlay, QStringLiteral("Next")));
        QVERIFY(overlay->findChild<QWidget *>(QStringLiteral("zida-guide-tip")));
        QVERIFY(!overlay->findChild<QWidget *>(QStringLiteral("zida-guide-source")));
        QTest::mouseClick(journeyButton(overlay, QStringLiteral("Finish")), Qt::LeftButton);
        QTRY_VERIFY(run.isDone());
    }

    // An exception from the reveal callback has to come out of the action's task unchanged, so
    // that whoever awaits the action can handle it.
    void guideFailurePassesOn()
    {
        buildScreen(true);
        const QList<YarlaScreenHelpAction> failing = lessonJourneyHelpActions(
            m_keys, [](CoachmarkTarget) -> QCoro::Task<> { throw StateError(QStringLiteral("list gone")); co_return; },
            kJourneySections);
        try {
            awaitTask(failing.at(1).onSelected(m_screen));
            QFAIL("the failure did not pass on");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("list gone"));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonJourneyGuideTest)
#include "lesson_journey_guide_test.moc"
