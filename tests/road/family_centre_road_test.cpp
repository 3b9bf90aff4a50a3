// The family's road through the centre's documents: the family's seed with the linked learner's
// invoices, shared reports and inbox on the node API, walked through the real program in runs of
// its own (a fresh HOME per family), like the family road.
#include "road_family.h"
#include "road_walks.h"

#include "test_environment.h"

#include "core/app_config.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class FamilyCentreRoadTest : public QObject
{
    Q_OBJECT

    // A family of the walk's own: its fakes, its HOME and its keychain service.
    struct Family
    {
        FamilyRoad::FamilyBackends backends;
        std::unique_ptr<FamilyRoad::CentreDocuments> documents;
        QTemporaryDir home;
        QString keychain = AppConfig::secureStorageService() + QStringLiteral(".family-centre-")
            + QFileInfo(home.path()).fileName();

        Family()
        {
            FamilyRoad::seedFamily(backends);
            documents = std::make_unique<FamilyRoad::CentreDocuments>(backends);
        }
        void run(const char *phase) { Road::runProgramPhase(backends.backend.baseUrl(), phase, home.path(), keychain); }
        FakeBackend &backend() { return backends.backend; }
        QStringList downloads() const
        {
            return QDir(home.path() + QStringLiteral("/Downloads")).entryList(QDir::Files);
        }
    };

private Q_SLOTS:
    // The inbox's invoice item opens the invoices screen for Sipho and the focus invoice's preview:
    // one download, one viewed receipt with the share version, the PDF saved into the HOME's
    // Downloads. Then the learner world's "Reports": the new report opened, one receipt for it.
    // No request names another learner.
    void invoiceAndReportFromTheInboxAndTheWorld()
    {
        Family family;
        family.run("familyCentreDocuments");
        FakeBackend &backend = family.backend();
        const QString receipt = FamilyRoad::CentreDocuments::invoicePath(FamilyRoad::CentreDocuments::kNewInvoice, "viewed");
        QList<FakeRequest> viewed;
        for (const FakeRequest &request : backend.requests())
            if (request.method == "POST" && request.path == receipt)
                viewed.append(request);
        QCOMPARE(viewed.size(), 1);
        QCOMPARE(viewed.first().json().toObject().value(QStringLiteral("shareVersion")).toVariant().toString(),
                 FamilyRoad::CentreDocuments::kShareVersion);
        QCOMPARE(backend.requestCount("GET", FamilyRoad::CentreDocuments::invoicePath(FamilyRoad::CentreDocuments::kNewInvoice, "download")), 1);
        QCOMPARE(backend.requestCount("POST", FamilyRoad::CentreDocuments::invoicePath(FamilyRoad::CentreDocuments::kPaidInvoice, "viewed")), 0);
        QCOMPARE(backend.requestCount("POST", FamilyRoad::CentreDocuments::reportPath(FamilyRoad::CentreDocuments::kNewReport, "viewed")), 1);
        QCOMPARE(backend.requestCount("POST", FamilyRoad::CentreDocuments::reportPath(FamilyRoad::CentreDocuments::kOldReport, "viewed")), 0);
        QVERIFY(!family.documents->invoiceUnread);
        QCOMPARE(family.downloads().size(), 1);
        QVERIFY2(family.downloads().first().endsWith(QStringLiteral(".pdf")), qPrintable(family.downloads().first()));
        QVERIFY(family.documents->onlySiphosScope());
    }

    // The invoice's viewed receipt fails: the preview keeps the banner until "Retry" after the fake
    // recovered; the receipt is sent twice, the second accepted, and NEW is gone on the way back.
    void invoiceReceiptFailsThenRetried()
    {
        Family family;
        family.documents->failReceipts = 1;
        family.run("familyInvoiceReceiptRetried");
        QCOMPARE(family.backend().requestCount("POST", FamilyRoad::CentreDocuments::invoicePath(FamilyRoad::CentreDocuments::kNewInvoice, "viewed")), 2);
        QVERIFY(!family.documents->invoiceUnread);
    }
};

KESTROVA_ROAD_TEST_MAIN(FamilyCentreRoadTest)

#include "family_centre_road_test.moc"
