/*
 * Feeds lesson maps to HomeLessonCard and checks the texts, play button, spinner, colours and
 * provider row it makes of them. The data tables hold the rules: one maps lesson flags plus stale,
 * busy and a play action to the expected texts, the other maps flags to accent, border and glow.
 * hlcLesson() builds the maps for both. The text test shows the card inside a language scope and
 * really clicks the button, while the colour and provider tests read an unshown card straight
 * after construction. One Preferences object, made before the first test, serves all the language
 * scopes.
 */
#include "test_environment.h"

#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {

using Lesson = std::optional<QVariantMap>;

// A row with this empty text expects no button at all, which differs from a button that is there
// but disabled. The test branches on isEmpty().
const QString kNoButton;

// Sets the named keys to boolean true and leaves the others out, so an unnamed flag is missing
// rather than false. For example {"available"} gives a map with assignmentId "a1" and available
// true, and {} gives the assignmentId alone.
QVariantMap hlcLesson(std::initializer_list<const char *> trueKeys)
{
    QVariantMap lesson{{QStringLiteral("assignmentId"), QStringLiteral("a1")}};
    for (const char *key : trueKeys)
        lesson.insert(QLatin1String(key), true);
    return lesson;
}

} // namespace

// QTest stores column values by meta type, so the optional map is declared as one. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Lesson)

class HomeLessonCardTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and therefore destroyed before it, so the preferences are gone by the
    // time the temporary directory is removed.
    std::unique_ptr<Preferences> m_preferences;

