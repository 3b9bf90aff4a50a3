/*
 * Checks how cg2 pattern texts are read into cells of four numbers, and how those cells are put
 * into words in English or Afrikaans. Each test slot takes its rows from the _data function of the
 * same name, and QFETCH picks the columns by name and type. Parsed cells are turned back into text
 * before comparing, so refused and accepted patterns share one expected column.
 */
#include "test_environment.h"

#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QTest>

namespace {
// The cells read, as "a,b,c,d;..." ("none" when the text is not a pattern).
QString cellsText(const std::optional<QList<QList<int>>> &cells)
{
    // A refused text must stay apart from an empty list of cells, which would give an empty string
    // below.
    if (!cells)
        return QStringLiteral("none");
    QStringList parts;
    for (const QList<int> &cell : *cells) {
        QStringList fields;
        for (int value : cell)
            fields.append(QString::number(value));
        parts.append(fields.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';'));
}
} // namespace

class CognitivePatternTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cells");
        const QString none = QStringLiteral("none");

        QTest::newRow("prefix alone") << "cg2:" << none;
        QTest::newRow("upper-case prefix") << "CG2:0,0,0,0" << none;
        QTest::newRow("no prefix") << "0,0,0,0" << none;
        QTest::newRow("three fields") << "cg2:0,0,0" << none;
        QTest::newRow("five fields") << "cg2:0,0,0,0,0" << none;
        QTest::newRow("trailing separator") << "cg2:0,0,0,0;" << none;
        QTest::newRow("empty field") << "cg2:0,,0,0" << none;
        QTest::newRow("not a number") << "cg2:a,0,0,0" << none;
        QTest::newRow("space") << "cg2:0, 1,0,0" << none;
        QTest::newRow("fraction") << "cg2:1.0,0,0,0" << none;
        QTest::newRow("below zero") << "cg2:-1,0,0,0" << none;
        // This row and the next three each put one field at its exclusive upper bound (6, 2, 4,
        // 3), so the fields run 0 to 5, 0 to 1, 0 to 3 and 0 to 2.
        QTest::newRow("shape at bound") << "cg2:6,0,0,0" << none;
        QTest::newRow("fill at bound") << "cg2:0,2,0,0" << none;
        QTest::newRow("corner at bound") << "cg2:0,0,4,0" << none;
        QTest::newRow("bars at bound") << "cg2:0,0,0,3" << none;
        // Too large even for 64 bits: it must be refused, not wrapped into range.
        QTest::newRow("huge number") << "cg2:99999999999999999999,0,0,0" << none;
        // Valid cells in an unsupported number are refused too; the accepted rows below have 1, 4
        // or 9 cells.
        for (int count : {2, 3, 5, 8}) {
            QStringList parts(count, QStringLiteral("0,0,0,0"));
            QTest::addRow("%d cells", count) << QStringLiteral("cg2:") + parts.join(QLatin1Char(';')) << none;
        }

        QTest::newRow("largest values") << "cg2:5,1,3,2" << "5,1,3,2";
        // Fields come back as numbers, so 05 is accepted and prints as 5.
        QTest::newRow("leading zero") << "cg2:05,1,3,2" << "5,1,3,2";
        QTest::newRow("four cells") << "cg2:0,0,0,0;1,1,1,1;2,0,2,2;3,1,3,0" << "0,0,0,0;1,1,1,1;2,0,2,2;3,1,3,0";
        QStringList parts;
        // The remainders keep each field in range while the cells vary: i = 5 gives 5,1,1,2 and i
        // = 8 gives 2,0,0,2.
        for (int i = 0; i < 9; ++i)
            parts.append(QStringLiteral("%1,%2,%3,%4").arg(i % 6).arg(i % 2).arg(i % 4).arg(i % 3));
        QTest::newRow("nine cells") << QStringLiteral("cg2:") + parts.join(QLatin1Char(';')) << parts.join(QLatin1Char(';'));
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, cells);
        QCOMPARE(cellsText(CognitivePattern::parse(text)), cells);
        // supports must give the same verdict as parse for each row.
        QCOMPARE(CognitivePattern::supports(text), cells != QLatin1String("none"));
    }

    void describe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("not a pattern") << "Launch" << "en" << "Launch";
        // The prefix is right but shape 6 is out of range, so the text comes back unchanged in
        // either language.
        QTest::newRow("not a pattern, af") << "cg2:6,0,0,0" << "af" << "cg2:6,0,0,0";
        QTest::newRow("en") << "cg2:0,1,3,2" << "en" << "1: filled circle, bottom left, 2 bars";
        QTest::newRow("af") << "cg2:0,1,3,2" << "af" << "1: gevul sirkel, onder links, 2 strepe";
        // The language code is matched exactly: another case or a region suffix falls back to
        // English.
        QTest::newRow("AF reads English") << "cg2:0,1,3,2" << "AF" << "1: filled circle, bottom left, 2 bars";
        QTest::newRow("af-ZA reads English") << "cg2:0,1,3,2" << "af-ZA" << "1: filled circle, bottom left, 2 bars";
        // Cells are numbered from 1 in text order. The third field goes clockwise from the top
        // left: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
        QTest::newRow("0 and 1 bars take the plural") << "cg2:5,0,0,0;4,1,1,1;3,0,2,0;1,0,0,1" << "en"
            << "1: outline star, top left, 0 bars; 2: filled hexagon, top right, 1 bars; "
               "3: outline diamond, bottom right, 0 bars; 4: outline triangle, top left, 1 bars";
        QTest::newRow("four cells, af") << "cg2:2,0,1,0;5,1,0,1;4,0,2,2;3,1,3,0" << "af"
            << "1: omlyn vierkant, bo regs, 0 strepe; 2: gevul ster, bo links, 1 strepe; "
               "3: omlyn seshoek, onder regs, 2 strepe; 4: gevul diamant, onder links, 0 strepe";
    }
    void describe()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, spoken);
        QCOMPARE(CognitivePattern::describe(text, language), spoken);
    }
};

KESTROVA_GUILESS_TEST_MAIN(CognitivePatternTest)
#include "cognitive_pattern_test.moc"
