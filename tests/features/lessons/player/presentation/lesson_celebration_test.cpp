/*
 * Opens the lesson celebration dialog with prepared content and checks what the learner would see
 * and can do: texts, order on screen, closing, size and confetti. A fresh parent window is made
 * before a test function or data row runs and destroyed afterwards, taking its dialogs with it.
 * The tests build a content value from one baseline, change the fields they care about, open the
 * dialog over that window and then read its child widgets by object name. The flake test needs no
 * dialog, since it calls a static function. Window size and the reduced motion setting must be in
 * place before the dialog opens.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/kestrova_application.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "features/lessons/player/presentation/lesson_celebration.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The search is recursive and ignores visibility, so labels inside a collapsed section are
// returned too. No match gives an empty list, which is how the tests state that a line must be
// absent rather than blank.
QStringList celebrationTexts(const QWidget *root, const char *name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(QLatin1String(name)))
        texts.append(label->text());
    return texts;
}

// Baseline shared by the tests. An accuracy of 87.5 is chosen to show rounding: the chip must read
// 88%. An empty optional means that there is no reward status at all, which is a different case
// from a map without the expected keys.
LessonCelebrationContent celebrationContent(std::optional<QVariantMap> status)
{
    LessonCelebrationContent content;
    content.submitted = true;
    content.lessonXp = 40;
    content.accuracy = 87.5;
    content.rewardStatus = std::move(status);
    return content;
}

} // namespace

class LessonCelebrationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    // The dialog belongs to m_window, so callers never delete it. QDialog::open() returns at once
    // instead of blocking, which lets the test go on driving the dialog. Posted events are
    // delivered before returning, so that pending layout work does not leave stale geometry for
    // the checks.
    LessonCelebration *open(LessonCelebrationContent content, std::function<void()> close = {}, int confettiMs = 1800)
    {
        auto *dialog = new LessonCelebration(std::move(content), std::move(close), m_window.get(), confettiMs);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QCoreApplication::sendPostedEvents();
        return dialog;
    }

private slots:
    // Qt Test calls this before each data row as well as each plain test, so a resize made by one
    // row does not carry over to the next.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 1200);
        m_window->show();
    }

    // Runs even when a check has failed and left the test early. That is why the reduced motion
    // override is cleared here and not at the end of the test that sets it: the setting is static
    // and would otherwise reach later tests.
    void cleanup()
    {
        m_window.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    // Each row gives a status map and the full text it must produce. An empty sectionsLine means
    // the label must not exist, and pending says whether the estimate box and the "Confirmed
    // Revez" label appear. Most rows differ by a key or a value type, so a failing row name points
    // to the rule that broke.
    void rewardStatusTexts_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("status");
        QTest::addColumn<QString>("revezLine");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("sectionsLine");
        QTest::addColumn<QStringList>("chips");

        const QStringList plainChips{"88% accuracy", "+40 lesson XP"};
        // While something is still pending, the XP chip says "confirmed" instead of "lesson", to
        // set it apart from the estimate.
        const QStringList pendingChips{"88% accuracy", "+40 confirmed XP"};
        const QString noEarning = QStringLiteral("Complete every activity with recorded answers to earn lesson Revez.");

        QTest::newRow("no status") << std::optional<QVariantMap>() << "Revez awaiting sync" << QStringList() << false
                                   << QString() << plainChips;
        // Awarded units are thousandths of a Revez: 2500 / 1000 gives 2.5. With an amount present,
        // the amount is the headline and the status text moves down to the detail line.
        QTest::newRow("current scheme, units")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"awardedUnits", 2500}, {"status", "eligible"}})
            << "+2.5 Revez" << QStringList{"Completion reward confirmed"} << false << QString() << plainChips;
        // The fraction of a unit is dropped, not rounded: 1500.9 becomes 1500, shown as 1.5. A
        // missing status counts as still pending.
        QTest::newRow("current scheme, fractional units without a verdict")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"awardedUnits", 1500.9}})
            << "+1.5 Revez" << QStringList{"Reward confirmation pending"} << false << QString() << plainChips;
        // Without awardedUnits there is no amount to show, so the status text itself becomes the
        // headline and the detail list stays empty.
        QTest::newRow("current scheme, capped")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"status", "capped"}})
            << "Your daily or monthly Revez limit applied. XP still counts." << QStringList() << false << QString()
            << plainChips;
        QTest::newRow("current scheme, content rewarded today")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"status", "content_already_rewarded_today"}})
            << "This lesson content already earned rewards today." << QStringList() << false << QString() << plainChips;
        // Zero units still count as an amount. The headline is "+0 Revez" and the explanation goes
        // to the detail line, unlike the rows where the key is missing.
        QTest::newRow("current scheme, completion processed")
            << std::optional<QVariantMap>(
                   QVariantMap{{"newScheme", true}, {"awardedUnits", 0}, {"status", "completion_already_processed"}})
            << "+0 Revez" << QStringList{"This completion was already rewarded."} << false << QString() << plainChips;
        // A status that has no text of its own is shown word for word, so its markup must appear
        // as literal characters.
        QTest::newRow("current scheme, server text is plain")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"status", "<b>Try later</b>"}})
            << "<b>Try later</b>" << QStringList() << false << QString() << plainChips;
        // Text where a number is expected, and a number where text is expected, are treated as
        // missing and not converted. "2500" therefore gives no "+2.5" headline.
        QTest::newRow("current scheme, values of the wrong type")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"awardedUnits", "2500"}, {"status", 7}})
            << "Reward confirmation pending" << QStringList() << false << QString() << plainChips;
        // Without newScheme the amounts are whole Revez, not thousandths. The parts add up to the
        // headline: 10 + 20 + 25 = 55. Base and accuracy share one line, while the level bonus and
        // the limit each get their own.
        QTest::newRow("earlier scheme, every line")
            << std::optional<QVariantMap>(QVariantMap{{"eligible", true},
                                                      {"awarded", 55},
                                                      {"base", 10},
                                                      {"accuracyBonus", 20},
                                                      {"levelBonus", 25},
                                                      {"capped", true}})
            << "+55 Revez"
            << QStringList{QStringLiteral("Lesson +10  \u2022  Accuracy +20"), "New level bonus +25!",
                           QStringLiteral("Today\u2019s 100 lesson Revez limit applied.")}
            << false << QString() << plainChips;
        // 7.8 is cut to 7. A level bonus of 0.9 is cut to 0, which removes its line altogether.
        // The text "true" is not a boolean, so the limit line is missing too.
        QTest::newRow("earlier scheme, fractions dropped and a text flag")
            << std::optional<QVariantMap>(QVariantMap{{"eligible", true},
                                                      {"awarded", 7.8},
                                                      {"base", 5},
                                                      {"accuracyBonus", 2},
                                                      {"levelBonus", 0.9},
                                                      {"capped", "true"}})
            << "+7 Revez" << QStringList{QStringLiteral("Lesson +5  \u2022  Accuracy +2")} << false << QString()
            << plainChips;
        QTest::newRow("earlier scheme, not earned") << std::optional<QVariantMap>(QVariantMap{{"awarded", 0}}) << "+0 Revez"
                                                    << QStringList{noEarning} << false << QString() << plainChips;
        // Only a real boolean selects the current scheme or marks the lesson as eligible. Here
        // awardedUnits is ignored because the earlier scheme does not read it, and the number 1
        // does not pass for eligible.
        QTest::newRow("scheme flag as text is the earlier scheme")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", "true"}, {"awardedUnits", 2500}, {"eligible", 1}})
            << "+0 Revez" << QStringList{noEarning} << false << QString() << plainChips;
        // Waiting sections have their own line and do not bring up the estimate box: pending stays
        // false and the chips keep their plain wording.
        QTest::newRow("one section waiting")
            << std::optional<QVariantMap>(QVariantMap{{"pendingSections", 1}}) << "+0 Revez" << QStringList{noEarning}
            << false << "1 section awaiting reward confirmation" << plainChips;
        QTest::newRow("two sections, nothing estimated")
            << std::optional<QVariantMap>(QVariantMap{{"pendingSections", 2}, {"pendingXp", 0}, {"pendingRevezUnits", 0}})
            << "+0 Revez" << QStringList{noEarning} << false << "2 sections awaiting reward confirmation" << plainChips;
        QTest::newRow("pending XP")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"pendingXp", 15}})
            << "Reward confirmation pending" << QStringList() << true << QString() << pendingChips;
        // Either pending amount is enough to show the estimate. The missing XP reads as 0, so the
        // estimate's chip must say "0 XP pending".
        QTest::newRow("pending Revez only")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"pendingRevezUnits", 1500}})
            << "Reward confirmation pending" << QStringList() << true << QString() << pendingChips;
        // The 0.6 is cut to 0 and both texts are ignored, so nothing is left to estimate and no
        // section line appears.
        QTest::newRow("pending as text or below one is nothing")
            << std::optional<QVariantMap>(
                   QVariantMap{{"newScheme", true}, {"pendingXp", "15"}, {"pendingRevezUnits", 0.6}, {"pendingSections", "3"}})
            << "Reward confirmation pending" << QStringList() << false << QString() << plainChips;
        // A lesson rewarded for completion alone has no accuracy chip, although the content still
        // carries 87.5.
        QTest::newRow("completion only")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"status", "eligible"}, {"completionOnly", true}})
            << "Completion reward confirmed" << QStringList() << false << QString() << QStringList{"+40 lesson XP"};
        QTest::newRow("completion only as text")
            << std::optional<QVariantMap>(QVariantMap{{"newScheme", true}, {"status", "eligible"}, {"completionOnly", "yes"}})
            << "Completion reward confirmed" << QStringList() << false << QString() << plainChips;
    }

    void rewardStatusTexts()
    {
        // The names and types fetched here must match the columns added in the data function, or
        // Qt Test stops the run.
        QFETCH(std::optional<QVariantMap>, status);
        QFETCH(QString, revezLine);
        QFETCH(QStringList, details);
        QFETCH(bool, pending);
        QFETCH(QString, sectionsLine);
        QFETCH(QStringList, chips);

        LessonCelebration *dialog = open(celebrationContent(status));
        QCOMPARE(celebrationTexts(dialog, "revezLine"), QStringList{revezLine});
        // With automatic format detection, the "<b>Try later</b>" row would be drawn as bold text
        // although text() still returned the same string. The format therefore needs its own
        // check.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("revezLine"))->textFormat(), Qt::PlainText);
        QCOMPARE(celebrationTexts(dialog, "revezDetail"), details);
        QCOMPARE(celebrationTexts(dialog, "confirmedLabel"),
                 pending ? QStringList{"Confirmed Revez"} : QStringList());
        QCOMPARE(celebrationTexts(dialog, "pendingSections"),
                 sectionsLine.isEmpty() ? QStringList() : QStringList{sectionsLine});
        QCOMPARE(celebrationTexts(dialog, "chip"), chips);

        auto *estimate = dialog->findChild<SectionPendingRewards *>();
        // Checks both directions: the box must exist when something is pending and must be absent
        // otherwise. A mismatch leaves the test here.
        QCOMPARE(estimate != nullptr, pending);
        if (estimate) {
            QVERIFY(estimate->showsRewards());
            QVERIFY(estimate->isVisible());
            QCOMPARE(estimate->heading(), QStringLiteral("Estimated rewards"));
            // The optional holds a map at this point, because the rows that expect pending all
            // supply one and the comparison above has passed.
            const QVariantMap map = *status;
            QCOMPARE(estimate->xpChipText(), QStringLiteral("%1 XP pending").arg(map.value("pendingXp").toInt()));
        }
    }

    void contentsTopToBottom_data()
    {
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("detail");

        QTest::newRow("submitted") << true << "Lesson submitted!" << "Your results are ready for your centre.";
        QTest::newRow("kept on this device")
            << false << "Lesson saved on this device"
            << QStringLiteral("We\u2019ll send your results when you\u2019re connected. Revez is confirmed after syncing.");
    }

    void contentsTopToBottom()
    {
        QFETCH(bool, submitted);
        QFETCH(QString, line);
        QFETCH(QString, detail);

        // Eligible without an amount gives the Revez box a headline but no estimate, so the order
        // checks below cover a celebration with nothing pending.
        LessonCelebrationContent content = celebrationContent(QVariantMap{{"newScheme", true}, {"status", "eligible"}});
        content.submitted = submitted;
        content.unlockMessage = QStringLiteral("Next story unlocked: frog-pond");
        content.achievements = {"First Lesson", "Speed Reader"};
        content.resultRows = {{"Accuracy", "88%"}, {"Total XP", "1240"}};
        int closes = 0;
        // The callback only counts and does not close the dialog. The dialog and its widgets
        // therefore stay alive for the repeated close attempts further down.
        LessonCelebration *dialog = open(content, [&closes] { ++closes; });

        QCOMPARE(celebrationTexts(dialog, "title"), QStringList{"ZAZ-velous work!"});
        QCOMPARE(celebrationTexts(dialog, "submittedLine"), QStringList{line});
        QCOMPARE(celebrationTexts(dialog, "submittedDetail"), QStringList{detail});
        QCOMPARE(celebrationTexts(dialog, "unlockMessage"), QStringList{"Next story unlocked: frog-pond"});
        // All achievements share one label, joined by bullets, so the expected list has a single
        // entry.
        QCOMPARE(celebrationTexts(dialog, "achievements"), QStringList{QStringLiteral("First Lesson \u2022 Speed Reader")});

        // The picture keeps its place whether or not it is there.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("celebrationPicture"))->height(),
                 LessonCelebration::kPictureHeight);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("revezCoin"))->height(), LessonCelebration::kCoinHeight);
        QVERIFY(dialog->hasCoinPicture());
        QVERIFY(dialog->backdrop()->isVisible());

        // Top to bottom: picture, title, the Revez box, the results, the button.
        const auto top = [dialog](const char *name) {
            // The widgets sit in different parents, so their own y values cannot be compared.
            // Mapping to the dialog gives them one origin. For a repeated name such as "chip", the
            // first match stands for the group.
            const QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(name));
            return widget->mapTo(dialog, QPoint(0, 0)).y();
        };
        QVERIFY(top("celebrationPicture") < top("title"));
        QVERIFY(top("title") < top("submittedLine"));
        QVERIFY(top("submittedDetail") < top("revezBox"));
        QVERIFY(top("revezBox") < top("chip"));
        QVERIFY(top("chip") < top("unlockMessage"));
        QVERIFY(top("achievements") < top("lessonResults"));
        QVERIFY(top("lessonResults") < top("closeButton"));

        // The results open on demand, labels to the left and values to the right.
        auto *rows = dialog->findChild<QWidget *>(QStringLiteral("resultRows"));
        // The rows are built from the start and merely hidden, so only visibility, not the
        // presence of the labels, shows that the toggle works.
        QVERIFY(!rows->isVisible());
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("resultsToggle")), Qt::LeftButton);
        QVERIFY(rows->isVisible());
        QCOMPARE(celebrationTexts(dialog, "resultLabel"), QStringList({"Accuracy", "Total XP"}));
        QCOMPARE(celebrationTexts(dialog, "resultValue"), QStringList({"88%", "1240"}));
        const QList<QLabel *> values = dialog->findChildren<QLabel *>(QStringLiteral("resultValue"));
        QVERIFY(values.first()->alignment() & Qt::AlignRight);

        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QCOMPARE(button->text(), QStringLiteral("Awesome!"));
        QVERIFY(!button->icon().isNull());
        // The button must fill the width apart from 28 pixels on each side, with one pixel of
        // slack. In a viewport 560 pixels wide that means at least 503.
        QVERIFY(button->width() >= dialog->scrollArea()->viewport()->width() - 2 * 28 - 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(closes, 1);
        // The dialog reports the request and leaves the closing to its owner, so it must still be
        // open after the click.
        QVERIFY(dialog->isVisible());
        // Escape is the same close, not a dialog quietly dismissed without it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(closes, 2);
        QVERIFY(dialog->isVisible());
        // The button has the keyboard: Enter and Space answer it.
        QVERIFY(button->isDefault());
        // Focus may arrive only once the window system has activated the dialog, so this check
        // waits and retries.
        QTRY_VERIFY(button->hasFocus());
        // Return is sent to the dialog, which passes it on to its default button. Space is sent to
        // the button itself, because only the focused button would answer it.
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(closes, 3);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(closes, 4);
    }

    // An Afrikaans learner's celebration: its own texts in Afrikaans, answered from the keyboard.
    void afrikaansLearner()
    {
        // Capped together with an amount and pending XP brings up the limit text as a detail, the
        // confirmed label and the estimate in a single dialog, so one test covers their
        // translations.
        LessonCelebrationContent content = celebrationContent(
            QVariantMap{{"newScheme", true}, {"status", "capped"}, {"awardedUnits", 2500}, {"pendingXp", 5}});
        content.afrikaans = true;
        // The rows go in as English text and the dialog translates them. Labels change and so does
        // the unit in "3 days", while "88%" and "1240" must come through untouched.
        content.resultRows = {{"Accuracy", "88%"}, {"Streak", "3 days"}, {"Total XP", "1240"}};
        int closes = 0;
        LessonCelebration *dialog = open(std::move(content), [&closes] { ++closes; });
        QCOMPARE(celebrationTexts(dialog, "title"), QStringList{"ZAZ-wonderlike werk!"});
        QCOMPARE(celebrationTexts(dialog, "submittedLine"), QStringList{"Les ingedien!"});
        QCOMPARE(celebrationTexts(dialog, "submittedDetail"), QStringList{"Jou uitslae is gereed vir jou sentrum."});
        QCOMPARE(celebrationTexts(dialog, "revezDetail"),
                 QStringList{"Jou daaglikse of maandelikse Revez-limiet het gegeld. XP tel steeds."});
        QCOMPARE(celebrationTexts(dialog, "confirmedLabel"), QStringList{"Bevestigde Revez"});
        QCOMPARE(celebrationTexts(dialog, "chip"), (QStringList{"88% akkuraatheid", "+40 bevestigde XP"}));
        auto *pending = dialog->findChild<SectionPendingRewards *>(QStringLiteral("pendingRewards"));
        QVERIFY(pending);
        QCOMPARE(pending->xpChipText(), QStringLiteral("5 XP hangend"));
        auto *toggle = dialog->findChild<QToolButton *>(QStringLiteral("resultsToggle"));
        QCOMPARE(toggle->text(), QStringLiteral("My lesuitslae"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(celebrationTexts(dialog, "resultLabel"), (QStringList{"Akkuraatheid", "Reeks", "Totale XP"}));
        QCOMPARE(celebrationTexts(dialog, "resultValue"), (QStringList{"88%", "3 dae", "1240"}));
        auto *button = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QCOMPARE(button->text(), QStringLiteral("Wonderlik!"));
        // Enter after the results toggle still answers the default button.
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(closes, 1);
    }

    void fitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");

        // The width stops at 560 in a large window. In the small one it is the window less 48
        // pixels: 420 - 48 = 372.
        QTest::newRow("roomy") << QSize(1200, 1400) << 560 << false;
        QTest::newRow("small") << QSize(420, 360) << 372 << true;
    }

    void fitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(bool, scrolls);

        // The dialog takes its size from the parent window, so the resize has to come before
        // open().
        m_window->resize(window);
        LessonCelebrationContent content = celebrationContent(QVariantMap{{"awarded", 3}, {"eligible", true}});
        content.resultRows = {{"Accuracy", "88%"}};
        LessonCelebration *dialog = open(content);
        QCOMPARE(dialog->width(), width);
        QVERIFY(dialog->height() <= window.height());
        // A scroll bar maximum above zero means that the content is taller than the viewport.
        QCOMPARE(dialog->scrollArea()->verticalScrollBar()->maximum() > 0, scrolls);
        // Rounded corners: the corner pixel is cut away, the middle is kept.
        const QRegion sky = dialog->backdrop()->mask();
        QVERIFY(!sky.contains(QPoint(0, 0)));
        // A widget without a mask returns an empty region, which would also pass the corner check.
        // Requiring the centre to be inside rules that out.
        QVERIFY(sky.contains(dialog->backdrop()->rect().center()));
    }

    void confettiPlaysOnce()
    {
        // A run of 40 milliseconds lets the real animation finish quickly within the waiting check
        // below.
        LessonCelebration *dialog = open(celebrationContent(std::nullopt), {}, 40);
        QCOMPARE(dialog->confettiStarts(), 1);
        QVERIFY(dialog->isConfettiRunning());
        QTRY_VERIFY(!dialog->isConfettiRunning());
        QCOMPARE(dialog->confettiProgress(), 1.0);

        // Neither a redraw nor showing it again restarts it.
        dialog->hide();
        dialog->show();
        dialog->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->confettiStarts(), 1);
        QVERIFY(!dialog->isConfettiRunning());
        QCOMPARE(dialog->confettiProgress(), 1.0);
    }

    void confettiPicture()
    {
        // With a run of 100000 milliseconds the animation hardly moves on its own, so the pictures
        // depend on the positions set by hand.
        LessonCelebration *moving = open(celebrationContent(std::nullopt), {}, 100000);
        moving->seekConfettiForTesting(0.5);
        const QImage midway = moving->grab().toImage();
        moving->seekConfettiForTesting(1.0);
        const QImage finished = moving->grab().toImage();
        QVERIFY(midway != finished);

        // Under reduced motion the first picture is already the final one, without confetti.
        ReducedMotion::setForTesting(true);
        // Opened after the override is set, while the first dialog still exists under the same
        // window. Both have the same content and space, so their pictures can be compared.
        LessonCelebration *still = open(celebrationContent(std::nullopt), {}, 100000);
        QCOMPARE(still->confettiProgress(), 1.0);
        QVERIFY(!still->isConfettiRunning());
        QCOMPARE(still->confettiStarts(), 0);
        QCOMPARE(still->size(), moving->size());
        // An exact image match proves that the finished confetti leaves no trace and that the
        // still version differs in nothing else.
        QCOMPARE(still->grab().toImage(), finished);
    }

    void flakesSpreadAndFall()
    {
        // At progress 0 the flake is at its origin: half of the width of 400, so x is 200, and y
        // is 100. It is fully opaque there.
        const LessonCelebration::Flake start = LessonCelebration::confettiFlake(7, 0.0, 400);
        QCOMPARE(start.centre, QPointF(200, 100));
        QCOMPARE(start.opacity, 1.0);
        const LessonCelebration::Flake late = LessonCelebration::confettiFlake(7, 0.5, 400);
        // Flake 7 sits at 7 mod 7 = 0 steps out: 100 × 0.5 away from the centre, 200 × 0.25 lower.
        QVERIFY(qAbs(QLineF(QPointF(200, 150), late.centre).length() - 50) < 1e-6);
        // Opacity falls as progress rises: 1 at the start, 0.5 halfway.
        QCOMPARE(late.opacity, 0.5);
        QCOMPARE(late.turn, 2.399 * 7 + 2);
        // Success, gold and lavender in turn.
        const auto colour = [](int index) { return LessonCelebration::confettiFlake(index, 0.0, 400).colour; };
        QCOMPARE(colour(0), LessonLook::success());
        QCOMPARE(colour(1), LessonLook::revezGold());
        // The third colour is only required to differ from the other two. Index 33 is a multiple
        // of 3, so it must start the cycle again with the colour of index 0.
        QVERIFY(colour(2) != colour(0) && colour(2) != colour(1));
        QCOMPARE(colour(33), colour(0));
    }
};

// The test class is defined in a source file, so the moc output is included after it. Without that
// include the meta-object code for Q_OBJECT would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(LessonCelebrationTest)

#include "lesson_celebration_test.moc"
