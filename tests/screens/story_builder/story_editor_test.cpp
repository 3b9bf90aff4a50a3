/*
 * Drives the story editor with simulated typing and clicks, then compares its widgets, the dialogs
 * it asked for and the files it left on disk. A fresh temporary folder, repo, preferences, fake
 * dialogs and navigator surround each run. Screen tests push the editor through one helper, which
 * stores the page's eventual result in a shared member. The wording and word-splitting tests build
 * the screen state alone, and one test opens the real dialogs on a plain host widget. Loads, saves
 * and dialog answers finish asynchronously, so the tests poll for them before reading files or
 * results.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "fake_story_editor_dialogs.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/records/stories/centre_story_repo.h"
#include "platform/preferences.h"
#include "screens/story_builder/story_editor_dialogs.h"
#include "screens/story_builder/story_editor_screen.h"
#include "screens/story_builder/story_editor_screen_state.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Used unchanged as a folder name, while the expected file names spell it in upper case, as in
// CENTRE_12_L3_THE_BIG_DOG. Those names are written out in the tests, so a new value here means
// changing them too.
const QString kEditorTestCentre = QStringLiteral("centre_12");

// "prompt|option|option..." per question.
QList<CentreStoryQuestion> editorTestQuestions(const QStringList &encoded)
{
    // The split keeps empty parts, so "Pick?|Yes| |" gives the prompt "Pick?" and the options
    // "Yes", " " and "". Even an empty entry yields one part, so takeFirst always has a prompt to
    // take, and what is left over is the options.
    QList<CentreStoryQuestion> questions;
    for (const QString &entry : encoded) {
        QStringList parts = entry.split(u'|');
        CentreStoryQuestion question;
        question.prompt = parts.takeFirst();
        question.options = parts;
        questions.append(question);
    }
    return questions;
}

// One question that passes the pre-save checks: it has a prompt and two different, non-blank
// options. Tests use it when the pre-save dialog must not get in the way.
QList<CentreStoryQuestion> editorTestGoodQuestions()
{
    return editorTestQuestions({QStringLiteral("Who ran?|The dog|The cat")});
}

// A file that cannot be opened reads as empty, just like a file with no content. Tests that care
// about the difference ask QFile::exists instead. Without the Text flag the bytes come back
// exactly as stored, line endings included.
QByteArray editorTestRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing or malformed JSON gives an empty map, so later lookups return empty values rather than
// an error.
QVariantMap editorTestJson(const QString &path)
{
    return QJsonDocument::fromJson(editorTestRead(path)).object().toVariantMap();
}

// Searches the whole widget tree by type and object name, and finds hidden widgets too, so callers
// can assert that something is not visible. A wrong name ends the whole run through qFatal, which
// is why callers use the result without a null check.
template<typename W>
W *editorTestWidget(const QWidget *screen, const char *name)
{
    W *widget = screen->findChild<W *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so nothing a row
// writes to disk or scripts into the fake dialogs reaches the next one.
class StoryEditorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Screens receive the repo and the preferences as raw pointers, so both must outlive every
    // page the navigator holds.
    std::unique_ptr<CentreStoryRepo> m_repo;
    std::unique_ptr<Preferences> m_prefs;
    // Records what the editor asked and replays the answers a test queued beforehand. Shared with
    // the screen through its options; the state-only tests pass the plain pointer.
    std::shared_ptr<FakeStoryEditorDialogs> m_dialogs;
    std::unique_ptr<Navigator> m_navigator;
    // Belongs to the most recently pushed editor only. It becomes done when that page closes,
    // holding a save result after a save and an invalid QVariant after Back.
    SharedResult<QVariant> m_pageResult;

    // Takes the folder code, EN or AF, not the language name the editor uses. An empty level gives
    // the language folder itself with a trailing slash, which failingSaveKeepsDraft relies on.
    QString levelFolder(const QString &language, const QString &level) const
    {
        return m_root->path() + QStringLiteral("/CENTRE_STORIES/") + kEditorTestCentre + u'/' + language + u'/' + level;
    }

    // With a meta the editor opens that saved story, and its own language and level win over the
    // two passed here; without one it starts a new story.
    StoryEditorScreen *makeScreen(const QString &language, const QString &level, std::optional<CentreStoryMeta> meta)
    {
        StoryEditorScreen::Options options;
        options.services.repo = m_repo.get();
        options.services.preferences = m_prefs.get();
        options.dialogs = m_dialogs;
        return new StoryEditorScreen(kEditorTestCentre, language, level, QString(), std::move(meta), false, options);
    }

    // Pushes the editor over a home page and keeps its result in m_pageResult.
    StoryEditorScreen *pushScreen(const QString &language, const QString &level,
                                  std::optional<CentreStoryMeta> meta = std::nullopt)
    {
        StoryEditorScreen *screen = makeScreen(language, level, std::move(meta));
        // Replaced before each push. In a test that pushes twice, the finished result of the first
        // page would otherwise satisfy the wait for the second.
        m_pageResult = SharedResult<QVariant>();
        feedSharedResult<QVariant>(m_navigator->push(screen), m_pageResult);
        m_navigator->show();
        // QVERIFY and QTRY_VERIFY normally fail with a bare return, which does not compile in a
        // function that returns a pointer, so each sits in a void lambda. A failure is recorded
        // but leaves only the lambda, and this function still goes on to return the screen.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get())); }();
        // Loading ends on success and on failure alike, so callers see either the filled form or
        // the load failure panel, never a half-loaded page.
        [&] { QTRY_VERIFY(!screen->state()->isLoading()); }();
        return screen;
    }

    // Stores a story through the repo and returns the entry the repo lists afterwards, not the
    // local meta. The listed one carries what the save itself added, such as the change summary
    // that holds the editor note.
    CentreStoryMeta savedStory(const QString &slug, const QString &name, const QString &language, const QString &level,
                               const QString &editorNote = QString())
    {
        CentreStoryMeta meta;
        meta.slug = slug;
        meta.name = name;
        meta.language = language;
        meta.level = level;
        meta.createdAt = QDateTime::currentDateTime();
        meta.updatedAt = meta.createdAt;
        // These words, the single question and the text "An old story." are what the reopening
        // tests expect to find in the form.
        meta.spellingWords = {QStringLiteral("old"), QStringLiteral("words")};
        CentreStorySaveAudit audit;
        audit.editorNote = editorNote;
        awaitTask(m_repo->saveStory(audit, QString(), kEditorTestCentre, meta, editorTestGoodQuestions(), meta.spellingWords,
                                    QStringLiteral("An old story.")));
        const QList<CentreStoryMeta> listed = awaitTask(m_repo->listStories(kEditorTestCentre, language, level));
        for (const CentreStoryMeta &story : listed) {
            if (story.slug == slug)
                return story;
        }
        // Does not return, so no value is needed after it. A story missing from the list ends the
        // run here instead of failing later in a confusing way.
        qFatal("saved story not listed");
    }

    // Sends key events instead of calling setText, so the field reacts as it does to a user. The
    // keys go in at the cursor, so a field that already holds text needs its cursor moved or its
    // text selected first.
    static void typeInto(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Rooted in the temporary folder, so the files a test expects appear under CENTRE_STORIES
        // there.
        m_repo = std::make_unique<CentreStoryRepo>(m_root->path(), std::make_shared<const KestrovaFirestoreStore>());
        m_prefs = std::make_unique<Preferences>(m_root->path() + QStringLiteral("/prefs.ini"));
        // A save takes its author from these session values: newStoryEndToEnd finds staff-7 in
        // last_edited_by and Thandi in last_edited_by_name.
        m_prefs->setString(QStringLiteral("session_role"), QStringLiteral("franchise_admin"));
        m_prefs->setString(QStringLiteral("session_user_slug"), QStringLiteral("staff-7"));
        m_prefs->setString(QStringLiteral("session_display_name"), QStringLiteral("Thandi"));
        m_dialogs = std::make_shared<FakeStoryEditorDialogs>();
        // No routes are registered because the tests push ready-made page widgets.
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->resize(900, 1200);
        // A blank home page, so the editor is pushed over something and closing it has a page to
        // return to.
        m_navigator->replaceAll(new QWidget);
    }

    // The order matters: pages go first, then the objects they point to, and last the folder that
    // holds the story and preference files.
    void cleanup()
    {
        m_navigator.reset();
        // Widgets released with deleteLater normally wait for an event loop. Delivering those
        // events here destroys them while the repo and preferences still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_prefs.reset();
        m_repo.reset();
        m_root.reset();
    }

    // Each row pairs the form's input with the exact messages in the exact order, so adding,
    // merging or reordering checks shows up here.
    void preSaveChecks_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QString>("storyText");
        QTest::addColumn<QStringList>("expected");

        const QStringList good = {QStringLiteral("Who ran?|The dog|The cat")};
        const QString words = QStringLiteral("dog\nran");
        const QString text = QStringLiteral("The dog ran.\n\nIt was fast.");
        // The story text is well formed, with one empty line between paragraphs, so only the
        // missing words and questions are reported. That also shows that a single empty line is
        // accepted.
        QTest::newRow("nothing") << QString() << QStringList() << text
                                 << QStringList{QStringLiteral("Add at least one spelling word."),
                                                QStringLiteral("Add at least one comprehension question.")};
        QTest::newRow("clean") << words << good << text << QStringList();
        // Trimmed, the lines are Cat, cat, dog, Dog, cat. Repeats are found ignoring case but
        // named as typed: cat repeats Cat, Dog repeats dog, and the last cat adds nothing new. The
        // message puts Dog before cat although cat repeats first, so the order is not the order of
        // discovery.
        QTest::newRow("duplicate words as typed") << QStringLiteral("Cat\ncat\r\ndog\n Dog \ncat") << good << text
                                                  << QStringList{QStringLiteral("Remove duplicate spelling words: Dog, cat")};
        // Options are compared trimmed and without regard to case, so " yes " repeats "Yes".
        QTest::newRow("duplicate options") << words << QStringList{QStringLiteral("Pick?|Yes| yes |No")} << text
                                           << QStringList{QStringLiteral("Question 1 has duplicate answer options.")};
        // The options are "Yes", " " and "". Each blank gets its own message, and two blanks do
        // not count as duplicates of each other.
        QTest::newRow("two blank options") << words << QStringList{QStringLiteral("Pick?|Yes| |")} << text
                                           << QStringList{QStringLiteral("Question 1 has a blank answer option."),
                                                          QStringLiteral("Question 1 has a blank answer option.")};
        // The first question's options are a, A and an empty one. Finding the duplicate A stops
        // the scan of that question, so its blank option goes unreported. The second question is
        // still checked, and it gets two messages: a blank prompt and only one option.
        QTest::newRow("duplicate ends the scan")
            << words << QStringList{QStringLiteral("Pick?|a|A|"), QStringLiteral(" |Only")} << text
            << QStringList{QStringLiteral("Question 1 has duplicate answer options."),
                           QStringLiteral("Question 2 is missing a prompt."),
                           QStringLiteral("Question 2 needs at least two options.")};
        QTest::newRow("double spaces") << words << good << QStringLiteral("The dog  ran.")
                                       << QStringList{QStringLiteral("Story text has repeated spaces. Clean spacing before saving.")};
        // Three line breaks in a row make two empty lines, one more than the accepted paragraph
        // gap.
        QTest::newRow("two empty lines") << words << good << QStringLiteral("The dog.\n\n\nIt ran.")
                                         << QStringList{QStringLiteral("Story text has large blank gaps. Clean spacing before saving.")};
        // Windows line endings must be counted the same way, though the three breaks are then six
        // characters and no two line feeds are adjacent.
        QTest::newRow("two empty lines crlf") << words << good << QStringLiteral("The dog.\r\n\r\n\r\nIt ran.")
                                              << QStringList{QStringLiteral("Story text has large blank gaps. Clean spacing before saving.")};
        // Fixes the order across groups: spelling, questions, repeated spaces, blank gaps. With
        // "a" then "A", the later spelling is the one named.
        QTest::newRow("all kinds in order")
            << QStringLiteral("a\nA") << QStringList() << QStringLiteral("x  y\n\n\nz")
            << QStringList{QStringLiteral("Remove duplicate spelling words: A"),
                           QStringLiteral("Add at least one comprehension question."),
                           QStringLiteral("Story text has repeated spaces. Clean spacing before saving."),
                           QStringLiteral("Story text has large blank gaps. Clean spacing before saving.")};
    }

    void preSaveChecks()
    {
        QFETCH(QString, spelling);
        QFETCH(QStringList, questions);
        QFETCH(QString, storyText);
        QFETCH(QStringList, expected);

        // The checks need no repo, preferences or window, so the state is built directly.
        StoryEditorScreenState state(kEditorTestCentre, QStringLiteral("English"), QStringLiteral("1"), QString(),
                                     std::nullopt, false, m_dialogs.get());
        state.setSpellingText(spelling);
        state.setQuestions(editorTestQuestions(questions));
        // Validation is handed the normalized words, so normalizing must leave duplicates in for
        // this check to find.
        QCOMPARE(state.validateBeforeSave(storyText, state.normalizedSpellingWords()), expected);
    }

    // The same checks worded for an Afrikaans page.
    void preSaveChecksInAfrikaans_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QString>("storyText");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << QString() << QStringList() << QStringLiteral("The dog ran.")
                                 << QStringList{QStringLiteral("Voeg minstens een spelwoord by."),
                                                QStringLiteral("Voeg minstens een begripsvraag by.")};
        // Three questions are needed to reach every question message. The duplicate in the first
        // hides its own blank option, the second lacks a prompt and a second option, and the third
        // has "a" and a blank, which brings out the blank message.
        QTest::newRow("every other kind")
            << QStringLiteral("a\nA") << QStringList{QStringLiteral("Pick?|a|A|"), QStringLiteral(" |Only"), QStringLiteral("Pick?|a|")}
            << QStringLiteral("x  y\n\n\nz")
            << QStringList{QStringLiteral("Verwyder die dubbele spelwoorde: A"),
                           QStringLiteral("Vraag 1 het dubbele antwoordopsies."),
                           QStringLiteral("Vraag 2 het nog geen vraagteks nie."),
                           QStringLiteral("Vraag 2 het minstens twee opsies nodig."),
                           QStringLiteral("Vraag 3 het ’n leë antwoordopsie."),
                           QStringLiteral("Die storieteks het herhaalde spasies. Maak die spasiëring skoon voordat jy stoor."),
                           QStringLiteral("Die storieteks het groot leë gapings. Maak die spasiëring skoon voordat jy stoor.")};
    }

    void preSaveChecksInAfrikaans()
    {
        QFETCH(QString, spelling);
        QFETCH(QStringList, questions);
        QFETCH(QString, storyText);
        // The story's language is English here while the messages are expected in Afrikaans: the
        // wording follows the copy passed to the check, not the story.
        StoryEditorScreenState state(kEditorTestCentre, QStringLiteral("English"), QStringLiteral("1"), QString(),
                                     std::nullopt, false, m_dialogs.get());
        state.setSpellingText(spelling);
        state.setQuestions(editorTestQuestions(questions));
        // QTEST fetches the "expected" column itself, which is why that column is not fetched
        // above.
        QTEST(state.validateBeforeSave(storyText, state.normalizedSpellingWords(), FamilyCopy(true)), "expected");
    }

    void spellingWordsAndLabels()
    {
        // "afr" is accepted as Afrikaans, and the state then reports the full name.
        StoryEditorScreenState state(kEditorTestCentre, QStringLiteral("afr"), QStringLiteral("1"), QString(), std::nullopt,
                                     false, m_dialogs.get());
        state.setSpellingText(QStringLiteral(" Cat \r\n\n  \ndog\ncat\r\n"));
        // Each line is trimmed and blank lines are dropped, whatever the line ending. Order and
        // case variants stay, so Cat and cat both survive for the duplicate check to report.
        QCOMPARE(state.normalizedSpellingWords(), (QStringList{QStringLiteral("Cat"), QStringLiteral("dog"), QStringLiteral("cat")}));
        QCOMPARE(state.language(), QStringLiteral("Afrikaans"));
        QCOMPARE(state.levelLabel(), QStringLiteral("VLAK"));
        QCOMPARE(StoryEditorScreenState::normalizeLanguage(QStringLiteral("AFRIKAANS")), QStringLiteral("Afrikaans"));
        // "af" and an empty string are not recognised and fall back to English, unlike "afr"
        // above.
        QCOMPARE(StoryEditorScreenState::normalizeLanguage(QStringLiteral("af")), QStringLiteral("English"));
        QCOMPARE(StoryEditorScreenState::normalizeLanguage(QString()), QStringLiteral("English"));
    }

    void newStoryLayoutAndFormChecks()
    {
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("3"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "titleLabel")->text(), QStringLiteral("Create Story"));
        QVERIFY(editorTestWidget<QLineEdit>(screen, "nameField")->isVisible());
        // The info box takes the place of the name, language and level fields for a saved story,
        // so a new story must not show it.
        QVERIFY(!editorTestWidget<QLabel>(screen, "storyInfoBox")->isVisible());
        QVERIFY(!editorTestWidget<QLabel>(screen, "overrideBanner")->isVisible());
        auto *levelBox = editorTestWidget<QComboBox>(screen, "levelBox");
        QCOMPARE(levelBox->count(), 14);
        QCOMPARE(levelBox->currentText(), QStringLiteral("Level 3"));
        QCOMPARE(editorTestWidget<QPushButton>(screen, "uploadButton")->text(), QStringLiteral("Upload TXT / SPL / BGP"));

        // Picking Afrikaans relabels the levels and keeps the level.
        auto *languageBox = editorTestWidget<QComboBox>(screen, "languageBox");
        // The Down key moves the box from English to Afrikaans, the next item, through the same
        // handling a user's choice gets. The level texts are rewritten but the selection stays
        // put: "Level 3" becomes "VLAK 3".
        languageBox->setFocus();
        QTest::keyClick(languageBox, Qt::Key_Down);
        QCOMPARE(screen->state()->language(), QStringLiteral("Afrikaans"));
        QCOMPARE(levelBox->currentText(), QStringLiteral("VLAK 3"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "levelLabel")->text(), QStringLiteral("VLAK"));

        // Nothing is checked while typing; a save checks the name and the text and starts nothing.
        auto *nameError = editorTestWidget<QLabel>(screen, "nameError");
        auto *storyError = editorTestWidget<QLabel>(screen, "storyTextError");
        // Three spaces count as no name, because the check ignores surrounding blanks.
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("   "));
        QVERIFY(!nameError->isVisible());
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        QCOMPARE(nameError->text(), QStringLiteral("Name required"));
        QVERIFY(nameError->isVisible());
        QCOMPARE(storyError->text(), QStringLiteral("Story text required"));
        QVERIFY(storyError->isVisible());
        // The two required fields are checked before the pre-save checks. The form also lacks
        // spelling words and questions, yet the dialog that would list them is not asked for.
        QVERIFY(m_dialogs->preSaveShown.isEmpty());
        QVERIFY(!screen->state()->isSaving());
        // The folder is new for each test, so a missing CENTRE_STORIES shows that the refused save
        // wrote nothing.
        QVERIFY(!QDir(m_root->path() + QStringLiteral("/CENTRE_STORIES")).exists());

        QTest::mouseClick(editorTestWidget<QToolButton>(screen, "helpButton"), Qt::LeftButton);
        QCOMPARE(m_dialogs->helpShown, 1);
    }

    // Follows one new story from typed fields to the page result, the snack bar and the four files
    // on disk.
    void newStoryEndToEnd()
    {
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("3"));
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("The Big Dog"));
        // The grade is stored trimmed, as "2". The story text below ends in a space that must
        // survive into the .TXT file, so trimming applies to some fields and not to others.
        typeInto(editorTestWidget<QLineEdit>(screen, "gradeField"), QStringLiteral(" 2 "));
        auto *storyField = editorTestWidget<QPlainTextEdit>(screen, "storyTextField");
        typeInto(storyField, QStringLiteral("The big dog ran. "));
        auto *spellingField = editorTestWidget<QPlainTextEdit>(screen, "spellingField");
        typeInto(spellingField, QStringLiteral("dog"));
        // Return starts a new line and so a second word; " ran " is then stored as "ran".
        QTest::keyClick(spellingField, Qt::Key_Return);
        QTest::keyClicks(spellingField, QStringLiteral(" ran "));
        // Questions are set on the state directly, so this test does not cover typing them into
        // the form.
        screen->state()->setQuestions(editorTestGoodQuestions());

        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        // The page finishes only after the save, so the files can be read from here on without
        // further waiting.
        QTRY_VERIFY(m_pageResult.isDone());
        QVERIFY(m_dialogs->preSaveShown.isEmpty());
        QVERIFY(m_dialogs->replaceShown.isEmpty());

        const QVariant result = m_pageResult.get();
        QVERIFY(result.canConvert<StoryBuilderSaveResult>());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments. The result tells the page below which language and level the story was saved
        // under.
        QCOMPARE(result.value<StoryBuilderSaveResult>(), (StoryBuilderSaveResult{QStringLiteral("English"), QStringLiteral("3")}));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Saved The Big Dog"));

        // The file name joins the centre, the level and the name in upper case with underscores:
        // centre_12, level 3 and "The Big Dog" give CENTRE_12_L3_THE_BIG_DOG.
        const QString base = levelFolder(QStringLiteral("EN"), QStringLiteral("3")) + QStringLiteral("/CENTRE_12_L3_THE_BIG_DOG");
        QCOMPARE(editorTestRead(base + QStringLiteral(".TXT")), QByteArray("The big dog ran. "));
        QVERIFY(QFile::exists(base + QStringLiteral(".BGP")));
        QVERIFY(QFile::exists(base + QStringLiteral(".SPL")));
        const QVariantMap json = editorTestJson(base + QStringLiteral(".JSON"));
        QCOMPARE(json.value(QStringLiteral("name")).toString(), QStringLiteral("The Big Dog"));
        QCOMPARE(json.value(QStringLiteral("grade")).toString(), QStringLiteral("2"));
        QCOMPARE(json.value(QStringLiteral("spelling_words")).toStringList(), (QStringList{QStringLiteral("dog"), QStringLiteral("ran")}));
        QCOMPARE(json.value(QStringLiteral("last_edited_by")).toString(), QStringLiteral("staff-7"));
        QCOMPARE(json.value(QStringLiteral("last_edited_by_name")).toString(), QStringLiteral("Thandi"));
        QCOMPARE(json.value(QStringLiteral("review_status")).toString(), QStringLiteral("local_only"));
    }

    void preSaveDialogAnswer_data()
    {
        QTest::addColumn<bool>("saveAnyway");
        QTest::newRow("save anyway") << true;
        QTest::newRow("cancel") << false;
    }

    // The form has a name and text but no words or questions, which is enough to pass the required
    // fields and raise the pre-save dialog.
    void preSaveDialogAnswer()
    {
        QFETCH(bool, saveAnyway);
        // Only one row queues an answer. The other leaves the queue empty and counts on the fake's
        // default, which must act as a cancel.
        if (saveAnyway)
            m_dialogs->preSaveAnswers = {ValidationDecision::saveAnyway};
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("1"));
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("Bare"));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "storyTextField"), QStringLiteral("Just text."));
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);

        QTRY_COMPARE(m_dialogs->preSaveShown.size(), 1);
        QCOMPARE(m_dialogs->preSaveShown.first(),
                 (QStringList{QStringLiteral("Add at least one spelling word."), QStringLiteral("Add at least one comprehension question.")}));
        const QString json = levelFolder(QStringLiteral("EN"), QStringLiteral("1")) + QStringLiteral("/CENTRE_12_L1_BARE.JSON");
        if (saveAnyway) {
            // Saving anyway stores the story as it stands, with an empty word list.
            QTRY_VERIFY(m_pageResult.isDone());
            QVERIFY(editorTestJson(json).value(QStringLiteral("spelling_words")).toStringList().isEmpty());
        } else {
            // After a cancel the saving state must clear again, or the button would keep its busy
            // text and the draft could not be saved later. The page stays open with its text.
            QTRY_VERIFY(!screen->state()->isSaving());
            QVERIFY(!QFile::exists(json));
            QVERIFY(!m_pageResult.isDone());
            QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "storyTextField")->toPlainText(), QStringLiteral("Just text."));
            QCOMPARE(editorTestWidget<QPushButton>(screen, "saveButton")->text(), QStringLiteral("Save Story"));
        }
    }

    void realDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saveAnyway");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("helpTitle");
        QTest::addColumn<QString>("helpStart");
        QTest::addColumn<QString>("close");
        const QString title = QStringLiteral("Fix Story Before Saving");
        const QString helpTitle = QStringLiteral("Story Builder Help");
        const QString helpStart = QStringLiteral("1. Choose a story name, language, and level.\n\n2. Write your story");
        // An empty button name means that the dialog is dismissed with Escape. Plain literals fit
        // the QString columns because QTestData converts them when they are streamed in.
        QTest::newRow("escape") << QString() << false << "en_US" << title << helpTitle << helpStart << "Close";
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false << "en_US" << title << helpTitle << helpStart << "Close";
        QTest::newRow("save anyway") << QStringLiteral("Save Anyway") << true << "en_US" << title << helpTitle << helpStart
                                     << "Close";
        // Asked from an Afrikaans page, the dialogs are worded in Afrikaans.
        QTest::newRow("save anyway, Afrikaans") << QStringLiteral("Stoor in elk geval") << true << "af_ZA"
                                                << "Maak die storie reg voordat jy stoor" << "Hulp met die storiebouer"
                                                << "1. Kies ’n storienaam, taal en vlak.\n\n2. Skryf jou storie" << "Maak toe";
    }

    void realDialogs()
    {
        QFETCH(QString, button);
        QFETCH(bool, saveAnyway);
        QFETCH(QString, locale);
        QFETCH(QString, helpTitle);
        QFETCH(QString, helpStart);
        QWidget host;
        // The host's locale decides the wording, so it is set before any dialog is built.
        host.setLocale(QLocale(locale));
        host.resize(600, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WidgetStoryEditorDialogs dialogs(&host);

        SharedResult<ValidationDecision> decision;
        // The call returns at once with the answer still pending. If it blocked until the dialog
        // closed, the lines below could never find and click it.
        feedSharedResult<ValidationDecision>(dialogs.confirmPreSave({QStringLiteral("First."), QStringLiteral("Second.")}), decision);
        QDialog *dialog = nullptr;
        // The assignment sits inside the condition so that every retry searches again; the dialog
        // may not exist on the first pass.
        QTRY_VERIFY((dialog = host.findChild<QDialog *>()) && dialog->isVisible());
        QTEST(dialog->windowTitle(), "title");
        // The messages are joined with an empty line between them.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogText"))->text(), QStringLiteral("First.\n\nSecond."));
        QCOMPARE(dialog->findChild<QScrollArea *>()->width(), 420);
        if (button.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QPushButton *push = nullptr;
            // The button is picked by its visible text, so a wrong or untranslated label fails
            // here as well.
            for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
                if (candidate->text() == button)
                    push = candidate;
            }
            QVERIFY(push);
            QTest::mouseClick(push, Qt::LeftButton);
        }
        QTRY_VERIFY(decision.isDone());
        // Escape and Cancel are held to the same outcome: an answer other than saveAnyway.
        QCOMPARE(decision.get() == ValidationDecision::saveAnyway, saveAnyway);

        dialogs.showHelp();
        QDialog *help = nullptr;
        // The title is part of the wait because the answered dialog may still be a child of the
        // host for a moment, and findChild could return that one first.
        QTRY_VERIFY((help = host.findChild<QDialog *>()) && help->windowTitle() == helpTitle);
        QVERIFY(help->findChild<QLabel *>(QStringLiteral("dialogText"))->text().startsWith(helpStart));
        const QList<QPushButton *> helpButtons = help->findChildren<QPushButton *>();
        QCOMPARE(helpButtons.size(), 1);
        QTEST(helpButtons.first()->text(), "close");
        QTest::mouseClick(helpButtons.first(), Qt::LeftButton);
        // findChild also finds hidden dialogs, so this passes only once the closed ones are
        // destroyed, not merely hidden.
        QTRY_VERIFY(!host.findChild<QDialog *>());
    }

    // In Afrikaans the form, its checks and the story's line read Afrikaans; the state keeps the
    // stories' English language names; a change of the language writes them again.
    void readsThePagesLanguage()
    {
        // Set before the push, so the page is built in Afrikaans from the start.
        m_navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("3"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "titleLabel")->text(), QStringLiteral("Skep storie"));
        QCOMPARE(editorTestWidget<QPushButton>(screen, "uploadButton")->text(), QStringLiteral("Laai TXT / SPL / BGP op"));
        QCOMPARE(editorTestWidget<QComboBox>(screen, "languageBox")->itemText(0), QStringLiteral("Engels"));
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        QCOMPARE(editorTestWidget<QLabel>(screen, "nameError")->text(), QStringLiteral("Naam is nodig"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "storyTextError")->text(), QStringLiteral("Storieteks is nodig"));
        // Looks through the texts on show for leftover English copy and expects none, error
        // messages included.
        QCOMPARE(englishCopyTexts(shownTexts(screen)), QStringList());
        // The checks before saving are asked in the page's language too.
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("Die son"));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "storyTextField"), QStringLiteral("Die son skyn."));
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        // No answer is queued, so the save stops at the dialog and this page stays open below the
        // next one.
        QTRY_COMPARE(m_dialogs->preSaveShown.size(), 1);
        QCOMPARE(m_dialogs->preSaveShown.first(), (QStringList{"Voeg minstens een spelwoord by.", "Voeg minstens een begripsvraag by."}));

        const CentreStoryMeta meta = savedStory(QStringLiteral("CENTRE_12_L2_OLD"), QStringLiteral("Old Name"),
                                                QStringLiteral("English"), QStringLiteral("2"));
        screen = pushScreen(QStringLiteral("English"), QStringLiteral("2"), meta);
        QCOMPARE(editorTestWidget<QLabel>(screen, "titleLabel")->text(), QStringLiteral("Wysig storie"));
        // The label and the language's name are translated, while the story's own name is left
        // alone. The state still holds "English", the name stories are stored under.
        QCOMPARE(editorTestWidget<QLabel>(screen, "storyInfoBox")->text(),
                 QStringLiteral("Storie: Old Name\nTaal: Engels  •  Vlak: 2"));
        QCOMPARE(englishCopyTexts(shownTexts(screen)), QStringList());
        QCOMPARE(screen->state()->language(), QStringLiteral("English"));

        m_navigator->setLocale(QLocale(QStringLiteral("en_US")));
        // Sent directly, so the page has rewritten its texts by the time the call returns. The new
        // locale is set first because the rewrite reads it.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(screen, &change);
        QCOMPARE(editorTestWidget<QLabel>(screen, "storyInfoBox")->text(),
                 QStringLiteral("Story: Old Name\nLanguage: English  •  Level: 2"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "titleLabel")->text(), QStringLiteral("Edit Story"));
        QVERIFY(shownTexts(screen).contains(QStringLiteral("Comprehension Questions")));
    }

    // Reopens a saved story twice: once renaming it without touching the note, then once writing a
    // note.
    void existingStoryKeepsSlugAndNote()
    {
        const CentreStoryMeta meta = savedStory(QStringLiteral("CENTRE_12_L2_OLD_NAME"), QStringLiteral("Old Name"),
                                                QStringLiteral("English"), QStringLiteral("2"), QStringLiteral("first pass"));
        // The change summary is a generated text with the editor's note appended after " | Editor
        // note: ".
        QVERIFY(meta.changeSummary.contains(QStringLiteral(" | Editor note: first pass")));

        // Level 1 is passed on purpose though the story is in level 2; the info box must show 2,
        // taken from the story.
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("1"), meta);
        QCOMPARE(editorTestWidget<QLabel>(screen, "titleLabel")->text(), QStringLiteral("Edit Story"));
        // Name, language and level cannot be edited in the form for a saved story, since its file
        // name and folder were built from them.
        QVERIFY(!editorTestWidget<QLineEdit>(screen, "nameField")->isVisible());
        QVERIFY(!editorTestWidget<QComboBox>(screen, "languageBox")->isVisible());
        QVERIFY(!editorTestWidget<QComboBox>(screen, "levelBox")->isVisible());
        QCOMPARE(editorTestWidget<QLabel>(screen, "storyInfoBox")->text(),
                 QStringLiteral("Story: Old Name\nLanguage: English  •  Level: 2"));
        auto *storyField = editorTestWidget<QPlainTextEdit>(screen, "storyTextField");
        QCOMPARE(storyField->toPlainText(), QStringLiteral("An old story."));
        QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "spellingField")->toPlainText(), QStringLiteral("old\nwords"));
        // The note field opens with the whole stored summary. The save must recognise that text as
        // untouched, or the old summary would be stored again as a new note.
        QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "noteField")->toPlainText(), meta.changeSummary);
        QCOMPARE(screen->state()->questions().size(), 1);

        // Renamed (as a loaded file does) and edited, without touching the note.
        screen->state()->setName(QStringLiteral("New Name"));
        QCOMPARE(editorTestWidget<QLabel>(screen, "storyInfoBox")->text(),
                 QStringLiteral("Story: New Name\nLanguage: English  •  Level: 2"));
        // The keys go in at the cursor. Without the move to the end, " More." would land before
        // the old text instead of giving "An old story. More.".
        storyField->moveCursor(QTextCursor::End);
        storyField->setFocus();
        QTest::keyClicks(storyField, QStringLiteral(" More."));
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(m_pageResult.isDone());
        QCOMPARE(m_pageResult.get().value<StoryBuilderSaveResult>(), (StoryBuilderSaveResult{QStringLiteral("English"), QStringLiteral("2")}));

        const QString base = levelFolder(QStringLiteral("EN"), QStringLiteral("2"));
        // A rename changes the name inside the JSON but not the slug, so the folder must still
        // hold exactly one JSON file, under the old name.
        QCOMPARE(QDir(base).entryList({QStringLiteral("*.JSON")}, QDir::Files), QStringList{QStringLiteral("CENTRE_12_L2_OLD_NAME.JSON")});
        const QVariantMap json = editorTestJson(base + QStringLiteral("/CENTRE_12_L2_OLD_NAME.JSON"));
        QCOMPARE(json.value(QStringLiteral("name")).toString(), QStringLiteral("New Name"));
        QCOMPARE(editorTestRead(base + QStringLiteral("/CENTRE_12_L2_OLD_NAME.TXT")), QByteArray("An old story. More."));
        const QString summary = json.value(QStringLiteral("change_summary")).toString();
        // The first note must be gone as well: an untouched field sends no note, and the new
        // summary does not carry the earlier one over.
        QVERIFY2(!summary.contains(QStringLiteral("Editor note:")), qPrintable(summary));

        // A note the editor does write is sent.
        const QList<CentreStoryMeta> listed = awaitTask(m_repo->listStories(kEditorTestCentre, QStringLiteral("English"), QStringLiteral("2")));
        // Listed again so that the second editor opens with the story as the last save left it.
        QCOMPARE(listed.size(), 1);
        screen = pushScreen(QStringLiteral("English"), QStringLiteral("2"), listed.first());
        auto *noteField = editorTestWidget<QPlainTextEdit>(screen, "noteField");
        // Selecting everything makes the typing replace the old summary, so only "fixed a typo" is
        // sent.
        noteField->selectAll();
        noteField->setFocus();
        QTest::keyClicks(noteField, QStringLiteral("fixed a typo"));
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(m_pageResult.isDone());
        const QVariantMap second = editorTestJson(base + QStringLiteral("/CENTRE_12_L2_OLD_NAME.JSON"));
        QVERIFY(second.value(QStringLiteral("change_summary")).toString().endsWith(QStringLiteral(" | Editor note: fixed a typo")));
        // This edit of a saved story is marked for review, whereas the new story in
        // newStoryEndToEnd ends as local_only.
        QCOMPARE(second.value(QStringLiteral("review_status")).toString(), QStringLiteral("needs_super_review"));
    }

    // A saved story the editor cannot load is never overwritten by an empty form: the editor says
    // so and offers only Back and Try again.
    void failedLoadNeverSavesOverTheStory_data()
    {
        QTest::addColumn<bool>("filesExist");
        QTest::newRow("unreadable details") << true;
        QTest::newRow("no files") << false;
    }
    void failedLoadNeverSavesOverTheStory()
    {
        // In one row the story was saved properly and its JSON is then damaged. In the other the
        // meta describes a story that was never written, so its folder does not exist.
        QFETCH(bool, filesExist);
        CentreStoryMeta meta;
        meta.slug = QStringLiteral("CENTRE_12_L5_GONE");
        meta.name = QStringLiteral("Gone");
        meta.language = QStringLiteral("English");
        meta.level = QStringLiteral("5");
        const QString base = levelFolder(QStringLiteral("EN"), QStringLiteral("5"));
        const QString details = base + QStringLiteral("/CENTRE_12_L5_GONE.JSON");
        QByteArray goodDetails;
        QMap<QString, QByteArray> stored;
        if (filesExist) {
            meta = savedStory(meta.slug, meta.name, meta.language, meta.level);
            // Kept so that the file can be repaired later in the test. Opening it with WriteOnly
            // empties it before the broken text goes in.
            goodDetails = editorTestRead(details);
            QFile file(details);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{ not json");
            file.close();
            // The snapshot is taken after the damage, so any later difference comes from the
            // editor. With no files it stays empty, and the comparison then shows that the editor
            // created none.
            for (const QString &name : QDir(base).entryList(QDir::Files))
                stored.insert(name, editorTestRead(base + u'/' + name));
        }

        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("1"), meta);
        QVERIFY(editorTestWidget<QWidget>(screen, "loadFailure")->isVisible());
        QCOMPARE(editorTestWidget<QLabel>(screen, "loadFailureText")->text(),
                 QStringLiteral("This story could not be loaded: its files could not be read"));
        QVERIFY(!editorTestWidget<QScrollArea>(screen, "storyEditorForm")->isVisible());
        QVERIFY(editorTestWidget<QPushButton>(screen, "tryAgainButton")->isVisible());
        QVERIFY(editorTestWidget<QPushButton>(screen, "loadFailureBackButton")->isVisible());
        QVERIFY(!editorTestWidget<QPushButton>(screen, "saveButton")->isEnabled());

        // Not even a save started another way writes anything.
        awaitTask(screen->state()->saveStory(true));
        // The state's save was called directly, past the disabled button, so the refusal must come
        // from the state itself. It stops before asking any dialog.
        QVERIFY(m_dialogs->preSaveShown.isEmpty());
        QVERIFY(!m_pageResult.isDone());
        QMap<QString, QByteArray> after;
        for (const QString &name : QDir(base).entryList(QDir::Files))
            after.insert(name, editorTestRead(base + u'/' + name));
        QCOMPARE(after, stored);

        if (!filesExist) {
            QTest::mouseClick(editorTestWidget<QPushButton>(screen, "loadFailureBackButton"), Qt::LeftButton);
            QTRY_VERIFY(m_pageResult.isDone());
            // Back closes the page with an invalid QVariant, which the page below can tell apart
            // from a save result.
            QVERIFY(!m_pageResult.get().isValid());
            return;
        }
        // Readable again: Try again loads it and the editor works as usual.
        QFile file(details);
        // Puts the original bytes back, so the retry has a readable story to load.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(goodDetails);
        file.close();
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "tryAgainButton"), Qt::LeftButton);
        // The retry loads asynchronously, so the form's return is awaited. Only then are the
        // failure panel, the loaded text and the save button checked.
        QTRY_VERIFY(editorTestWidget<QScrollArea>(screen, "storyEditorForm")->isVisible());
        QVERIFY(!editorTestWidget<QWidget>(screen, "loadFailure")->isVisible());
        QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "storyTextField")->toPlainText(), QStringLiteral("An old story."));
        QVERIFY(editorTestWidget<QPushButton>(screen, "saveButton")->isEnabled());
    }

    void failingSaveKeepsDraft()
    {
        // A plain file named 4 is put where the level folder belongs, so no story file can be
        // created below it. This fails whatever the user's rights are, which changing folder
        // permissions would not guarantee.
        QVERIFY(QDir().mkpath(levelFolder(QStringLiteral("EN"), QString())));
        QFile blocker(levelFolder(QStringLiteral("EN"), QStringLiteral("4")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("4"));
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("Blocked"));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "storyTextField"), QStringLiteral("Some text."));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "spellingField"), QStringLiteral("text"));
        // With words and questions filled in, the pre-save dialog has nothing to report and the
        // save really reaches the disk.
        screen->state()->setQuestions(editorTestGoodQuestions());
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);

        // Only the start of the message is compared, since the rest depends on the error.
        QTRY_VERIFY(m_navigator->snackBarMessage().startsWith(QStringLiteral("Failed to save story: ")));
        QTRY_VERIFY(!screen->state()->isSaving());
        QVERIFY(!m_pageResult.isDone());
        // After a failed save the editor must stay on top with its button usable and every typed
        // field intact, so the user can try again.
        QCOMPARE(m_navigator->topPage(), screen);
        auto *saveButton = editorTestWidget<QPushButton>(screen, "saveButton");
        QVERIFY(saveButton->isEnabled());
        QCOMPARE(saveButton->text(), QStringLiteral("Save Story"));
        QCOMPARE(editorTestWidget<QLineEdit>(screen, "nameField")->text(), QStringLiteral("Blocked"));
        QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "storyTextField")->toPlainText(), QStringLiteral("Some text."));
        QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "spellingField")->toPlainText(), QStringLiteral("text"));

        // Back leaves at once even with an unsaved draft, and returns no result.
        QTest::mouseClick(editorTestWidget<QToolButton>(screen, "backButton"), Qt::LeftButton);
        QTRY_VERIFY(m_pageResult.isDone());
        QVERIFY(!m_pageResult.get().isValid());
    }

    void saveWhileImportingDoesNothing()
    {
        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("1"));
        // Sets the flag by hand to hold the editor in the middle of an import without reading any
        // files.
        screen->state()->setImporting(true);
        auto *upload = editorTestWidget<QPushButton>(screen, "uploadButton");
        QCOMPARE(upload->text(), QStringLiteral("Reading files..."));
        QVERIFY(!upload->isEnabled());
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);
        // The name is empty, so an ordinary save would show this error. Its absence shows that the
        // save gave up before checking the fields.
        QVERIFY(!editorTestWidget<QLabel>(screen, "nameError")->isVisible());
        QVERIFY(!screen->state()->isSaving());
        QVERIFY(m_dialogs->preSaveShown.isEmpty());
        QVERIFY(!m_pageResult.isDone());
    }

    void collidingNewSlugAsksFirst_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("cancel") << false;
        QTest::newRow("replace") << true;
    }

    void collidingNewSlugAsksFirst()
    {
        QFETCH(bool, replace);
        // Same slug in the other language: the cloud would hold both under one document.
        savedStory(QStringLiteral("CENTRE_12_L3_THE_BIG_DOG"), QStringLiteral("The Big Dog"), QStringLiteral("Afrikaans"),
                   QStringLiteral("3"));
        // The new story's name and level give the same slug as this Afrikaans one, but the files
        // go into EN instead of AF. The files alone would not clash, so the question has to come
        // from comparing slugs across languages.
        const QString afJson = levelFolder(QStringLiteral("AF"), QStringLiteral("3")) + QStringLiteral("/CENTRE_12_L3_THE_BIG_DOG.JSON");
        // Taken before the editor opens, to show that a cancel leaves the other story byte for
        // byte the same.
        const QByteArray before = editorTestRead(afJson);
        m_dialogs->replaceAnswers = {replace};

        StoryEditorScreen *screen = pushScreen(QStringLiteral("English"), QStringLiteral("3"));
        typeInto(editorTestWidget<QLineEdit>(screen, "nameField"), QStringLiteral("The Big Dog"));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "storyTextField"), QStringLiteral("A new dog."));
        typeInto(editorTestWidget<QPlainTextEdit>(screen, "spellingField"), QStringLiteral("dog"));
        screen->state()->setQuestions(editorTestGoodQuestions());
        QTest::mouseClick(editorTestWidget<QPushButton>(screen, "saveButton"), Qt::LeftButton);

        // The question names the story by its display name, not its slug, and is asked once.
        QTRY_COMPARE(m_dialogs->replaceShown, QStringList{QStringLiteral("The Big Dog")});
        const QString enTxt = levelFolder(QStringLiteral("EN"), QStringLiteral("3")) + QStringLiteral("/CENTRE_12_L3_THE_BIG_DOG.TXT");
        if (replace) {
            // Agreeing lets the save go on into the English folder.
            QTRY_VERIFY(m_pageResult.isDone());
            QCOMPARE(editorTestRead(enTxt), QByteArray("A new dog."));
        } else {
            // Declining ends the save without writing the new file, and the draft stays in the
            // open editor.
            QTRY_VERIFY(!screen->state()->isSaving());
            QVERIFY(!QFile::exists(enTxt));
            QCOMPARE(editorTestRead(afJson), before);
            QVERIFY(!m_pageResult.isDone());
            QCOMPARE(editorTestWidget<QPlainTextEdit>(screen, "storyTextField")->toPlainText(), QStringLiteral("A new dog."));
        }
    }
};

// Supplies the program's entry point for this test class. The moc include after it is needed
// because a class with Q_OBJECT is declared in a .cpp file, and it must follow the class
// definition.
KESTROVA_WIDGET_TEST_MAIN(StoryEditorTest)
#include "story_editor_test.moc"
