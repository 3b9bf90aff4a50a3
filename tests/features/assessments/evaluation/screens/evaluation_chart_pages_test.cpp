/*
 * Drives the form perception, sequence, spatial and auditory chart pages with mouse clicks and key
 * presses, and reads the result back from child widgets found by object name. Some tests build a
 * page from fixed values and check only its look and its signals. Others wire it to an
 * EvaluationNotifier over a test database, where an edit goes from the page's signal to the
 * notifier and returns through stateChanged and setValues(). Those updates run as launched tasks,
 * so cleanup() waits for them before it destroys the notifier and then the database. The stopwatch
 * tests fire the page's timer by hand, apart from one that lets it run.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/assessments/evaluation/engine/grade_mapping_engine.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/screens/auditory_section_screen.h"
#include "features/assessments/evaluation/screens/form_perception_section_screen.h"
#include "features/assessments/evaluation/screens/sequence_section_screen.h"
#include "features/assessments/evaluation/screens/spacial_relations_section_screen.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A label counts as visible only when the page around it is shown too, so the page must be shown
// before this is called. Without that the list is empty.
QStringList visibleCardTitles(const QWidget &page)
{
    QStringList titles;
    for (const QLabel *label : page.findChildren<QLabel *>(QStringLiteral("cardTitle"))) {
        if (label->isVisible())
            titles.append(label->text());
    }
    return titles;
}

// A missing label gives a marker text with its name, so the comparison fails with a readable
// message instead of a null pointer.
QString chartPageLabel(const QWidget &page, const char *name)
{
    const auto *label = page.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Returns null when the page has no such chip, which chipsAt() relies on. Position 1 with value 5
// is looked up as "chip_1_5".
QPushButton *chip(const QWidget &page, int position, int value)
{
    return page.findChild<QPushButton *>(QStringLiteral("chip_%1_%2").arg(position).arg(value));
}

// Positions run on through all charts of a page, while the number printed on a tile starts again
// in each chart: on the grade 4 form perception page, tile_6 shows "2". The result is null when
// the tile does not exist.
QPushButton *tile(const QWidget &page, int position)
{
    return page.findChild<QPushButton *>(QStringLiteral("tile_%1").arg(position));
}

// The chip values offered at a position.
QList<int> chipsAt(const QWidget &page, int position)
{
    QList<int> values;
    // Looks past 10, the highest value the tests expect, so that a chip too many is noticed.
    for (int value = 0; value <= 12; ++value) {
        if (chip(page, position, value))
            values.append(value);
    }
    return values;
}

QLineEdit *totalField(const QWidget &page)
{
    return page.findChild<QLineEdit *>(QStringLiteral("totalField"));
}

template<typename Page>
void showChartPage(Page &page)
{
    page.resize(720, 900);
    page.show();
}

// One tick of a running stopwatch, as its timer gives it.
void tickStopwatch(QWidget &page, int times = 1)
{
    // The running timer is looked up again for each tick, because the page may stop it in between.
    // A tick with no running timer fails the test, so asking for 60 ticks also checks that the
    // stopwatch does not end early.
    for (int n = 0; n < times; ++n) {
        QTimer *timer = nullptr;
        for (QTimer *candidate : page.findChildren<QTimer *>()) {
            if (candidate->isActive())
                timer = candidate;
        }
        QVERIFY(timer);
        // Emits the timer's own signal by name, without waiting for its interval. With a direct
        // call the connected code has run by the time this returns, so the labels can be read at
        // once.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
}

// Without a total there is no band, and the empty text stands for that.
QString chartBandOf(EvaluationDomain domain, int grade, std::optional<int> total)
{
    return total ? GradeMappingEngine::mapScore(domain, grade, *total) : QString();
}

} // namespace

class EvaluationChartPagesTest : public QObject
{
    Q_OBJECT
private:
    // The notifier works on this database, so the fixture must outlive it. cleanup() releases them
    // in that order.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<EvaluationNotifier> m_notifier;

    // Opens the database before the notifier is built on it. The reference stays valid until the
    // next call or cleanup(), since both replace or destroy m_notifier.
    EvaluationNotifier &notifier(int grade)
    {
        awaitTask(LocalDatabase::instance().database());
        m_notifier = std::make_unique<EvaluationNotifier>(grade, QStringLiteral("kid-2"),
                                                          EvaluationLocalDb(LocalDatabase::instance()), nullptr, nullptr);
        return *m_notifier;
    }

    // Form perception wired to the notifier as the journey wires it.
    std::unique_ptr<FormPerceptionSectionScreen> wiredFormPerception(int grade)
    {
        EvaluationNotifier &n = notifier(grade);
        const EvaluationSession &s = n.state();
        auto page = std::make_unique<FormPerceptionSectionScreen>(grade, s.language, s.formPerceptionInputs,
                                                                  s.formPerceptionTotal, s.formPerceptionBand);
        // The lambda keeps the plain pointer because the unique_ptr moves to the caller. The page
        // is also the receiver of the stateChanged connection, so that connection ends with the
        // page.
        FormPerceptionSectionScreen *raw = page.get();
        // The update is launched and not awaited here. ErrorZone counts it as running, and
        // cleanup() waits for that count to reach zero.
        connect(raw, &FormPerceptionSectionScreen::inputChanged, &n,
                [&n](int position, int value) { ErrorZone::launch(n.updateFormPerceptionInput(position, value)); });
        connect(raw, &FormPerceptionSectionScreen::totalOverridden, &n,
                [&n](int total) { ErrorZone::launch(n.overrideFormPerceptionTotal(total)); });
        // This closes the loop: the page is redrawn from the stored state, so a value that the
        // notifier has limited or recalculated replaces what was clicked or typed.
        connect(&n, &EvaluationNotifier::stateChanged, raw, [&n, raw] {
            const EvaluationSession &state = n.state();
            raw->setValues(state.grade, state.language, state.formPerceptionInputs, state.formPerceptionTotal,
                           state.formPerceptionBand);
        });
        showChartPage(*page);
        return page;
    }

    std::unique_ptr<SequenceSectionScreen> wiredSequence(int grade)
    {
        EvaluationNotifier &n = notifier(grade);
        const EvaluationSession &s = n.state();
        // The band is worked out here from the total, while form perception takes its band from
        // the session.
        auto page = std::make_unique<SequenceSectionScreen>(grade, s.language, s.sequenceInputs, s.sequenceTotal,
                                                            chartBandOf(EvaluationDomain::sequence, grade, s.sequenceTotal));
        SequenceSectionScreen *raw = page.get();
        connect(raw, &SequenceSectionScreen::inputChanged, &n,
                [&n](int position, int value) { ErrorZone::launch(n.updateSequenceInput(position, value)); });
        connect(raw, &SequenceSectionScreen::totalOverridden, &n,
                [&n](int total) { ErrorZone::launch(n.overrideSequenceTotal(total)); });
        // The band has to be calculated again from the new total at each change, otherwise the
        // page would keep showing the first one.
        connect(&n, &EvaluationNotifier::stateChanged, raw, [&n, raw] {
            const EvaluationSession &state = n.state();
            raw->setValues(state.grade, state.language, state.sequenceInputs, state.sequenceTotal,
                           chartBandOf(EvaluationDomain::sequence, state.grade, state.sequenceTotal));
        });
        showChartPage(*page);
        return page;
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
    }

    void cleanup()
    {
        // Launched updates still use the notifier and the database, so both must stay until no
        // task is running. The wait is limited to ten seconds.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_notifier.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    // --- layouts ---------------------------------------------------------------------------------

    void formPerceptionLayouts()
    {
        FormPerceptionSectionScreen young(3, AppLanguage::en, {}, std::nullopt, std::nullopt);
        showChartPage(young);
        QCOMPARE(visibleCardTitles(young), (QStringList{"Chart A", "Chart B"}));
        // Grade 3 has chart A with scores up to 10 and chart B with tiles 1 to 4, which gives the
        // total of 14.
        QCOMPARE(chipsAt(young, 0), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(tile(young, 4) && !tile(young, 5));
        QCOMPARE(chartPageLabel(young, "summaryTotal"), QStringLiteral("Total: 0 / 14"));
        QCOMPARE(chartPageLabel(young, "summaryBand"), QStringLiteral("Band: -"));
        QCOMPARE(chartPageLabel(young, "totalFieldLabel"), QStringLiteral("Enter total / 14"));
        // With no total stored, this page's field shows 0. The sequence, spatial and auditory
        // fields stay empty in the same case.
        QCOMPARE(totalField(young)->text(), QStringLiteral("0"));
        QCOMPARE(chartPageLabel(young, "legendCorrect"), QStringLiteral("Correct"));

        FormPerceptionSectionScreen older(4, AppLanguage::en, {3, 1, 0, 0, 0, 0, 1}, 5, 1);
        showChartPage(older);
        QCOMPARE(visibleCardTitles(older), (QStringList{"Chart A", "Chart B", "Chart C", "Chart D"}));
        // Grade 4 adds tiles 5 to 11, seven points more than grade 3, so the highest total is 21.
        QVERIFY(tile(older, 11) && !tile(older, 12));
        // The inputs 3, 1 and 1 add up to the 5 that is passed in as the total.
        QCOMPARE(chartPageLabel(older, "summaryTotal"), QStringLiteral("Total: 5 / 21"));
        QCOMPARE(chartPageLabel(older, "summaryBand"), QStringLiteral("Band: 1"));
        QVERIFY(chip(older, 0, 3)->isChecked());
        QVERIFY(tile(older, 6)->isChecked());
        // Tile 6 is the second tile of its chart and is marked correct, so it shows 2 with a tick.
        // Tile 5 is the first and holds 0, so it shows 1 with a minus sign.
        QCOMPARE(tile(older, 6)->text(), QStringLiteral("2\n\u2713"));
        QCOMPARE(tile(older, 5)->text(), QStringLiteral("1\n\u2212"));
    }

    void sequencingLayouts()
    {
        // The stored 9 is above the 6 that a chart allows here, so chip 6 is expected to be
        // selected. The list is also shorter than the four charts, and the missing scores are
        // simply left out.
        SequenceSectionScreen older(5, AppLanguage::en, {2, 9}, 8, QStringLiteral("2+"));
        showChartPage(older);
        QCOMPARE(visibleCardTitles(older), (QStringList{"Chart A", "Chart B", "Chart C", "Chart D"}));
        for (int position = 0; position < 4; ++position)
            QCOMPARE(chipsAt(older, position), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QVERIFY(chip(older, 1, 6)->isChecked());
        QCOMPARE(chartPageLabel(older, "summaryBand"), QStringLiteral("Band: 2+"));
        // Four charts of at most 6 points make 24.
        QCOMPARE(chartPageLabel(older, "summaryTotal"), QStringLiteral("Total: 8 / 24"));

        // In grade 2 there is one chart with scores from 0 to 10, so the same page offers other
        // chips and another highest total.
        SequenceSectionScreen young(2, AppLanguage::en, {}, std::nullopt, QString());
        showChartPage(young);
        QCOMPARE(visibleCardTitles(young), (QStringList{"Chart A"}));
        QCOMPARE(chipsAt(young, 0), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(chartPageLabel(young, "summaryTotal"), QStringLiteral("Total: 0 / 10"));
        QCOMPARE(totalField(young)->text(), QString());
    }

    void spatialAndAuditoryLayouts()
    {
        // Eighteen values for a layout of sixteen tiles. Positions 0, 11, 16 and 17 are set, and
        // the last two lie outside the layout.
        SpacialRelationsSectionScreen spatial(4, AppLanguage::en, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1},
                                              std::nullopt, QString());
        showChartPage(spatial);
        QCOMPARE(visibleCardTitles(spatial), (QStringList{"Chart 1", "Chart 2", "Chart 3"}));
        // The third chart starts at position 10, so position 10 shows 1 and position 15 shows 6.
        for (int position = 10; position <= 15; ++position)
            QVERIFY(tile(spatial, position)->text().startsWith(QString::number(position - 9)));
        QVERIFY(!tile(spatial, 16)); // stored values beyond the layout are not shown
        QVERIFY(tile(spatial, 11)->isChecked());
        // Two visible tiles are marked, yet the total reads 0 because none was passed in. The page
        // shows the total it is given and does not add up the inputs.
        QCOMPARE(chartPageLabel(spatial, "summaryTotal"), QStringLiteral("Total: 0 / 16"));
        QCOMPARE(totalField(spatial)->text(), QString());

        AuditorySectionScreen auditory(AppLanguage::en, {}, std::nullopt, QString());
        showChartPage(auditory);
        // value(6) gives an empty text when there are fewer titles, so a missing step fails the
        // comparison and does not crash. Position 6 offers scores up to 6, the number after the
        // slash, while position 0 stops at 3.
        QCOMPARE(visibleCardTitles(auditory).value(6), QStringLiteral("Step 7 / 6"));
        QCOMPARE(chipsAt(auditory, 6), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(chipsAt(auditory, 0), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(chartPageLabel(auditory, "summaryTotal"), QStringLiteral("Total: 0 / 36"));
        QCOMPARE(chartPageLabel(auditory, "summaryBand"), QStringLiteral("Band: -"));
        QCOMPARE(totalField(auditory)->text(), QString());
    }

    // --- emissions -------------------------------------------------------------------------------

    void chipsAndTilesReport()
    {
        FormPerceptionSectionScreen page(4, AppLanguage::en, {}, std::nullopt, std::nullopt);
        showChartPage(page);
        QSignalSpy inputs(&page, &FormPerceptionSectionScreen::inputChanged);
        QTest::mouseClick(tile(page, 6), Qt::LeftButton);
        // takeFirst() also removes the signal from the spy, so the next check sees the next click.
        QCOMPARE(inputs.takeFirst(), (QVariantList{6, 1}));
        QVERIFY(!tile(page, 6)->isChecked()); // the look waits for the stored value
        // Plays the notifier's part and hands the stored value back to the page.
        page.setValues(4, AppLanguage::en, {0, 0, 0, 0, 0, 0, 1}, 1, 1);
        QVERIFY(tile(page, 6)->isChecked());
        QCOMPARE(tile(page, 6)->accessibleName(), QStringLiteral("2"));
        // A tile works as a switch: clicking a marked one reports 0.
        QTest::mouseClick(tile(page, 6), Qt::LeftButton);
        QCOMPARE(inputs.takeFirst(), (QVariantList{6, 0}));

        QTest::mouseClick(chip(page, 0, 7), Qt::LeftButton);
        QCOMPARE(inputs.takeFirst(), (QVariantList{0, 7}));
        page.setValues(4, AppLanguage::en, {7}, 7, 1);
        QVERIFY(chip(page, 0, 7)->isChecked());
        // A chip is a choice and not a switch. Clicking the selected one reports the same 7 again
        // and leaves it selected.
        QTest::mouseClick(chip(page, 0, 7), Qt::LeftButton);
        QCOMPARE(inputs.takeFirst(), (QVariantList{0, 7}));
        QVERIFY(chip(page, 0, 7)->isChecked());

        AuditorySectionScreen auditory(AppLanguage::en, {}, std::nullopt, QString());
        showChartPage(auditory);
        QSignalSpy steps(&auditory, &AuditorySectionScreen::inputChanged);
        QTest::mouseClick(chip(auditory, 6, 4), Qt::LeftButton);
        QCOMPARE(steps.takeFirst(), (QVariantList{6, 4}));
    }

    void totalFieldReportsWholeNumbersOnly()
    {
        SpacialRelationsSectionScreen page(4, AppLanguage::en, {}, 3, QString());
        showChartPage(page);
        QSignalSpy totals(&page, &SpacialRelationsSectionScreen::totalOverridden);
        QLineEdit *field = totalField(page);
        QCOMPARE(field->text(), QStringLiteral("3"));
        // Neither an empty field nor letters may be reported as a total.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("ab"));
        QCOMPARE(totals.count(), 0);
        // The next redraw shows the stored total again, cursor at the end.
        page.setValues(4, AppLanguage::en, {}, 3, QString());
        QCOMPARE(field->text(), QStringLiteral("3"));
        QCOMPARE(field->cursorPosition(), 1);
        // With the cursor at the end, 3 becomes 31. In front of the 3 it would give 13. The page
        // reports 31 although the highest total is 16, because limiting is left to the notifier.
        QTest::keyClicks(field, QStringLiteral("1"));
        QCOMPARE(totals.takeFirst(), QVariantList{31});
    }

    // --- through the notifier --------------------------------------------------------------------

    void typedTotalIsLimited()
    {
        const auto page = wiredFormPerception(4);
        QLineEdit *field = totalField(*page);
        // Selecting the text makes the first digit replace the 0 that is shown. The 3 is stored
        // and redrawn with the cursor behind it, so the 0 that follows makes 30, which the
        // notifier limits to 21.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("30"));
        // Read straight after the keys without waiting, so the launched update has to change the
        // state before control comes back here.
        QCOMPARE(m_notifier->state().formPerceptionTotal, 21);
        QCOMPARE(field->text(), QStringLiteral("21"));
        // The page takes its language from the session, which is Afrikaans here, hence "Totaal".
        QCOMPARE(chartPageLabel(*page, "summaryTotal"), QStringLiteral("Totaal: 21 / 21"));
        QCOMPARE(chartPageLabel(*page, "summaryBand"), QStringLiteral("Band: 4"));

        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("12"));
        QCOMPARE(field->text(), QStringLiteral("12"));
        // Clicking a tile calculates the total again from the inputs. Only this tile is marked, so
        // the typed 12 gives way to 1.
        QTest::mouseClick(tile(*page, 2), Qt::LeftButton);
        QCOMPARE(m_notifier->state().formPerceptionTotal, 1);
        QCOMPARE(field->text(), QStringLiteral("1"));
        QVERIFY(tile(*page, 2)->isChecked());
    }

    void lettersStoreNothing()
    {
        const auto page = wiredSequence(5);
        QLineEdit *field = totalField(*page);
        QTest::keyClicks(field, QStringLiteral("xy"));
        QCOMPARE(m_notifier->state().sequenceTotal, std::nullopt);
        // Letters are not reported, so the state does not change, no redraw follows and the text
        // stays. The chip click below does change the state, and its redraw replaces the letters
        // with 5.
        QCOMPARE(field->text(), QStringLiteral("xy"));
        QTest::mouseClick(chip(*page, 1, 5), Qt::LeftButton);
        QCOMPARE(m_notifier->state().sequenceTotal, 5);
        QCOMPARE(field->text(), QStringLiteral("5"));
        QVERIFY(chip(*page, 1, 5)->isChecked());
        // The expected band comes from the same engine, so a change in its grade tables does not
        // break this test.
        QCOMPARE(chartPageLabel(*page, "summaryBand"),
                 QStringLiteral("Band: ") + GradeMappingEngine::mapScore(EvaluationDomain::sequence, 5, 5));
    }

    // --- chart A's stopwatch ---------------------------------------------------------------------

    void stopwatch()
    {
        // One hour per tick keeps the timer from firing by itself during the test, so the time
        // moves only through tickStopwatch().
        FormPerceptionSectionScreen page(3, AppLanguage::af, {}, std::nullopt, std::nullopt, std::chrono::hours(1));
        showChartPage(page);
        auto *button = page.findChild<QPushButton *>(QStringLiteral("stopwatchButton"));
        QCOMPARE(chartPageLabel(page, "stopwatchTime"), QStringLiteral("1:00"));
        QCOMPARE(button->text(), QStringLiteral("Start 1 min"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("Stop"));
        tickStopwatch(page);
        QCOMPARE(chartPageLabel(page, "stopwatchTime"), QStringLiteral("0:59"));
        // 24 ticks after the first one make 25, and 60 less 25 leaves 0:35. Stopping keeps that
        // time on display.
        tickStopwatch(page, 24);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chartPageLabel(page, "stopwatchTime"), QStringLiteral("0:35"));
        QCOMPARE(button->text(), QStringLiteral("Start 1 min"));

        // Starting again begins at a full minute and does not go on from 0:35.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chartPageLabel(page, "stopwatchTime"), QStringLiteral("1:00"));
        // The 60th tick reaches 0:00. The page must then stop the timer and put the start text
        // back without a click.
        tickStopwatch(page, 60);
        QCOMPARE(chartPageLabel(page, "stopwatchTime"), QStringLiteral("0:00"));
        QCOMPARE(button->text(), QStringLiteral("Start 1 min"));
        for (QTimer *timer : page.findChildren<QTimer *>())
            QVERIFY(!timer->isActive());
    }

    void aRealStopwatchTicks()
    {
        // With one millisecond per tick, the whole minute runs down on the real timer in a
        // fraction of a second. This covers the timer connection that the test above drives by
        // hand.
        FormPerceptionSectionScreen page(3, AppLanguage::en, {}, std::nullopt, std::nullopt, std::chrono::milliseconds(1));
        showChartPage(page);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("stopwatchButton")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return chartPageLabel(page, "stopwatchTime") == QLatin1String("0:00"); }, 10000));
    }

    // --- Afrikaans -------------------------------------------------------------------------------

    void afrikaansTexts()
    {
        FormPerceptionSectionScreen form(4, AppLanguage::af, {}, std::nullopt, std::nullopt);
        SequenceSectionScreen sequence(4, AppLanguage::af, {}, std::nullopt, QString());
        SpacialRelationsSectionScreen spatial(4, AppLanguage::af, {}, std::nullopt, QString());
        AuditorySectionScreen auditory(AppLanguage::af, {}, std::nullopt, QString());
        // The list type is spelled out because the four pointers have different types. The pages
        // must be shown, since visibleCardTitles() skips hidden labels.
        for (QWidget *page : std::initializer_list<QWidget *>{&form, &sequence, &spatial, &auditory})
            page->show();
        QCOMPARE(chartPageLabel(form, "pageTitle"), QStringLiteral("Vormwaarneming"));
        QCOMPARE(chartPageLabel(form, "pageHelp"), QStringLiteral("Tik op elke blokkie om dit as korrek te merk. Ongemerk = verkeerd."));
        QCOMPARE(chartPageLabel(form, "legendCorrect"), QStringLiteral("Korrek"));
        QCOMPARE(chartPageLabel(form, "legendWrong"), QStringLiteral("Verkeerd"));
        QCOMPARE(visibleCardTitles(form).value(1), QStringLiteral("Grafiek B"));
        QCOMPARE(chartPageLabel(form, "totalFieldLabel"), QStringLiteral("Voer totaal in / 21"));
        QCOMPARE(chartPageLabel(sequence, "pageTitle"), QStringLiteral("Opeenvolging"));
        QCOMPARE(chartPageLabel(sequence, "pageHelp"),
                 QStringLiteral("Graad 0-3: kies die telling uit 10. Graad 4+: kies die telling uit 6 vir elke grafiek."));
        QCOMPARE(chartPageLabel(spatial, "pageTitle"), QStringLiteral("Ruimtelike Verhoudings"));
        QCOMPARE(chartPageLabel(spatial, "pageHelp"), QStringLiteral("Merk korrekte blokkies. Elke korrekte antwoord = 1 punt."));
        QCOMPARE(visibleCardTitles(spatial).value(0), QStringLiteral("Kaart 1"));
        QCOMPARE(chartPageLabel(auditory, "pageTitle"), QStringLiteral("Ouditief"));
        QCOMPARE(chartPageLabel(auditory, "pageHelp"), QStringLiteral("Kies die telling vir elke stap."));
        // The step title and the totals are translated too, while the numbers are the same as in
        // English.
        QCOMPARE(visibleCardTitles(auditory).value(6), QStringLiteral("Stap 7 / 6"));
        QCOMPARE(chartPageLabel(auditory, "summaryTotal"), QStringLiteral("Totaal: 0 / 36"));
    }
};

// The test class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end, after the class.
KESTROVA_WIDGET_TEST_MAIN(EvaluationChartPagesTest)
#include "evaluation_chart_pages_test.moc"