private Q_SLOTS:
    void initTestCase()
    {
        // QTest runs this once before the first test, so the rows of the text test share these
        // preferences in both languages.
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("home-lesson-card.ini")));
    }

    void eachStageShowsItsTextsAndButton_data()
    {
        QTest::addColumn<Lesson>("lesson");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withPlay");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");

        const QString fresh = QStringLiteral("A new adventure from your centre! Ready, set, learn!");
        const QString ready = QStringLiteral("Lesson from your centre · ready for you to play.");
        const QString stale = QStringLiteral("Last saved update · connect to refresh your lesson.");
        const QString sent = QStringLiteral("Your results have been sent to your centre.");
        const QString waiting =
            QStringLiteral("Well done! Your results are saved and waiting to send. Connect to finish submitting.");
        const QString preparing = QStringLiteral("Getting your centre lesson ready…");
        const QString open = QStringLiteral("Open your current lesson from your centre.");

        // Lesson() is an empty optional, not an empty map. The card still shows a headline and a
        // message, but no button.
        QTest::newRow("no record") << Lesson() << false << false << true << "Your centre lesson" << open << kNoButton << false;
        QTest::newRow("new") << Lesson(hlcLesson({"available", "isNew"})) << false << false << true << "New lesson" << fresh
                             << "Play lesson" << true;
        // Staleness swaps the message and disables the button. The headline and the button text
        // stay those of the lesson's stage.
        QTest::newRow("new, stale") << Lesson(hlcLesson({"available", "isNew"})) << true << false << true << "New lesson"
                                    << stale << "Play lesson" << false;
        QTest::newRow("to continue") << Lesson(hlcLesson({"available"})) << false << false << true << "Continue lesson"
                                     << ready << "Continue lesson" << true;
        // With both flags set the busy message wins over the stale one, and the button is
        // disabled.
        QTest::newRow("to continue, busy and stale") << Lesson(hlcLesson({"available"})) << true << true << true << "Continue lesson"
                                           << preparing << "Continue lesson" << false;
        // Without a play action the button stays visible with its normal text but is disabled.
        QTest::newRow("to continue, no action") << Lesson(hlcLesson({"available"})) << false << false << false
                                                << "Continue lesson" << ready << "Continue lesson" << false;
        // Here unavailable only disables the button; headline and message remain those of an
        // available lesson. In the next row, without available, it changes the message and removes
        // the button.
        QTest::newRow("available but unavailable") << Lesson(hlcLesson({"available", "unavailable"})) << false << false << true
                                                   << "Continue lesson" << ready << "Continue lesson" << false;
        QTest::newRow("unavailable") << Lesson(hlcLesson({"unavailable"})) << false << false << true << "Your centre lesson"
                                     << "Connect and refresh to check your lesson." << kNoButton << false;
        // isNew has an effect only together with available; alone it gives the same card as no
        // record.
        QTest::newRow("new but not available") << Lesson(hlcLesson({"isNew"})) << false << false << true
                                               << "Your centre lesson" << open << kNoButton << false;
        // A pending submission hides the button even though the lesson is available.
        QTest::newRow("pending") << Lesson(hlcLesson({"available", "submissionPending"})) << false << false << true
                                 << "Submission pending" << waiting << kNoButton << false;
        // The waiting message also outranks the stale one, unlike in the stages that can be
        // played.
        QTest::newRow("pending, stale") << Lesson(hlcLesson({"submissionPending"})) << true << false << true
                                        << "Submission pending" << waiting << kNoButton << false;
        // completed outranks submissionPending, so the card says sent and not waiting.
        QTest::newRow("done and pending") << Lesson(hlcLesson({"completed", "submissionPending"})) << false << false << true
                                          << "Submitted" << sent << kNoButton << false;
        // completed also outranks available and isNew. Its message does give way to the stale text
        // here and to the busy text in the next row.
        QTest::newRow("done, stale") << Lesson(hlcLesson({"completed", "available", "isNew"})) << true << false << true
                                     << "Submitted" << stale << kNoButton << false;
        QTest::newRow("done, busy") << Lesson(hlcLesson({"completed"})) << false << true << true << "Submitted" << preparing
                                    << kNoButton << false;
        // The literals become strings and the ones integers, and QVariant could convert them all
        // to true. The card must accept only real booleans, so this map has to give the same card
        // as one with no flags.
        QVariantMap loose{{"completed", "true"}, {"submissionPending", 1},   {"available", QStringLiteral("true")},
                          {"isNew", 1},          {"unavailable", "true"}};
        QTest::newRow("text and numbers are not true") << Lesson(loose) << false << false << true << "Your centre lesson"
                                                       << open << kNoButton << false;
    }

    // The same texts in both app languages; a tap plays only while the button is enabled.
    void eachStageShowsItsTextsAndButton()
    {
        QFETCH(Lesson, lesson);
        QFETCH(bool, stale);
        QFETCH(bool, busy);
        QFETCH(bool, withPlay);
        QFETCH(QString, headline);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QFETCH(bool, enabled);

        // The expected texts are the same for both languages, so a text that changed with the
        // selected language would fail the second round.
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
            auto *host = new QWidget;
            new QVBoxLayout(host);
            KestrovaLanguageScope scope(host, nullptr, m_preferences.get());
            // The language is selected before the card is built, so the card is created with it
            // already in force.
            KestrovaLanguageScope::select(host, language);
            int plays = 0;
            // Stays an empty std::function when the row has no action; that emptiness is what the
            // card sees as having nothing to play.
            std::function<void()> play;
            if (withPlay)
                play = [&plays] { ++plays; };
            auto *card = new HomeLessonCard(lesson, play, stale, busy, std::nullopt, host);
            host->layout()->addWidget(card);
            scope.show();
            // The visibility check and the mouse click below need a window that is really on
            // screen.
            QVERIFY(QTest::qWaitForWindowExposed(&scope));

            QCOMPARE(card->objectName(), QStringLiteral("kid-home-lesson"));
            QCOMPARE(card->headline(), headline);
            QCOMPARE(card->message(), message);
            QCOMPARE(card->accessibleName(), headline + QStringLiteral(". ") + message);
            QPushButton *shown = card->findChild<QPushButton *>(QStringLiteral("kid-home-lesson-play"));
            // In rows without a button both sides are null, so this also checks that playButton()
            // is null then.
            QCOMPARE(shown, card->playButton());
            if (button.isEmpty()) {
                QVERIFY(!shown);
                // The remaining checks need a button, so the loop goes on with the next language
                // instead of leaving the test.
                continue;
            }
            QVERIFY(shown && shown->isVisible());
            QCOMPARE(shown->text(), button);
            QCOMPARE(shown->isEnabled(), enabled);
            // While busy a turning spinner stands where the play icon was.
            QCOMPARE(card->showsSpinner(), busy);
            auto *spinner = shown->findChild<QVariantAnimation *>(QStringLiteral("kid-home-lesson-spinner"));
            QCOMPARE(spinner != nullptr, busy);
            if (spinner)
                QCOMPARE(spinner->state(), QAbstractAnimation::Running);
            QTest::mouseClick(shown, Qt::LeftButton);
            // Qt delivers no click to a disabled button, so plays stays 0 there. An enabled button
            // must call the action exactly once.
            QCOMPARE(plays, enabled ? 1 : 0);
        }
    }

    void theColoursTellTheStage_data()
    {
        QTest::addColumn<QVariantMap>("lesson");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<int>("border");
        QTest::addColumn<bool>("glows");
        // fromRgba() keeps the alpha part of the constant, which the QColor constructor taking a
        // QRgb would drop, and QColor comparison includes alpha.
        const QColor cyan = QColor::fromRgba(HomeLessonCard::kOpenAccent);
        const QColor grey = QColor::fromRgba(HomeLessonCard::kSettledAccent);
        QTest::newRow("new") << hlcLesson({"available", "isNew"}) << cyan << 2 << true;
        QTest::newRow("to continue") << hlcLesson({"available"}) << cyan << 1 << false;
        QTest::newRow("nothing to play") << hlcLesson({}) << cyan << 1 << false;
        // Pending beats isNew for the colours too: grey, the thin border and no glow. The next row
        // shows the same for a completed lesson that is still marked new.
        QTest::newRow("pending") << hlcLesson({"submissionPending", "isNew"}) << grey << 1 << false;
        QTest::newRow("done") << hlcLesson({"completed", "available", "isNew"}) << grey << 1 << false;
    }

    void theColoursTellTheStage()
    {
        QFETCH(QVariantMap, lesson);
        QFETCH(QColor, accent);
        QFETCH(int, border);
        QFETCH(bool, glows);
        LearningProviderIdentity provider;
        provider.tenantId = QStringLiteral("north-side");
        provider.centreName = QStringLiteral("Hill Centre");
        HomeLessonCard card(lesson, [] {}, false, false, provider);
        QCOMPARE(card.accent(), accent);
        QCOMPARE(card.borderWidth(), border);
        // The effect exists only while the card glows, so a missing effect is itself the expected
        // result in the other rows.
        QCOMPARE(card.graphicsEffect() != nullptr, glows);
        if (glows)
            QCOMPARE(qobject_cast<QGraphicsDropShadowEffect *>(card.graphicsEffect())->color(), accent);
        // The provider's mark, then its centre in the accent.
        auto *mark = card.findChild<LearningProviderMark *>(QStringLiteral("kid-home-lesson-provider"));
        QVERIFY(mark);
        QCOMPARE(mark->isLit(), glows);
        auto *centre = card.findChild<QLabel *>(QStringLiteral("kid-home-lesson-centre"));
        QVERIFY(centre);
        QCOMPARE(centre->text(), QStringLiteral("Hill Centre"));
        QCOMPARE(centre->palette().color(QPalette::WindowText), accent);
        // With a provider the centre's name stands between the two texts. The "new" row gives "New
        // lesson. Hill Centre. A new adventure from your centre! Ready, set, learn!"
        QCOMPARE(card.accessibleName(), card.headline() + QStringLiteral(". Hill Centre. ") + card.message());
    }

    void withoutACentreNameTheProviderIsYourCentre()
    {
        LearningProviderIdentity provider;
        provider.tenantId = QStringLiteral("north-side");
        // Two spaces: a name made of blanks counts as missing, so the label must fall back to
        // "Your centre" rather than show an empty line.
        provider.centreName = QStringLiteral("  ");
        HomeLessonCard card(hlcLesson({"available"}), {}, false, false, provider);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("kid-home-lesson-centre"))->text(), QStringLiteral("Your centre"));
        // With no provider passed, the card leaves out both the centre label and the mark instead
        // of using the fallback text.
        HomeLessonCard plain(hlcLesson({"available"}), {}, false, false);
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("kid-home-lesson-centre")));
        QVERIFY(!plain.findChild<LearningProviderMark *>());
    }
};

KESTROVA_WIDGET_TEST_MAIN(HomeLessonCardTest)
#include "home_lesson_card_test.moc"
