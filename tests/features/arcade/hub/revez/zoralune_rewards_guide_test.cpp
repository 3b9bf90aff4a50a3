/*
 * Checks the rewards guide at several levels: the controller that holds the page and the step of
 * an example wallet, the widget that shows both, the dialog around the widget, and the English and
 * Afrikaans texts. Chips choose one of three pages, while the earn, spend and reset buttons move
 * the wallet through a fixed cycle, and a change of page keeps the step. Layout and language
 * changes may need the event loop, so tests wait with QTRY checks for the first effect and compare
 * directly afterwards. The wallet amounts also stand inside the translated sentences, so numbers
 * and texts have to change together.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/rewards_copy.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// Reads the name that assistive technology would be given for the widget.
QString guideTestAccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    // Without an accessible interface the result is an empty string, so a caller's contains()
    // check fails instead of dereferencing null.
    return face ? face->text(QAccessible::Name) : QString();
}

// Collects the texts of labels and buttons at any depth below the root, but not of the root
// itself. Visibility plays no part, so pages that aren't current and guides that were never shown
// can be searched too.
QStringList guideTestShownTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        texts.append(label->text());
    // A button's text doubles the ampersand so that Qt draws it instead of underlining a shortcut
    // letter. Undoing that lets callers search for the text as a reader sees it.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        texts.append(QString(button->text()).replace("&&", "&"));
    return texts;
}

// The dialog is created inside showZoraluneRewardsGuide() and not returned, so it has to be found
// among the application's top-level windows by its object name.
QDialog *guideTestDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The visibility check skips a dialog that was closed but not yet deleted, which matters
        // when a test opens the guide twice.
        if (widget->objectName() == QLatin1String("rewardsGuideDialog") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}
} // namespace

class ZoraluneRewardsGuideTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Walks the wallet through its whole cycle without a widget: 100 XP and 80 Revez, then 120 and
    // 100 after earning, 120 and 70 after spending, and back to 100 and 80 on reset.
    void controllerSteps()
    {
        ZoraluneRewardsGuideController controller;
        QCOMPARE(controller.page(), 0);
        QCOMPARE(controller.step(), 0);
        QCOMPARE(controller.stepTextKey(), QString("guide.exampleStart"));
        // At each step the three flags say which actions are offered. At the start that is earning
        // alone, as there is nothing to spend on or reset yet.
        QVERIFY(controller.canEarn() && !controller.canSpend() && !controller.canReset());
        QCOMPARE(std::pair(controller.exampleXp(), controller.exampleRevez()), std::pair(100, 80));

        controller.spend(); // not offered at the start
        QCOMPARE(controller.step(), 0);
        // Earning adds 20 to both amounts as two separate awards: 100 + 20 XP and 80 + 20 Revez.
        controller.earn();
        QCOMPARE(std::pair(controller.exampleXp(), controller.exampleRevez()), std::pair(120, 100));
        QVERIFY(!controller.canEarn() && controller.canSpend() && controller.canReset());
        QCOMPARE(controller.stepTextKey(), QString("guide.exampleEarned"));

        // Moving to another page must not disturb the example, so the step is still 1.
        controller.selectPage(2);
        QCOMPARE(controller.page(), 2);
        QCOMPARE(controller.step(), 1);
        // There are three pages, 0 to 2. A number outside them is ignored, not clamped or wrapped,
        // and the page chosen before stays.
        controller.selectPage(7);
        QCOMPARE(controller.page(), 2);

        // Spending takes 30 from the Revez alone, 100 - 30 = 70, and leaves the XP at 120. After
        // it only a reset is offered, so the cycle can't be spent twice.
        controller.spend();
        QCOMPARE(std::pair(controller.exampleXp(), controller.exampleRevez()), std::pair(120, 70));
        QVERIFY(!controller.canEarn() && !controller.canSpend() && controller.canReset());
        QCOMPARE(controller.stepTextKey(), QString("guide.exampleSpent"));

        controller.reset();
        QCOMPARE(std::pair(controller.exampleXp(), controller.exampleRevez()), std::pair(100, 80));
        QVERIFY(controller.canEarn() && !controller.canSpend() && !controller.canReset());
    }

    void audience_data()
    {
        QTest::addColumn<bool>("forCentre");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // These strings repeat the English copy checked in texts_data(), so a change of wording
        // there has to be made here too.
        const QStringList centre{"Your centre. Your crew.", "Celebrate progress fairly",
                                 "Celebrate learning, personal improvement and every player\u2019s place in your Vuvivovo Dered."};
        const QStringList parent{"A little guide for grown-ups", "Follow the learning, too"};
        // Each audience's own texts serve as the other's forbidden ones, so one pair of lists
        // covers both directions.
        QTest::newRow("centre") << true << "Centre guide" << centre << parent;
        QTest::newRow("parent") << false << "Parent guide" << parent << centre;
    }

    // The guide is never shown here, because the texts are set at construction and the helper
    // reads hidden labels as well.
    void audience()
    {
        QFETCH(bool, forCentre);
        QFETCH(QString, chip);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        ZoraluneRewardsGuide guide(forCentre);
        QCOMPARE(guide.chips().size(), 3);
        // This is the raw button text, so the ampersand is still doubled. The copy behind it reads
        // "Earn & grow".
        QCOMPARE(guide.chips().at(1)->text(), QString("Earn && grow"));
        QCOMPARE(guide.chips().at(2)->text(), chip);
        QCOMPARE(guide.closeButton()->toolTip(), QString("Close rewards guide"));
        // The third page is the one that differs by audience, so the expected texts must be on it
        // and not just somewhere in the guide.
        const QStringList texts = guideTestShownTexts(guide.pages()->widget(2));
        for (const QString &text : shown)
            QVERIFY2(texts.contains(text), qPrintable(text));
        // The forbidden texts are searched for in the whole guide, so one that slipped onto
        // another page is found as well.
        for (const QString &text : absent)
            QVERIFY2(!guideTestShownTexts(&guide).contains(text), qPrintable(text));
    }

    void chipsSwitchPagesAndExampleKeepsItsStep()
    {
        ZoraluneRewardsGuide guide;
        // The height of 420 is kept low so that the second page is taller than its view and gets
        // something to scroll. The scroll check further down depends on it.
        guide.resize(700, 420);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QCOMPARE(guide.pages()->currentIndex(), 0);

        QTest::mouseClick(guide.earnButton(), Qt::LeftButton);
        QCOMPARE(guide.xpValue()->text(), QString("120 XP"));
        QCOMPARE(guide.revezValue()->text(), QString("100 Revez"));
        // isHidden() asks whether the button itself was hidden, whatever its ancestors do, so the
        // answer doesn't depend on which page is in front.
        QVERIFY(guide.earnButton()->isHidden() && !guide.spendButton()->isHidden() && !guide.resetButton()->isHidden());
        // The balances also have to be readable without seeing them, so their accessible name must
        // follow the new amount.
        QVERIFY(guideTestAccessibleName(guide.balances()).contains("120 XP"));

        QTest::mouseClick(guide.chips().at(1), Qt::LeftButton);
        QCOMPARE(guide.pages()->currentIndex(), 1);
        // The stack and the controller each know a current page, and a click on a chip has to move
        // both.
        QCOMPARE(guide.controller().page(), 1);
        QScrollBar *earnScroll = guide.pageScroll(1)->verticalScrollBar();
        // Waits until the layout has given the scroll bar a range. With a maximum of 0 the next
        // line would leave the bar at 0, and the later check for 0 would pass without proving
        // anything.
        QTRY_VERIFY(earnScroll->maximum() > 0);
        earnScroll->setValue(earnScroll->maximum());
        QTest::mouseClick(guide.chips().at(0), Qt::LeftButton);
        QCOMPARE(guide.pages()->currentIndex(), 0);
        // The step survived two page changes: it is still 1 from the earn click on the first page.
        QCOMPARE(guide.controller().step(), 1);
        QTest::mouseClick(guide.chips().at(1), Qt::LeftButton);
        // The page was left scrolled to its end, so 0 shows that choosing it again starts it from
        // the top.
        QCOMPARE(earnScroll->value(), 0);

        // The example buttons are used with the first page in front, so go back there before
        // spending.
        QTest::mouseClick(guide.chips().at(0), Qt::LeftButton);
        QTest::mouseClick(guide.spendButton(), Qt::LeftButton);
        QCOMPARE(guide.revezValue()->text(), QString("70 Revez"));
        // The sentence has its amounts written into it, so it's compared together with the balance
        // to keep the two in step.
        QCOMPARE(guide.stepText()->text(), QString("Cosmetic chosen! Your available Revez is now 70. Your 120 XP stays with you."));
        QVERIFY(guide.earnButton()->isHidden() && guide.spendButton()->isHidden() && !guide.resetButton()->isHidden());
        // A reset brings back the amounts and also the buttons of the start: earn shown, spend and
        // reset hidden.
        QTest::mouseClick(guide.resetButton(), Qt::LeftButton);
        QCOMPARE(guide.xpValue()->text(), QString("100 XP"));
        QCOMPARE(guide.revezValue()->text(), QString("80 Revez"));
        QVERIFY(!guide.earnButton()->isHidden() && guide.spendButton()->isHidden() && guide.resetButton()->isHidden());
    }

    void dialogClosesAndCompletes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << "escape";
        QTest::newRow("close button") << "close";
        QTest::newRow("click outside") << "outside";
    }

    // Opens the guide twice on one page. The first opening is closed in the way the data row names
    // and must complete its task, and the second must not remember anything of the first.
    void dialogClosesAndCompletes()
    {
        QFETCH(QString, how);
        QWidget page;
        // The page is 100 pixels wider and 40 taller than the 900 by 860 expected of the guide,
        // which leaves room beside it for the click outside.
        page.resize(1000, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The task runs up to its first wait within this call, so the dialog can be looked up
        // right after it without running the event loop.
        QCoro::Task<> shown = showZoraluneRewardsGuide(&page, true);
        QDialog *dialog = guideTestDialog();
        QVERIFY(dialog);
        auto *guide = dialog->findChild<ZoraluneRewardsGuide *>();
        QVERIFY(guide);
        QVERIFY(guide->forCentre());
        QCOMPARE(guide->controller().step(), 0);
        QCOMPARE(guide->size(), QSize(900, 860));
        // The task stays open as long as the dialog does, so a caller that awaits it continues
        // only after the guide is closed.
        QVERIFY(!shown.isReady());
        if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == "close")
            QTest::mouseClick(guide->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        // Checked before the event loop is run again, so each way of closing has to take effect at
        // once.
        QVERIFY(!dialog->isVisible());
        // A task can be moved but not copied. Waiting for it here also ends the first opening
        // before the second begins.
        awaitTask(std::move(shown));

        // Every opening starts afresh.
        QCoro::Task<> again = showZoraluneRewardsGuide(&page);
        QDialog *second = guideTestDialog();
        QVERIFY(second);
        auto *fresh = second->findChild<ZoraluneRewardsGuide *>();
        QCOMPARE(fresh->controller().page(), 0);
        QCOMPARE(fresh->controller().step(), 0);
        // The second call leaves out the audience argument, and its default is the parent guide.
        QCOMPARE(fresh->chips().at(2)->text(), QString("Parent guide"));
        second->reject();
        // The task must be done before the page it was opened on goes out of scope.
        awaitTask(std::move(again));
    }

    // Each row is named after its key, so a failing row tells at once which text is wrong.
    void texts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        // The texts contain characters outside ASCII, such as the middle dot and the curly
        // apostrophe, so the literals are decoded as UTF-8 explicitly.
        QTest::newRow("guide.title") << QString("guide.title") << QString::fromUtf8("KESTROVA REWARDS GUIDE")
            << QString::fromUtf8("KESTROVA-BELONINGSGIDS");
        QTest::newRow("guide.close") << QString("guide.close") << QString::fromUtf8("Close rewards guide")
            << QString::fromUtf8("Maak beloningsgids toe");
        QTest::newRow("guide.rewardsTab") << QString("guide.rewardsTab") << QString::fromUtf8("Your rewards")
            << QString::fromUtf8("Jou belonings");
        QTest::newRow("guide.earnTab") << QString("guide.earnTab") << QString::fromUtf8("Earn & grow")
            << QString::fromUtf8("Verdien en groei");
        // The copy holds a single ampersand. Doubling it for the chip is left to the widget, so
        // the text can also be used where no shortcut letters exist.
        QTest::newRow("guide.centreTab") << QString("guide.centreTab") << QString::fromUtf8("Centre guide")
            << QString::fromUtf8("Sentrumgids");
        QTest::newRow("guide.parentTab") << QString("guide.parentTab") << QString::fromUtf8("Parent guide")
            << QString::fromUtf8("Ouergids");
        // The line break is part of the copy in both languages, so the title splits at the same
        // place whatever the width.
        QTest::newRow("guide.heroTitle") << QString("guide.heroTitle") << QString::fromUtf8("Big adventures.\nBrilliant rewards.")
            << QString::fromUtf8("Groot avonture.\nWonderlike belonings.");
        QTest::newRow("guide.heroBody") << QString("guide.heroBody") << QString::fromUtf8("XP shows learning progress. Spend earned Revez in the Kestrova shop and discover achievements.")
            << QString::fromUtf8("XP wys leervordering. Gebruik verdiende Revez in die Kestrova-winkel en ontdek prestasies.");
        QTest::newRow("guide.xpTitle") << QString("guide.xpTitle") << QString::fromUtf8("XP = your progress")
            << QString::fromUtf8("XP = jou vordering");
        QTest::newRow("guide.xpBody") << QString("guide.xpBody") << QString::fromUtf8("XP records learning and practice. Confirmed account XP and local practice XP are shown separately. XP is never spent or bought. XP unlockables become available at the requirement shown on each item; reaching it does not spend your XP.")
            << QString::fromUtf8("XP teken leer en oefening aan. Bevestigde rekening-XP en plaaslike oefen-XP word apart gewys. XP word nooit bestee of gekoop nie. XP-items ontsluit wanneer jy die vereiste bereik wat by elke item gewys word; dit gebruik nie jou XP op nie.");
        QTest::newRow("guide.revezTitle") << QString("guide.revezTitle") << QString::fromUtf8("Revez = your choices")
            << QString::fromUtf8("Revez = jou keuses");
        QTest::newRow("guide.revezBody") << QString("guide.revezBody") << QString::fromUtf8("Eligible learning can earn confirmed Revez. Spend your available balance on Kestrova Shop items. Spending Revez does not remove XP. Check whether an item shows an XP unlock or a Revez price before choosing it.")
            << QString::fromUtf8("Kwalifiserende leer kan bevestigde Revez verdien. Bestee jou beskikbare saldo op Kestrova-winkelitems. Revez-besteding verwyder nie XP nie. Kyk of die item met XP ontsluit of teen ’n Revez-prys gekoop word voordat jy kies.");
        QTest::newRow("guide.exampleTitle") << QString("guide.exampleTitle") << QString::fromUtf8("Try an example wallet")
            << QString::fromUtf8("Probeer ’n voorbeeldbeursie");
        QTest::newRow("guide.exampleBody") << QString("guide.exampleBody") << QString::fromUtf8("These example awards and prices explain the wallet. The buttons change no real account, reward or mission. Actual activities can award different amounts.")
            << QString::fromUtf8("Hierdie voorbeeldbelonings en pryse verduidelik die beursie. Die knoppies verander geen regte rekening, beloning of missie nie. Regte aktiwiteite kan ander bedrae toeken.");
        QTest::newRow("guide.exampleXp") << QString("guide.exampleXp") << QString::fromUtf8("XP · never spent")
            << QString::fromUtf8("XP · word nooit bestee nie");
        QTest::newRow("guide.exampleRevez") << QString("guide.exampleRevez") << QString::fromUtf8("Revez · available")
            << QString::fromUtf8("Revez · beskikbaar");
        // The amounts are written out in the text and have to match the controller's start of 100
        // and 80.
        QTest::newRow("guide.exampleStart") << QString("guide.exampleStart") << QString::fromUtf8("Start with 100 XP and 80 available Revez.")
            << QString::fromUtf8("Begin met 100 XP en 80 beskikbare Revez.");
        QTest::newRow("guide.exampleEarned") << QString("guide.exampleEarned") << QString::fromUtf8("Example: add 20 XP and 20 Revez as separate awards. No XP was exchanged.")
            << QString::fromUtf8("Voorbeeld: voeg 20 XP en 20 Revez as aparte belonings by. Geen XP is uitgeruil nie.");
        // Here 70 and 120 are the results of the whole example, 80 + 20 - 30 and 100 + 20, so a
        // change to any amount in the controller affects this sentence in both languages.
        QTest::newRow("guide.exampleSpent") << QString("guide.exampleSpent") << QString::fromUtf8("Cosmetic chosen! Your available Revez is now 70. Your 120 XP stays with you.")
            << QString::fromUtf8("Kosmetiese item gekies! Jou beskikbare Revez is nou 70. Jou 120 XP bly by jou.");
        QTest::newRow("guide.exampleEarn") << QString("guide.exampleEarn") << QString::fromUtf8("Earn 20 game XP")
            << QString::fromUtf8("Verdien 20 spel-XP");
        // The 30 is the step from 100 down to 70 that the controller takes on spend().
        QTest::newRow("guide.exampleSpend") << QString("guide.exampleSpend") << QString::fromUtf8("Spend 30 Revez")
            << QString::fromUtf8("Bestee 30 Revez");
        QTest::newRow("guide.exampleReset") << QString("guide.exampleReset") << QString::fromUtf8("Start again")
            << QString::fromUtf8("Begin weer");
        QTest::newRow("guide.earnTitle") << QString("guide.earnTitle") << QString::fromUtf8("Practice, grow and celebrate")
            << QString::fromUtf8("Oefen, groei en vier");
        QTest::newRow("guide.earnBody") << QString("guide.earnBody") << QString::fromUtf8("Celebrate effort, suitable challenges and progress. A score describes practice; it is not a measure of a player’s worth.")
            << QString::fromUtf8("Vier moeite, gepaste uitdagings en vordering. ’n Telling beskryf oefening; dit bepaal nie ’n speler se waarde nie.");
        QTest::newRow("guide.journeyTitle") << QString("guide.journeyTitle") << QString::fromUtf8("One learning journey")
            << QString::fromUtf8("Een leerreis");
        QTest::newRow("guide.journeyBody") << QString("guide.journeyBody") << QString::fromUtf8("Complete the activities assigned by your Vuvivovo Dered. A journey can include reading, comprehension, spelling and perception. Its activities are not separate full-lesson rewards.")
            << QString::fromUtf8("Voltooi die aktiwiteite wat jou Leerwêreld toewys. ’n Reis kan lees, begrip, spelling en persepsie insluit. Die aktiwiteite is nie aparte volle lesbelonings nie.");
        QTest::newRow("guide.lessonXpTitle") << QString("guide.lessonXpTitle") << QString::fromUtf8("Lesson XP: confirmed progress")
            << QString::fromUtf8("Les-XP: bevestigde vordering");
        QTest::newRow("guide.lessonXpBody") << QString("guide.lessonXpBody") << QString::fromUtf8("Complete every assigned activity. Eligible results are checked under the existing reward rules. Opening an activity or leaving it does not complete a lesson.")
            << QString::fromUtf8("Voltooi elke toegewysde aktiwiteit. Kwalifiserende resultate word volgens die bestaande beloningsreëls nagegaan. Om ’n aktiwiteit oop te maak of te verlaat, voltooi nie ’n les nie.");
        QTest::newRow("guide.lessonRevezTitle") << QString("guide.lessonRevezTitle") << QString::fromUtf8("Lesson Revez: a separate reward")
            << QString::fromUtf8("Les-Revez: ’n aparte beloning");
        QTest::newRow("guide.lessonRevezBody") << QString("guide.lessonRevezBody") << QString::fromUtf8("Qualifying lessons can earn Revez after their results sync and are confirmed. Eligibility and limits depend on the current reward rules. A shorter custom journey may not qualify. Practice totals are not a confirmed wallet balance.")
            << QString::fromUtf8("Kwalifiserende lesse kan Revez verdien nadat resultate gesinkroniseer en bevestig is. Toelating en perke volg die huidige reëls. ’n Korter pasgemaakte reis kwalifiseer dalk nie. Oefentotale is nie ’n bevestigde beursiesaldo nie.");
        QTest::newRow("guide.arcadeTitle") << QString("guide.arcadeTitle") << QString::fromUtf8("Kestrova Arcade practice")
            << QString::fromUtf8("Kestrova Arcade-oefening");
        QTest::newRow("guide.arcadeBody") << QString("guide.arcadeBody") << QString::fromUtf8("Games practise different skills. Eligible completed play may earn confirmed XP and Revez; local practice XP is separate. Rewards depend on the activity and current limits. There is no automatic XP-to-Revez conversion.")
            << QString::fromUtf8("Speletjies oefen verskillende vaardighede. Kwalifiserende voltooide spel kan bevestigde XP en Revez verdien; plaaslike oefen-XP bly apart. Belonings volg die aktiwiteit en huidige perke. XP verander nie outomaties in Revez nie.");
        QTest::newRow("guide.streakTitle") << QString("guide.streakTitle") << QString::fromUtf8("Streaks celebrate consistency")
            << QString::fromUtf8("Reekse vier volgehoue oefening");
        QTest::newRow("guide.streakBody") << QString("guide.streakBody") << QString::fromUtf8("Lesson day streaks and Arcade win streaks describe different achievements. A streak does not automatically multiply Revez. Follow each activity’s confirmed reward result.")
            << QString::fromUtf8("Lesdagreekse en Arcade-wenreekse beskryf verskillende prestasies. ’n Reeks vermenigvuldig nie outomaties Revez nie. Kyk na elke aktiwiteit se bevestigde beloning.");
        // From here on many keys come in pairs, one for the centre and one for the parent, and the
        // guide shows the one that fits its audience.
        QTest::newRow("guide.centreTitle") << QString("guide.centreTitle") << QString::fromUtf8("Your centre. Your crew.")
            << QString::fromUtf8("Jou sentrum. Jou span.");
        QTest::newRow("guide.parentTitle") << QString("guide.parentTitle") << QString::fromUtf8("A little guide for grown-ups")
            << QString::fromUtf8("’n Kort gids vir grootmense");
        QTest::newRow("guide.centreIntro") << QString("guide.centreIntro") << QString::fromUtf8("Celebrate learning, personal improvement and every player’s place in your Vuvivovo Dered.")
            << QString::fromUtf8("Vier leer, persoonlike verbetering en elke speler se plek in jou Leerwêreld.");
        QTest::newRow("guide.parentIntro") << QString("guide.parentIntro") << QString::fromUtf8("Follow assigned learning, explore optional practice and celebrate progress. Vuvivovo Dereds keep their own lessons and services.")
            << QString::fromUtf8("Volg toegewysde leerwerk, verken opsionele oefening en vier vordering. Leerwêrelde behou hul eie lesse en dienste.");
        // guideFollowsTheLanguage() searches the open guide for the Afrikaans text of this row, so
        // the two have to stay equal.
        QTest::newRow("guide.centreProgressTitle") << QString("guide.centreProgressTitle") << QString::fromUtf8("Celebrate progress fairly")
            << QString::fromUtf8("Vier vordering regverdig");
        QTest::newRow("guide.parentProgressTitle") << QString("guide.parentProgressTitle") << QString::fromUtf8("Follow the learning, too")
            << QString::fromUtf8("Volg ook die leerwerk");
        QTest::newRow("guide.centreProgress") << QString("guide.centreProgress") << QString::fromUtf8("Use lesson results, reading levels and personal improvement together. XP alone is not an academic ranking. Revez spending must never determine learning status. Private team rewards remain separate from Centre records.")
            << QString::fromUtf8("Gebruik lesresultate, leesvlakke en persoonlike verbetering saam. XP alleen is nie ’n akademiese ranglys nie. Revez-besteding mag nooit leerstatus bepaal nie. Private spanbelonings bly apart van sentrumrekords.");
        QTest::newRow("guide.parentProgress") << QString("guide.parentProgress") << QString::fromUtf8("Ask about a new word, a tricky puzzle or a finished lesson. Use reports to understand progress. Practice XP is not a test score, and spending Revez does not undo learning.")
            << QString::fromUtf8("Vra oor ’n nuwe woord, ’n moeilike raaisel of ’n voltooide les. Gebruik verslae om vordering te verstaan. Oefen-XP is nie ’n toetstelling nie, en Revez-besteding maak nie leer ongedaan nie.");
        QTest::newRow("guide.storeTitle") << QString("guide.storeTitle") << QString::fromUtf8("Explore the Kestrova Shop")
            << QString::fromUtf8("Verken die Kestrova-winkel");
        QTest::newRow("guide.storeBody") << QString("guide.storeBody") << QString::fromUtf8("Check the item’s Revez price and your available balance. Cosmetic items do not buy XP, reading levels or academic results.")
            << QString::fromUtf8("Gaan die item se Revez-prys en jou beskikbare saldo na. Kosmetiese items koop nie XP, leesvlakke of akademiese resultate nie.");
        QTest::newRow("guide.achievementTitle") << QString("guide.achievementTitle") << QString::fromUtf8("Achievements are earned")
            << QString::fromUtf8("Prestasies word verdien");
        QTest::newRow("guide.achievementBody") << QString("guide.achievementBody") << QString::fromUtf8("Learning milestones recognise what a player has done. A purchased title is a style choice, not an earned learning achievement. Learning badges cannot be bought.")
            << QString::fromUtf8("Leermylpale erken wat ’n speler gedoen het. ’n Gekoopte titel is ’n stylkeuse, nie ’n verdiende leerprestasie nie. Leerkentekens kan nie gekoop word nie.");
        QTest::newRow("guide.futureTitle") << QString("guide.futureTitle") << QString::fromUtf8("What is available now?")
            << QString::fromUtf8("Wat is nou beskikbaar?");
        QTest::newRow("guide.futureBody") << QString("guide.futureBody") << QString::fromUtf8("Keep exploring, earn Revez through eligible activities and follow your XP progress. Your purchases and achievements stay in My stuff.")
            << QString::fromUtf8("Hou aan verken, verdien Revez deur geskikte aktiwiteite en volg jou XP-vordering. Jou aankope en prestasies bly in My goed.");
    }

    void texts()
    {
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        // The flag picks the language: false gives English and true Afrikaans. Both are checked
        // for the same key, so a key translated on one side only fails.
        QCOMPARE(RewardsCopy(false).text(key), english);
        QCOMPARE(RewardsCopy(true).text(key), afrikaans);
    }

    // Changes the language of a guide that already exists and checks that its texts follow, both
    // those on display and the ones set by a later step.
    void guideFollowsTheLanguage()
    {
        auto *page = new QWidget;
        KestrovaLanguageScope scope(page);
        auto *guide = new ZoraluneRewardsGuide(true, page);
        // The switch is addressed to the page, and the guide picks it up as a widget inside that
        // page's scope.
        KestrovaLanguageScope::select(page, "af");
        // Only this first comparison waits. Once the chip has changed, the other texts are
        // expected to have changed with it.
        QTRY_COMPARE(guide->chips().at(2)->text(), QString("Sentrumgids"));
        QCOMPARE(guide->closeButton()->toolTip(), QString("Maak beloningsgids toe"));
        QCOMPARE(guide->stepText()->text(), QString("Begin met 100 XP en 80 beskikbare Revez."));
        QVERIFY(guideTestShownTexts(guide).contains(QString::fromUtf8("Vier vordering regverdig")));
        // The amounts read the same in both languages, and the switch must not reset or alter
        // them.
        QCOMPARE(guide->xpValue()->text(), QString("100 XP"));
        QCOMPARE(guide->revezValue()->text(), QString("80 Revez"));
        QTest::mouseClick(guide->earnButton(), Qt::LeftButton);
        // A step taken after the switch has to use the new language too, so the text can't have
        // been translated just once.
        QCOMPARE(guide->stepText()->text(),
                 QString("Voorbeeld: voeg 20 XP en 20 Revez as aparte belonings by. Geen XP is uitgeruil nie."));
        QCOMPARE(guide->revezValue()->text(), QString("100 Revez"));
    }

    void responsiveLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<bool>("robotAbove");
        // At 1000 pixels the card pair gets at least the 560 it needs to sit side by side.
        QTest::newRow("wide") << 1000 << true << false;
        // The window is wider than 560 and the cards still stack, because what surrounds the pair
        // takes more than 80 of the 640 pixels. The hero area keeps at least 480, so the robot
        // isn't moved above the text.
        QTest::newRow("medium") << 640 << false << false;
        // What surrounds the hero area takes more than 20 of the 500 pixels, which puts it below
        // 480 and moves the robot above the text.
        QTest::newRow("narrow") << 500 << false << true;
    }

    void responsiveLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(bool, robotAbove);
        ZoraluneRewardsGuide guide;
        guide.resize(width, 700);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        // The first check waits for the layout to settle, so the ones after it can compare
        // directly.
        QTRY_COMPARE(guide.cardPair()->sideBySide(), sideBySide);
        QCOMPARE(guide.balancePair()->sideBySide(), sideBySide);
        QCOMPARE(guide.robotAboveHeroText(), robotAbove);
        // The thresholds hold for the width each piece is given.
        QCOMPARE(guide.cardPair()->width() >= 560, sideBySide);
        QCOMPARE(guide.heroPair()->parentWidget()->width() < 480, robotAbove);
    }

    // Tests the pair on its own, where its width can be set exactly and no margins of the guide
    // get in the way.
    void pairThreshold()
    {
        auto *first = new QLabel("a");
        auto *second = new QLabel("b");
        GuideResponsivePair pair(first, second);
        // 559 and 560 lie on either side of the limit, so 560 itself already counts as wide
        // enough. The last width, 500, comes after the wide one to show that the pair also returns
        // to being stacked.
        for (const auto &[width, side] : {std::pair(559, false), std::pair(560, true), std::pair(500, false)}) {
            pair.resize(width, 100);
            pair.show();
            QTRY_COMPARE(pair.sideBySide(), side);
            // Side by side the two widgets share the width equally. Stacked, the first takes all
            // of it, for example 559 of 559, so the pair adds no margin of its own.
            if (side)
                QTRY_COMPARE(first->width(), second->width());
            else
                QTRY_COMPARE(first->width(), width);
        }
    }
};

// The moc output follows below because the test class declares Q_OBJECT in this source file.
KESTROVA_WIDGET_TEST_MAIN(ZoraluneRewardsGuideTest)
#include "zoralune_rewards_guide_test.moc"
