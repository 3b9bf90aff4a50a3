/*
 * Opens the story editor with its system services replaced by fakes, and checks how uploaded files
 * and shipped stories reach the draft and how source files are found and opened. Uploads go from
 * the faked picker through a confirmation dialog into the fields, while shipped stories come from
 * a small bundle that init() writes to a temporary folder. Most checks take a snapshot of the
 * draft, act, and compare it whole, so an unwanted change shows up too. Whether listings are held
 * and whether the open command is used is settled when the page is pushed; the other fakes read
 * their fields when called.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/records/stories/bgp_writer.h"
#include "features/records/stories/centre_story_repo.h"
#include "features/records/stories/story_file_import.h"
#include "platform/preferences.h"
#include "screens/story_builder/story_editor_screen.h"
#include "screens/story_builder/story_editor_screen_state.h"
#include "kit/ui/overlay_sheet.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kImportTestCentre = QStringLiteral("centre_12");

// One question per prompt, built the same way each time, so an imported list can be compared with
// a fresh call. "Why?" gets the options "Why? yes" and "Why? no", with the second one correct.
QList<CentreStoryQuestion> importTestQuestions(const QStringList &prompts)
{
    QList<CentreStoryQuestion> questions;
    for (const QString &prompt : prompts) {
        CentreStoryQuestion question;
        question.prompt = prompt;
        question.options = {prompt + QStringLiteral(" yes"), prompt + QStringLiteral(" no")};
        question.correctIndex = 1;
        questions.append(question);
    }
    return questions;
}

// The text comes from BgpWriter, so an import of it checks that what the writer produces can be
// read back.
QByteArray importTestBgp(const QStringList &prompts)
{
    return BgpWriter::build(importTestQuestions(prompts)).toUtf8();
}

// Creates the missing folders and stops the whole run on failure, since no later check means
// anything without its input file.
void importTestWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // write() returns the number of bytes taken, or -1, so a short write is caught as well as a
    // failed one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Finds a widget by object name, and ends the run if there is none, so callers can use the result
// without a check for null.
template<typename W>
W *importTestChild(const QWidget *parent, const QString &name)
{
    W *widget = parent->findChild<W *>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Matches the text shown, so the caller passes it in the page's language. The first match is
// taken: where several cards have the same buttons, pass the card and not the sheet.
QPushButton *importTestButton(const QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("no button %s", qPrintable(text));
}

// A catalogue entry made of names alone; no file is written. The paths say LEVEL1 whatever level
// was asked for, which is enough for a test that looks at the story names.
StoryAssetFiles importTestEntry(const QString &story, bool txt = true)
{
    const QString base = QStringLiteral("assets/LEVEL1/") + story;
    StoryAssetFiles files;
    files.story = story;
    files.spl = base + QStringLiteral(".spl");
    if (txt)
        files.txt = base + QStringLiteral(".TXT");
    files.bgp = base + QStringLiteral(".BGP");
    return files;
}

// A held answer of the catalogue: the test completes it when it wants.
struct HeldListing
{
    // The level the editor asked for, which lets a test check which request is which.
    QString level;
    // Copies share one result: completing the copy in m_listings wakes the coroutine that waits on
    // its own.
    SharedResult<QList<StoryAssetFiles>> answer;
};

} // namespace

// The faked services capture this object and work on its fields, so a test steers them by setting
// fields and reads back what they recorded.
class StoryEditorImportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // The editor gets a plain pointer to this and to the preferences, so both must outlive the
    // navigator.
    std::unique_ptr<CentreStoryRepo> m_repo;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Navigator> m_navigator;
    // The page pushed last, for use between push() and cleanup(). The helpers that read or fill
    // the draft need it, so push() comes before them.
    StoryEditorScreen *m_screen = nullptr;

    // The fakes behind the editor's system services.
    std::optional<QList<PickedStoryFile>> m_picked;
    // Programs with their arguments in the order they were asked for. Nothing is really started.
    QList<QPair<QString, QStringList>> m_runs;
    int m_exitCode = 0;
    QList<QUrl> m_opened;
    bool m_openAnswer = true;
    // Read once, in services(), so a test has to set it before push().
    bool m_useOpenCommand = true;
    // When true, a listing waits until the test completes it. It has to be set before push(),
    // which then does not wait for the built-in stories.
    bool m_held = false;
    // Listings in the order requested, answered ones included, so an index stays valid through a
    // test.
    QList<HeldListing> m_listings;

    QString bundleKeyPath(const QString &key) const { return m_root->path() + QStringLiteral("/bundle/") + key; }
    // This folder and currentDir() are the two starting points for finding a source file on disk.
    // Both begin empty, so nothing is found until a test writes a file.
    QString executableDir() const { return m_root->path() + QStringLiteral("/exe"); }
    QString currentDir() const { return m_root->path() + QStringLiteral("/cwd"); }

    StoryEditorScreenState *state() const { return m_screen->state(); }

    // Builds the fakes. The lambdas read the fields when they are called, so the picked files, the
    // exit code and the answer to openUrl can still change while the page is open.
    StoryEditorServices services()
    {
        StoryEditorServices services;
        services.repo = m_repo.get();
        services.preferences = m_prefs.get();
        StoryEditorSystem &system = services.system;
        system.pickFiles = [this](QStringList extensions) -> QCoro::Task<std::optional<QList<PickedStoryFile>>> {
            // The editor must ask for these three types in this order; anything else ends the run.
            if (extensions != QStringList{QStringLiteral("txt"), QStringLiteral("spl"), QStringLiteral("bgp")})
                qFatal("unexpected picker extensions");
            // An empty optional stands for a picker that was cancelled, which is different from a
            // list without files.
            auto picked = m_picked;
            co_return picked;
        };
        // Without m_held the listing service stays unset, and the stories come from the bundle
        // that init() has written.
        if (m_held) {
            system.storyFiles = [this](QString, QString level) -> QCoro::Task<QList<StoryAssetFiles>> {
                HeldListing listing{level, {}};
                m_listings.append(listing);
                // Waits until the test completes or fails the copy it holds; a failure is thrown
                // from here.
                co_return co_await listing.answer;
            };
        }
        system.runProgram = [this](QString program, QStringList arguments) -> QCoro::Task<int> {
            m_runs.append({program, arguments});
            co_return m_exitCode;
        };
        system.openUrl = [this](const QUrl &url) {
            m_opened.append(url);
            return m_openAnswer;
        };
        system.useOpenCommand = m_useOpenCommand;
        system.executableDir = executableDir();
        system.currentDir = currentDir();
        return services;
    }

    // Pushes an editor for the given saved story, or for a new one, and returns when it has
    // finished loading. Fields that services() reads must be set before.
    StoryEditorScreen *push(std::optional<CentreStoryMeta> meta = std::nullopt, bool builtInOverride = false,
                            const QString &level = QStringLiteral("1"))
    {
        StoryEditorScreen::Options options;
        options.services = services();
        m_screen = new StoryEditorScreen(kImportTestCentre, QStringLiteral("English"), level, QString(), std::move(meta),
                                         builtInOverride, options);
        // Launched and not awaited, because the page has to stay open after this method returns.
        ErrorZone::launch(m_navigator->push(m_screen));
        m_navigator->show();
        // The check macros leave with a bare return, which a method returning a pointer cannot
        // contain, so they run inside a void lambda.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get())); }();
        [&] { QTRY_VERIFY(!state()->isLoading()); }();
        // A held listing ends only when the test says so, and waiting for it here would run into
        // the timeout.
        if (!m_held)
            [&] { QTRY_VERIFY(!state()->isLoadingBuiltIns()); }();
        return m_screen;
    }

    // The text stays after the action that set it, so a test that expects the same text twice has
    // to blank it in between.
    QString message() const { return m_navigator->snackBarMessage(); }

    // Everything an import or a load may touch, compared field by field. The grade is not part of
    // it and is checked on its own.
    struct Draft
    {
        QString name, text, spelling, note;
        QList<CentreStoryQuestion> questions;
        bool isOverride;
        std::optional<QString> source;
        bool operator==(const Draft &) const = default;
    };

    // Takes the texts from the input fields and not from the state, so the comparison covers what
    // the user sees. Questions, override mark and source have no such field and come from the
    // state.
    Draft draft() const
    {
        const StoryEditorScreenState &s = *state();
        return {importTestChild<QLineEdit>(m_screen, QStringLiteral("nameField"))->text(),
                importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("storyTextField"))->toPlainText(),
                importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("spellingField"))->toPlainText(),
                importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("noteField"))->toPlainText(),
                s.questions(),
                s.isBuiltInOverride(),
                s.sourceStorySlug()};
    }

    // Gives the draft known contents with exactly one question, so a later count of 1 means that
    // the questions were not replaced.
    void fillDraft(const QString &name)
    {
        importTestChild<QLineEdit>(m_screen, QStringLiteral("nameField"))->setText(name);
        importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("storyTextField"))->setPlainText(QStringLiteral("Old text."));
        importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("spellingField"))->setPlainText(QStringLiteral("old"));
        importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("noteField"))->setPlainText(QStringLiteral("a note"));
        state()->setQuestions(importTestQuestions({QStringLiteral("Old?")}));
    }

    // The assignment is inside the condition, so each retry searches again, and a dialog that
    // exists but is not visible yet does not count.
    QDialog *waitForImportDialog()
    {
        QDialog *dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = m_screen->findChild<QDialog *>()) && dialog->isVisible());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Import into this draft?"));
        }();
        return dialog;
    }

    void clickUpload() { QTest::mouseClick(importTestChild<QPushButton>(m_screen, QStringLiteral("uploadButton")), Qt::LeftButton); }

    // Setting the index from code does not emit activated, so the signal is sent by hand as for a
    // user's choice.
    void pickBuiltIn(const QString &story)
    {
        auto *box = importTestChild<QComboBox>(m_screen, QStringLiteral("builtInStoryBox"));
        const int index = box->findText(story);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

private Q_SLOTS:
    // Runs before each data row too. The fields are set back by hand because the same test object
    // serves all rows.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir().mkpath(executableDir()));
        QVERIFY(QDir().mkpath(currentDir()));
        m_repo = std::make_unique<CentreStoryRepo>(m_root->path(), std::make_shared<const KestrovaFirestoreStore>());
        m_prefs = std::make_unique<Preferences>(m_root->path() + QStringLiteral("/prefs.ini"));
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->resize(900, 1200);
        m_navigator->replaceAll(new QWidget);
        m_picked.reset();
        m_runs.clear();
        m_exitCode = 0;
        m_opened.clear();
        m_openAnswer = true;
        m_useOpenCommand = true;
        m_held = false;
        m_listings.clear();

        // ANT is whole; BEE's spelling list is not UTF-8; CAT's questions do not parse; DOG has no text.
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/ANT.spl")), "ant\n ran\n\n");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/ANT.TXT")), "The ant ran.");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/ANT.BGP")), importTestBgp({QStringLiteral("Who ran?"), QStringLiteral("Why?")}));
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/BEE.spl")), "b\xff\xfe");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/BEE.TXT")), "The bee flew.");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/BEE.BGP")), importTestBgp({QStringLiteral("Who flew?")}));
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/CAT.spl")), "cat");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/CAT.TXT")), "The cat sat.");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/CAT.BGP")), "No questions here.");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/DOG.spl")), "dog");
        importTestWrite(bundleKeyPath(QStringLiteral("assets/LEVEL1/DOG.BGP")), importTestBgp({QStringLiteral("Who dug?")}));
        // From here on asset keys are read below this folder: assets/LEVEL1/ANT.TXT comes from
        // bundle/assets/LEVEL1/ANT.TXT. The setting is global, so cleanup() takes it back.
        AssetManifestCache::setBundleRootForTesting(m_root->path() + QStringLiteral("/bundle"));
        StudentAssetUtils::resetForTesting();
        StudentAssetUtils::setSearchDirectoriesForTesting(executableDir(), currentDir());
    }

    // Ends waiting listings first, then the pages, then the remaining tasks, and lets go of the
    // repo and folder when nothing uses them any more.
    void cleanup()
    {
        // A listing still held would leave its coroutine waiting with nobody to wake it.
        for (HeldListing &listing : m_listings)
            listing.answer.complete({});
        m_navigator.reset();
        // Deletes the widgets handed to deleteLater now, while the objects they point to still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Tasks may go on after their page is closed, so the repo is kept until the count is zero.
        QTRY_COMPARE(ErrorZone::running(), 0);
        AssetManifestCache::setBundleRootForTesting(QString());
        StudentAssetUtils::resetForTesting();
        StudentAssetUtils::setSearchDirectoriesForTesting(QString(), QString());
        m_prefs.reset();
        m_repo.reset();
        m_root.reset();
    }

    // The rows differ in the files picked and in the name the draft has beforehand. Fields not
    // covered by a picked file must keep their old contents.
    void importConfirmed_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("draftName");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("expected"); // name, text, spelling
        // 2 means that the imported questions are expected, 1 that the single question from
        // fillDraft() has to remain.
        QTest::addColumn<int>("questions");

        const QString closing = QStringLiteral("\n\nOnly the selected sections will be replaced. Review your draft, then save when ready.");
        QTest::newRow("questions only") << QStringList{QStringLiteral("quiz.bgp")} << QStringLiteral("Mine")
                                        << QStringLiteral("Questions: 2") + closing
                                        << QStringList{QStringLiteral("Mine"), QStringLiteral("Old text."), QStringLiteral("old")} << 2;
        // The dog symbol takes two UTF-16 units, so "A dog ", the symbol and the full stop make 6
        // + 2 + 1 = 9 characters, the count QString uses. The name stays "Mine" because the draft
        // already had one.
        QTest::newRow("text into a named draft")
            << QStringList{QStringLiteral("Big_Dog.txt")} << QStringLiteral("Mine")
            << QStringLiteral("Story text: 9 characters") + closing
            << QStringList{QStringLiteral("Mine"), QStringLiteral("A dog \U0001F436."), QStringLiteral("old")} << 1;
        // A name of blanks counts as empty and is taken from the text file: "Big_Dog.TXT" loses
        // its ending and the underscore becomes a space. Of the spelling list "dog", "", " cat "
        // two trimmed words remain.
        QTest::newRow("all three into a blank name")
            << QStringList{QStringLiteral("Big_Dog.TXT"), QStringLiteral("words.spl"), QStringLiteral("quiz.bgp")} << QStringLiteral("  ")
            << QStringLiteral("Story text: 9 characters\nSpelling: 2 words\nQuestions: 2") + closing
            << QStringList{QStringLiteral("Big Dog"), QStringLiteral("A dog \U0001F436."), QStringLiteral("dog\ncat")} << 2;
    }

    void importConfirmed()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, draftName);
        QFETCH(QString, summary);
        QFETCH(QStringList, expected);
        QFETCH(int, questions);

        const QHash<QString, QByteArray> contents{
            {QStringLiteral("txt"), QStringLiteral("A dog \U0001F436.").toUtf8()},
            {QStringLiteral("spl"), "dog\n\n cat \n"},
            {QStringLiteral("bgp"), importTestBgp({QStringLiteral("New one?"), QStringLiteral("New two?")})},
        };
        // The text comes from its path, the other files as the picker's bytes.
        QList<PickedStoryFile> picked;
        for (const QString &name : names) {
            // The part after the last dot in lower case, so "Big_Dog.TXT" and "Big_Dog.txt" are
            // both found under "txt".
            const QString kind = name.section(u'.', -1).toLower();
            PickedStoryFile file{name, contents.value(kind).size(), QString(), std::nullopt};
            if (kind == QLatin1String("txt")) {
                file.path = m_root->path() + u'/' + name;
                importTestWrite(file.path, contents.value(kind));
            } else {
                file.bytes = contents.value(kind);
            }
            picked.append(file);
        }
        // The fake picker reads this when the button is clicked.
        m_picked = picked;
        push();
        fillDraft(draftName);
        // Taken after the draft is filled. The expected values are written into this copy later,
        // so the note, the override mark and the source are checked to stay the same.
        Draft before = draft();

        clickUpload();
        QDialog *dialog = waitForImportDialog();
        QCOMPARE(importTestChild<QLabel>(dialog, QStringLiteral("dialogText"))->text(), summary);
        auto *upload = importTestChild<QPushButton>(m_screen, QStringLiteral("uploadButton"));
        QCOMPARE(upload->text(), QStringLiteral("Reading files..."));
        // While the dialog is open a second upload cannot be started.
        QVERIFY(!upload->isEnabled());
        QTest::mouseClick(importTestButton(dialog, QStringLiteral("Import draft")), Qt::LeftButton);

        QTRY_VERIFY(!state()->isImporting());
        QCOMPARE(upload->text(), QStringLiteral("Upload TXT / SPL / BGP"));
        before.name = expected.at(0);
        before.text = expected.at(1);
        before.spelling = expected.at(2);
        // In the row without a question file the old question stays in the expected draft.
        if (questions == 2)
            before.questions = importTestQuestions({QStringLiteral("New one?"), QStringLiteral("New two?")});
        QCOMPARE(draft(), before);
        // A successful import reports nothing in the snack bar.
        QVERIFY(message().isEmpty());
    }

    // Each row is a way for an upload to end without an import. An empty expected text means that
    // cancelling shows no message.
    void importRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");

        // The same bytes as the "parse" entry in importRefused(); the two have to be changed
        // together, or the messages no longer match.
        StoryFileImport::Files bad{{QStringLiteral("quiz.bgp"), QByteArray("1) Q\na) x\n")}};
        QString parseMessage;
        try {
            // The expected message is taken from the parser itself, so the row follows its
            // wording.
            StoryFileImport::parse(bad);
        } catch (const FormatException &error) {
            parseMessage = error.message();
        }
        // If the parser accepted these bytes the message would be empty, and the row would look
        // like one that expects no message.
        QVERIFY(!parseMessage.isEmpty());

        QTest::newRow("one byte over 1 MB") << QStringLiteral("too large") << QStringLiteral("Each file must be 1 MB or smaller.");
        // The picker reports 10 bytes but the file has grown past the limit, so the size has to be
        // checked again on what is read.
        QTest::newRow("grew after picking") << QStringLiteral("grown") << QStringLiteral("Each file must be 1 MB or smaller.");
        QTest::newRow("a name twice") << QStringLiteral("twice") << QStringLiteral("Choose only one file of each type.");
        QTest::newRow("bad questions") << QStringLiteral("parse") << parseMessage;
        QTest::newRow("unreadable path") << QStringLiteral("missing") << QStringLiteral("Could not import files. Check the files and try again.");
        QTest::newRow("cancelled dialog") << QStringLiteral("cancel") << QString();
        QTest::newRow("cancelled picker") << QStringLiteral("no pick") << QString();
    }

    void importRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);

        const QString grown = m_root->path() + QStringLiteral("/grown.txt");
        // Five bytes over the limit. Both size rows use this file: one reports its size as limit +
        // 1, the other as 10.
        importTestWrite(grown, QByteArray(StoryFileImport::kMaxFileBytes + 5, 'a'));
        const QByteArray bgp = importTestBgp({QStringLiteral("New?")});
        const QHash<QString, QList<PickedStoryFile>> picks{
            {QStringLiteral("too large"), {{QStringLiteral("a.txt"), StoryFileImport::kMaxFileBytes + 1, grown, std::nullopt}}},
            {QStringLiteral("grown"), {{QStringLiteral("a.txt"), 10, grown, std::nullopt}}},
            {QStringLiteral("twice"), {{QStringLiteral("q.bgp"), bgp.size(), QString(), bgp}, {QStringLiteral("q.bgp"), bgp.size(), QString(), bgp}}},
            {QStringLiteral("parse"), {{QStringLiteral("quiz.bgp"), 10, QString(), QByteArray("1) Q\na) x\n")}}},
            {QStringLiteral("missing"), {{QStringLiteral("a.txt"), 10, m_root->path() + QStringLiteral("/gone.txt"), std::nullopt}}},
            {QStringLiteral("cancel"), {{QStringLiteral("q.bgp"), bgp.size(), QString(), bgp}}},
        };
        // "no pick" has no entry, so m_picked stays empty and the picker counts as cancelled.
        if (picks.contains(kind))
            m_picked = picks.value(kind);
        push();
        fillDraft(QStringLiteral("Mine"));
        const Draft before = draft();

        clickUpload();
        if (kind == QLatin1String("cancel"))
            QTest::mouseClick(importTestButton(waitForImportDialog(), QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!state()->isImporting());
        QCOMPARE(message(), expected);
        // Whatever the reason, the draft is untouched: an import that fails may not leave a part
        // of its files behind.
        QCOMPARE(draft(), before);
        // The button must work again after a refusal, or the user could not choose other files.
        QVERIFY(importTestChild<QPushButton>(m_screen, QStringLiteral("uploadButton"))->isEnabled());
    }

    // Four shipped stories, from whole to unusable. A message that starts with "Loaded" marks the
    // rows in which the draft changes.
    void builtInLoad_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("spelling"); // empty: the draft stays as it was

        // The list of a shipped story is taken exactly as it is in the file, with the leading
        // blank and the empty lines, unlike an uploaded list, which is trimmed.
        QTest::newRow("whole story") << QStringLiteral("ANT") << QStringLiteral("Loaded ANT from assets.") << QStringLiteral("ant\n ran\n\n");
        // A spelling list that cannot be read does not stop the load: text and questions come in
        // and the spelling field ends up empty.
        QTest::newRow("unreadable spelling list") << QStringLiteral("BEE") << QStringLiteral("Loaded BEE. Add spelling words before saving.")
                                                  << QString();
        // Text or questions that are missing or do not parse stop the load, and the draft keeps
        // what it had.
        QTest::newRow("no questions") << QStringLiteral("CAT") << QStringLiteral("Could not parse BGP questions.") << QString();
        QTest::newRow("no text") << QStringLiteral("DOG") << QStringLiteral("Story is missing TXT or BGP asset") << QString();
    }

    void builtInLoad()
    {
        QFETCH(QString, story);
        QFETCH(QString, expected);
        QFETCH(QString, spelling);

        push(std::nullopt, true);
        // CAT and DOG are offered although they cannot be loaded, so the fault is reported on
        // loading and not hidden by the list.
        QCOMPARE(state()->builtInStoryOptions(),
                 (QStringList{QStringLiteral("ANT"), QStringLiteral("BEE"), QStringLiteral("CAT"), QStringLiteral("DOG")}));
        QCOMPARE(state()->selectedBuiltInStory(), std::optional<QString>(QStringLiteral("ANT")));
        QCOMPARE(importTestChild<QLabel>(m_screen, QStringLiteral("builtInStoryHint"))->text(),
                 QStringLiteral("Choose a shipped story for English Level 1, then load .TXT, .BGP, and .SPL."));
        // Grade and note are filled to see what a load does to them: the grade stays, the note is
        // cleared.
        importTestChild<QLineEdit>(m_screen, QStringLiteral("gradeField"))->setText(QStringLiteral("2"));
        importTestChild<QPlainTextEdit>(m_screen, QStringLiteral("noteField"))->setPlainText(QStringLiteral("a note"));
        pickBuiltIn(story);
        // Taken after the choice, because picking a story already puts its name into the name
        // field.
        Draft before = draft();
        QCOMPARE(before.name, story);

        QTest::mouseClick(importTestChild<QPushButton>(m_screen, QStringLiteral("loadBuiltInStoryButton")), Qt::LeftButton);
        QTRY_COMPARE(message(), expected);
        const bool loads = expected.startsWith(QStringLiteral("Loaded"));
        if (loads) {
            const QHash<QString, QStringList> prompts{{QStringLiteral("ANT"), {QStringLiteral("Who ran?"), QStringLiteral("Why?")}},
                                                      {QStringLiteral("BEE"), {QStringLiteral("Who flew?")}}};
            before.text = QString::fromUtf8(AssetManifestCache::loadAsset(QStringLiteral("assets/LEVEL1/") + story + QStringLiteral(".TXT")));
            before.spelling = spelling;
            // The old note described other changes, and a load starts the draft again from the
            // shipped text.
            before.note.clear();
            before.questions = importTestQuestions(prompts.value(story));
            // A loaded draft is marked as an override and remembers the story it came from.
            before.isOverride = true;
            before.source = story;
        }
        QCOMPARE(draft(), before);
        QCOMPARE(importTestChild<QLineEdit>(m_screen, QStringLiteral("gradeField"))->text(), QStringLiteral("2"));
        // Opening the editor for an override is not enough for the banner; it shows after a load
        // that worked.
        QCOMPARE(importTestChild<QLabel>(m_screen, QStringLiteral("overrideBanner"))->isVisible(), loads);
    }

    // Starts from a saved edit of ANT and goes back to the shipped files, first for its own source
    // and then for another story.
    void undoChangesRestoresTheShippedStory()
    {
        CentreStoryMeta meta;
        meta.slug = QStringLiteral("ANT");
        meta.name = QStringLiteral("Ant edited");
        meta.language = QStringLiteral("English");
        meta.level = QStringLiteral("1");
        meta.createdAt = QDateTime::currentDateTime();
        meta.updatedAt = meta.createdAt;
        meta.isBuiltInOverride = true;
        // Ties the edit to the shipped story: the picker's first choice and the undo button both
        // go by it.
        meta.sourceStorySlug = QStringLiteral("ANT");
        CentreStorySaveAudit audit;
        audit.isBuiltInOverride = true;
        audit.sourceStorySlug = meta.sourceStorySlug;
        // This makes the note field non-empty when the edit is opened, so that clearing it can be
        // seen later.
        audit.editorNote = QStringLiteral("changed it");
        const QList<CentreStoryQuestion> edited = importTestQuestions({QStringLiteral("Edited?")});
        awaitTask(m_repo->saveStory(audit, BgpWriter::build(edited), kImportTestCentre, meta, edited, {QStringLiteral("edited")},
                                    QStringLiteral("Edited text.")));
        // The editor is opened with the meta as the repo lists it and not with the one built
        // above.
        const QList<CentreStoryMeta> listed = awaitTask(m_repo->listStories(kImportTestCentre, QStringLiteral("English"), QStringLiteral("1")));
        QCOMPARE(listed.size(), 1);

        push(listed.first(), true);
        QCOMPARE(state()->selectedBuiltInStory(), std::optional<QString>(QStringLiteral("ANT")));
        QCOMPARE(importTestChild<QComboBox>(m_screen, QStringLiteral("builtInStoryBox"))->currentText(), QStringLiteral("ANT"));
        // Opening shows the saved edit; the shipped text comes back only through undo.
        QCOMPARE(draft().text, QStringLiteral("Edited text."));
        QVERIFY(!draft().note.isEmpty());

        auto *undo = importTestChild<QPushButton>(m_screen, QStringLiteral("undoChangesButton"));
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE(message(), QStringLiteral("Loaded ANT from assets."));
        Draft shipped = draft();
        QCOMPARE(shipped.text, QStringLiteral("The ant ran."));
        QCOMPARE(shipped.spelling, QStringLiteral("ant\n ran\n\n"));
        QCOMPARE(shipped.questions, importTestQuestions({QStringLiteral("Who ran?"), QStringLiteral("Why?")}));
        // The name goes back too, from "Ant edited" to "ANT".
        QCOMPARE(state()->name(), QStringLiteral("ANT"));
        QVERIFY(shipped.note.isEmpty());

        // Another story picked: undo loads that one and makes it the source.
        pickBuiltIn(QStringLiteral("BEE"));
        QTest::mouseClick(undo, Qt::LeftButton);
        // This message differs from the one before, so the wait cannot end on the old text.
        QTRY_COMPARE(message(), QStringLiteral("Loaded BEE. Add spelling words before saving."));
        QCOMPARE(draft().text, QStringLiteral("The bee flew."));
        QCOMPARE(state()->sourceStorySlug(), std::optional<QString>(QStringLiteral("BEE")));
        QCOMPARE(state()->name(), QStringLiteral("BEE"));
    }

    // Answers the catalogue by hand to check which listing counts: the first one with a saved
    // source, then two that overlap in the wrong order, then one that fails.
    void optionsFollowTheNewestChoice()
    {
        m_held = true;
        CentreStoryMeta meta;
        // No name is set on this meta, so a name seen later has to come from the chosen source
        // story.
        meta.slug = QStringLiteral("LATE");
        meta.language = QStringLiteral("English");
        meta.level = QStringLiteral("1");
        meta.createdAt = QDateTime::currentDateTime();
        meta.updatedAt = meta.createdAt;
        meta.isBuiltInOverride = true;
        meta.sourceStorySlug = QStringLiteral("source");
        CentreStorySaveAudit audit;
        audit.isBuiltInOverride = true;
        audit.sourceStorySlug = meta.sourceStorySlug;
        awaitTask(m_repo->saveStory(audit, BgpWriter::build({}), kImportTestCentre, meta, {}, {}, QStringLiteral("Late text.")));
        const QList<CentreStoryMeta> listed = awaitTask(m_repo->listStories(kImportTestCentre, QStringLiteral("English"), QStringLiteral("1")));
        QCOMPARE(listed.size(), 1);
        push(listed.first(), true);
        // push() does not wait for a held listing, so the test waits until the request has
        // arrived.
        QTRY_COMPARE(m_listings.size(), 1);
        QVERIFY(state()->isLoadingBuiltIns());
        QVERIFY(importTestChild<QWidget>(m_screen, QStringLiteral("builtInLoading"))->isVisible());
        // Listed in character-code order; the source story is chosen when listed, and names the story.
        m_listings[0].answer.complete({importTestEntry(QStringLiteral("bee")), importTestEntry(QStringLiteral("source")),
                                           importTestEntry(QStringLiteral("Ant"))});
        QTRY_VERIFY(!state()->isLoadingBuiltIns());
        QCOMPARE(state()->builtInStoryOptions(), (QStringList{QStringLiteral("Ant"), QStringLiteral("bee"), QStringLiteral("source")}));
        QCOMPARE(state()->selectedBuiltInStory(), std::optional<QString>(QStringLiteral("source")));
        QCOMPARE(state()->name(), QStringLiteral("source"));

        // A level the selection is not listed in: the first name.
        state()->setLevel(QStringLiteral("2"));
        // Waiting for the request before choosing the next level fixes the order, so index 1 is
        // level 2 and index 2 is level 3.
        QTRY_COMPARE(m_listings.size(), 2);
        state()->setLevel(QStringLiteral("3"));
        QTRY_COMPARE(m_listings.size(), 3);
        QCOMPARE(m_listings.at(1).level, QStringLiteral("2"));
        QCOMPARE(m_listings.at(2).level, QStringLiteral("3"));
        // The newer request is answered first. The answer for level 2 then comes late and has to
        // be dropped.
        m_listings[2].answer.complete({importTestEntry(QStringLiteral("THREE"))});
        m_listings[1].answer.complete({importTestEntry(QStringLiteral("TWO"))});
        QTRY_VERIFY(!state()->isLoadingBuiltIns());
        // Gives the late answer its turn in the event loop; without it the check could pass before
        // a wrong update had happened.
        QCoreApplication::processEvents();
        QCOMPARE(state()->builtInStoryOptions(), QStringList{QStringLiteral("THREE")});
        QCOMPARE(state()->selectedBuiltInStory(), std::optional<QString>(QStringLiteral("THREE")));

        // A failing listing empties the picker.
        state()->setLevel(QStringLiteral("4"));
        QTRY_COMPARE(m_listings.size(), 4);
        // The error is thrown where the held coroutine waits, as if the catalogue itself had
        // failed.
        m_listings[3].answer.fail(std::make_exception_ptr(AppException(QStringLiteral("no catalogue"))));
        QTRY_VERIFY(!state()->isLoadingBuiltIns());
        QVERIFY(state()->builtInStoryOptions().isEmpty());
        // The old selection goes as well, so no story of another level stays chosen.
        QVERIFY(!state()->selectedBuiltInStory());
        QVERIFY(importTestChild<QLabel>(m_screen, QStringLiteral("noBuiltInStories"))->isVisible());
    }

    // On an Afrikaans page the sheet, its cards and what the editor reports read Afrikaans.
    void sourceFilesSheetInAfrikaans()
    {
        // Has to come before push(), so that the page is built in Afrikaans.
        m_navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        push(std::nullopt, true, QStringLiteral("1"));
        QTRY_VERIFY(importTestChild<QWidget>(m_screen, QStringLiteral("builtInStoryBox"))->isVisible());
        QTest::mouseClick(importTestChild<QPushButton>(m_screen, QStringLiteral("revealSourceFilesButton")), Qt::LeftButton);
        QTRY_COMPARE(OverlaySheet::openOver(m_screen).size(), 1);
        OverlaySheet *sheet = OverlaySheet::openOver(m_screen).first();
        QCOMPARE(sheet->title(), QStringLiteral("Bronlêers · ANT"));
        // The TXT card comes first in the sheet, before BGP and SPL.
        QWidget *txtCard = sheet->content()->findChildren<QWidget *>(QStringLiteral("sourceFileCard")).first();
        QCOMPARE(importTestChild<QLabel>(txtCard, QStringLiteral("sourceFileKind"))->text(), QStringLiteral("TXT-lêer"));
        QCOMPARE(englishCopyTexts(shownTexts(sheet->content())), QStringList());
        QTest::mouseClick(importTestButton(txtCard, QStringLiteral("Kopieer pad")), Qt::LeftButton);
        // Copying reports within the click, so no waiting is needed here.
        QCOMPARE(message(), QStringLiteral("Die bronpad is gekopieer"));
    }

    // Takes the sheet through its three situations: no story to show, a story with no file on
    // disk, and a file on disk with an open command that fails.
    void sourceFilesSheet()
    {
        // The test bundle has files for level 1 only, so level 7 gives an empty picker.
        push(std::nullopt, true, QStringLiteral("7"));
        QTest::mouseClick(importTestChild<QPushButton>(m_screen, QStringLiteral("undoChangesButton")), Qt::LeftButton);
        QTRY_COMPARE(message(), QStringLiteral("No built-in stories for this level."));
        // With the same empty level the message differs: undo speaks of the level, the sheet of
        // the missing selection.
        ErrorZone::launch(state()->showBuiltInSourceFiles());
        QTRY_COMPARE(message(), QStringLiteral("Select a built-in story first."));

        state()->setLevel(QStringLiteral("1"));
        QTRY_VERIFY(importTestChild<QWidget>(m_screen, QStringLiteral("builtInStoryBox"))->isVisible());
        QTest::mouseClick(importTestChild<QPushButton>(m_screen, QStringLiteral("revealSourceFilesButton")), Qt::LeftButton);
        QTRY_COMPARE(OverlaySheet::openOver(m_screen).size(), 1);
        OverlaySheet *sheet = OverlaySheet::openOver(m_screen).first();
        QCOMPARE(sheet->title(), QStringLiteral("Source Files \u00B7 ANT"));
        QStringList cards;
        for (QWidget *card : sheet->content()->findChildren<QWidget *>(QStringLiteral("sourceFileCard"))) {
            cards.append(importTestChild<QLabel>(card, QStringLiteral("sourceFileKind"))->text() + u' '
                         + importTestChild<QLabel>(card, QStringLiteral("sourceFilePath"))->text());
        }
        // The order is TXT, BGP, SPL, and the paths keep the letter case of the file names, here
        // ".spl".
        QCOMPARE(cards, (QStringList{QStringLiteral("TXT File assets/LEVEL1/ANT.TXT"), QStringLiteral("BGP File assets/LEVEL1/ANT.BGP"),
                                     QStringLiteral("SPL File assets/LEVEL1/ANT.spl")}));
        QWidget *txtCard = sheet->content()->findChildren<QWidget *>(QStringLiteral("sourceFileCard")).first();

        // Nowhere on disk: the catalogue path is copied, and reveal and open say so.
        QTest::mouseClick(importTestButton(txtCard, QStringLiteral("Copy Path")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("assets/LEVEL1/ANT.TXT"));
        QCOMPARE(message(), QStringLiteral("Source path copied"));
        for (const QString &button : {QStringLiteral("Reveal"), QStringLiteral("Open")}) {
            // Reveal and Open give the same message. Unless it is blanked, the wait after Open
            // would end on the text that Reveal left.
            m_navigator->showSnackBar(QString());
            QTest::mouseClick(importTestButton(txtCard, button), Qt::LeftButton);
            QTRY_COMPARE(message(), QStringLiteral("Could not resolve a local file for assets/LEVEL1/ANT.TXT"));
        }
        // An unresolved path must start no program and open no address.
        QVERIFY(m_runs.isEmpty());
        QVERIFY(m_opened.isEmpty());

        // On disk beside the executable, with an open command that fails.
        const QString local = executableDir() + QStringLiteral("/kestrova_assets/assets/LEVEL1/ANT.TXT");
        // The sheet is still open and finds the file now, so the path is looked up at each click
        // and not once on opening.
        importTestWrite(local, "The ant ran.");
        // Makes the open command report failure, which shows what each button falls back to:
        // Reveal shows the path, Open goes to openUrl.
        m_exitCode = 1;
        QTest::mouseClick(importTestButton(txtCard, QStringLiteral("Reveal")), Qt::LeftButton);
        QTRY_COMPARE(message(), QStringLiteral("Source file path: ") + local);
        QTest::mouseClick(importTestButton(txtCard, QStringLiteral("Open")), Qt::LeftButton);
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(local)});
        // Both buttons run the same program; Reveal passes -R before the path, Open the path
        // alone.
        QCOMPARE(m_runs, (QList<QPair<QString, QStringList>>{{QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), local}},
                                                             {QStringLiteral("/usr/bin/open"), {local}}}));
        QTest::mouseClick(importTestButton(txtCard, QStringLiteral("Copy Path")), Qt::LeftButton);
        // Once the file is on disk, its full path is copied instead of the catalogue path.
        QCOMPARE(QGuiApplication::clipboard()->text(), local);
    }

    void sourceFileWithoutOpenCommand_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("opened") << true;
        QTest::newRow("refused") << false;
    }

    // Without the open command both actions go through openUrl: reveal opens the folder that holds
    // the file, open the file itself.
    void sourceFileWithoutOpenCommand()
    {
        QFETCH(bool, answer);
        // Both values are set before push(), since services() copies the first one when the page
        // is built.
        m_useOpenCommand = false;
        m_openAnswer = answer;
        push(std::nullopt, true);
        const QString local = currentDir() + QStringLiteral("/assets/LEVEL1/ANT.BGP");
        importTestWrite(local, "x");

        ErrorZone::launch(state()->revealSourceFile(QStringLiteral("assets/LEVEL1/ANT.BGP")));
        ErrorZone::launch(state()->openSourceFile(QStringLiteral("assets/LEVEL1/ANT.BGP")));
        // Waits for both calls, as the order of the two addresses is checked next.
        QTRY_COMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened, (QList<QUrl>{QUrl::fromLocalFile(currentDir() + QStringLiteral("/assets/LEVEL1")), QUrl::fromLocalFile(local)}));
        QVERIFY(m_runs.isEmpty());
        // When openUrl refuses, the message left after both calls is the one about opening, with
        // the full path.
        QCOMPARE(message(), answer ? QString() : QStringLiteral("Could not open source file: ") + local);
    }

    // Checks the real services and not the fakes: a Qt file dialog driven by the test, and real
    // programs being started.
    void realPickerAndRunner()
    {
        QWidget host;
        host.resize(600, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        StoryEditorSystem system;
        // Sets the services left empty. The host becomes the parent of the file dialog, which is
        // why the dialog can be found below it.
        system.fillDefaults(&host);
        const QString picked = m_root->path() + QStringLiteral("/My_Story.TXT");
        importTestWrite(picked, "Once.");

        SharedResult<std::optional<QList<PickedStoryFile>>> result;
        // Not awaited, since the picker finishes only when the test itself accepts the dialog
        // further down.
        feedSharedResult<std::optional<QList<PickedStoryFile>>>(
            system.pickFiles({QStringLiteral("txt"), QStringLiteral("spl"), QStringLiteral("bgp")}), result);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = host.findChild<QFileDialog *>()) && dialog->isVisible());
        // Each ending is listed in lower and upper case, because name filters can be
        // case-sensitive on some file systems.
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Story files (*.txt *.TXT *.spl *.SPL *.bgp *.BGP)")});
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(m_root->path());
        dialog->selectFile(QStringLiteral("My_Story.TXT"));
        // QFileDialog keeps accept() protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY(result.isDone());
        const std::optional<QList<PickedStoryFile>> files = result.get();
        QVERIFY(files && files->size() == 1);
        QCOMPARE(files->first().name, QStringLiteral("My_Story.TXT"));
        // "Once." is five bytes long.
        QCOMPARE(files->first().size, 5);
        // Compared in canonical form, because the temporary folder may be reached through a
        // symbolic link and then has two spellings.
        QCOMPARE(QFileInfo(files->first().path).canonicalFilePath(), QFileInfo(picked).canonicalFilePath());

        // The runner starts the program itself, with no shell between.
        QCOMPARE(awaitTask(system.runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")})), 3);
        // A program that cannot be started is an exception, while one that runs and fails returns
        // its exit code, as the 3 above shows.
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(system.runProgram(m_root->path() + QStringLiteral("/no-such-program"), {})));
    }

    // One row for each place a source file may lie, and three paths that must be turned down.
    void resolveSourcePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("place"); // where the file lies, below the test folder; "" nowhere
        QTest::addColumn<bool>("resolves");

        const QString key = QStringLiteral("assets/LEVEL1/ANT.TXT");
        QTest::newRow("blank") << QStringLiteral("  ") << QString() << false;
        QTest::newRow("working folder") << key << QStringLiteral("cwd/") + key << true;
        QTest::newRow("beside the executable") << key << QStringLiteral("exe/kestrova_assets/") + key << true;
        QTest::newRow("data folder") << key << QStringLiteral("exe/data/kestrova_assets/") + key << true;
        QTest::newRow("app bundle resources") << key << QStringLiteral("Frameworks/App.framework/Resources/kestrova_assets/") + key << true;
        // The file does exist below the working folder, so it is the path without "assets/" at its
        // start that is refused.
        QTest::newRow("not a catalogue key") << QStringLiteral("LEVEL1/ANT.TXT") << QStringLiteral("cwd/LEVEL1/ANT.TXT") << false;
        // From cwd/assets two steps up lead to the test folder, where secret.txt exists. The path
        // starts with "assets/" but must still be refused, because it leaves the folder.
        QTest::newRow("leaves the folder") << QStringLiteral("assets/../../secret.txt") << QStringLiteral("secret.txt") << false;
    }

    void resolveSourcePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, place);
        QFETCH(bool, resolves);
        // The executable sits two folders down, so "../../Frameworks" is inside the test folder.
        const QString exe = executableDir();
        QVERIFY(QDir().mkpath(exe + QStringLiteral("/sub")));
        // The local variable hides the method of the same name, hence this->.
        StoryEditorScreenState::Services services = this->services();
        // Two steps up from exe/sub is the test folder itself, so ../../Frameworks is the folder
        // the file is written to.
        if (place.startsWith(QLatin1String("Frameworks")))
            services.system.executableDir = m_root->path() + QStringLiteral("/exe/sub");
        // A state without a page is enough here, since looking up a path shows nothing.
        StoryEditorScreenState state(kImportTestCentre, QStringLiteral("English"), QStringLiteral("1"), QString(), std::nullopt,
                                     true, nullptr, services);
        const QString file = m_root->path() + u'/' + place;
        if (!place.isEmpty())
            importTestWrite(file, "x");
        // The expected path is cleaned, so a result that still contains ".." fails even if it
        // leads to the right file.
        QCOMPARE(state.resolveSourceFilePath(path), resolves ? std::optional<QString>(QDir::cleanPath(file)) : std::nullopt);
    }
};

// The test class is defined in this source file, so the moc output has to be included after it for
// its slots to be found.
KESTROVA_WIDGET_TEST_MAIN(StoryEditorImportTest)
#include "story_editor_import_test.moc"
