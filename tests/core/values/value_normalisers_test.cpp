/*
 * Checks the DropdownSafe helpers and assessmentCentreForStudent with Qt Test tables. A _data slot
 * declares columns and rows, then the slot of the same name without the suffix runs once per row,
 * fetches the columns by name and makes one comparison. Slots with no _data partner hold their
 * cases inline. Helpers that may give no answer return an optional, and shown() turns it into text
 * so that a refusal can stand in the expected column beside real values. No data is kept between
 * slots, so they can run in any order.
 */
#include "test_environment.h"

#include "core/values/dropdown_safe.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Tables write "no value" as this marker so one QString column covers both outcomes.
const QString kNone = QStringLiteral("<none>");

// An optional that holds "" stays distinct from nullopt here: the first gives "", the second the
// marker.
QString shown(const std::optional<QString> &value)
{
    return value ? *value : kNone;
}

} // namespace

class DropdownSafeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalizeKey_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // QString compares null and empty as equal, so this row asks for an empty result and not
        // for a null one.
        QTest::newRow("null text") << QString() << "";
        QTest::newRow("blanks only") << " \t\n " << "";
        QTest::newRow("trim, lower, collapse") << "  Grade \t\n R  " << "grade r";
        QTest::newRow("non-breaking space is white space") << QStringLiteral("Gr\u00a0\u00a03") << "gr 3";
    }
    void normalizeKey()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(DropdownSafe::normalizeKey(value), expected);
    }

    void grade_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Grade R") << "Grade R" << "R";
        QTest::newRow("gr r with blanks") << "  gr    r " << "R";
        QTest::newRow("GRAAD R") << "GRAAD R" << "R";
        QTest::newRow("0") << "0" << "R";
        QTest::newRow("grade 00") << "grade 00" << "R";
        QTest::newRow("Reception") << "Reception" << "R";
        // The answer is R and not 5, while "Gr 03" below gives 3. A leading zero is therefore
        // treated differently after the two prefixes, and a change to one path must keep both
        // rows.
        QTest::newRow("grade 05 is R by containment") << "grade 05" << "R";
        QTest::newRow("Grade 7") << "Grade 7" << "7";
        QTest::newRow("gr7") << "gr7" << "7";
        QTest::newRow("leading zero dropped") << "Gr 03" << "3";
        QTest::newRow("12") << "12" << "12";
        // 12 is the last grade accepted. A number above it is refused, whereas a level above its
        // range is pulled back to the bound.
        QTest::newRow("Grade 13") << "Grade 13" << kNone;
        QTest::newRow("empty") << "" << kNone;
        QTest::newRow("word") << "Kindergarten" << kNone;
        // U+0663 is the Arabic-Indic digit three, which QChar::isDigit() accepts. The row holds
        // the parser to ASCII digits.
        QTest::newRow("non-ASCII digit") << QStringLiteral("Grade \u0663") << kNone;
    }
    void grade()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(DropdownSafe::parseGradeToCanonical(value)), expected);
    }

    void level_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Level 4") << "Level 4" << 0 << 13 << "4";
        // 15 lies above the maximum, so the answer is the bound, 13. The lower bound works the
        // same way: 0 in 1..14 becomes 1.
        QTest::newRow("Vlak 15 default range") << "Vlak 15" << 0 << 13 << "13";
        QTest::newRow("Vlak 15 in 1..14") << "Vlak 15" << 1 << 14 << "14";
        QTest::newRow("Level 0 in 1..14") << "Level 0" << 1 << 14 << "1";
        // "123" is read as 12, which fits 0..13. Reading all three digits would end at the bound,
        // 13.
        QTest::newRow("first two digits") << "123" << 0 << 13 << "12";
        // Without a digit there is nothing to clamp, so the answer is nullopt and not the minimum.
        QTest::newRow("Level alone") << "Level" << 0 << 13 << kNone;
        QTest::newRow("empty") << "" << 1 << 14 << kNone;
    }
    void level()
    {
        QFETCH(QString, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(shown(DropdownSafe::parseLevelToCanonical(value, min, max)), expected);
    }

    // Leaves out min and max to pin the default arguments, which the table cannot reach because it
    // passes both in every row.
    void levelDefaultRange()
    {
        QCOMPARE(shown(DropdownSafe::parseLevelToCanonical(QStringLiteral("99"))), QStringLiteral("13"));
        QCOMPARE(shown(DropdownSafe::parseLevelToCanonical(QStringLiteral("0"))), QStringLiteral("0"));
    }

    void language_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("af") << "af" << "Afrikaans";
        QTest::newRow("AFR") << "AFR" << "Afrikaans";
        QTest::newRow("Afrikaans with trailing blank") << "Afrikaans " << "Afrikaans";
        QTest::newRow("en") << "en" << "English";
        QTest::newRow("English") << "English" << "English";
        // The region suffix is accepted after "eng" but not after "en" in the next row.
        QTest::newRow("eng-za") << "eng-za" << "English";
        QTest::newRow("en-ZA") << "en-ZA" << kNone;
        QTest::newRow("isiZulu") << "isiZulu" << kNone;
        QTest::newRow("empty") << "  " << kNone;
    }
    void language()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(DropdownSafe::canonicalLanguage(value)), expected);
    }

    void safeValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("expected");
        // Both sides are matched by normalised key, "grade r", but the answer is the item's own
        // spelling.
        QTest::newRow("one match, item as written") << "grade  r" << QStringList{"Grade R", "Grade 1"} << "Grade R";
        // Two items share the key "grade r", so the value does not single one out and neither is
        // chosen.
        QTest::newRow("ambiguous") << "grade  r" << QStringList{"Grade R", "grade r"} << kNone;
        QTest::newRow("no match") << "Grade 2" << QStringList{"Grade R", "Grade 1"} << kNone;
        // Both normalise to an empty key. Comparing keys alone would return the blank item.
        QTest::newRow("blank value never matches a blank item") << " " << QStringList{"", "Grade 1"} << kNone;
        QTest::newRow("no items") << "Grade 1" << QStringList{} << kNone;
    }
    void safeValue()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, items);
        QFETCH(QString, expected);
        QCOMPARE(shown(DropdownSafe::safeValue(value, items)), expected);
    }

    void uniqueCanonicalStrings()
    {
        // The first spelling of a key wins, blanks are dropped and the order of first appearance
        // is kept.
        QCOMPARE(DropdownSafe::uniqueCanonicalStrings({"English", " english", "", "Afrikaans"}),
                 QStringList({"English", "Afrikaans"}));

        // Canonical forms are compared by key; a nullopt answer keeps the raw value.
        const QStringList grades{"Gr 3", "grade 3", "Reception", "Grade R", "Grade 13", "  ", "grade  13"};
        // "Gr 3" gives 3 and "grade 3" repeats it; "Reception" gives R and "Grade R" repeats it.
        // "Grade 13" has no canonical form and stays raw, and "grade  13" then falls to the same
        // key.
        QCOMPARE(DropdownSafe::uniqueCanonicalStrings(grades, &DropdownSafe::parseGradeToCanonical),
                 QStringList({"3", "R", "Grade 13"}));
    }

    void buildUniqueItems()
    {
        const QList<DropdownItem> items =
            DropdownSafe::buildUniqueItems({"eng", "afr", "English", "isiZulu", ""}, &DropdownSafe::canonicalLanguage);
        // "English" is dropped because "eng" has already produced it. An entry without a canonical
        // form keeps its raw text in both parts of the item.
        const QList<DropdownItem> expected{{"English", "English"}, {"Afrikaans", "Afrikaans"}, {"isiZulu", "isiZulu"}};
        QCOMPARE(items, expected);
    }

    void assessmentCentre_data()
    {
        QTest::addColumn<QString>("activeCentreId");
        QTest::addColumn<QJsonObject>("student");
        QTest::addColumn<QString>("expected");
        QTest::newRow("id and alias accepted")
            << " c-17 " << QJsonObject{{"centreId", "c-17"}, {"franchiseSlug", " sunnyside "}} << "c-17";
        // The JSON number 42 has to match the text "42".
        QTest::newRow("numeric id accepted") << "42" << QJsonObject{{"centre_id", 42}} << "42";
        QTest::newRow("blank fields ignored")
            << "c-17" << QJsonObject{{"franchise_id", "  "}, {"franchiseId", QJsonValue::Null}, {"centreId", "c-17"}}
            << "c-17";
        QTest::newRow("no centre fields") << "c-17" << QJsonObject{{"name", "Thandi"}} << kNone;
        // One field that names another centre outweighs the field that matches.
        QTest::newRow("one foreign field")
            << "c-17" << QJsonObject{{"centreId", "c-17"}, {"franchise_id", "c-99"}} << kNone;
        // Both sides are empty after trimming, and that must not count as a match.
        QTest::newRow("no active centre") << "  " << QJsonObject{{"centreId", ""}} << kNone;
    }
    void assessmentCentre()
    {
        QFETCH(QString, activeCentreId);
        QFETCH(QJsonObject, student);
        QFETCH(QString, expected);
        // The blank and null aliases are deliberate: a blank student field must not be accepted by
        // finding itself in this set.
        const QSet<QString> aliases{QStringLiteral("sunnyside"), QStringLiteral(" "), QString()};
        QCOMPARE(shown(assessmentCentreForStudent(aliases, activeCentreId, student)), expected);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the class
// definition.
KESTROVA_GUILESS_TEST_MAIN(DropdownSafeTest)
#include "value_normalisers_test.moc"
