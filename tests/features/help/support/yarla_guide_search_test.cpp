/*
 * Checks the guide search through its functions alone, without a window. The matching rows run a
 * query against one fixed list of guides and compare titles, so a row fails on a wrong order as
 * much as on a wrong guide. The token rows look only at the words a query is reduced to, which
 * helps to tell a wrong word from a wrong score.
 */
#include "test_environment.h"

#include "features/help/support/yarla_guide_search.h"
#include "features/help/support/yarla_help_actions.h"

#include <QTest>

namespace {

QList<YarlaScreenHelpAction> searchFixture()
{
    const auto action = [](const char *title, const char *description, QStringList keywords = {}) {
        return YarlaScreenHelpAction{QString::fromUtf8(title), QString::fromUtf8(description), QIcon(), {},
                                     std::move(keywords)};
    };
    return {
        action("Lesson plan", "Plan the week."),
        action("Reading lesson", "Run a reading session."),
        action("Calendar", "Days and times.", {QStringLiteral("roster")}),
        action("Roster", "Who is in the roster today."),
        action("Rewards", "Badges.", {QStringLiteral("xp")}),
        action("Progress", "Charts of xp over time."),
        action("Report card", "Print a report."),
        action("Dashboard", "Charts and report totals."),
    };
}

QStringList searchTitles(const QList<YarlaScreenHelpAction> &actions)
{
    QStringList titles;
    for (const YarlaScreenHelpAction &action : actions)
        titles.append(action.title);
    return titles;
}

} // namespace

class YarlaGuideSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = searchTitles(searchFixture());
        // Report card has the word in its title, Dashboard only in its description, so the title
        // match leads.
        const QStringList reports{QStringLiteral("Report card"), QStringLiteral("Dashboard")};
        // On equal scores the fixture's order decides: Calendar stands before Roster there.
        const QStringList roster{QStringLiteral("Calendar"), QStringLiteral("Roster")};
        QTest::newRow("empty") << QString() << all;
        QTest::newRow("spaces") << QStringLiteral("   ") << all;
        // No searchable word is left here, and that finds nothing, unlike a blank query, which
        // lists every guide.
        QTest::newRow("stop words and short words") << QStringLiteral("how do I") << QStringList();
        QTest::newRow("xp keyword above xp description") << QStringLiteral("xp")
                                                         << QStringList{QStringLiteral("Rewards"), QStringLiteral("Progress")};
        QTest::newRow("afrikaans reports") << QStringLiteral("Wys my die verslae") << reports;
        QTest::newRow("plural folds to singular") << QStringLiteral("reports") << reports;
        // "Roster" holds the word in its title and description: 3, tied with the keyword match.
        QTest::newRow("title and description count once") << QStringLiteral("roster") << roster;
        QTest::newRow("afrikaans question") << QStringLiteral("Waar is die rooster?") << roster;
        // The query becomes "lesson" and "reading". Lesson plan stands first in the fixture but
        // holds one of them; Reading lesson holds both and moves ahead.
        QTest::newRow("two-word synonym") << QStringLiteral("Leesles")
                                          << QStringList{QStringLiteral("Reading lesson"), QStringLiteral("Lesson plan")};
        QTest::newRow("whole tokens only") << QStringLiteral("rost") << QStringList();
        // If ë were folded to e, this would read "report" and find two guides.
        QTest::newRow("accent splits a word") << QStringLiteral("rëport") << QStringList();
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(searchTitles(matchingYarlaGuides(searchFixture(), query)), expected);
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("synonym of two words") << QStringLiteral("LEESLES!") << QStringList{QStringLiteral("lesson"), QStringLiteral("reading")};
        // Length alone does not decide: a1 and xp both have two characters, yet a1 is dropped and
        // xp kept.
        QTest::newRow("stop word after synonym") << QStringLiteral("die hoe xp a1 ab3") << QStringList{QStringLiteral("ab3"), QStringLiteral("xp")};
        QTest::newRow("duplicates once") << QStringLiteral("lessons lesson les") << QStringList{QStringLiteral("lesson")};
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Sorted so that the order the tokens come in does not matter; the expected lists must be
        // written in sorted order too.
        QStringList tokens = yarlaGuideTokens(text).values();
        tokens.sort();
        QCOMPARE(tokens, expected);
    }

    void menuActionText()
    {
        QCOMPARE(yarlaMenuActionText(YarlaMenuAction::roster), QStringLiteral("YarlaMenuAction.roster"));
        QCOMPARE(yarlaMenuActionText(YarlaMenuAction::fullTour), QStringLiteral("YarlaMenuAction.fullTour"));
        // Pins the number as well as the name, so a change to the enum that shifts this value
        // fails here.
        QCOMPARE(int(YarlaMenuAction::uploadStories), 8);
    }
};

KESTROVA_GUILESS_TEST_MAIN(YarlaGuideSearchTest)
#include "yarla_guide_search_test.moc"
