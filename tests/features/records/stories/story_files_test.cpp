/*
 * Checks how story records are read and written: spelling lists, comprehension question texts in
 * both reader forms, question JSON, and the loader that takes texts from the asset bundle or from
 * device files. Most tests are table-driven: a slot ending in `_data` fills rows, and the slot of
 * the same name runs once per row. Helpers flatten parsed questions and thrown errors into
 * strings, so a single comparison covers a whole result. The fixture gives a run its own temporary
 * folder with a bundle root and a working directory inside, which the loader tests fill with small
 * files before they read.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/records/spelling/utils/word_loader.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/bgp_question.h"
#include "features/records/stories/bgp_writer.h"
#include "features/records/stories/centre_story_question.h"
#include "features/records/stories/story_file_loader.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The message of an `Error` thrown by `fn`, or nothing when it returns normally.
template<typename Error, typename Fn>
std::optional<QString> errorOf(Fn &&fn)
{
    // Catches `Error` and types derived from it; an exception of another type passes through to
    // the test runner. An error with an empty message still yields a value, so it stays distinct
    // from a normal return.
    try {
        fn();
    } catch (const Error &error) {
        return error.message();
    }
    return std::nullopt;
}

// Questions as one line each, so a table cell holds a whole reader result:
// play "prompt | A: text | B: text | @answer", editor "prompt | text | text | #index";
// questions are separated by " || ", an error is "! <message>".
QString shownPlayed(const QString &text, bool strict)
{
    // An accepted text with no usable question gives an empty string, while a refused one gives "!
    // " and the message, so the two outcomes can't be confused in a table cell. The prompt is
    // shown as the play reader keeps it, number included.
    try {
        QStringList shown;
        for (const BgpQuestion &question : parseBgpQuestions(text, strict)) {
            QString line = question.prompt;
            // The two-argument `arg` fills both places in one pass, so a "%1" or "%2" inside the
            // option text is not replaced by accident.
            for (const BgpOption &option : question.options)
                line += QStringLiteral(" | %1: %2").arg(option.letter, option.text);
            shown.append(line + QStringLiteral(" | @") + question.answer);
        }
        return shown.join(QStringLiteral(" || "));
    } catch (const FormatException &error) {
        return QStringLiteral("! ") + error.message();
    }
}

// `correctIndex` is zero-based and printed as it is, so "#1" is the second option. An empty option
// shows as nothing between its bars, as in "Q |  | y | #1".
QString shownEditor(const QList<CentreStoryQuestion> &questions)
{
    QStringList shown;
    for (const CentreStoryQuestion &question : questions)
        shown.append(QStringList{question.prompt, question.options.join(QStringLiteral(" | ")), QStringLiteral("#%1").arg(question.correctIndex)}
                         .join(QStringLiteral(" | ")));
    return shown.join(QStringLiteral(" || "));
}

// `count` valid questions numbered from 1.
QString questionFile(int count)
{
    // The numbers must rise from 1 without a gap, because the strict reader refuses any other
    // order and the limit rows would then fail for the wrong reason.
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("%1) Question %1?\na) yes\nb) no\n@A\n\n").arg(i);
    return text;
}

// Creates missing parent folders first. WriteOnly truncates, so writing to the same path again
// replaces the old contents, which the reload tests depend on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY2 returns from the function it stands in. Here it records the failure and leaves this
    // helper, while the calling test goes on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // The buffered bytes reach the disk when `file` is destroyed at the end of this function, so a
    // load that follows the call sees the whole contents.
    file.write(bytes);
}

// Waits for the asynchronous load. A failure in the task surfaces here as an exception, which is
// what lets callers wrap this in `errorOf`.
QString loaded(const QString &path)
{
    return awaitTask(StoryFileLoader::loadText(path));
}

} // namespace

// Qt Test calls `init` and `cleanup` around each data row as well as around each plain test, so
// rows do not share files. The temporary folder is held by pointer so that a new one can be made
// per run and deleted at a chosen moment.
class StoryFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bundle;    // the asset bundle's root: keys "assets/…" lie under it
    QString m_work;      // the working folder, holding device files with relative names
    // Taken when the object is constructed, before `init` changes the current directory, so it is
    // the folder to go back to.
    QString m_startFolder = QDir::currentPath();

    // The key already carries "assets/", so "assets/LEVEL1/CAT.TXT" becomes
    // "<bundle>/assets/LEVEL1/CAT.TXT".
    QString bundleFile(const QString &key) const { return m_bundle + QLatin1Char('/') + key; }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_bundle = m_dir->filePath(QStringLiteral("bundle"));
        m_work = m_dir->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(m_bundle + QStringLiteral("/assets")));
        QVERIFY(QDir().mkpath(m_work));
        // Makes relative device paths resolve under `m_work`. A name such as
        // "assets/LEVEL1/CAT.TXT" can then exist both in the bundle and on the disk, which
        // `loaderPaths` uses.
        QVERIFY(QDir::setCurrent(m_work));
        // The root is the parent of "assets", not that folder itself, and the folders above must
        // exist before tests write into them.
        AssetManifestCache::setBundleRootForTesting(m_bundle);
    }
    void cleanup()
    {
        AssetManifestCache::setBundleRootForTesting({});
        // The current directory has to leave the temporary folder before the folder is deleted,
        // since some platforms refuse to remove a directory that is in use as the current one.
        QDir::setCurrent(m_startFolder);
        m_dir.reset();
    }

    // ---- Spelling lists

    void splCleaning_data()
    {
        // `cleaned` is what `parseLegacySplWords` returns: trimmed lines without blanks, less a
        // last word that repeats the one before it, ignoring case. `words` is what `parseSplWords`
        // returns: the same list with later repeats removed and cut to ten.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cleaned");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("CR LF, repeated last word, end-of-file mark")
            << QStringLiteral("cat\r\ndog\r\nDog\r\n\u001A") << QStringList{"cat", "dog"} << QStringList{"cat", "dog"};
        QTest::newRow("two lines are enough for the repeat") << "cat\nCAT" << QStringList{"cat"} << QStringList{"cat"};
        QTest::newRow("single line stays") << "cat" << QStringList{"cat"} << QStringList{"cat"};
        // The legacy list loses one "b" from the end and keeps the other two; the word list then
        // folds those into one.
        QTest::newRow("repeat dropped once") << "a\nb\nb\nb" << QStringList{"a", "b", "b"} << QStringList{"a", "b"};
        QTest::newRow("only a repeat at the end goes") << "cat\ncat\ndog" << QStringList{"cat", "cat", "dog"} << QStringList{"cat", "dog"};
        // Lines are split at LF. A lone CR is ordinary content inside the line, and the last one
        // goes because it is white space at the end.
        QTest::newRow("CR-only line ends stay one line")
            << "cat\rdog\rsun\r" << QStringList{"cat\rdog\rsun"} << QStringList{"cat\rdog\rsun"};
        // Trimming comes before the check for forbidden characters: the same vertical tab between
        // two letters is refused in `splRefused_data`.
        QTest::newRow("vertical tab at a line's end trimmed")
            << QStringLiteral("cat\u000B\ndog") << QStringList{"cat", "dog"} << QStringList{"cat", "dog"};
        QTest::newRow("byte-order mark at the start trimmed")
            << QStringLiteral("\uFEFFcat\ndog") << QStringList{"cat", "dog"} << QStringList{"cat", "dog"};
        QTest::newRow("every white space of the list trimmed")
            << QStringLiteral("\u00A0cat\u3000\n\u0085dog\u2028\n\u200Asun\u202F\u205F\n\f\u1680moon\u2029")
            << QStringList{"cat", "dog", "sun", "moon"} << QStringList{"cat", "dog", "sun", "moon"};
        QTest::newRow("tabs inside a line allowed") << "ice\tcream" << QStringList{"ice\tcream"} << QStringList{"ice\tcream"};
        QTest::newRow("end-of-file marks, blanks and line ends")
            << QStringLiteral("cat\ndog\n\u001A\u001A \t\r\n\n") << QStringList{"cat", "dog"} << QStringList{"cat", "dog"};
        QTest::newRow("empty file") << "" << QStringList{} << QStringList{};
        QTest::newRow("blank lines only") << "\n  \r\n\t\n" << QStringList{} << QStringList{};
        QTest::newRow("first occurrence spelling kept") << "Sun\nsun\nmoon" << QStringList{"Sun", "sun", "moon"} << QStringList{"Sun", "moon"};
        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen.append(QStringLiteral("word%1").arg(i));
        // The limit of ten belongs to `parseSplWords`; the legacy list keeps all fifteen.
        QTest::newRow("15 words give 10") << fifteen.join(u'\n') << fifteen << fifteen.mid(0, 10);
        // Twelve lines hold eleven different words, because "A" repeats "a". The first ten of
        // those are a to j, so "k" is cut. Cutting before removing repeats would lose "j" as well.
        QTest::newRow("repeats do not count toward 10")
            << "a\nA\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk" << QStringList{"a", "A", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    }
    void splCleaning()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, cleaned);
        QFETCH(QStringList, words);
        QCOMPARE(parseLegacySplWords(text), cleaned);
        QCOMPARE(parseSplWords(text), words);
    }

    // Characters that make both parsers refuse the whole text instead of dropping a line.
    void splRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("end-of-file mark inside a line") << QStringLiteral("cat\u001Adog");
        // The mark at the very end would be stripped, but the one on its own line has a word after
        // it, so it counts as content and the list is refused.
        QTest::newRow("end-of-file mark before the last word") << QStringLiteral("cat\n\u001A\ndog\u001A");
        QTest::newRow("replacement character") << QStringLiteral("ca\uFFFDt");
        QTest::newRow("vertical tab inside a line") << QStringLiteral("ca\u000Bt");
        // Gives "c", NUL, "at" on the first line.
        QTest::newRow("NUL") << QString(QStringLiteral("cat\ndog")).insert(1, QChar(0));
        QTest::newRow("escape") << QStringLiteral("cat\n\u001Bdog");
    }
    void splRefused()
    {
        QFETCH(QString, text);
        const QString expected = QStringLiteral("Invalid spelling file content.");
        // A parser that returned normally would give no value here, which differs from `expected`,
        // so a missing exception fails the test too.
        QCOMPARE(errorOf<FormatException>([&] { parseLegacySplWords(text); }), expected);
        QCOMPARE(errorOf<FormatException>([&] { parseSplWords(text); }), expected);
    }

    // ---- Comprehension questions: the play reader (both modes) and the editor reader

    void questionReaders_data()
    {
        // `tolerant` and `strict` are the two modes of `parseBgpQuestions`, and `editor` is
        // `BgpParser::parseToCentreQuestions`. An empty cell means that the reader returned no
        // questions without an error.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tolerant");
        QTest::addColumn<QString>("strict");
        QTest::addColumn<QString>("editor");
        const QString answerOrOptions = QStringLiteral("! Invalid comprehension answer or options.");
        const QString order = QStringLiteral("! Invalid comprehension question order.");
        const QString missing = QStringLiteral("! Missing comprehension answer.");
        const QString content = QStringLiteral("! Invalid comprehension file content.");
        const QString count = QStringLiteral("! Invalid comprehension question count.");

        QTest::newRow("one question") << "1) Who ate the cake?\na) The dog\nb) The cat\n@B\n"
                                      << "1) Who ate the cake? | A: The dog | B: The cat | @B"
                                      << "1) Who ate the cake? | A: The dog | B: The cat | @B"
                                      << "Who ate the cake? | The dog | The cat | #1";
        // Options may start at a later letter. The editor index is the place among the options
        // present, so D in a list of C and D is #1, not #3. A text line after the answer belongs
        // to no question.
        QTest::newRow("lines outside questions ignored")
            << "The Cake\n\n1) Who?\na) x\nb) y\n@A\nWell done!\n\n2) Why?\nc) p\nd) q\n@D"
            << "1) Who? | A: x | B: y | @A || 2) Why? | C: p | D: q | @D"
            << "1) Who? | A: x | B: y | @A || 2) Why? | C: p | D: q | @D"
            << "Who? | x | y | #0 || Why? | p | q | #1";
        QTest::newRow("'*2.' starts a played question only")
            << "1) One?\na) x\nb) y\n@A\n\n*2. Why?\na) p\nb) q\n@B"
            << "1) One? | A: x | B: y | @A || *2. Why? | A: p | B: q | @B"
            << "1) One? | A: x | B: y | @A || *2. Why? | A: p | B: q | @B"
            << "One? | x | y | #0";
        // Strict mode recognises the line as question 3, but the first question must be number 1,
        // so it reports the order. The editor does not see a question start and returns nothing.
        QTest::newRow("'  3 ) ' starts a played question only")
            << "  3 ) Why?\na) x\nb) y\n@A" << "3 ) Why? | A: x | B: y | @A" << order << "";
        QTest::newRow("'3.Why?' starts a question in both")
            << "3.Why?\na) x\nb) y\n@B" << "3.Why? | A: x | B: y | @B" << order << "Why? | x | y | #1";
        // The play reader needs a bracket after the letter, so this line extends option A. The
        // editor also accepts a full stop: "a." is taken as the mark and the remaining ".. and
        // then?" overwrites "x".
        QTest::newRow("'a...' continues an option, or is the editor's option A")
            << "1) Q\na) x\na... and then?\nb) y\n@A"
            << "1) Q | A: x\na... and then? | B: y | @A"
            << "1) Q | A: x\na... and then? | B: y | @A"
            << "Q | .. and then? | y | #0";
        // For the editor a letter and a space are enough to open an option. The play reader is
        // left with B and C, so the answer A names no option: strict mode refuses that, tolerant
        // mode passes it on.
        QTest::newRow("'A dog barked.' is a prompt line, or the editor's option A")
            << "1) Who barked?\nA dog barked.\nb) The cat\nc) The cow\n@A"
            << "1) Who barked?\nA dog barked. | B: The cat | C: The cow | @A" << answerOrOptions
            << "Who barked? | dog barked. | The cat | The cow | #0";
        QTest::newRow("'@ b' is B") << "1) Q\na) x\nb) y\n@ b" << "1) Q | A: x | B: y | @B"
                                    << "1) Q | A: x | B: y | @B" << "Q | x | y | #1";
        // Tolerant mode hands on the text after '@' unchecked, so a caller can receive an answer
        // that matches no option letter. The editor drops such a question.
        QTest::newRow("'@B)' is not an option letter")
            << "1) Q\na) x\nb) y\n@B)" << "1) Q | A: x | B: y | @B)" << answerOrOptions << "";
        QTest::newRow("bare '@'") << "1) Q\na) x\nb) y\n@" << "1) Q | A: x | B: y | @" << answerOrOptions << "";
        // A continuation is trimmed at its ends and joined with a line feed, keeping the double
        // space inside. The editor discards it.
        QTest::newRow("option continuations")
            << "1) Q\na) x\n   more  words  \nb) y\n@A" << "1) Q | A: x\nmore  words | B: y | @A"
            << "1) Q | A: x\nmore  words | B: y | @A" << "Q | x | y | #0";
        // The play reader keeps the order of the file; the editor sorts by letter, so A comes
        // first and the index is 0.
        QTest::newRow("options written out of letter order")
            << "1) Q\nb) y\na) x\n@A" << "1) Q | B: y | A: x | @A" << "1) Q | B: y | A: x | @A" << "Q | x | y | #0";
        // The second A replaces the text in the first place, and "more" joins A rather than B, so
        // the reader follows the option last written to, not the last one in the list.
        QTest::newRow("repeated letter keeps its place and takes the continuation")
            << "1) Q\na) x\nb) y\nA) z\nmore\n@A" << "1) Q | A: z\nmore | B: y | @A"
            << "! Duplicate comprehension option." << "Q | z | y | #0";
        QTest::newRow("one option") << "1) Q\na) x\n@A" << "1) Q | A: x | @A" << answerOrOptions << "Q | x | #0";
        QTest::newRow("empty option") << "1) Q\na)\nb) y\n@B" << "1) Q | A:  | B: y | @B" << answerOrOptions << "Q |  | y | #1";
        QTest::newRow("no options") << "1) Q\nWhy?\n@A" << "" << answerOrOptions << "";
        // A new number closes the open question. Without an answer that question is dropped by the
        // tolerant and editor readers, and the next one keeps its own number.
        QTest::newRow("missing answer before the next question")
            << "1) Q\na) x\nb) y\n2) R\na) p\nb) q\n@A" << "2) R | A: p | B: q | @A" << missing << "R | p | q | #0";
        QTest::newRow("missing answer at the end") << "1) Q\na) x\nb) y\n" << "" << missing << "";
        QTest::newRow("numbered 1 then 3")
            << "1) Q\na) x\nb) y\n@A\n3) R\na) p\nb) q\n@B" << "1) Q | A: x | B: y | @A || 3) R | A: p | B: q | @B" << order
            << "Q | x | y | #0 || R | p | q | #1";
        QTest::newRow("numbered 1 twice")
            << "1) Q\na) x\nb) y\n@A\n1) R\na) p\nb) q\n@B" << "1) Q | A: x | B: y | @A || 1) R | A: p | B: q | @B" << order
            << "Q | x | y | #0 || R | p | q | #1";
        // The number is above the signed 64-bit maximum of 9223372036854775807. Strict mode
        // converts it to check the order and fails there, while the other two readers need no
        // numeric value.
        QTest::newRow("20-digit question number")
            << "12345678901234567890) Q\na) x\nb) y\n@A" << "12345678901234567890) Q | A: x | B: y | @A"
            << "! Invalid radix-10 number: 12345678901234567890" << "Q | x | y | #0";
        QTest::newRow("answer before any question")
            << "@A\n1) Q\na) x\nb) y\n@A" << "1) Q | A: x | B: y | @A" << "! Comprehension answer has no question."
            << "Q | x | y | #0";
        // The first answer line closes the question, so the second one has nothing to belong to.
        // Strict mode reports that; the others ignore the line.
        QTest::newRow("second answer line") << "1) Q\na) x\nb) y\n@A\n@B" << "1) Q | A: x | B: y | @A"
                                            << "! Comprehension answer has no question." << "Q | x | y | #0";
        QTest::newRow("empty file") << "" << "" << count << "";
        QTest::newRow("text without questions") << "Once upon a time.\n" << "" << count << "";
        // The play prompt keeps the CR LF and the indent inside it. The editor trims each line and
        // joins them with a plain line feed.
        QTest::newRow("CR LF two-line prompt")
            << "1) Who ate\r\n   the cake?\r\na) The dog\r\nb) The cat\r\n@B\r\n\r\n"
            << "1) Who ate\r\n   the cake? | A: The dog | B: The cat | @B"
            << "1) Who ate\r\n   the cake? | A: The dog | B: The cat | @B" << "Who ate\nthe cake? | The dog | The cat | #1";
        QTest::newRow("number alone, prompt on the next line")
            << "1)\nWho?\na) x\nb) y\n@A" << "1)\nWho? | A: x | B: y | @A" << "1)\nWho? | A: x | B: y | @A" << "Who? | x | y | #0";
        QTest::newRow("Ctrl-Z tail") << QStringLiteral("1) Q\na) x\nb) y\n@A\n\n\u001A\u001A\r\n \n")
                                     << "1) Q | A: x | B: y | @A" << "1) Q | A: x | B: y | @A" << "Q | x | y | #0";
        // The content check applies in both modes of the play reader, so tolerant mode throws as
        // well. The editor has no such check and keeps the character.
        QTest::newRow("Ctrl-Z inside the text") << QStringLiteral("1) Q\u001A?\na) x\nb) y\n@A") << content << content
                                                << QStringLiteral("Q\u001A? | x | y | #0");
        QTest::newRow("replacement character") << QStringLiteral("1) Q\na) x\uFFFD\nb) y\n@A") << content << content
                                               << QStringLiteral("Q | x\uFFFD | y | #0");
        // Unlike in a spelling list, a vertical tab at a line's end is refused by the play reader.
        // The editor trims it away.
        QTest::newRow("vertical tab at a line's end") << QStringLiteral("1) Q\u000B\na) x\nb) y\n@A") << content << content
                                                      << "Q | x | y | #0";
    }
    void questionReaders()
    {
        QFETCH(QString, text);
        QFETCH(QString, tolerant);
        QFETCH(QString, strict);
        QFETCH(QString, editor);
        // One text goes through the three readers in turn, so a row documents where they differ; a
        // change to one reader must keep the other two columns intact.
        QCOMPARE(shownPlayed(text, false), tolerant);
        QCOMPARE(shownPlayed(text, true), strict);
        QCOMPARE(shownEditor(BgpParser::parseToCentreQuestions(text)), editor);
    }

    // Lengths count UTF-16 units: 2048 emoji are 4096 units.
    void strictLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString tooLong = QStringLiteral("Invalid comprehension answer or options.");
        // 4096 units is the longest text that strict mode accepts for an option or a prompt; the
        // rows sit on the limit and just above it.
        const QString x4096(4096, u'x');
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("200 questions") << questionFile(200) << "";
        QTest::newRow("201 questions") << questionFile(201) << "Invalid comprehension question count.";
        QTest::newRow("option of 4096") << "1) Q\na) " + x4096 + "\nb) y\n@A" << "";
        QTest::newRow("option of 4097") << "1) Q\na) " + x4096 + "x\nb) y\n@A" << tooLong;
        QTest::newRow("option of 4096 in surrogate pairs") << "1) Q\na) " + emoji.repeated(2048) + "\nb) y\n@A" << "";
        QTest::newRow("option of 4098 in surrogate pairs") << "1) Q\na) " + emoji.repeated(2049) + "\nb) y\n@A" << tooLong;
        // The joining line feed counts: 4094 + 1 + 2 = 4097.
        QTest::newRow("continued option of 4097") << "1) Q\na) " + x4096.left(4094) + "\nxx\nb) y\n@A" << tooLong;
        // The number is part of the prompt: "1) " takes 3 units, and 3 + 4093 = 4096. One more x
        // in the next row gives 4097.
        QTest::newRow("prompt of 4096") << "1) " + x4096.left(4093) + "\na) x\nb) y\n@A" << "";
        QTest::newRow("prompt of 4097") << "1) " + x4096.left(4094) + "\na) x\nb) y\n@A" << tooLong;
    }
    void strictLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const std::optional<QString> thrown = errorOf<FormatException>([&] { parseBgpQuestions(text, true); });
        // An empty cell stands for a text that is accepted.
        QCOMPARE(thrown.value_or(QString()), error);
        // Without the second argument the reader is tolerant, and these limits do not apply there:
        // the texts refused above must still give questions.
        QVERIFY(!parseBgpQuestions(text).isEmpty());
    }

    // ---- Writing questions back

    void writer()
    {
        // Out of range on purpose: blanks round the prompt, five options and index 7. The writer
        // trims the prompt, keeps four options and brings the index down to 3, hence "@D" and no
        // "v".
        const CentreStoryQuestion who{QStringLiteral("  Who?  "), {"x", "y", "z", "w", "v"}, 7, std::nullopt};
        const QString text = BgpWriter::build({who});
        QCOMPARE(text, QStringLiteral("1) Who?\na) x\nb) y\nc) z\nd) w\n@D"));
        QCOMPARE(shownEditor(BgpParser::parseToCentreQuestions(text)), QStringLiteral("Who? | x | y | z | w | #3"));
        QCOMPARE(shownPlayed(text, true), QStringLiteral("1) Who? | A: x | B: y | C: z | D: w | @D"));

        // An index below zero becomes 0, written as "@A". The explanation has no place in the text
        // format, so it is lost when written there.
        const CentreStoryQuestion negative{QStringLiteral("Why?"), {"a", "b"}, -3, QStringLiteral("kept in JSON only")};
        // Numbers follow the position in the list. A blank line stands between questions and no
        // line end follows the last one.
        QCOMPARE(BgpWriter::build({negative, who}),
                 QStringLiteral("1) Why?\na) a\nb) b\n@A\n\n2) Who?\na) x\nb) y\nc) z\nd) w\n@D"));
        QCOMPARE(BgpWriter::build({}), QString());

        const CentreStoryQuestion bare{QStringLiteral("Where?"), {}, 0, std::nullopt};
        // One question without options makes the whole call throw, even though a valid question
        // comes before it.
        QVERIFY(errorOf<ArgumentError>([&] { BgpWriter::build({negative, bare}); }).has_value());
    }

    void writerRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("written");
        QTest::newRow("number taken off and written again")
            << "1) Who ate the cake?\na) The dog\nb) The cat\n@B" << "1) Who ate the cake?\na) The dog\nb) The cat\n@B";
        QTest::newRow("'2)' alone keeps one number")
            << "2)\nWho ate the cake?\na) The dog\nb) The cat\n@B" << "1) Who ate the cake?\na) The dog\nb) The cat\n@B";
        // 5 and 9 become 1 and 2, and the title goes. In the first question sorting puts "x"
        // first, and B still points to "y". In the second, C and D are relettered a and b, so the
        // answer C, index 0, is written as "@A".
        QTest::newRow("renumbered, sorted, blank line between")
            << "Title\n5. One?\nb) y\na) x\n@b\n\n9) Two\nlines?\nc) p\nd) q\n@C"
            << "1) One?\na) x\nb) y\n@B\n\n2) Two\nlines?\na) p\nb) q\n@A";
    }
    void writerRoundTrip()
    {
        QFETCH(QString, file);
        QFETCH(QString, written);
        const QList<CentreStoryQuestion> questions = BgpParser::parseToCentreQuestions(file);
        QCOMPARE(BgpWriter::build(questions), written);
        // Reading the written text must give back equal questions, and the strict play reader must
        // accept it with the same count, so whatever the editor saves can also be played.
        QCOMPARE(BgpParser::parseToCentreQuestions(written), questions);
        QCOMPARE(parseBgpQuestions(written, true).size(), questions.size());
    }

    void questionJson_data()
    {
        // Text is accepted when it is a whole decimal number that fits, blanks and sign allowed.
        // Other values fall back to 0 instead of throwing, and "2.0" or 2.5 is not rounded. A
        // negative index passes through here; `BgpWriter::build` is what limits it.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("correctIndex");
        QTest::newRow("integer") << QByteArray(R"({"correct_index":2})") << qint64(2);
        QTest::newRow("integer text") << QByteArray(R"({"correct_index":"2"})") << qint64(2);
        QTest::newRow("signed text with blanks") << QByteArray(R"({"correct_index":" -1 "})") << qint64(-1);
        QTest::newRow("fraction text") << QByteArray(R"({"correct_index":"2.0"})") << qint64(0);
        QTest::newRow("fraction") << QByteArray(R"({"correct_index":2.5})") << qint64(0);
        QTest::newRow("word") << QByteArray(R"({"correct_index":"x"})") << qint64(0);
        QTest::newRow("hex text") << QByteArray(R"({"correct_index":"0x1"})") << qint64(0);
        QTest::newRow("too large text") << QByteArray(R"({"correct_index":"99999999999999999999"})") << qint64(0);
        QTest::newRow("boolean") << QByteArray(R"({"correct_index":true})") << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"correct_index":null})") << qint64(0);
        QTest::newRow("missing") << QByteArray("{}") << qint64(0);
    }
    void questionJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, correctIndex);
        QCOMPARE(CentreStoryQuestion::fromJson(QJsonDocument::fromJson(json).object()).correctIndex, correctIndex);
    }

    void questionJsonFields()
    {
        const auto read = [](const char *json) { return CentreStoryQuestion::fromJson(QJsonDocument::fromJson(json).object()); };
        const CentreStoryQuestion full = read(R"({"prompt":"Who?","options":["x",2,true,null],"correct_index":1,"explanation":"Because."})");
        QCOMPARE(full.prompt, QStringLiteral("Who?"));
        // Options that are not strings become text, and null becomes an empty string instead of
        // being left out, so the later options keep the positions that `correct_index` counts.
        QCOMPARE(full.options, (QStringList{"x", "2", "true", ""}));
        QCOMPARE(full.explanation, std::optional<QString>(QStringLiteral("Because.")));
        QCOMPARE(CentreStoryQuestion::fromJson(full.toJson()), full);
        // QJsonObject keeps its keys sorted, so the order in this text is alphabetical and does
        // not depend on the order in which `toJson` inserts them.
        QCOMPARE(QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"correct_index":1,"explanation":"Because.","options":["x","2","true",""],"prompt":"Who?"})"));

        const CentreStoryQuestion empty = read(R"({"prompt":7,"options":null})");
        QCOMPARE(empty.prompt, QStringLiteral("7"));
        QVERIFY(empty.options.isEmpty());
        QVERIFY(!empty.explanation);
        // A question without an explanation leaves the key out rather than writing null.
        QVERIFY(!empty.toJson().contains(QLatin1String("explanation")));

        // Null options mean an empty list, as above, but an object or a plain string is a type
        // error, and its message names the field.
        for (const char *json : {R"({"options":{"a":"x"}})", R"({"options":"x, y"})"}) {
            const std::optional<QString> error = errorOf<TypeError>([&] { read(json); });
            QVERIFY2(error && error->contains(QLatin1String("\"options\"")), json);
        }
    }

    // ---- Reading story files

    void loaderPaths()
    {
        // An empty path is refused as a bad argument, not reported as a missing asset.
        QCOMPARE(errorOf<ArgumentError>([] { loaded(QString()); }), QStringLiteral("Path cannot be empty"));

        // A key is read from the bundle even when a device file of that relative name exists.
        writeFile(bundleFile(QStringLiteral("assets/LEVEL1/CAT.TXT")), "The cat from the bundle.");
        // The same relative name under the current directory: if the loader tried the disk first,
        // this text would come back instead.
        writeFile(m_work + QStringLiteral("/assets/LEVEL1/CAT.TXT"), "The cat on the disk.");
        QCOMPARE(loaded(QStringLiteral("assets/LEVEL1/CAT.TXT")), QStringLiteral("The cat from the bundle."));
        QCOMPARE(errorOf<AppException>([] { loaded(QStringLiteral("assets/LEVEL1/DOG.TXT")); }),
                 QStringLiteral("Unable to load asset: \"assets/LEVEL1/DOG.TXT\"."));
        // Keys are compared with case: "Assets/" is a device path, here a relative one.
        writeFile(m_work + QStringLiteral("/Assets/OWN.TXT"), "Own story.");
        QCOMPARE(loaded(QStringLiteral("Assets/OWN.TXT")), QStringLiteral("Own story."));

        // A device file is handed over unchanged.
        const QByteArray story = "\xEF\xBB\xBF  Once upon a time,\r\n\r\nthe end. \n\n";
        const QString path = m_dir->filePath(QStringLiteral("centre/STORY.TXT"));
        writeFile(path, story);
        QCOMPARE(loaded(path), QStringLiteral("\uFEFF  Once upon a time,\r\n\r\nthe end. \n\n"));

        // Once removed, the same path is tried as a bundle key and fails as a missing asset.
        QVERIFY(QFile::remove(path));
        QCOMPARE(errorOf<AppException>([&] { loaded(path); }), QStringLiteral("Unable to load asset: \"%1\".").arg(path));
        // A folder is not a file.
        QCOMPARE(errorOf<AppException>([&] { loaded(m_work); }), QStringLiteral("Unable to load asset: \"%1\".").arg(m_work));
    }

    void loaderInvalidUtf8_data()
    {
        // Sequences that a lenient decoder would turn into replacement characters. The loader must
        // throw a FormatException for them instead.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stray continuation byte") << QByteArray("caf\x80 au lait");
        QTest::newRow("sequence cut off at the end") << QByteArray("caf\xC3");
        QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80");
        QTest::newRow("overlong NUL") << QByteArray("a\xC0\x80");
    }
    void loaderInvalidUtf8()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(QStringLiteral("BAD.TXT"));
        writeFile(path, bytes);
        QVERIFY(errorOf<FormatException>([&] { loaded(path); }).has_value());

        const QString key = QStringLiteral("assets/LEVEL1/BAD.TXT");
        // The bundle is a separate route from device files, so the same bytes are tried there too.
        writeFile(bundleFile(key), bytes);
        QVERIFY(errorOf<FormatException>([&] { loaded(key); }).has_value());
        // Nothing was kept: the mended asset reads.
        writeFile(bundleFile(key), "mended");
        QCOMPARE(loaded(key), QStringLiteral("mended"));
    }

    void loaderCachesBundleTexts()
    {
        const QString key = QStringLiteral("assets/LEVEL2/SUN.TXT");
        QVERIFY(errorOf<AppException>([&] { loaded(key); }).has_value());
        writeFile(bundleFile(key), "S\xC3\xBBn.");    // a miss is not remembered either
        QCOMPARE(loaded(key), QStringLiteral("S\u00FBn."));
        // With the file gone, the next two reads can be answered only from memory. The second goes
        // straight to `AssetManifestCache`, showing that the loader shares its cache. Device files
        // differ: `loaderPaths` removes one and the next load fails.
        QVERIFY(QFile::remove(bundleFile(key)));
        QCOMPARE(loaded(key), QStringLiteral("S\u00FBn."));
        QCOMPARE(AssetManifestCache::loadText(key), QStringLiteral("S\u00FBn."));
    }

    void bundleKeysStayInsideTheBundle()
    {
        // This file lies one level above the bundle root, exactly where the three keys below lead
        // once their ".." parts are resolved.
        writeFile(m_dir->filePath(QStringLiteral("SECRET.TXT")), "outside");
        // A lookup that merely dropped the ".." parts could land on this file and return "inside".
        // The keys have to fail, not be mended.
        writeFile(bundleFile(QStringLiteral("assets/SECRET.TXT")), "inside");
        for (const QString &key : {QStringLiteral("assets/../../SECRET.TXT"), QStringLiteral("../SECRET.TXT"),
                                   QStringLiteral("assets/LEVEL1/../../../SECRET.TXT")}) {
            QCOMPARE(errorOf<AppException>([&] { AssetManifestCache::loadText(key); }),
                     QStringLiteral("Unable to load asset: \"%1\".").arg(key));
            // The same rule is checked for `loadAsset`, which is a second entry point beside
            // `loadText`.
            QVERIFY(errorOf<AppException>([&] { AssetManifestCache::loadAsset(key); }).has_value());
        }
    }

    void spellingListPaths_data()
    {
        // The key is built as folder, level and story name in upper case with ".SPL" added.
        // "Afrikaans", "afr" and "Vlak" select VLAK; the other languages listed here select LEVEL.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("key");
        QTest::newRow("Afrikaans, extension removed") << "Afrikaans" << "Die hond.spl" << "2" << "assets/VLAK2/DIE HOND.SPL";
        QTest::newRow("afr") << "afr" << "Die hond" << "2" << "assets/VLAK2/DIE HOND.SPL";
        QTest::newRow("Vlak") << "Vlak" << "Die hond.SPL" << "2" << "assets/VLAK2/DIE HOND.SPL";
        QTest::newRow("'af' is not Afrikaans") << "af" << "Die hond" << "2" << "assets/LEVEL2/DIE HOND.SPL";
        QTest::newRow("English") << "English" << "The cat" << "3" << "assets/LEVEL3/THE CAT.SPL";
        // Removing one ending, whatever its case, leaves "cat.spl", and the added extension gives
        // "CAT.SPL.SPL".
        QTest::newRow("one extension removed") << "eng" << "cat.spl.Spl" << "1" << "assets/LEVEL1/CAT.SPL.SPL";
        QTest::newRow("extension only at the end") << "eng" << "cat.splash" << "1" << "assets/LEVEL1/CAT.SPLASH.SPL";
        // Upper-casing can lengthen a name: the sharp s becomes "SS".
        QTest::newRow("full upper case") << "eng" << QStringLiteral("Stra\u00DFe") << "1" << "assets/LEVEL1/STRASSE.SPL";
    }
    void spellingListPaths()
    {
        QFETCH(QString, language);
        QFETCH(QString, story);
        QFETCH(QString, level);
        QFETCH(QString, key);
        // The key itself is one of the words, so the result proves which file was read. "Sun" is
        // dropped as a repeat of "sun", and the end mark is stripped.
        writeFile(bundleFile(key), ("sun\r\n" + key + "\r\nSun\r\n\x1a").toUtf8());
        QCOMPARE(awaitTask(loadWordsFromSplFile(language, story, QString(), level)), (QStringList{"sun", key}));
    }

    void spellingListGivenPath()
    {
        const QString path = m_dir->filePath(QStringLiteral("centre/OWN.SPL"));
        writeFile(path, "moon\nstar\n");
        // A list also exists under the key that language, level and story would give, so reading
        // "moon" and "star" shows that the given path wins.
        writeFile(bundleFile(QStringLiteral("assets/LEVEL1/OWN.SPL")), "sun");
        QCOMPARE(awaitTask(loadWordsFromSplFile(QStringLiteral("English"), QStringLiteral("Own"), path, QStringLiteral("1"))),
                 (QStringList{"moon", "star"}));
        // The control character makes the list invalid. The error also shows that the path is read
        // anew, since a remembered list would still give the two words.
        writeFile(path, "moon\n\x01star\n");
        QCOMPARE(errorOf<FormatException>([&] {
                     awaitTask(loadWordsFromSplFile(QStringLiteral("English"), QStringLiteral("Own"), path, QStringLiteral("1")));
                 }),
                 QStringLiteral("Invalid spelling file content."));
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it; without that the Q_OBJECT class does not link and Qt Test cannot find the slots.
KESTROVA_GUILESS_TEST_MAIN(StoryFilesTest)
#include "story_files_test.moc"
