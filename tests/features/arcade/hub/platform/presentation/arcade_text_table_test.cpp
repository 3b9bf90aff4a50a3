/*
 * Checks the table of Arcade texts, the lookup that fills in placeholders, and the scope widget
 * that decides which language a part of the window reads. ArcadeCopy is tested alone first, with
 * the language given directly. The scope tests then build a small widget tree in which an Arcade
 * scope sits inside the app's language scope, and compare a label within it with one outside.
 * Labels look their text up through the widget tree each time, so a label must be in its place
 * before its text means anything. A language change reaches them as an ordinary Qt LanguageChange
 * event.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/kestrova_application.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// The catalogue fields the title lookup reads.
struct TextTableGame
{
    QString id;
    QString title;
};

// A label that shows one Arcade text and reads it again whenever its language may have changed.
class ArcadeTextLabel : public QLabel
{
public:
    // Sets no text yet: the label has no parent at this point, so the scope it will belong to
    // cannot be found.
    explicit ArcadeTextLabel(QString key) : m_key(std::move(key)) {}

    // Looks for the scope on every call and keeps no copy of the language, so the same label gives
    // another text after a change above it.
    void refresh() { setText(ArcadeCopy::of(this).text(m_key)); }
    // Counts the LanguageChange events delivered here, which lets a test tell "not notified" from
    // "notified with the same text".
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        // Other change events, such as those for fonts or the enabled state, pass straight on to
        // QLabel and are not counted.
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            refresh();
        }
        QLabel::changeEvent(event);
    }

private:
    QString m_key;
};

// Returns the names without their braces. As a set it ignores order and repetition, so a
// translation may move a placeholder but may not lose or rename one.
QSet<QString> placeholdersIn(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z]+)\\}"));
    QSet<QString> names;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// The app's language scope holding an Arcade scope, which holds one label.
struct LanguagePage
{
    // Built from the inside out: the label goes into the Arcade scope, that scope and the second
    // label into a page, and the page into the app scope. The raw pointers serve for access only
    // and are to be used no longer than the app scope lives.
    LanguagePage(Preferences *preferences, const QString &arcadeCode)
    {
        label = new ArcadeTextLabel(QStringLiteral("play"));
        arcade = new ArcadeInterfaceLanguage(arcadeCode, label);
        outside = new ArcadeTextLabel(QStringLiteral("play"));
        auto *page = new QWidget();
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(arcade);
        layout->addWidget(outside);
        app = std::make_unique<KestrovaLanguageScope>(page, nullptr, preferences);
    }

    // The label stands inside the Arcade scope, yet selecting through it sets the app's language:
    // with the app on "en" and the scope on "af", the label still reads Afrikaans.
    void setAppLanguage(const QString &code) { KestrovaLanguageScope::select(label, code); }

    std::unique_ptr<KestrovaLanguageScope> app;
    ArcadeInterfaceLanguage *arcade;
    ArcadeTextLabel *label;
    ArcadeTextLabel *outside;
};
} // namespace

class ArcadeTextTableTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The app scope of each page gets this pointer, so the preferences have to outlive the page.
    std::unique_ptr<Preferences> m_preferences;

private Q_SLOTS:
    void init()
    {
        // Removed before the preferences open it, so a language chosen in one test is not read
        // back as the starting language of the next.
        QFile::remove(m_dir.filePath(QStringLiteral("language.ini")));
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("language.ini")));
    }

    // The pages are local to the test functions and are gone by now, so nothing still uses the
    // pointer.
    void cleanup() { m_preferences.reset(); }

    void tableHoldsEveryKeyInBothLanguages()
    {
        const QList<ArcadeCopy::Row> &table = ArcadeCopy::table();
        QCOMPARE(table.size(), 317);

        // Which placeholders each text carries; every other text carries none.
        const QHash<QString, QSet<QString>> placeholders = {
            {"setSessions", {"count"}},
            {"rounds", {"count", "step", "language"}},
            {"adaptiveRound", {"count", "language"}},
            {"savedChecks", {"count"}},
            {"practiceDays", {"count"}},
            {"session", {"count"}},
            {"accuracy", {"accuracy"}},
            {"trend", {"change"}},
            {"lastPlayed", {"date"}},
            {"setSummary", {"sessions", "minutes"}},
            {"setSchedule", {"sessions", "weeks"}},
            {"minutes", {"minutes"}},
            {"setAccuracy", {"before", "after"}},
            {"mystery.letters", {"count"}},
            {"mystery.found", {"found", "count"}},
            {"mystery.hidden", {"number"}},
            {"mystery.chancesOf", {"left"}},
            {"mystery.chances", {"left"}},
            {"mystery.xpFact", {"xp"}},
            {"mystery.guessesFact", {"count"}},
            {"mystery.wordSaved", {"number"}},
            {"mystery.xpResult", {"xp"}},
            {"rocket.wordOf", {"number", "count"}},
            {"rocket.counts", {"correct", "wrong"}},
            {"rocket.roundCounts", {"round", "rounds", "correct", "wrong"}},
            {"rocket.meteorCounts", {"meteor", "meteors", "correct", "wrong"}},
            {"rocket.missions", {"count"}},
            {"rocket.targetWpm", {"wpm"}},
            {"rocket.minAccuracy", {"percent"}},
            {"rocket.missionLine", {"level", "language", "story"}},
            {"rocket.tryLevel", {"level"}},
            {"rocket.repeatLevel", {"level"}},
            {"rocket.welcome", {"name"}},
            {"rocket.chooseSectorOf", {"count"}},
            {"rocket.firstWord", {"word"}},
            {"board.namedTitle", {"name"}},
            {"board.footerLesson", {"privacy"}},
            {"board.footerArcade", {"privacy"}},
            {"board.branch", {"branch"}},
            {"board.totals", {"xp", "revez"}},
            {"board.lessonXp", {"xp"}},
            {"board.games", {"count"}},
        };
        QSet<QString> keys;
        QHash<QString, int> families;
        for (const ArcadeCopy::Row &row : table) {
            // A repeated key would make one of its two rows unreachable by lookup, so each key may
            // occur once.
            QVERIFY2(!keys.contains(row.key), qPrintable(row.key));
            keys.insert(row.key);
            QVERIFY2(!row.english.trimmed().isEmpty() && !row.afrikaans.trimmed().isEmpty(), qPrintable(row.key));
            // Both languages must carry the same names; a placeholder spelled differently in one
            // of them would stay visible to the player as text in braces.
            QCOMPARE(placeholdersIn(row.english), placeholders.value(row.key));
            QCOMPARE(placeholdersIn(row.afrikaans), placeholders.value(row.key));
            QVERIFY(ArcadeCopy::contains(row.key));
            // The family is the part before the first dot, or the first two parts for "kid.game."
            // keys. So "section.reasoning" counts under "section", and a key without a dot forms
            // its own family.
            const QString family = row.key.section(QLatin1Char('.'), 0, row.key.startsWith("kid.game.") ? 1 : 0);
            // Summaries are counted apart from titles: "game.word_rocket" adds to "game" and
            // "game.word_rocket.summary" to "game.summary". Equal counts for the two therefore
            // point to a summary for each title.
            ++families[row.key.endsWith(".summary") ? family + ".summary" : family];
        }
        QCOMPARE(families.value("kid.game"), 12);
        QCOMPARE(families.value("kid"), 9);
        QCOMPARE(families.value("category"), 10);
        QCOMPARE(families.value("section"), 7);
        QCOMPARE(families.value("setTrend"), 4);
        QCOMPARE(families.value("game"), 16);
        QCOMPARE(families.value("game.summary"), 16);
        QCOMPARE(families.value("set"), 5);
        QCOMPARE(families.value("set.summary"), 5);

        // The library's last two rows follow its launch game rows; the packs close the table.
        QCOMPARE(table.at(18).key, QStringLiteral("kid.game.story_detective"));
        QCOMPARE(table.at(19).key, QStringLiteral("kid.choose"));
        QCOMPARE(table.at(20).key, QStringLiteral("kid.all"));
        QCOMPARE(table.at(21).key, QStringLiteral("category.reading"));
        QCOMPARE(table.at(31).key, QStringLiteral("arcade"));
        QCOMPARE(table.at(115).key, QStringLiteral("section.reasoning"));
        QCOMPARE(table.at(116).key, QStringLiteral("game.word_rocket"));
        QCOMPARE(table.at(117).key, QStringLiteral("game.word_rocket.summary"));
        QCOMPARE(table.last().key, QStringLiteral("set.maths_booster.summary"));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<ArcadeCopy::Values>("values");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");

        QTest::newRow("count") << "session" << ArcadeCopy::Values{{"count", 3}} << "Session 3" << "Sessie 3";
        QTest::newRow("two values") << "setSummary" << ArcadeCopy::Values{{"sessions", 2}, {"minutes", 15}}
                                    << "2 sessions completed · 15 minutes" << "2 sessies voltooi · 15 minute";
        QTest::newRow("arrow") << "setAccuracy" << ArcadeCopy::Values{{"before", 55}, {"after", 80}}
                               << "Matching activity accuracy: 55% → 80%"
                               << "Vergelykbare aktiwiteit-akkuraatheid: 55% → 80%";
        // A placeholder without a value stays in the text as it is, and the lookup does not fail.
        QTest::newRow("missing values stay") << "rounds" << ArcadeCopy::Values{{"count", 4}}
                                             << "4 matching rounds · step {step} · {language}"
                                             << "4 vergelykbare rondtes · stap {step} · {language}";
        // A key that is not in the table serves as the text itself, and its placeholders are still
        // filled in.
        QTest::newRow("unknown key") << "x {count}" << ArcadeCopy::Values{{"count", 1}} << "x 1" << "x 1";
        QTest::newRow("unknown key alone") << "kid.game.echo_mission" << ArcadeCopy::Values{}
                                           << "kid.game.echo_mission" << "kid.game.echo_mission";
        // Values are applied one after another in the order given. First b turns "{a}{b}" into
        // "{a}[b]", then a turns that into "{b}[b]". The other order would end in "[b][b]".
        QTest::newRow("values in given order")
            << "{a}{b}" << ArcadeCopy::Values{{"b", "[b]"}, {"a", "{b}"}} << "{b}[b]" << "{b}[b]";
        QTest::newRow("every occurrence") << "{n}+{n}" << ArcadeCopy::Values{{"n", 2}} << "2+2" << "2+2";
        // An inserted value is not searched again for its own placeholder, and markup in it goes
        // through unchanged, so the caller has to escape it where the text is shown as rich text.
        QTest::newRow("no escaping") << "lastPlayed" << ArcadeCopy::Values{{"date", "<b>{date}</b>"}}
                                     << "Last played <b>{date}</b>" << "Laas gespeel <b>{date}</b>";
        // Fractions keep the decimal point in Afrikaans as well; the number is not formatted for
        // the language.
        QTest::newRow("number forms") << "trend" << ArcadeCopy::Values{{"change", 2.5}}
                                      << "2.5 points across matching rounds" << "2.5 punte oor vergelykbare rondtes";
        QTest::newRow("curly apostrophe") << "tryCheck" << ArcadeCopy::Values{} << "Try a Skill Check"
                                          << "Doen ’n kort toets";
        QTest::newRow("ellipsis") << "saving" << ArcadeCopy::Values{} << "Saving progress…" << "Stoor vordering…";
        QTest::newRow("category") << "category.wordProblems" << ArcadeCopy::Values{} << "Word Problems"
                                  << "Woordprobleme";
    }

    void lookup()
    {
        QFETCH(QString, key);
        QFETCH(ArcadeCopy::Values, values);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        // The constructor's flag means Afrikaans, so each row is looked up once in either
        // language.
        QCOMPARE(ArcadeCopy(false).text(key, values), english);
        QCOMPARE(ArcadeCopy(true).text(key, values), afrikaans);
    }

    // The lookup accepts a type declared only in this test, so it depends on the members id and
    // title and not on one catalogue class.
    void gameTitles()
    {
        const TextTableGame check{"quick_reading_check", "Quick Reading Check"};
        const TextTableGame planned{"echo_mission", "Echo Mission"};
        const TextTableGame hangman{"hangman", "Dod-uduvo Redav"};
        QCOMPARE(ArcadeCopy(true).game(check), QStringLiteral("Kort leestoets"));
        QCOMPARE(ArcadeCopy(false).game(check), QStringLiteral("Quick Reading Check"));
        // The Afrikaans title comes from the table row for the id and not from the title passed
        // in.
        QCOMPARE(ArcadeCopy(true).game(hangman), QStringLiteral("Zaz-steriewoorde"));
        QCOMPARE(ArcadeCopy(false).game(planned), QStringLiteral("Echo Mission"));
        // There is no table row for this game, so its own title is shown in both languages.
        QCOMPARE(ArcadeCopy(true).game(planned), QStringLiteral("Echo Mission"));
    }

    void languageCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("afrikaans");
        QTest::newRow("af") << "af" << true;
        QTest::newRow("en") << "en" << false;
        // Codes are compared exactly: other case, an added region or an empty code all give
        // English.
        QTest::newRow("upper case") << "AF" << false;
        QTest::newRow("with region") << "af-ZA" << false;
        QTest::newRow("empty") << "" << false;
    }

    void languageCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, afrikaans);
        QCOMPARE(ArcadeCopy::forLanguage(code).afrikaans(), afrikaans);
    }

    void scopeChoosesTheLanguage_data()
    {
        QTest::addColumn<QString>("appLanguage");
        QTest::addColumn<QString>("arcadeCode");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        QTest::newRow("af in an English app") << "en" << "af" << "Speel" << "Play";
        QTest::newRow("en in an Afrikaans app") << "af" << "en" << "Play" << "Speel";
        // An empty code means that the scope has no opinion and the app's language shows through.
        // That differs from an unrecognised code such as "AF" in the next row, which reads as
        // English even in an Afrikaans app.
        QTest::newRow("no code follows the app") << "af" << "" << "Speel" << "Speel";
        QTest::newRow("upper case reads as English") << "af" << "AF" << "Play" << "Speel";
    }

    void scopeChoosesTheLanguage()
    {
        QFETCH(QString, appLanguage);
        QFETCH(QString, arcadeCode);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        LanguagePage page(m_preferences.get(), arcadeCode);
        page.setAppLanguage(appLanguage);
        // Refreshed by hand, so the result rests on the lookup through the scopes and not on
        // whether a change event arrived.
        page.label->refresh();
        page.outside->refresh();
        QCOMPARE(page.label->text(), inside);
        QCOMPARE(page.outside->text(), outside);
        QCOMPARE(ArcadeInterfaceLanguage::nearest(page.label), page.arcade);
        // A label with no Arcade scope above it gets null, and its text then follows the app's
        // language.
        QVERIFY(!ArcadeInterfaceLanguage::nearest(page.outside));

        // The nearest scope decides.
        auto *innerLabel = new ArcadeTextLabel(QStringLiteral("home"));
        // The inner scope hangs under page.label but lives on the stack. It is declared after
        // page, so it is destroyed first and detaches from its parent before the page deletes its
        // own children.
        ArcadeInterfaceLanguage inner(QStringLiteral("af"), innerLabel, page.label);
        innerLabel->refresh();
        // In the rows where the outer Arcade scope reads English, this text can only come from the
        // inner one.
        QCOMPARE(innerLabel->text(), QStringLiteral("Tuis"));
    }

    void scopeTellsOnlyOfAChangedCode()
    {
        LanguagePage page(m_preferences.get(), QStringLiteral("en"));
        page.setAppLanguage(QStringLiteral("en"));
        page.label->refresh();
        // Building the page may already have delivered events, so the count starts again here and
        // covers only the setCode calls that follow.
        page.label->languageChanges = 0;
        QSignalSpy changes(page.arcade, &ArcadeInterfaceLanguage::codeChanged);

        // Setting the code it already has must stay silent, or the whole subtree would read its
        // texts again for nothing.
        page.arcade->setCode(QStringLiteral("en"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(page.label->languageChanges, 0);

        page.arcade->setCode(QStringLiteral("af"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("af"));
        QCOMPARE(page.label->languageChanges, 1);
        // No refresh() call comes before this, so the new text was set by the label's own reaction
        // to the event.
        QCOMPARE(page.label->text(), QStringLiteral("Speel"));
        // This count was never reset, so the outer label has received no language event at all
        // since it was made.
        QCOMPARE(page.outside->languageChanges, 0);

        // Repeating the new code leaves both counts at 1, which shows that the comparison is with
        // the current code and not with the one given at construction.
        page.arcade->setCode(QStringLiteral("af"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(page.label->languageChanges, 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeTextTableTest)
#include "arcade_text_table_test.moc"
