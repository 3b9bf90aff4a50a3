/*
 * Runs table tests over three small conversions used by the parent dashboard: a player home record
 * to a learning provider identity, a grade number to its label, and a configured contact number to
 * an enrolment link. Each _data function fills the rows for the test of the same name, and "-" or
 * an empty text stands for no result. No server or session is involved; the link test alone
 * overrides the app config.
 */
#include "app_config_override.h"
#include "test_environment.h"

#include "kit/family/family_home_records.h"
#include "features/family/public/parent_dashboard/school_grade_label.h"
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class LearningProviderIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromPlayerHome_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("identity"); // "tenant|provider|centre|logo", "-" for none

        // An identity needs the source kind student, a text tenant id and the same centre id on
        // the player and in the learning world. The tenant id is trimmed, so " t1 " gives "t1".
        QTest::newRow("centre learner") << R"({"sourceKind":"student","centreId":"c1","learningWorld":
            {"tenantId":" t1 ","centreId":"c1","providerName":"Bright","centreName":"North","logoUrl":"https://x/l.png"}})"
                                        << "t1|Bright|North|https://x/l.png";
        // The player's centre c1 differs from the world's c2, so the record is refused as a whole.
        QTest::newRow("another centre") << R"({"sourceKind":"student","centreId":"c1","learningWorld":{"tenantId":"t1","centreId":"c2"}})"
                                        << "-";
        QTest::newRow("blank tenant") << R"({"sourceKind":"student","centreId":"c1","learningWorld":{"tenantId":"  ","centreId":"c1"}})"
                                      << "-";
        // The number 7 is not turned into text; a tenant id of another type counts as none.
        QTest::newRow("tenant not text") << R"({"sourceKind":"student","centreId":"c1","learningWorld":{"tenantId":7,"centreId":"c1"}})"
                                         << "-";
        QTest::newRow("personal player") << R"({"sourceKind":"personal","centreId":"c1","learningWorld":{"tenantId":"t1","centreId":"c1"}})"
                                         << "-";
        QTest::newRow("world not a map") << R"({"sourceKind":"student","centreId":"c1","learningWorld":"t1"})" << "-";
        // A name of the wrong type is dropped while the identity stands. Provider, centre and logo
        // are then empty, which joins to "t1|||".
        QTest::newRow("names not text") << R"({"sourceKind":"student","centreId":"c1","learningWorld":
            {"tenantId":"t1","centreId":"c1","providerName":5}})" << "t1|||";
    }

    void fromPlayerHome()
    {
        QFETCH(QString, home);
        QFETCH(QString, identity);
        const auto found =
            LearningProviderIdentity::fromPlayerHome(QJsonDocument::fromJson(home.toUtf8()).object().toVariantMap());
        const QString actual = found ? QStringList{found->tenantId, found->providerName, found->centreName, found->logoAddress}
                                           .join(QLatin1Char('|'))
                                     : QStringLiteral("-");
        QCOMPARE(actual, identity);
    }

    void gradeLabel_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("label"); // "-" for none

        // Grades 0 to 12 have a label, and 0 reads "R". The values just outside, -1 and 13, have
        // none.
        QTest::newRow("R") << 0 << "School grade: Grade R";
        QTest::newRow("1") << 1 << "School grade: Grade 1";
        QTest::newRow("12") << 12 << "School grade: Grade 12";
        QTest::newRow("13") << 13 << "-";
        QTest::newRow("-1") << -1 << "-";
    }

    void gradeLabel()
    {
        QFETCH(int, grade);
        QFETCH(QString, label);
        QCOMPARE(schoolGradeLabel(grade).value_or(QStringLiteral("-")), label);
    }

    void enrolmentLink_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("link");

        QTest::newRow("international form") << "+27 82 555 0101" << "https://wa.me/27825550101?text=Help";
        // Dropping all but the digits turns "27/../82?x#y" into 2782, so nothing in the configured
        // number can alter the path or the query of the link.
        QTest::newRow("only digits are kept") << "27/../82?x#y" << "https://wa.me/2782?text=Help";
        // A number without digits gives an empty URL, whose text is empty, instead of a link
        // without a recipient.
        QTest::newRow("none configured") << "  " << "";
    }

    void enrolmentLink()
    {
        QFETCH(QString, number);
        QFETCH(QString, link);
        // Named so that it lives to the end of the test; a temporary would be gone before the link
        // is built on the next line.
        const AppConfigOverride config([&number](AppConfig::Values &values) { values.enrolmentContactNumber = number; });
        QCOMPARE(yarlaHalveryEnrolmentUri().toString(), link);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LearningProviderIdentityTest)
#include "learning_provider_identity_test.moc"
