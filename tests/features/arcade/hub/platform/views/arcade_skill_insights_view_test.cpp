/*
 * Shows the skill insights view with hand-made reports and checks its texts, buttons and column
 * layout. Most tests take the empty report, change one section, put it back with withSection() and
 * pass the result to show(). That helper wraps the view in a language scope and turns each
 * callback into a string in m_calls, so a click can be checked as text. The layout test builds its
 * own view, since it must set the text scale before showing it. The scope is dropped after each
 * test.
 */
#include "../services/insight_snapshots.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"
#include "features/arcade/hub/platform/views/arcade_skill_insights.h"
#include "core/kestrova_application.h"
#include "kit/ui/text_scale.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace {

// Even without any rounds the report holds its seven sections, with the games, checks and packs
// that they offer. Tests read expected ids from a second empty report for that reason.
ArcadeSkillInsightsReport emptyReport()
{
    return ArcadeSkillInsightsService::report(ArcadeInsightScope(QStringLiteral("scope"), insight_snapshots::kPlayer),
                                              insight_snapshots::snapshot({}, {}));
}

// Stands for one measured game. No change value means no trend line, and fixed set to false makes
// the rounds adaptive, which also changes the wording of the rounds line.
ArcadeActivityEvidence entry(double accuracy, std::optional<double> change, bool fixed = true)
{
    ArcadeActivityEvidence evidence;
    evidence.game = *ArcadeGameRepository::byId(QStringLiteral("meteor_maths"));
    evidence.matchingRounds = 6;
    evidence.step = 3;
    // There is one session id against six matching rounds; the expected line says 6, so the count
    // shown comes from matchingRounds and not from this list.
    evidence.sessionIds = {QStringLiteral("r1")};
    // Late in the evening in UTC on purpose, so that the local date differs from the UTC date in
    // the time zone set by initTestCase.
    evidence.lastPlayed = practice_rounds::moment("2025-03-04T23:30:00Z");
    evidence.language = QStringLiteral("en");
    evidence.accuracy = accuracy;
    evidence.fixedDifficulty = fixed;
    evidence.change = change;
    return evidence;
}

// The empty report with one section replaced.
ArcadeSkillInsightsReport withSection(const ArcadeSectionInsight &section)
{
    // A copy, so replacing an entry leaves the report it came from untouched.
    QList<ArcadeSectionInsight> sections = emptyReport().sections();
    // The enum value serves as the index, so the list must stay in enum order. The tests rely on
    // the same order when they take maths with at(1).
    sections[qsizetype(section.section)] = section;
    // The 4 is the number of saved checks. It comes back in the Afrikaans test as the figure in
    // the saved-checks line.
    return ArcadeSkillInsightsReport(sections, 4);
}

QStringList textsNamed(const QWidget *root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>(name)) {
        // isVisibleTo() asks whether the label would show once its window does, so a label hidden
        // itself or by a parent is left out.
        if (label->isVisibleTo(root->window()))
            found.append(label->text());
    }
    return found;
}

// Returns the first button that is not hidden, or nullptr. A hidden button counts as missing,
// which the child and adult checks depend on.
QAbstractButton *buttonNamed(const QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>(name)) {
        if (button->isVisibleTo(root->window()))
            return button;
    }
    return nullptr;
}

} // namespace

class ArcadeSkillInsightsViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArcadeInterfaceLanguage> m_scope;
    // Holds one entry per callback in the order they fired, with a prefix naming the callback, so
    // a single comparison checks kind, game and order. init() empties it before each test.
    QStringList m_calls;

    // The default width of 900 gives two columns at normal text scale. The height of 3000 leaves
    // room for the sections below one another, so buttons further down can be clicked.
    ArcadeSkillInsights *show(ArcadeSkillInsightsReport report, bool adult = false, int width = 900,
                              const QString &language = QStringLiteral("en"))
    {
        ArcadeSkillInsights::Actions actions;
        actions.onPlayGame = [this](const ArcadeGameDefinition &game) { m_calls.append(QStringLiteral("play:") + game.id); };
        actions.onOpenCheck = [this](const ArcadeGameDefinition &check) { m_calls.append(QStringLiteral("check:") + check.id); };
        actions.onOpenPack = [this](const SkillPackDefinition &pack) { m_calls.append(QStringLiteral("pack:") + pack.id); };
        // The adult callbacks below are set even when this is false. A button missing for a child
        // is therefore due to this flag and not to a missing callback.
        actions.adultView = adult;
        actions.onAddMission = [this](const ArcadeGameDefinition &game) { m_calls.append(QStringLiteral("mission:") + game.id); };
        actions.onProfessionalSupport = [this] { m_calls.append(QStringLiteral("support")); };
        auto *view = new ArcadeSkillInsights(std::move(report), std::move(actions));
        m_scope = std::make_unique<ArcadeInterfaceLanguage>(language, view);
        m_scope->resize(width, 3000);
        m_scope->show();
        // Lets pending layout and show events run, so that callers can click and measure at once.
        QCoreApplication::processEvents();
        return view;
    }

    // Gives nullptr for an unknown section name.
    QWidget *panel(ArcadeSkillInsights *view, const QString &section)
    {
        return view->findChild<QWidget *>(QStringLiteral("arcade-insight-") + section);
    }

