/*
 * Drives the story editor screen through real widgets and key and mouse events, and checks how its
 * questions are added, edited, deleted, refused and written to disk. Before each test the fixture
 * pushes a fresh editor onto a navigator over a temporary folder, and afterwards it tears them
 * down in dependency order. Tests open the question dialog from the screen, fill it, click save or
 * cancel, then wait for the dialog to be destroyed. Results are read from the screen state, from
 * the card labels and, in the last test, from the saved story file.
 */
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/async.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/centre_story_repo.h"
#include "platform/preferences.h"
#include "screens/story_builder/story_editor_question_dialog.h"
#include "screens/story_builder/story_editor_screen.h"
#include "screens/story_builder/story_editor_screen_state.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Also appears in the saved file's path, both as a folder and, in upper case, as the start of the
// file name.
const QString kQuestionsTestCentre = QStringLiteral("centre_12");

// Input typed into the dialog, as opposed to CentreStoryQuestion, which is what the save should
// produce from it.
struct QuestionFields
{
    QString prompt;
    QStringList options; // up to four, in field order; "" leaves a field blank
    // Position among the four option fields, blanks included, so it can differ from the stored
    // correctIndex.
    int correct = 0;
    QString explanation;
};

// Leaving out the explanation gives nullopt, which is what the tests expect after a save with a
// blank explanation field.
CentreStoryQuestion questionsTestQuestion(const QString &prompt, const QStringList &options, qint64 correct,
                                          std::optional<QString> explanation = std::nullopt)
{
    CentreStoryQuestion question;
    question.prompt = prompt;
    question.options = options;
    question.correctIndex = correct;
    question.explanation = std::move(explanation);
    return question;
}

