/*
 * Feeds small in-memory files to the story import and compares the outcome with one expected
 * string per row. shownImport turns both results and refusals into text, so accepted and rejected
 * files share one table and one test function. Rows cover file names, encoding, size, spelling
 * lists and question files; a last test gives the decoder a full-size file of random bytes and
 * limits its time.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/records/stories/story_file_import.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

// Lets the file list be a test data column; addColumn and QFETCH need a type known to QMetaType.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(StoryFileImport::Files)

namespace {

// These include the "! " that shownImport puts before a refusal, so they can be used directly as
// expected values.
const QString kWrongKind = QStringLiteral("! Choose TXT, SPL, or BGP files.");
const QString kDuplicate = QStringLiteral("! Choose only one file of each type.");
const QString kTooLarge = QStringLiteral("! Each file must be 1 MB or smaller.");
const QString kNotUtf8 = QStringLiteral("! Save your files as UTF-8 text, then try again.");
const QString kUnreadable = QStringLiteral("! Files must contain readable, non-empty text.");
const QString kBadQuestions = QStringLiteral("! Each BGP question needs options and a valid @ answer.");
const QString kNothing = QStringLiteral("! Choose a file to import.");

// Stops the whole run when a resource is missing. Empty bytes would otherwise show up as a
// misleading "readable, non-empty text" refusal.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(":/story_import/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// The whole result on a few lines ("name: …", "text: …", "words: a | b",
// "questions: prompt | option | option | #index || …"), or "! <message>" for a refusal.
QString shownImport(const StoryFileImport::Files &files)
{
    StoryFileImport result;
    // Only FormatException counts as a refusal. Another exception type passes through and fails
    // the test instead of being shown as text.
    try {
        result = StoryFileImport::parse(files);
    } catch (const FormatException &error) {
        return QStringLiteral("! ") + error.message();
    }
    QStringList shown;
    // Absent parts print no line, so comparing the whole string also proves that a file did not
    // fill in parts of another kind.
    if (result.storyName)
        shown.append(QStringLiteral("name: ") + *result.storyName);
    if (result.storyText) {
        const QString &text = *result.storyText;
        // Long text is replaced by its length in UTF-16 units, which keeps a failure message for
        // the 1 MiB row readable.
        shown.append(QStringLiteral("text: ") + (text.size() > 80 ? QStringLiteral("(%1 units)").arg(text.size()) : text));
    }
    if (result.spellingWords)
        shown.append(QStringLiteral("words: ") + result.spellingWords->join(QStringLiteral(" | ")));
    if (result.questions) {
        QStringList questions;
        for (const CentreStoryQuestion &question : *result.questions)
            questions.append(QStringList{question.prompt, question.options.join(QStringLiteral(" | ")),
                                         QStringLiteral("#%1").arg(question.correctIndex)}
                                 .join(QStringLiteral(" | ")));
        shown.append(QStringLiteral("questions: ") + questions.join(QStringLiteral(" || ")));
    }
    return shown.join(u'\n');
}

StoryFileImport::Files one(const char *name, const QByteArray &bytes)
{
    return {{QString::fromUtf8(name), bytes}};
}

// Two questions with the answers @A and @B, shown as #0 and #1. It is also the start of the row
// with the long blank run.
const QByteArray kValidBgp = QByteArrayLiteral("1) Who ran?\na) The dog\nb) The cat\n@A\n\n2) Where?\na) Home\nb) Park\n@B\n");

} // namespace

class StoryFileImportTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void randomMegabyteFailsAtDecoding();
};

void StoryFileImportTest::parse_data()
{
    QTest::addColumn<StoryFileImport::Files>("files");
    QTest::addColumn<QString>("expected");

    // Underscores become spaces and the case is kept.
    QTest::newRow("story text names the story") << one("THE_BIG_DOG.TXT", "The big dog.") << QStringLiteral("name: THE BIG DOG\ntext: The big dog.");
    // The name runs from the last slash to the last dot, so my_dog.old.txt gives "my dog.old" and
    // the dot in the folder is ignored.
    QTest::newRow("folder and inner dots leave the name") << one("docs.v2/my_dog.old.txt", "Hi")
                                                          << QStringLiteral("name: my dog.old\ntext: Hi");
    // The bytes after the mark include U+3000, a wide space, so trimming has to cover Unicode
    // white space and not just ASCII.
    QTest::newRow("byte-order mark and white space go") << one("a.txt", "\xEF\xBB\xBF \xE3\x80\x80 Hello\r\n\r\n")
                                                        << QStringLiteral("name: a\ntext: Hello");
    // A lone E9 byte is a letter in Latin-1 but an unfinished sequence in UTF-8.
    QTest::newRow("Latin-1") << one("cafe.txt", "Caf\xE9") << kNotUtf8;
    QTest::newRow("encoded surrogate") << one("a.spl", "cat\n\xED\xA0\x80") << kNotUtf8;
    // The limit is inclusive: 1048576 bytes pass and the next row, one byte longer, is refused.
    QTest::newRow("exactly 1 MiB") << one("big.txt", QByteArray(1048576, 'a')) << QStringLiteral("name: big\ntext: (1048576 units)");
    QTest::newRow("1 MiB and a byte") << one("big.txt", QByteArray(1048577, 'a')) << kTooLarge;
    QTest::newRow("two of one kind in any case")
        << StoryFileImport::Files{{QStringLiteral("a.txt"), "A"}, {QStringLiteral("b.TXT"), "B"}} << kDuplicate;
    // One file of another kind refuses the whole import, even beside two valid ones.
    QTest::newRow("other kind beside valid files")
        << StoryFileImport::Files{{QStringLiteral("a.txt"), "A"}, {QStringLiteral("notes.md"), "x"}, {QStringLiteral("a.spl"), "cat"}}
        << kWrongKind;
    QTest::newRow("dot file has no extension") << one(".txt", "A") << kWrongKind;
    // The dot belongs to the folder, so the file itself has no extension.
    QTest::newRow("no extension, dot in folder") << one("stories.txt/story", "A") << kWrongKind;
    // Files are checked in the order given: the bad encoding of the first is reported, not the
    // wrong kind of the second.
    QTest::newRow("first problem wins")
        << StoryFileImport::Files{{QStringLiteral("a.txt"), "Caf\xE9"}, {QStringLiteral("notes.md"), "x"}} << kNotUtf8;
    QTest::newRow("only white space") << one("a.txt", " \t\r\n\xC2\xA0\xE2\x80\xA8") << kUnreadable;
    QTest::newRow("empty file") << one("a.spl", "") << kUnreadable;
    // The length is given because a QByteArray built from a plain C string would end at the NUL.
    QTest::newRow("NUL character") << one("a.txt", QByteArray("a\0b", 3)) << kUnreadable;
    QTest::newRow("old Mac line ends") << one("a.spl", "cat\rdog") << QStringLiteral("words: cat | dog");
    // Repeated words stay, and so does the control character \x1A, unlike the NUL above.
    QTest::newRow("spelling lines trimmed, blanks dropped, nothing else")
        << one("a.SPL", "  cat \r\n\r\n\tdog\ndog\n\x1A") << QStringLiteral("words: cat | dog | dog | \x1A");

    QTest::newRow("two questions") << one("q.bgp", kValidBgp)
                                   << QStringLiteral("questions: Who ran? | The dog | The cat | #0 || Where? | Home | Park | #1");
    // The first question is valid, but one bad answer letter refuses the whole file.
    QTest::newRow("answer letter not an option")
        << one("q.bgp", "1) Who ran?\na) The dog\nb) The cat\n@A\n\n2) Where?\na) Home\nb) Park\n@E\n") << kBadQuestions;
    QTest::newRow("empty option") << one("q.bgp", "1) Who ran?\na) The dog\nb) The cat\nc)\n@A\n") << kBadQuestions;
    // A numbered line starts a question, so here the first one is left without options; the line
    // is not joined to the prompt.
    QTest::newRow("numbered second prompt line")
        << one("q.bgp", "1) Who ran\n12. What happened?\na) The dog\nb) The cat\n@A\n") << kBadQuestions;
    QTest::newRow("no question") << one("q.bgp", "Just a story.") << kBadQuestions;
    QTest::newRow("one option") << one("q.bgp", "1) Who?\na) The dog\n@A\n") << kBadQuestions;
    // U+2028 counts as a line break, so the "2)" after it is a numbered line as well.
    QTest::newRow("numbered after a line separator")
        << one("q.bgp", "1) Who?\xE2\x80\xA8 2) Why?\na) x\nb) y\n@A\n") << kBadQuestions;
    // Text before the first number is dropped. "x 2) no" does not begin with its number, so it
    // continues the prompt on a new line.
    QTest::newRow("indented numbers count, other lines do not")
        << one("q.bgp", "Read first.\n 1. Who?\nx 2) no\n\ta) x\n b) y\n@B\n") << QStringLiteral("questions: Who?\nx 2) no | x | y | #1");
    // 300000 blank lines of three bytes make 900000 bytes, which stays under the size limit, and
    // the question after them still has to be found.
    QTest::newRow("long run of blank lines")
        << one("q.bgp", QByteArray(kValidBgp).append(QByteArray(" \r\n").repeated(300000)).append("3) Last?\na) p\nb) q\n@A"))
        << QStringLiteral("questions: Who ran? | The dog | The cat | #0 || Where? | Home | Park | #1 || Last? | p | q | #0");

    QTest::newRow("no file") << StoryFileImport::Files{} << kNothing;
    // One import takes all three kinds at once. The CRLF inside the story text is kept; only the
    // ends are trimmed.
    QTest::newRow("all three kinds")
        << StoryFileImport::Files{{QStringLiteral("/Users/staff/THE_BIG_DOG.TXT"), fixture("THE_BIG_DOG.TXT")},
                                  {QStringLiteral("THE_BIG_DOG.SPL"), fixture("THE_BIG_DOG.SPL")},
                                  {QStringLiteral("THE_BIG_DOG.BGP"), fixture("THE_BIG_DOG.BGP")}}
        << QStringLiteral("name: THE BIG DOG\ntext: The big dog ran.\r\nHe sat in the sun.\nwords: dog | sun | ran\n"
                          "questions: Who ran? | The dog | The cat | #0 || Where did he sit? | In the shade | In the bath | In the sun | #2");
}

void StoryFileImportTest::parse()
{
    QFETCH(StoryFileImport::Files, files);
    QFETCH(QString, expected);
    QCOMPARE(shownImport(files), expected);
}

// The file is as large as allowed, so it passes the size check and reaches decoding. The refusal
// has to come from there, before any question is parsed.
void StoryFileImportTest::randomMegabyteFailsAtDecoding()
{
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator random(51);
    QByteArray bytes(StoryFileImport::kMaxFileBytes, Qt::Uninitialized);
    // Fills whole 32-bit values, so the size has to be a multiple of four or the last bytes would
    // stay uninitialised.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(shownImport(one("noise.bgp", bytes)), kNotUtf8);
    QVERIFY2(timer.elapsed() < 5000, "decoding a megabyte must stay linear");
}

KESTROVA_GUILESS_TEST_MAIN(StoryFileImportTest)
#include "story_file_import_test.moc"
