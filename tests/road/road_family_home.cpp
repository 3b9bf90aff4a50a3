// The family's first walk: the parent signs in through the family form, lands on the family home
// with the linked learner, and adds a game player of this account.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

int playersNamed(const QString &name)
{
    QSqlQuery query(programDatabase());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM arcade_players WHERE screen_name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The stored players, for a failure's message.
QString playerRows()
{
    QSqlQuery query(programDatabase());
    QStringList rows;
    if (query.exec(QStringLiteral("SELECT * FROM arcade_players"))) {
        while (query.next()) {
            QStringList values;
            for (int column = 0; column < query.record().count(); ++column)
                values << query.record().fieldName(column) + QLatin1Char('=') + query.value(column).toString();
            rows << values.join(QLatin1Char(' '));
        }
    }
    return rows.join(QLatin1Char('\n'));
}

void walkFamilyHome()
{
    signInTheFamily();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(playersNamed(kPlayer), 0);

    // "You" → "Add a child" → "Create a game player": the explorer's name, grade and the save.
    ROAD_CLICK(QStringLiteral("You"));
    ROAD_CLICK(QStringLiteral("Add a child"));
    ROAD_CLICK(QStringLiteral("Create a game player"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Your name or nickname"), name);
    QTest::keyClicks(name, kPlayer);
    ROAD_SHOWN(QComboBox, QStringLiteral("School grade"), grade);
    chooseByKeys(grade, QStringLiteral("Grade 3"));
    ROAD_CLICK(QStringLiteral("Create and play"));

    // The create page closes; the player's row is stored once.
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QLineEdit>(QStringLiteral("Your name or nickname"))
                                  || textShown(QStringLiteral("Failed to save")),
                              qPrintable(screenText()), kScreenLimitMs);
    QVERIFY2(!textShown(QStringLiteral("Failed to save")), qPrintable(screenText()));
    // "Players": the new player's card beside the linked learner's.
    showTheFamilysPlayers();
    if (QTest::currentTestFailed())
        return;
    ROAD_SHOWN(QAbstractButton, kPlayer, playerCard);
    ROAD_SHOWN(QAbstractButton, kLinkedLearner, learnerCard);
    ROAD_TEXT_SHOWN(QStringLiteral("Kestrova player"));
    QVERIFY2(playersNamed(kPlayer) == 1, qPrintable(playerRows()));
    closeTheWindow();
}

// A second start in the same HOME: the family home opens without typing, with both children.
void walkFamilyHomeAgain()
{
    QVERIFY2(QTest::qWaitFor([] { return textShown(kPlayer) || shown<QLineEdit>(QStringLiteral("Email")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    QVERIFY2(!shown<QLineEdit>(QStringLiteral("Email")), qPrintable(screenText()));
    ROAD_TEXT_SHOWN(kLinkedLearner);
    QCOMPARE(playersNamed(kPlayer), 1);
    closeTheWindow();
}

const WalkRegistration familyHomeWalk("familyHome", &walkFamilyHome);
const WalkRegistration familyHomeAgainWalk("familyHomeAgain", &walkFamilyHomeAgain);

} // namespace
} // namespace FamilyRoad