// Looks a widget up by object name at any depth below parent. A failed lookup aborts the whole run
// through qFatal, so callers can use the result without a null check.
template<typename W>
W *questionsTestChild(const QWidget *parent, const QString &name)
{
    W *widget = parent->findChild<W *>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Replaces the content by keyboard, so the widget handles it as typed input. With an empty text
// the select-all and delete still run, which leaves the field cleared.
void questionsTestReplaceText(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

} // namespace

// Qt Test calls init and cleanup around each test function and also around each row of a
// data-driven one, so no row sees questions left by another.
class StoryEditorQuestionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<CentreStoryRepo> m_repo;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Navigator> m_navigator;
    // Receives the result of the pushed editor page; savedStoryHoldsTheQuestions waits on it to
    // know that saving has finished.
    SharedResult<QVariant> m_pageResult;
    // Not deleted by the fixture, and valid only between init and cleanup.
    StoryEditorScreen *m_screen = nullptr;

    StoryEditorScreenState *state() const { return m_screen->state(); }

    // Searched afresh on each call, because adding, editing or deleting a question can replace the
    // card widgets. Don't keep the returned pointers across such a change.
    QList<QWidget *> cards() const
    {
        return m_screen->findChildren<QWidget *>(QStringLiteral("questionCard"));
    }

    // Gives one string per card, such as "Who ran?/Correct: B", so a single comparison covers the
    // count, the order, the prompts and the correct letters.
    QStringList cardTexts() const
    {
        QStringList texts;
        for (QWidget *card : cards()) {
            texts.append(questionsTestChild<QLabel>(card, QStringLiteral("questionPrompt"))->text() + u'/'
                         + questionsTestChild<QLabel>(card, QStringLiteral("questionCorrect"))->text());
        }
        return texts;
    }

    // Clicks `button` and returns the question dialog it opened.
    QPointer<StoryEditorQuestionDialog> openBy(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // The QPointer turns null when the dialog is destroyed, which is how the tests detect that
        // it has closed.
        QPointer<StoryEditorQuestionDialog> dialog;
        // QTRY_VERIFY leaves the enclosing function with a plain return, which wouldn't compile in
        // a function that returns a value. The void lambda absorbs it. On a timeout the failure is
        // recorded but this method still returns, possibly with a null pointer.
        [&] {
            QTRY_VERIFY((dialog = m_screen->findChild<StoryEditorQuestionDialog *>()) && dialog->isVisible());
        }();
        return dialog;
    }

    QPointer<StoryEditorQuestionDialog> openAdd()
    {
        return openBy(questionsTestChild<QPushButton>(m_screen, QStringLiteral("addQuestionButton")));
    }

    QPointer<StoryEditorQuestionDialog> openEdit(int card)
    {
        return openBy(questionsTestChild<QToolButton>(cards().at(card), QStringLiteral("editQuestionButton")));
    }

    // Overwrites every field, including those given as blank, so nothing from a previously stored
    // question survives in an edit.
    static void fill(StoryEditorQuestionDialog *dialog, const QuestionFields &fields)
    {
        questionsTestReplaceText(questionsTestChild<QPlainTextEdit>(dialog, QStringLiteral("questionPromptField")), fields.prompt);
        for (int i = 0; i < StoryEditorQuestionDialog::kOptionFields; ++i) {
            // value(i) yields an empty string past the end of the list, so a two-entry list clears
            // fields C and D.
            questionsTestReplaceText(
                questionsTestChild<QLineEdit>(dialog, QStringLiteral("optionField") + StoryEditorQuestionDialog::optionLetter(i)),
                fields.options.value(i));
        }
        auto *correct = questionsTestChild<QComboBox>(dialog, QStringLiteral("correctOptionBox"));
        correct->setFocus();
        // Home selects the first entry whatever was chosen before, so the number of Down presses
        // equals the wanted index: 2 ends on option C.
        QTest::keyClick(correct, Qt::Key_Home);
        for (int i = 0; i < fields.correct; ++i)
            QTest::keyClick(correct, Qt::Key_Down);
        questionsTestReplaceText(questionsTestChild<QLineEdit>(dialog, QStringLiteral("explanationField")), fields.explanation);
    }

    static void click(StoryEditorQuestionDialog *dialog, const char *button)
    {
        QTest::mouseClick(questionsTestChild<QPushButton>(dialog, QString::fromLatin1(button)), Qt::LeftButton);
    }

    // For questions that are expected to be accepted. A refused one keeps the dialog open, and the
    // wait at the end then fails. A failed check returns from this helper, not from the calling
    // test.
    void addQuestion(const QuestionFields &fields)
    {
        QPointer<StoryEditorQuestionDialog> dialog = openAdd();
        QVERIFY(dialog);
        fill(dialog, fields);
        click(dialog, "questionSaveButton");
        QTRY_VERIFY(dialog.isNull());
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_repo = std::make_unique<CentreStoryRepo>(m_root->path(), std::make_shared<const KestrovaFirestoreStore>());
        m_prefs = std::make_unique<Preferences>(m_root->path() + QStringLiteral("/prefs.ini"));
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->resize(900, 1200);
        // A plain page goes in first, so the editor is pushed on top of another page rather than
        // being the root.
        m_navigator->replaceAll(new QWidget);

        StoryEditorScreen::Options options;
        options.services.repo = m_repo.get();
        options.services.preferences = m_prefs.get();
        m_screen = new StoryEditorScreen(kQuestionsTestCentre, QStringLiteral("English"), QStringLiteral("3"), QString(),
                                         std::nullopt, false, options);
        // The fixture object is reused between tests, so a fresh result is needed; otherwise
        // isDone could still be true from an earlier test.
        m_pageResult = SharedResult<QVariant>();
        feedSharedResult<QVariant>(m_navigator->push(m_screen), m_pageResult);
        m_navigator->show();
        // The modality test clicks through the native window, which has to be on screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
    }

    void cleanup()
    {
        // The editor was given raw pointers to the repo and preferences, so the widgets go first.
        // Deletions queued with deleteLater are flushed next, while both services still exist, and
        // the folder they work in is removed last.
        m_navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prefs.reset();
        m_repo.reset();
        m_root.reset();
    }

    // "fields" and "chosen" are what goes into the dialog, "options" and "index" what should be
    // stored. In each row the expected index is the number of filled fields before the chosen one,
    // capped at the last stored option.
    void savedCorrectIndex_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("index");

        // Blank C is dropped, so hen moves from field 3 to index 2.
        QTest::newRow("A B D filled, D chosen") << QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QString(), QStringLiteral("hen")}
                                                << 3 << QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("hen")} << 2;
        QTest::newRow("A C D filled, C chosen") << QStringList{QStringLiteral("cat"), QString(), QStringLiteral("dog"), QStringLiteral("hen")}
                                                << 2 << QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("hen")} << 1;
        // A field of spaces counts as blank. One filled field comes before B, so the choice falls
        // to the next filled option, dog at index 1.
        QTest::newRow("A C filled, blank B chosen") << QStringList{QStringLiteral("cat"), QStringLiteral("  "), QStringLiteral("dog"), QString()}
                                                    << 1 << QStringList{QStringLiteral("cat"), QStringLiteral("dog")} << 1;
        // Two filled fields come before D, but index 2 would be past the end of a two-option list,
        // so the last option is expected.
        QTest::newRow("A B filled, blank D chosen") << QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QString(), QString()}
                                                    << 3 << QStringList{QStringLiteral("cat"), QStringLiteral("dog")} << 1;
        QTest::newRow("all filled and trimmed, A chosen")
            << QStringList{QStringLiteral(" cat "), QStringLiteral("dog"), QStringLiteral("hen"), QStringLiteral("pig ")} << 0
            << QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("hen"), QStringLiteral("pig")} << 0;
    }

    void savedCorrectIndex()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, chosen);
        QFETCH(QStringList, options);
        QFETCH(int, index);

        QCOMPARE(questionsTestChild<QLabel>(m_screen, QStringLiteral("noQuestionsLabel"))->text(), QStringLiteral("No questions yet."));
        QPointer<StoryEditorQuestionDialog> dialog = openAdd();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Question"));
        QVERIFY(questionsTestChild<QPlainTextEdit>(dialog, QStringLiteral("questionPromptField"))->toPlainText().isEmpty());
        QVERIFY(questionsTestChild<QLineEdit>(dialog, QStringLiteral("optionFieldA"))->text().isEmpty());
        auto *correctBox = questionsTestChild<QComboBox>(dialog, QStringLiteral("correctOptionBox"));
        QCOMPARE(correctBox->currentIndex(), 0);
        // Option D can be picked even while its field is blank, which is what makes the
        // blank-choice rows possible.
        QCOMPARE(correctBox->itemText(3), QStringLiteral("Option D"));
        fill(dialog, {QStringLiteral("  Who ran?  "), fields, chosen, QStringLiteral("  It says so.  ")});
        click(dialog, "questionSaveButton");
        QTRY_VERIFY(dialog.isNull());

        QCOMPARE(state()->questions(),
                 (QList<CentreStoryQuestion>{questionsTestQuestion(QStringLiteral("Who ran?"), options, index, QStringLiteral("It says so."))}));
        // The card's letter follows the stored index, not the chosen field: the first row picks D
        // but its card reads "Correct: C".
        QCOMPARE(cardTexts(), QStringList{QStringLiteral("Who ran?/Correct: ") + StoryEditorQuestionDialog::optionLetter(index)});
        QVERIFY(!m_screen->findChild<QLabel *>(QStringLiteral("noQuestionsLabel")));
    }

    // Stored data can exceed what the dialog can show: here six options and a correct index of 7,
    // which lies outside even those six.
    void openingAStoredQuestion()
    {
        state()->setQuestions({questionsTestQuestion(
            QStringLiteral("<b>Six?</b>"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")},
            7, QStringLiteral("why"))});
        auto *prompt = questionsTestChild<QLabel>(cards().first(), QStringLiteral("questionPrompt"));
        // Plain text format makes the label show the tags in the prompt literally instead of
        // rendering them.
        QCOMPARE(prompt->textFormat(), Qt::PlainText);
        QVERIFY(prompt->font().bold());

        QPointer<StoryEditorQuestionDialog> dialog = openEdit(0);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Question"));
        QCOMPARE(questionsTestChild<QPlainTextEdit>(dialog, QStringLiteral("questionPromptField"))->toPlainText(), QStringLiteral("<b>Six?</b>"));
        QStringList shown;
        for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            shown.append(questionsTestChild<QLineEdit>(dialog, QStringLiteral("optionField") + letter)->text());
        QCOMPARE(shown, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        // Index 7 is capped to 3, the last of the four fields.
        QCOMPARE(questionsTestChild<QComboBox>(dialog, QStringLiteral("correctOptionBox"))->currentIndex(), 3);
        QCOMPARE(questionsTestChild<QLineEdit>(dialog, QStringLiteral("explanationField"))->text(), QStringLiteral("why"));

        click(dialog, "questionSaveButton");
        QTRY_VERIFY(dialog.isNull());
        // Saving without a change still rewrites the question to what the dialog showed: options e
        // and f are gone and the index is 3.
        QCOMPARE(state()->questions(),
                 (QList<CentreStoryQuestion>{questionsTestQuestion(
                     QStringLiteral("<b>Six?</b>"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 3,
                     QStringLiteral("why"))}));
    }

    void incompleteQuestionIsRefused_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("prompt of spaces") << QStringLiteral("   ") << QStringList{QStringLiteral("cat"), QStringLiteral("dog")};
        // The blank A, the spaces in C and the absent D all count as unfilled, leaving one option
        // where two are required.
        QTest::newRow("one filled option") << QStringLiteral("Who?") << QStringList{QString(), QStringLiteral("cat"), QStringLiteral("  ")};
    }

    void incompleteQuestionIsRefused()
    {
        QFETCH(QString, prompt);
        QFETCH(QStringList, options);
        const QList<CentreStoryQuestion> before{questionsTestQuestion(QStringLiteral("Kept?"), {QStringLiteral("y"), QStringLiteral("n")}, 0)};
        state()->setQuestions(before);

        QPointer<StoryEditorQuestionDialog> dialog = openAdd();
        fill(dialog, {prompt, options, 1, QString()});
        click(dialog, "questionSaveButton");
        // Compared without waiting, so the message has to be set while the click is being handled.
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Please add a prompt and at least 2 options"));
        // A refusal keeps the dialog open with the stored list untouched.
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(state()->questions(), before);

        click(dialog, "questionCancelButton");
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(state()->questions(), before);
        QCOMPARE(cards().size(), 1);
    }

    void cancelChangesNothingAndTheDialogIsModal()
    {
        const QList<CentreStoryQuestion> before{
            questionsTestQuestion(QStringLiteral("Who ran?"), {QStringLiteral("cat"), QStringLiteral("dog")}, 1, QStringLiteral("Read it."))};
        state()->setQuestions(before);
        auto *add = questionsTestChild<QPushButton>(m_screen, QStringLiteral("addQuestionButton"));
        // QTest::mouseClick on a widget delivers the event straight to it, past any modal dialog.
        // Going through the window handle makes Qt route the click by position, so modality
        // applies.
        const auto clickAddThroughWindow = [&] {
            QTest::mouseClick(m_navigator->windowHandle(), Qt::LeftButton, {}, add->mapTo(m_navigator.get(), add->rect().center()));
        };
        // With no dialog open the click does open one. This proves that the coordinates hit the
        // button, without which the blocked click below would show nothing.
        clickAddThroughWindow();
        QPointer<StoryEditorQuestionDialog> added;
        QTRY_VERIFY((added = m_screen->findChild<StoryEditorQuestionDialog *>()));
        click(added, "questionCancelButton");
        QTRY_VERIFY(added.isNull());

        QPointer<StoryEditorQuestionDialog> dialog = openEdit(0);
        QCOMPARE(QApplication::activeModalWidget(), dialog.data());
        fill(dialog, {QStringLiteral("Other?"), {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")}, 3,
                      QStringLiteral("none")});

        // The same click, sent through the window as a user's is, now reaches nothing.
        clickAddThroughWindow();
        // Gives a wrongly accepted click the chance to open a second dialog before the count is
        // taken.
        QCoreApplication::processEvents();
        QCOMPARE(m_screen->findChildren<StoryEditorQuestionDialog *>().size(), 1);

        click(dialog, "questionCancelButton");
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(state()->questions(), before);
        QCOMPARE(cardTexts(), QStringList{QStringLiteral("Who ran?/Correct: B")});
    }

    void addEditAndDeleteKeepOrder()
    {
        addQuestion({QStringLiteral("First?"), {QStringLiteral("a"), QStringLiteral("b")}, 1, QString()});
        addQuestion({QStringLiteral("Second?"), {QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}, 0, QString()});
        QCOMPARE(cardTexts(), (QStringList{QStringLiteral("First?/Correct: B"), QStringLiteral("Second?/Correct: A")}));

        QPointer<StoryEditorQuestionDialog> dialog = openEdit(0);
        // Field C was blank in the stored question, so this edit adds an option and makes it the
        // correct one, while the card keeps its first place.
        fill(dialog, {QStringLiteral("First, edited?"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("f")}, 2, QString()});
        click(dialog, "questionSaveButton");
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(cardTexts(), (QStringList{QStringLiteral("First, edited?/Correct: C"), QStringLiteral("Second?/Correct: A")}));
        // A blank explanation is stored as no value, not as an empty string.
        QVERIFY(!state()->questions().first().explanation.has_value());

        QTest::mouseClick(questionsTestChild<QToolButton>(cards().at(0), QStringLiteral("deleteQuestionButton")), Qt::LeftButton);
        // Compared straight after the click, so a deletion has to update the cards at once. The
        // remaining question moves up to position 0, which the next click relies on.
        QCOMPARE(cardTexts(), QStringList{QStringLiteral("Second?/Correct: A")});
        QTest::mouseClick(questionsTestChild<QToolButton>(cards().at(0), QStringLiteral("deleteQuestionButton")), Qt::LeftButton);
        QVERIFY(state()->questions().isEmpty());
        QVERIFY(cards().isEmpty());
        QCOMPARE(questionsTestChild<QLabel>(m_screen, QStringLiteral("noQuestionsLabel"))->text(), QStringLiteral("No questions yet."));
    }

    void savedStoryHoldsTheQuestions()
    {
        questionsTestReplaceText(questionsTestChild<QLineEdit>(m_screen, QStringLiteral("nameField")), QStringLiteral("Quiz"));
        questionsTestReplaceText(questionsTestChild<QPlainTextEdit>(m_screen, QStringLiteral("storyTextField")), QStringLiteral("The dog ran."));
        questionsTestReplaceText(questionsTestChild<QPlainTextEdit>(m_screen, QStringLiteral("spellingField")), QStringLiteral("dog"));
        // Blank B is dropped, so the chosen field 2 should be read back as index 1.
        addQuestion({QStringLiteral("Who ran?"), {QStringLiteral("cat"), QString(), QStringLiteral("dog")}, 2, QString()});
        addQuestion({QStringLiteral("Where?"), {QStringLiteral("home"), QStringLiteral("park"), QStringLiteral("shop"), QStringLiteral("zoo")}, 3,
                     QString()});

        QTest::mouseClick(questionsTestChild<QPushButton>(m_screen, QStringLiteral("saveButton")), Qt::LeftButton);
        // The page finishing marks the end of the save, so the file is opened only after this.
        QTRY_VERIFY(m_pageResult.isDone());
        // The path combines values from init with the typed name: centre_12, English as EN, level
        // 3, and "Quiz" in upper case.
        QFile bgp(m_root->path() + QStringLiteral("/CENTRE_STORIES/centre_12/EN/3/CENTRE_12_L3_QUIZ.BGP"));
        QVERIFY(bgp.open(QIODevice::ReadOnly));
        const QList<CentreStoryQuestion> read = BgpParser::parseToCentreQuestions(QString::fromUtf8(bgp.readAll()));
        // Has to pass before the loop, which uses the size of the parsed list to index the
        // expected one.
        QCOMPARE(read.size(), 2);
        const QList<CentreStoryQuestion> expected{
            questionsTestQuestion(QStringLiteral("Who ran?"), {QStringLiteral("cat"), QStringLiteral("dog")}, 1),
            questionsTestQuestion(QStringLiteral("Where?"),
                                  {QStringLiteral("home"), QStringLiteral("park"), QStringLiteral("shop"), QStringLiteral("zoo")}, 3)};
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(read.at(i).prompt, expected.at(i).prompt);
            QCOMPARE(read.at(i).options, expected.at(i).options);
            QCOMPARE(read.at(i).correctIndex, expected.at(i).correctIndex);
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(StoryEditorQuestionsTest)
#include "story_editor_questions_test.moc"
