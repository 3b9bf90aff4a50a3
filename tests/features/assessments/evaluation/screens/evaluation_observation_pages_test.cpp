/*
 * Checks two observation pages, dominance with eye movement and spelling, both alone and connected
 * to a real notifier over a local database. In the connected case a tap or keystroke leaves the
 * page as a signal, becomes an update task on the notifier, and returns through stateChanged into
 * setValues, which redraws the page. Section completion is then read from the notifier's state.
 * Each test gets a new database fixture, and cleanup lets running tasks finish before the notifier
 * and the fixture go, in that order.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/screens/dominance_eye_movement_section_screen.h"
#include "features/assessments/evaluation/screens/spelling_section_screen.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Gives null for an unknown name, and callers dereference the result directly, so the names used
// must match the page's object names exactly.
QPushButton *observationChip(const QWidget &page, const char *name)
{
    return page.findChild<QPushButton *>(QString::fromLatin1(name));
}

QLineEdit *observationField(const QWidget &page, const char *name)
{
    return page.findChild<QLineEdit *>(QString::fromLatin1(name));
}

QString observationLabel(const QWidget &page, const char *name)
{
    const auto *label = page.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Collects the object names of the checked push buttons. Sorting makes the result independent of
// the layout order, so expected lists have to be written alphabetically, as in cross_no, ear_R,
// hand_L.
QStringList checkedChips(const QWidget &page)
{
    QStringList names;
    for (const QPushButton *button : page.findChildren<QPushButton *>()) {
        if (button->isChecked())
            names.append(button->objectName());
    }
    names.sort();
    return names;
}

} // namespace

class EvaluationObservationPagesTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Declared after the fixture so that it is destroyed first, as it works on the fixture's
    // database.
    std::unique_ptr<EvaluationNotifier> m_notifier;

    // Waits for the database to open before building the notifier on it. The reference stays valid
    // until cleanup or until another call here, which replaces the notifier.
    EvaluationNotifier &notifier()
    {
        awaitTask(LocalDatabase::instance().database());
        m_notifier = std::make_unique<EvaluationNotifier>(4, QStringLiteral("kid-3"),
                                                          EvaluationLocalDb(LocalDatabase::instance()), nullptr, nullptr);
        return *m_notifier;
    }

    // The dominance page wired to a notifier as the journey wires it.
    std::unique_ptr<DominanceEyeMovementSectionScreen> wiredDominance(EvaluationNotifier &n)
    {
        // Used to seed the page with its first values. Later redraws fetch the state again rather
        // than keep this reference.
        const EvaluationSession &s = n.state();
        auto page = std::make_unique<DominanceEyeMovementSectionScreen>(s.language, s.dominantEye, s.dominantEar,
                                                                        s.dominantHand, s.crossDominance, s.eyeMovementNote);
        // The lambda below needs a pointer that still works after the unique_ptr has been moved
        // out to the caller.
        DominanceEyeMovementSectionScreen *raw = page.get();
        // Each handler names the single field that changed, for example {.dominantEye = "R"}, and
        // the answers given earlier stay as they are. Launching through ErrorZone also makes the
        // update count as running, which is what cleanup waits for.
        connect(raw, &DominanceEyeMovementSectionScreen::eyeChosen, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateDominanceSelections({.dominantEye = v})); });
        connect(raw, &DominanceEyeMovementSectionScreen::earChosen, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateDominanceSelections({.dominantEar = v})); });
        connect(raw, &DominanceEyeMovementSectionScreen::handChosen, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateDominanceSelections({.dominantHand = v})); });
        connect(raw, &DominanceEyeMovementSectionScreen::crossDominanceChosen, &n,
                [&n](bool v) { ErrorZone::launch(n.updateDominanceSelections({.crossDominance = v})); });
        connect(raw, &DominanceEyeMovementSectionScreen::noteChanged, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateEyeMovementNote(v)); });
        // Passing the page as the context object drops this connection when the page is destroyed.
        // That matters because the page is local to a test while the notifier lives on until
        // cleanup.
        connect(&n, &EvaluationNotifier::stateChanged, raw, [&n, raw] {
            const EvaluationSession &st = n.state();
            raw->setValues(st.language, st.dominantEye, st.dominantEar, st.dominantHand, st.crossDominance,
                           st.eyeMovementNote);
        });
        page->show();
        return page;
    }

    // Same loop as for the dominance page: signals go out as single-field updates, and the new
    // state comes back through setValues. The caller owns the page and must keep the notifier
    // alive while using it.
    std::unique_ptr<SpellingSectionScreen> wiredSpelling(EvaluationNotifier &n)
    {
        const EvaluationSession &s = n.state();
        auto page = std::make_unique<SpellingSectionScreen>(s.language, s.spellingGrade, s.spellingTerm, s.wilkinsTest);
        SpellingSectionScreen *raw = page.get();
        connect(raw, &SpellingSectionScreen::gradeChanged, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateSpellingInfo({.spellingGrade = v})); });
        connect(raw, &SpellingSectionScreen::termChanged, &n,
                [&n](const QString &v) { ErrorZone::launch(n.updateSpellingInfo({.spellingTerm = v})); });
        connect(raw, &SpellingSectionScreen::wilkinsChosen, &n,
                [&n](bool v) { ErrorZone::launch(n.updateSpellingInfo({.wilkinsTest = v})); });
        // This also runs for changes that began in the page's own text fields, so setValues has to
        // cope with being called in the middle of typing.
        connect(&n, &EvaluationNotifier::stateChanged, raw, [&n, raw] {
            const EvaluationSession &st = n.state();
            raw->setValues(st.language, st.spellingGrade, st.spellingTerm, st.wilkinsTest);
        });
        page->show();
        return page;
    }

    // Needs notifier() to have been called in the same test, since it dereferences m_notifier. A
    // section with no entry is read as a default value.
    bool completed(EvaluationSectionType type) const { return m_notifier->state().sections.value(type).completed; }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<DatabaseFixture>(); }

    void cleanup()
    {
        // Update tasks may still be using the notifier and the database, so they must end before
        // either is released.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_notifier.reset();
        m_fixture.reset();
    }

    void nothingChosen()
    {
        // An empty optional means unanswered, which differs from false: neither the yes chip nor
        // the no chip is checked.
        DominanceEyeMovementSectionScreen page(AppLanguage::en, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString());
        page.show();
        QCOMPARE(checkedChips(page), QStringList());
        QCOMPARE(observationField(page, "eyeMovementNote")->placeholderText(), QStringLiteral("Type e.g. good or x"));
        QCOMPARE(observationLabel(page, "pageTitle"), QStringLiteral("Dominance and Eye Movement"));
        QCOMPARE(observationChip(page, "cross_yes")->text(), QStringLiteral("Yes"));
    }

    void chipsReportEveryTap()
    {
        DominanceEyeMovementSectionScreen page(AppLanguage::en, QStringLiteral("r"), QStringLiteral("R"),
                                               QStringLiteral("L"), false, QStringLiteral("ok"));
        page.show();
        // Only exactly "R" or "L" selects a chip.
        QCOMPARE(checkedChips(page), (QStringList{"cross_no", "ear_R", "hand_L"}));
        QSignalSpy hands(&page, &DominanceEyeMovementSectionScreen::handChosen);
        QSignalSpy eyes(&page, &DominanceEyeMovementSectionScreen::eyeChosen);
        QSignalSpy cross(&page, &DominanceEyeMovementSectionScreen::crossDominanceChosen);
        // The page is not connected to a notifier here, so nothing feeds a value back. Tapping the
        // chip that is already selected still reports "L" each time and leaves it checked, where a
        // plain toggle would switch it off.
        QTest::mouseClick(observationChip(page, "hand_L"), Qt::LeftButton);
        QTest::mouseClick(observationChip(page, "hand_L"), Qt::LeftButton);
        QCOMPARE(hands.count(), 2);
        QCOMPARE(hands.at(1).first().toString(), QStringLiteral("L"));
        QVERIFY(observationChip(page, "hand_L")->isChecked());
        QTest::mouseClick(observationChip(page, "eye_R"), Qt::LeftButton);
        QCOMPARE(eyes.takeFirst().first().toString(), QStringLiteral("R"));
        QTest::mouseClick(observationChip(page, "cross_yes"), Qt::LeftButton);
        QCOMPARE(cross.takeFirst().first().toBool(), true);
    }

    void dominanceCompletesWithANote()
    {
        EvaluationNotifier &n = notifier();
        const auto page = wiredDominance(n);
        // No wait separates these clicks from the checks below, so an update has to reach the
        // state and the page before its task first suspends, not after the database write.
        for (const char *name : {"eye_R", "ear_L", "hand_R", "cross_no"})
            QTest::mouseClick(observationChip(*page, name), Qt::LeftButton);
        QCOMPARE(checkedChips(*page), (QStringList{"cross_no", "ear_L", "eye_R", "hand_R"}));
        // Four answers are not enough to complete the section: the note is required as well.
        QVERIFY(!completed(EvaluationSectionType::dominanceEyeMovement));
        QLineEdit *note = observationField(*page, "eyeMovementNote");
        QTest::keyClicks(note, QStringLiteral("x"));
        QVERIFY(completed(EvaluationSectionType::dominanceEyeMovement));
        // Clearing and then typing two spaces separates what is stored from what counts. The note
        // is kept exactly as typed, but blank text takes the completion away again.
        note->clear();
        QTest::keyClicks(note, QStringLiteral("  "));
        QCOMPARE(n.state().eyeMovementNote, QStringLiteral("  "));
        QVERIFY(!completed(EvaluationSectionType::dominanceEyeMovement));
        // The redraw must not trim the field either, or a space typed between two words would
        // vanish.
        QCOMPARE(note->text(), QStringLiteral("  "));
    }

    void spellingThroughTheNotifier()
    {
        EvaluationNotifier &n = notifier();
        const auto page = wiredSpelling(n);
        // The spaces around the grade are stored as typed, since trimming during input would
        // disturb the user.
        QTest::keyClicks(observationField(*page, "spellingGrade"), QStringLiteral(" 4 "));
        QCOMPARE(n.state().spellingGrade, QStringLiteral(" 4 "));
        QTest::keyClicks(observationField(*page, "spellingTerm"), QStringLiteral("2"));
        // Grade and term are filled in, yet the section waits for the yes/no question. An answer
        // of no completes it just as yes would, because what counts is that the optional holds a
        // value.
        QVERIFY(!completed(EvaluationSectionType::spelling));
        QTest::mouseClick(observationChip(*page, "wilkins_no"), Qt::LeftButton);
        QCOMPARE(n.state().wilkinsTest, false);
        // The inputs are codes rather than the raw answers: the typed grade 4 does not appear
        // among the three numbers.
        QCOMPARE(n.state().sections.value(EvaluationSectionType::spelling).inputs, (QList<double>{1, 1, 2}));
        QVERIFY(completed(EvaluationSectionType::spelling));
        QVERIFY(observationChip(*page, "wilkins_no")->isChecked());
    }

    void redrawKeepsTypingUndisturbed()
    {
        SpellingSectionScreen page(AppLanguage::en, QStringLiteral("grade four"), QStringLiteral("2"), std::nullopt);
        page.show();
        QLineEdit *grade = observationField(page, "spellingGrade");
        // Position 3 lies in the middle of the text, so any needless rewrite of the field would
        // show by moving the cursor.
        grade->setCursorPosition(3);
        // Setting a line edit's text moves its cursor to the end, so an unchanged value must leave
        // the field alone.
        page.setValues(AppLanguage::en, QStringLiteral("grade four"), QStringLiteral("2"), std::nullopt);
        QCOMPARE(grade->cursorPosition(), 3);
        page.setValues(AppLanguage::en, QStringLiteral("grade five"), QStringLiteral("2"), std::nullopt);
        QCOMPARE(grade->text(), QStringLiteral("grade five"));
        // A value that really differs is written, and the cursor lands after its last character:
        // "grade five" has 10.
        QCOMPARE(grade->cursorPosition(), 10);

        DominanceEyeMovementSectionScreen dominance(AppLanguage::en, std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt, QStringLiteral("good"));
        QLineEdit *note = observationField(dominance, "eyeMovementNote");
        note->setCursorPosition(1);
        dominance.setValues(AppLanguage::en, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("poor"));
        QCOMPARE(note->text(), QStringLiteral("poor"));
        // The note follows the same rule: the cursor goes from 1 to 4, the length of "poor".
        QCOMPARE(note->cursorPosition(), 4);
    }

    // Neither page is shown here: labels, chips and fields exist as soon as the constructor
    // returns, so they can be found by name without a visible window.
    void afrikaansLabels()
    {
        DominanceEyeMovementSectionScreen dominance(AppLanguage::af, std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt, QString());
        QCOMPARE(observationLabel(dominance, "pageTitle"), QStringLiteral("Dominansie en Oogbeweging"));
        QCOMPARE(observationLabel(dominance, "eyeCardHeading"), QStringLiteral("Oog Dominansie"));
        QCOMPARE(observationLabel(dominance, "earCardHeading"), QStringLiteral("Oor Dominansie"));
        QCOMPARE(observationLabel(dominance, "handCardHeading"), QStringLiteral("Hand Dominansie"));
        QCOMPARE(observationLabel(dominance, "crossCardHeading"), QStringLiteral("Kruis-dominansie"));
        QCOMPARE(observationLabel(dominance, "noteCardHeading"), QStringLiteral("Oogbeweging"));
        QCOMPARE(observationChip(dominance, "cross_yes")->text(), QStringLiteral("Ja"));
        QCOMPARE(observationChip(dominance, "cross_no")->text(), QStringLiteral("Nee"));
        // The side letters stay R and L in both languages, since they are also the values that the
        // chips report and compare against.
        QCOMPARE(observationChip(dominance, "eye_R")->text(), QStringLiteral("R"));
        QCOMPARE(observationField(dominance, "eyeMovementNote")->placeholderText(), QStringLiteral("Tik bv. good of x"));

        SpellingSectionScreen spelling(AppLanguage::af, QString(), QString(), true);
        QCOMPARE(observationLabel(spelling, "pageTitle"), QStringLiteral("Spelling"));
        QCOMPARE(observationLabel(spelling, "spellingGradeLabel"), QStringLiteral("Spelling Graad"));
        QCOMPARE(observationLabel(spelling, "spellingTermLabel"), QStringLiteral("Spelling Kwartaal/Termyn"));
        QCOMPARE(observationLabel(spelling, "wilkinsLabel"), QStringLiteral("Wilkins toets"));
        QCOMPARE(observationChip(spelling, "wilkins_yes")->text(), QStringLiteral("Ja"));
        QVERIFY(observationChip(spelling, "wilkins_yes")->isChecked());

        // Screen readers name each field by its label, in the page's language.
        const auto spokenName = [](QWidget *field) {
            // Qt keeps the returned interface in its own cache, so it must not be deleted here.
            return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
        };
        // The note field has no separate label and takes its spoken name from the heading of its
        // card.
        QCOMPARE(spokenName(observationField(dominance, "eyeMovementNote")), QStringLiteral("Oogbeweging"));
        QCOMPARE(spokenName(observationField(spelling, "spellingGrade")), QStringLiteral("Spelling Graad"));
        QCOMPARE(spokenName(observationField(spelling, "spellingTerm")), QStringLiteral("Spelling Kwartaal/Termyn"));
    }
};

// The moc source included below defines the meta-object through which Qt Test finds the private
// slots.
KESTROVA_WIDGET_TEST_MAIN(EvaluationObservationPagesTest)
#include "evaluation_observation_pages_test.moc"