private Q_SLOTS:
    // The last-played line shows a local date, so the zone is fixed once for the run and the
    // result does not depend on the machine.
    void initTestCase() { insight_snapshots::fixTimeZone(); }
    void init() { m_calls.clear(); }
    void cleanup() { m_scope.reset(); }

    void anEmptyReportShowsEverySection()
    {
        ArcadeSkillInsights *view = show(emptyReport());
        // The count rules out an extra section, which the loop over the names below would not
        // notice.
        QCOMPARE(view->sectionPanels().size(), 7);
        for (const QString &name : {QStringLiteral("language"), QStringLiteral("maths"), QStringLiteral("visual"),
                                    QStringLiteral("auditory"), QStringLiteral("memory"), QStringLiteral("attention"),
                                    QStringLiteral("reasoning")}) {
            QWidget *section = panel(view, name);
            QVERIFY2(section, qPrintable(name));
            QCOMPARE(textsNamed(section, QStringLiteral("insight-status")), QStringList{QStringLiteral("More evidence needed")});
            QCOMPARE(textsNamed(section, QStringLiteral("insight-detail")),
                     QStringList{QStringLiteral("Play a few more matching rounds before drawing conclusions. No skill rating yet.")});
            QCOMPARE(textsNamed(section, QStringLiteral("insight-no-rounds")),
                     QStringList{QStringLiteral("No measured rounds in this area yet.")});
        }
        QCOMPARE(textsNamed(view, QStringLiteral("insights-title")), QStringList{QStringLiteral("Skills through play")});
        // The empty snapshot has no saved checks, and the line is still shown with a zero.
        QCOMPARE(textsNamed(view, QStringLiteral("insights-saved-checks")), QStringList{QStringLiteral("0 saved Skill Checks")});
        QCOMPARE(panel(view, QStringLiteral("language"))->findChild<QLabel *>(QStringLiteral("insight-icon"))->property("icon"),
                 QVariant(QStringLiteral("open book")));

        // The first game, check and pack of a section are offered.
        QTest::mouseClick(buttonNamed(panel(view, QStringLiteral("language")), QStringLiteral("insight-play")), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(panel(view, QStringLiteral("language")), QStringLiteral("insight-check")), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(panel(view, QStringLiteral("language")), QStringLiteral("insight-pack")), Qt::LeftButton);
        // The game and check ids are read from a fresh report, so a reordered catalogue does not
        // break the test. The pack id is written out, which ties the first language pack to
        // reading_booster.
        const ArcadeSectionInsight language = emptyReport().sections().constFirst();
        QCOMPARE(m_calls, (QStringList{QStringLiteral("play:") + language.games.constFirst().id,
                                       QStringLiteral("check:") + language.checks.constFirst().id,
                                       QStringLiteral("pack:reading_booster")}));
    }

    void evidenceLines_data()
    {
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("accuracyLine");
        QTest::addColumn<QString>("trendLine");
        // 0.875 is 87.5 percent and shows as 88; a change of 0.04 becomes 4 points with an
        // explicit plus sign.
        QTest::newRow("+0.04") << 0.875 << 0.04 << QStringLiteral("88% game accuracy")
                               << QStringLiteral("+4 points across matching rounds");
        QTest::newRow("-0.12") << 0.5 << -0.12 << QStringLiteral("50% game accuracy")
                               << QStringLiteral("-12 points across matching rounds");
        // 0.125 is 12.5 percent. The expected 13 tells rounding half up from rounding to the even
        // neighbour, which would give 12. The value is exact in binary, so it is a true tie. A
        // change of zero still gets a trend line, with a plus sign.
        QTest::newRow("0") << 0.125 << 0.0 << QStringLiteral("13% game accuracy")
                           << QStringLiteral("+0 points across matching rounds");
    }

    void evidenceLines()
    {
        QFETCH(double, accuracy);
        QFETCH(double, change);
        QFETCH(QString, accuracyLine);
        QFETCH(QString, trendLine);
        ArcadeSectionInsight maths = emptyReport().sections().at(1);
        // The status is set by hand and not worked out from the evidence, so this test covers only
        // how the view shows what it is given.
        maths.status = ArcadeInsightStatus::buildingEvidence;
        maths.evidence = {entry(accuracy, change)};
        ArcadeSkillInsights *view = show(withSection(maths));
        QWidget *section = panel(view, QStringLiteral("maths"));
        QCOMPARE(textsNamed(section, QStringLiteral("insight-status")), QStringList{QStringLiteral("Building evidence")});
        QVERIFY(textsNamed(section, QStringLiteral("insight-no-rounds")).isEmpty());
        QCOMPARE(textsNamed(section, QStringLiteral("insight-game")), QStringList{QStringLiteral("Meteor Maths")});
        QCOMPARE(textsNamed(section, QStringLiteral("insight-accuracy")), QStringList{accuracyLine});
        // The step and the language code from entry() follow the round count here, as the
        // difficulty is fixed.
        QCOMPARE(textsNamed(section, QStringLiteral("insight-rounds")),
                 QStringList{QStringLiteral("6 matching rounds · step 3 · EN")});
        // 23:30 UTC is the next day here.
        QCOMPARE(textsNamed(section, QStringLiteral("insight-last-played")), QStringList{QStringLiteral("Last played 2025-03-05")});
        QCOMPARE(textsNamed(section, QStringLiteral("insight-trend")), QStringList{trendLine});
    }

    void anAdaptiveEntryShowsNoTrend()
    {
        ArcadeSectionInsight maths = emptyReport().sections().at(1);
        // No change value and no fixed difficulty. The evidence still holds step 3, but the
        // adaptive line does not name it.
        maths.evidence = {entry(0.6, std::nullopt, false)};
        QWidget *section = panel(show(withSection(maths)), QStringLiteral("maths"));
        QCOMPARE(textsNamed(section, QStringLiteral("insight-rounds")),
                 QStringList{QStringLiteral("6 adaptive rounds · latest round shown · EN")});
        QVERIFY(textsNamed(section, QStringLiteral("insight-trend")).isEmpty());
    }

    void adultsGetTheirActionsOnlyAsAdults_data()
    {
        QTest::addColumn<bool>("adult");
        QTest::newRow("child") << false;
        QTest::newRow("adult") << true;
    }

    void adultsGetTheirActionsOnlyAsAdults()
    {
        QFETCH(bool, adult);
        ArcadeSectionInsight language = emptyReport().sections().constFirst();
        // Only the language section is raised to this status; maths keeps the one from the empty
        // report and serves as the counterexample below.
        language.status = ArcadeInsightStatus::needsAttention;
        ArcadeSkillInsights *view = show(withSection(language), adult);
        QWidget *section = panel(view, QStringLiteral("language"));
        QCOMPARE(textsNamed(section, QStringLiteral("insight-status")), QStringList{QStringLiteral("Needs attention")});
        QCOMPARE(buttonNamed(section, QStringLiteral("insight-add-mission")) != nullptr, adult);
        QCOMPARE(buttonNamed(section, QStringLiteral("insight-professional-support")) != nullptr, adult);
        // The provider bridge belongs to the view as a whole, so it is looked up there and not in
        // the section.
        QCOMPARE(view->findChild<QWidget *>(QStringLiteral("insights-provider-bridge")) != nullptr, adult);
        // Professional support only where attention is needed.
        QVERIFY(!buttonNamed(panel(view, QStringLiteral("maths")), QStringLiteral("insight-professional-support")));
        // A child has no such buttons to click, so that row ends with the checks above.
        if (adult) {
            QTest::mouseClick(buttonNamed(section, QStringLiteral("insight-add-mission")), Qt::LeftButton);
            QTest::mouseClick(buttonNamed(section, QStringLiteral("insight-professional-support")), Qt::LeftButton);
            QCOMPARE(m_calls, (QStringList{QStringLiteral("mission:") + language.games.constFirst().id,
                                           QStringLiteral("support")}));
        }
    }

    void aSectionWithNothingToOfferHasNoActions()
    {
        ArcadeSectionInsight reasoning = emptyReport().sections().constLast();
        // All three lists are emptied, because any one of them might still give the section
        // something to offer.
        reasoning.games.clear();
        reasoning.checks.clear();
        reasoning.skillPacks.clear();
        // Shown as an adult, so the section stays without actions even where a mission button
        // could otherwise appear.
        ArcadeSkillInsights *view = show(withSection(reasoning), true);
        QWidget *section = panel(view, QStringLiteral("reasoning"));
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("insight-actions")));
        // An unchanged section keeps its row of actions, which shows that the missing one is due
        // to the emptied lists.
        QVERIFY(panel(view, QStringLiteral("maths"))->findChild<QWidget *>(QStringLiteral("insight-actions")));
    }

    void columnsFollowWidthAndTextScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        // The first two rows stand on either side of the width limit: 739 gives one column and 740
        // gives two.
        QTest::newRow("739 wide") << 739 << 1.0 << 1;
        QTest::newRow("740 wide") << 740 << 1.0 << 2;
        // At 900 the width alone would allow two columns, so only the text scale can decide: 1.39
        // keeps two and 1.4 falls back to one.
        QTest::newRow("scale 1.39") << 900 << 1.39 << 2;
        QTest::newRow("scale 1.4") << 900 << 1.4 << 1;
    }

    void columnsFollowWidthAndTextScale()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        // show() is not used because the scale has to be on the view before it is laid out. No
        // callbacks are set, as nothing is clicked.
        ArcadeSkillInsights::Actions none;
        auto *view = new ArcadeSkillInsights(emptyReport(), none);
        setTextScaleFactor(view, scale);
        m_scope = std::make_unique<ArcadeInterfaceLanguage>(QStringLiteral("en"), view);
        m_scope->resize(width, 3000);
        m_scope->show();
        QCoreApplication::processEvents();
        QCOMPARE(view->width(), width);
        QCOMPARE(view->columns(), columns);
        const QList<QWidget *> &panels = view->sectionPanels();
        // Two columns share the width left after one 12 pixel gap: at 740 that is (740 - 12) / 2 =
        // 364 each. With one column the gap term is zero and the panel is as wide as the view.
        QCOMPARE(panels.at(0)->width(), (width - 12 * (columns - 1)) / columns);
        // The first two panels have the same top edge only when they stand side by side.
        QTRY_COMPARE(panels.at(1)->geometry().top() == panels.at(0)->geometry().top(), columns == 2);
        // QRect::right() is left + width - 1, hence the extra 1. At 740 the first panel ends at
        // 363 and the second begins at 376, and 376 - 363 - 1 = 12.
        if (columns == 2)
            QCOMPARE(panels.at(1)->geometry().left() - panels.at(0)->geometry().right() - 1, 12);
    }

    void afrikaansTextsComeFromTheTable()
    {
        ArcadeSectionInsight language = emptyReport().sections().constFirst();
        language.status = ArcadeInsightStatus::needsAttention;
        ArcadeSkillInsights *view = show(withSection(language), true, 900, QStringLiteral("af"));
        QCOMPARE(textsNamed(view, QStringLiteral("insights-title")), QStringList{QStringLiteral("Vaardighede deur speel")});
        QCOMPARE(textsNamed(view, QStringLiteral("insights-saved-checks")),
                 QStringList{QStringLiteral("4 gestoorde vaardigheidstoetse")});
        QWidget *section = panel(view, QStringLiteral("language"));
        QCOMPARE(textsNamed(section, QStringLiteral("insight-status")), QStringList{QStringLiteral("Benodig aandag")});
        // The untouched maths section is checked too, so both statuses are seen in translation.
        QCOMPARE(textsNamed(panel(view, QStringLiteral("maths")), QStringLiteral("insight-status")),
                 QStringList{QStringLiteral("Meer bewyse nodig")});
        QCOMPARE(buttonNamed(section, QStringLiteral("insight-play"))->text(), QStringLiteral("Oefen verder"));
        QCOMPARE(buttonNamed(section, QStringLiteral("insight-professional-support"))->text(),
                 QStringLiteral("Bespreek professionele ondersteuning"));

        // Switching the scope's language rebuilds the texts.
        m_scope->setCode(QStringLiteral("en"));
        // The same view is asked again, so the text must change in place; it is polled because the
        // rebuild may come with a later event.
        QTRY_COMPARE(textsNamed(view, QStringLiteral("insights-title")), QStringList{QStringLiteral("Skills through play")});
    }

    void howToReadThisOpensAndCloses()
    {
        ArcadeSkillInsights *view = show(emptyReport());
        QAbstractButton *help = buttonNamed(view, QStringLiteral("insights-help"));
        QCOMPARE(help->text(), QStringLiteral("How to read this"));
        QTest::mouseClick(help, Qt::LeftButton);
        // The dialog is found below the view, so it is the view's own child and not a separate
        // window without a parent.
        auto *dialog = view->findChild<QDialog *>(QStringLiteral("insights-help-dialog"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("How to read this"));
        // Only the opening sentence is fixed; the text after it may change without breaking the
        // test.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("insights-help-body"))
                    ->text()
                    .startsWith(QStringLiteral("Compare the same game, language, content and difficulty.")));
        QAbstractButton *close = dialog->findChild<QAbstractButton *>(QStringLiteral("insights-help-close"));
        QCOMPARE(close->text(), QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        // Being hidden is not enough here: findChild() would still return a closed dialog, so it
        // has to be deleted or detached from the view.
        QTRY_VERIFY(!view->findChild<QDialog *>(QStringLiteral("insights-help-dialog")));
    }
};

// The moc output of this source is included after the macro, as the test class is declared here
// and not in a header.
KESTROVA_WIDGET_TEST_MAIN(ArcadeSkillInsightsViewTest)
#include "arcade_skill_insights_view_test.moc"
