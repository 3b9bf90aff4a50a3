/*
 * Puts the widgets that frame an evaluation through their paces: the student header, the path
 * banner, the navigation button, the help tips and the assistant overlay. Sessions are built in
 * memory and handed to the widgets through constructors and setSession, and the results are read
 * back from child widgets found by object name. The same widget objects are reused across language
 * and path changes, so a redraw that leaves old text behind shows up. The help part goes further
 * and follows a selected action through its dialog until the asynchronous result completes.
 */
#include "await_task.h"
#include "test_environment.h"

#include "features/assessments/evaluation/screens/evaluation_journey_widgets.h"
#include "features/players/identity/player_portrait.h"
#include "features/help/support/zida_help_launcher.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/text_scale.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The student id "kid-9" matters as much as the name: with an empty name the header shows that id
// instead.
EvaluationSession headerSession(AppLanguage language, const QString &name = QStringLiteral("Ana Smit"))
{
    return EvaluationSession::initial(QStringLiteral("h-1"), QStringLiteral("kid-9"), 3, name, language);
}

// A label that is absent gives a marker text such as "<missing pathChip>", so the comparison fails
// with the name in its message instead of dereferencing null.
QString headerLabel(const QWidget &widget, const char *name)
{
    const auto *label = widget.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

} // namespace

class EvaluationJourneyHeaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerAndBannerInTheSessionsLanguage()
    {
        const EvaluationSession session = headerSession(AppLanguage::af);
        StudentHeaderCard card(session, std::nullopt);
        QCOMPARE(headerLabel(card, "studentName"), QStringLiteral("Ana Smit"));
        QCOMPARE(headerLabel(card, "languageChip"), QStringLiteral("Taal: Afrikaans"));
        QCOMPARE(headerLabel(card, "gradeChip"), QStringLiteral("Graad: 3"));
        QCOMPARE(headerLabel(card, "pathChip"), QStringLiteral("Roete: Wetenskaplik"));
        // Plain text keeps a name containing markup from being rendered as rich text by the label.
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("studentName"))->textFormat(), Qt::PlainText);
        QCOMPARE(card.portrait()->picturePath(), resolveStudentAvatarAsset(std::nullopt));

        PathIndicatorBanner banner(session);
        QCOMPARE(headerLabel(banner, "pathText"), QStringLiteral("Wetenskaplike evaluasieroete geaktiveer"));
        // Taken before setSession, because the banner's colour changes along with the path.
        const QColor teal = banner.colour();
        banner.setSession(session.copyWith({.path = EvaluationPath::basicSkills}));
        QCOMPARE(headerLabel(banner, "pathText"), QStringLiteral("Basiese Vaardighede-roete geaktiveer"));
        QVERIFY(banner.colour() != teal);
        // Its words read on its tint over the page of the dashboard's look of the day (dark here).
        const QRegularExpression wordsRule(QStringLiteral("QLabel \\{ color: (#[0-9a-f]{6}); \\}"));
        // The colour of the words is available here just through the style sheet, so the pattern
        // depends on its exact spacing and on six lowercase hex digits. The sheet is printed if
        // the match fails.
        const QRegularExpressionMatch words = wordsRule.match(banner.styleSheet());
        QVERIFY2(words.hasMatch(), qPrintable(banner.styleSheet()));
        const DashboardPalette &look = DashboardPalette::forMode(DashboardViewModeController::instance().state());
        QColor tint = banner.colour();
        tint.setAlphaF(0.12f);
        // Contrast has to be measured between opaque colours, so the layers are flattened from the
        // bottom up: surface over background, then the 12 % tint over that. The classic look
        // starts from plain white instead.
        const QColor ground = compositeOver(tint, look.isClassic() ? QColor(Qt::white) : compositeOver(look.surface, look.background));
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        QVERIFY(contrastRatio(QColor(words.captured(1)), ground) >= 4.5);

        // Card and banner each hold their own session, so the earlier change to the banner has not
        // reached the card. A caller has to update both.
        card.setSession(session.copyWith({.path = EvaluationPath::basicSkills}), std::nullopt);
        QCOMPARE(headerLabel(card, "pathChip"), QStringLiteral("Roete: Basiese Vaardighede"));

        // A fresh session starts on the scientific path again, which also checks the way back from
        // basic skills.
        const EvaluationSession english = headerSession(AppLanguage::en, QString());
        card.setSession(english, QVariantMap{{"avatar", "/etc/passwd"}});
        QCOMPARE(headerLabel(card, "studentName"), QStringLiteral("kid-9"));
        QCOMPARE(headerLabel(card, "languageChip"), QStringLiteral("Language: English"));
        QCOMPARE(headerLabel(card, "pathChip"), QStringLiteral("Path: Scientific"));
        banner.setSession(english);
        QCOMPARE(headerLabel(banner, "pathText"), QStringLiteral("Scientific evaluation path activated"));
        // A path is never read: the portrait falls back to the initial.
        QVERIFY(card.portrait()->showsFallback());
    }

    void fadedNavButtonIgnoresClicks()
    {
        // Declared before the button, so the counter outlives the callback that refers to it.
        int calls = 0;
        JourneyNavButton previous(QStringLiteral("Previous section"), QIcon(), {}, true);
        previous.show();
        QTest::mouseClick(&previous, Qt::LeftButton);
        // Space is tried as well as the mouse, since a button can be activated from the keyboard
        // without any click.
        QTest::keyClick(&previous, Qt::Key_Space);
        QVERIFY(!previous.hasAction());
        previous.setAction([&calls] { ++calls; });
        QTest::mouseClick(&previous, Qt::LeftButton);
        QCOMPARE(calls, 1);
        // An empty action takes the button back to its inert state, so the count stays at 1 after
        // the next click.
        previous.setAction({});
        QTest::mouseClick(&previous, Qt::LeftButton);
        QCOMPARE(calls, 1);
    }

    // The description belongs to the second help entry and the tip to the third. Changing the
    // order of the entries therefore breaks these rows even if the texts stay the same.
    void helpEntriesOpenTips_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("close");
        QTest::newRow("English") << "en"
                                 << QStringList{"Evaluation Journey", "Section Navigation", "Student Header", "What Happens Next"}
                                 << "Understand how to move through the sections and use the progress bar."
                                 << "The student header keeps the therapist anchored to the correct student, grade, and "
                                    "evaluation path while entering the assessment data."
                                 << "Close";
        QTest::newRow("Afrikaans") << "af"
                                   << QStringList{"Evaluasie Reis", "Navigasie deur afdelings", "Leerderopskrif", "Wat gebeur volgende"}
                                   << "Verstaan hoe om deur die afdelings te beweeg en die vorderingsbalk te gebruik."
                                   << "Die leerderopskrif hou die terapeut by die regte leerder, graad en evaluasieroete terwyl "
                                      "die assesseringsdata ingevoer word."
                                   << "Maak toe";
    }

    void helpEntriesOpenTips()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, titles);
        QFETCH(QString, description);
        QFETCH(QString, tip);
        QFETCH(QString, close);
        QWidget host;
        host.resize(600, 600);
        host.show();
        const QList<YarlaScreenHelpAction> actions = evaluationJourneyHelpActions(&host, KestrovaCopy(language));
        QStringList shownTitles;
        for (const YarlaScreenHelpAction &action : actions) {
            shownTitles.append(action.title);
            QVERIFY(action.keywords.isEmpty());
        }
        QCOMPARE(shownTitles, titles);
        QCOMPARE(actions.at(1).description, description);

        SharedResult<> done;
        // Selecting an entry starts a task that stays pending while its tip is open; done records
        // when it finishes. The dialog is looked up at once below, so it has to be open by the
        // time the task first suspends.
        feedSharedResult<void>(actions.at(2).onSelected(&host), done);
        auto *dialog = host.findChild<QDialog *>(QStringLiteral("evaluationJourneyTip"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(headerLabel(*dialog, "tipText"), tip);
        QVERIFY(!done.isDone());
        auto *closing = dialog->findChild<QPushButton *>(QStringLiteral("tipClose"));
        QCOMPARE(closing->text(), close);
        QTest::mouseClick(closing, Qt::LeftButton);
        // Completion may arrive in a later turn of the event loop, so the loop is spun for up to
        // five seconds.
        QVERIFY(detail::spinUntil([&] { return done.isDone(); }, 5000));
    }

    void assistantButtonClearsTheNavigation()
    {
        for (const double scale : {1.0, 2.0}) {
            QWidget root;
            // The scale is set before the overlay is built and laid out, so its first placement
            // already uses it.
            setTextScaleFactor(&root, scale);
            auto *view = new QWidget(&root);
            YarlaAssistantOverlay *overlay = evaluationJourneyAssistant(view, evaluationJourneyHelpActions(view), &root);
            overlay->resize(800, 600);
            root.resize(800, 600);
            root.show();
            const QWidget *button = overlay->launcher();
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1: in a width
            // of 800, a right edge at 779 leaves 800 - 779 - 1 = 20.
            QCOMPARE(overlay->width() - button->geometry().right() - 1, 20);
            // The bottom gap grows with the text scale, from 136 to 176 at double size, to stay
            // clear of the navigation below. In a height of 600 the button's last row is thus 463
            // or 423.
            QCOMPARE(overlay->height() - button->geometry().bottom() - 1, scale == 1.0 ? 136 : 176);
            QCOMPARE(overlay->summary().title, QStringLiteral("Evaluation Journey"));
            QCOMPARE(overlay->summary().description,
                     QStringLiteral("This screen guides therapists through the full student evaluation step by step."));
            QCOMPARE(overlay->actions().size(), 4);
        }
        // In the evaluation's language.
        auto *view = new QWidget;
        QWidget root;
        // Parenting hands the view to root, which deletes it on leaving the scope.
        view->setParent(&root);
        YarlaAssistantOverlay *overlay = evaluationJourneyAssistant(view, {}, &root, nullptr, KestrovaCopy(QStringLiteral("af")));
        QCOMPARE(overlay->summary().title, QStringLiteral("Evaluasie Reis"));
        QCOMPARE(overlay->summary().description,
                 QStringLiteral("Hierdie skerm lei terapeute stap vir stap deur die volledige evaluasie van die leerder."));
    }
};

// Q_OBJECT is used inside a .cpp, so the generated moc source has to be included after the class
// for its meta-object to be defined.
KESTROVA_WIDGET_TEST_MAIN(EvaluationJourneyHeaderTest)
#include "evaluation_journey_header_test.moc"
