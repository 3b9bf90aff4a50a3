/*
 * Checks how a language code picks Afrikaans or English and how CopyTable uses that choice to find
 * a text. Codes are reduced to their base language first, and whatever isn't Afrikaans is treated
 * as English, including an empty code. Both slots are table-driven and independent of each other.
 */
#include "test_environment.h"

#include "core/utils/text_language.h"

#include <QTest>

class TextLanguageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageRule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("afrikaans");
        QTest::newRow("af") << "af" << "af" << true;
        // Case is folded and the region after a hyphen or an underscore is dropped, so AF-za and
        // af_ZA both become af.
        QTest::newRow("AF-za") << "AF-za" << "af" << true;
        QTest::newRow("af_ZA") << "af_ZA" << "af" << true;
        QTest::newRow("en") << "en" << "en" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("zu") << "zu" << "zu" << false;
        // The base code has to equal af; starting with it isn't enough.
        QTest::newRow("afr is not af") << "afr" << "afr" << false;
        QTest::newRow("padded") << " Af " << "af" << true;
    }
    void languageRule()
    {
        QFETCH(QString, code);
        QFETCH(QString, normalized);
        QFETCH(bool, afrikaans);
        QCOMPARE(normalizeLanguageCode(code), normalized);
        QCOMPARE(textLanguageOf(code) == TextLanguage::afrikaans, afrikaans);
        // Normalising keeps zu as it is, but going through TextLanguage leaves two outcomes, so zu
        // and the empty code both come back as en.
        QCOMPARE(languageCode(textLanguageOf(code)), afrikaans ? QStringLiteral("af") : QStringLiteral("en"));
    }

    void copyTableFallsBackToEnglishThenKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afrikaans present") << "hello" << "af" << "Hallo";
        QTest::newRow("english present") << "hello" << "en" << "Hello";
        QTest::newRow("other language is english") << "hello" << "zu" << "Hello";
        // "bye" exists only in the English half, so the Afrikaans lookup falls back to "Goodbye".
        QTest::newRow("missing in afrikaans") << "bye" << "af-ZA" << "Goodbye";
        // With no entry in either language the key itself is returned, so a missing text shows up
        // as its key and not as a blank.
        QTest::newRow("missing everywhere") << "nope" << "af" << "nope";
    }
    void copyTableFallsBackToEnglishThenKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // The first map is English and the second Afrikaans. "bye" is left out of the second on
        // purpose of the fallback row.
        const CopyTable table({{QStringLiteral("hello"), QStringLiteral("Hello")}, {QStringLiteral("bye"), QStringLiteral("Goodbye")}},
                              {{QStringLiteral("hello"), QStringLiteral("Hallo")}});
        QCOMPARE(table.text(key, code), expected);
    }
};

KESTROVA_GUILESS_TEST_MAIN(TextLanguageTest)
#include "text_language_test.moc"
