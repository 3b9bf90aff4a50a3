// The centre's road through the real program: its own entry in a child process per run, offscreen,
// sharing one HOME and the test keychain across runs, every backend the project's fake on loopback.
// The child walks the screens only through what a person does: clicks on controls found by their
// visible text or accessible name, typed keys and the window's close.
#include "await_task.h"
#include "fake_backend.h"
#include "fake_firebase.h"
#include "fake_firestore.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "core/app_config.h"
#include "core/auth/token_store.h"
#include "host_main.h"
#include "main_host_window.h"
#include "platform/secure_storage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

constexpr const char *kPhaseVariable = "KESTROVA_ROAD_PHASE";
constexpr const char *kOriginVariable = "KESTROVA_ROAD_ORIGIN";
constexpr const char *kServiceVariable = "KESTROVA_ROAD_SERVICE";
constexpr int kScreenLimitMs = 20000;

const QString kEmail = QStringLiteral("anna@centre.test");
const QString kPassword = QStringLiteral("road-pass-1");
const QStringList kLearners{QStringLiteral("Lindiwe Mokoena"), QStringLiteral("Pieter Botha"), QStringLiteral("Nomsa Dlamini")};
const QString kStory = QStringLiteral("DONDERSTORM");
const QString kProgrammeLine = QStringLiteral("Vlak 4  •  Story: DONDERSTORM  •  Speed: 85");
const QString kCentreAccount = QStringLiteral("Yarla Halvery Reading Centre");

// ---- the child: the program, walked -------------------------------------------------------------

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QList<QWidget *> shownWidgets()
{
    QList<QWidget *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        shown.append(top);
        // A dialog is a window of its own and a child of its parent's window: it is listed once.
        for (QWidget *child : top->findChildren<QWidget *>()) {
            if (child->isVisible() && child->window() == top)
                shown.append(child);
        }
    }
    return shown;
}

// The shown controls named `name` by their text or accessible name, in the order of the screen's tree.
template<typename T>
QList<T *> allShown(const QString &name)
{
    QList<T *> found;
    for (QWidget *widget : shownWidgets()) {
        auto *typed = qobject_cast<T *>(widget);
        if (!typed)
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->placeholderText();
        if (text.trimmed() == name || accessibleName(widget) == name)
            found.append(typed);
    }
    return found;
}

template<typename T>
T *shown(const QString &name)
{
    return allShown<T>(name).value(0);
}

bool textShown(const QString &text)
{
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().contains(text))
            return true;
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text().contains(text))
            return true;
    }
    return false;
}

// What the screen shows, for a failure's message.
QString screenText()
{
    QStringList parts;
    for (QWidget *widget : shownWidgets()) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty())
            parts.append(QStringLiteral("label '%1'").arg(label->text().left(80)));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            parts.append(QStringLiteral("button '%1'/'%2'").arg(button->text(), accessibleName(widget)));
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            parts.append(QStringLiteral("field '%1'/'%2'").arg(edit->placeholderText(), accessibleName(widget)));
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            parts.append(QStringLiteral("choice '%1'/'%2'").arg(combo->currentText(), accessibleName(widget)));
    }
    return parts.join(QStringLiteral("\n  "));
}

// Moves a drop-down to `text` with the arrow keys, as a person at the keyboard does.
void chooseByKeys(QComboBox *choice, const QString &text)
{
    choice->setFocus(Qt::TabFocusReason);
    const int target = choice->findText(text);
    for (int step = 0; step < choice->count() && choice->currentIndex() != target; ++step)
        QTest::keyClick(choice, choice->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// QtTest shortens long messages: the screen goes to stderr whole.
bool reportMissing(const QString &what)
{
    std::fprintf(stderr, "%s; the screen shows:\n  %s\n", qPrintable(what), qPrintable(screenText()));
    return false;
}

#define SHOWN(Type, name, variable)                                                                 \
    Type *variable = nullptr;                                                                       \
    if (!QTest::qWaitFor([&] { return (variable = shown<Type>(name)) != nullptr; }, kScreenLimitMs)) \
        QVERIFY2(reportMissing(QStringLiteral("no '%1' on the screen").arg(name)), qPrintable(name))

#define TEXT_SHOWN(text)                                                                            \
    if (!QTest::qWaitFor([&] { return textShown(text); }, kScreenLimitMs))                          \
        QVERIFY2(reportMissing(QStringLiteral("'%1' is not on the screen").arg(text)), qPrintable(text))

// The drop-down shown right after `choice` on the screen.
QComboBox *choiceNextTo(QComboBox *choice)
{
    bool passed = false;
    for (QWidget *widget : shownWidgets()) {
        if (widget == choice)
            passed = true;
        else if (auto *next = qobject_cast<QComboBox *>(widget); next && passed)
            return next;
    }
    return nullptr;
}

class CentreRoadWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walk()
    {
        const QByteArray phase = qgetenv(kPhaseVariable);
        if (phase == "signIn")
            signIn();
        else if (phase == "resume")
            resume();
        else if (phase == "signedOut")
            signedOut();
        else
            QFAIL("unknown phase");
    }

private:
    void signIn()
    {
        // A fresh start: the sign-in form; the centre account is chosen, then e-mail and password typed.
        SHOWN(QLineEdit, QStringLiteral("Email"), email);
        QComboBox *account = nullptr;
        for (QWidget *widget : shownWidgets()) {
            if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->findText(kCentreAccount) >= 0)
                account = combo;
        }
        QVERIFY2(account, qPrintable(screenText()));
        chooseByKeys(account, kCentreAccount);
        QTest::keyClicks(email, kEmail);
        SHOWN(QLineEdit, QStringLiteral("Password"), password);
        QTest::keyClicks(password, kPassword);
        // "Log in" names the form's tab too; the form's own button comes last.
        QAbstractButton *logIn = allShown<QAbstractButton>(QStringLiteral("Log in")).value(1);
        QVERIFY2(logIn, qPrintable(screenText()));
        QTest::mouseClick(logIn, Qt::LeftButton);

        // The centre dashboard, its five tabs.
        TEXT_SHOWN(QStringLiteral("Welcome, North Centre"));
        for (const QString &tab : {QStringLiteral("Roster"), QStringLiteral("Students"), QStringLiteral("Catch up"),
                                   QStringLiteral("Report Card"), QStringLiteral("Upload Stories")})
            QVERIFY2(shown<QAbstractButton>(tab), qPrintable(tab));

        // The Students tab lists the three learners; a search leaves one.
        SHOWN(QAbstractButton, QStringLiteral("Students"), students);
        QTest::mouseClick(students, Qt::LeftButton);
        for (const QString &name : kLearners)
            TEXT_SHOWN(name);
        SHOWN(QLineEdit, QStringLiteral("Search Student"), search);
        QTest::keyClicks(search, QStringLiteral("pieter"));
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLearners.at(0)) && !textShown(kLearners.at(2)), qPrintable(screenText()),
                                  kScreenLimitMs);
        TEXT_SHOWN(kLearners.at(1));
        TEXT_SHOWN(QStringLiteral("Vlak 3"));

        // The learner's own dashboard.
        SHOWN(QAbstractButton, QStringLiteral("Dashboard"), open);
        QTest::mouseClick(open, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("⚙ Lesson settings"), settings);
        QTest::mouseClick(settings, Qt::LeftButton);
        // The Story planet station: the level, the story and the reading speed.
        SHOWN(QAbstractButton, QStringLiteral("Story planet settings"), storyPlanet);
        QTest::mouseClick(storyPlanet, Qt::LeftButton);
        SHOWN(QComboBox, QStringLiteral("Vlak 3"), level);
        chooseByKeys(level, QStringLiteral("Vlak 4"));
        QTRY_COMPARE(level->currentText(), QStringLiteral("Vlak 4"));
        QComboBox *story = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (story = choiceNextTo(level)) && story->findText(kStory) >= 0; }, kScreenLimitMs));
        chooseByKeys(story, kStory);
        QCOMPARE(story->currentText(), kStory);
        SHOWN(QAbstractButton, QStringLiteral("Test Speed"), testSpeed);
        if (testSpeed->isChecked())
            QTest::mouseClick(testSpeed, Qt::LeftButton);
        SHOWN(QLineEdit, QStringLiteral("Reading Speed (WPM)"), speed);
        QTRY_VERIFY(speed->isEnabled());
        QTest::mouseClick(speed, Qt::LeftButton);
        QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(speed, QStringLiteral("85"));
        QTest::keyClick(speed, Qt::Key_Return);
        TEXT_SHOWN(QStringLiteral("Reading Speed (WPM): 85"));

        SHOWN(QAbstractButton, QStringLiteral("Teacher mission control settings"), crew);
        QTest::mouseClick(crew, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("Save & close"), saveAndClose);
        QTest::mouseClick(saveAndClose, Qt::LeftButton);
        TEXT_SHOWN(QStringLiteral("Welcome, North Centre"));
        // The centre's list shows the learner's new programme.
        TEXT_SHOWN(kProgrammeLine);

        // The learner's row and the outbox row carry it.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("road"));
        database.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 + QStringLiteral("/databases/kestrova.db"));
        QVERIFY(database.open());
        QSqlQuery row(database);
        QVERIFY(row.exec(QStringLiteral("SELECT online_level, online_story, online_reading_speed FROM students WHERE slug = 'pieter'")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("4"));
        QCOMPARE(row.value(1).toString(), kStory);
        QCOMPARE(row.value(2).toString(), QStringLiteral("85"));
        QSqlQuery outbox(database);
        QVERIFY(outbox.exec(QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                           "AND entity_id = 'pieter' ORDER BY created_at DESC LIMIT 1")));
        QVERIFY(outbox.next());
        const QJsonObject queued = QJsonDocument::fromJson(outbox.value(0).toString().toUtf8()).object();
        QCOMPARE(queued.value("online_level").toVariant().toString(), QStringLiteral("4"));
        QCOMPARE(queued.value("online_story").toString(), kStory);
        QCOMPARE(queued.value("online_reading_speed").toVariant().toString(), QStringLiteral("85"));
        // The outbox drained to the node API (the parent checks what arrived there).
        QTRY_COMPARE_WITH_TIMEOUT(rowsNotSent(database), 0, kScreenLimitMs);
        closeTheWindow();
    }

    void resume()
    {
        // Without typing: the saved session opens the centre dashboard, the programme still there.
        TEXT_SHOWN(QStringLiteral("Welcome, North Centre"));
        SHOWN(QAbstractButton, QStringLiteral("Students"), students);
        QTest::mouseClick(students, Qt::LeftButton);
        TEXT_SHOWN(kProgrammeLine);
        // The learner's dashboard reads it back into the Story planet station.
        SHOWN(QLineEdit, QStringLiteral("Search Student"), search);
        QTest::keyClicks(search, QStringLiteral("pieter"));
        QTRY_VERIFY_WITH_TIMEOUT(!textShown(kLearners.at(0)), kScreenLimitMs);
        SHOWN(QAbstractButton, QStringLiteral("Dashboard"), open);
        QTest::mouseClick(open, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("⚙ Lesson settings"), lessonSettings);
        QTest::mouseClick(lessonSettings, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("Story planet settings"), storyPlanet);
        QTest::mouseClick(storyPlanet, Qt::LeftButton);
        SHOWN(QComboBox, QStringLiteral("Vlak 4"), level);
        SHOWN(QComboBox, kStory, story);
        TEXT_SHOWN(QStringLiteral("Reading Speed (WPM): 85"));
        // Nothing changed, yet the dashboard asks before it leaves.
        SHOWN(QAbstractButton, QStringLiteral("←"), back);
        QTest::mouseClick(back, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("Leave without saving"), leave);
        QTest::mouseClick(leave, Qt::LeftButton);
        TEXT_SHOWN(QStringLiteral("Welcome, North Centre"));

        // Sign out from the header: the sign-in screen.
        SHOWN(QAbstractButton, QStringLiteral("Settings"), settings);
        QTest::mouseClick(settings, Qt::LeftButton);
        SHOWN(QAbstractButton, QStringLiteral("Log out"), logOut);
        QTest::mouseClick(logOut, Qt::LeftButton);
        SHOWN(QLineEdit, QStringLiteral("Email"), email);
        QVERIFY(!textShown(QStringLiteral("Welcome, North Centre")));
        closeTheWindow();
    }

    void signedOut()
    {
        SHOWN(QLineEdit, QStringLiteral("Email"), email);
        TEXT_SHOWN(QStringLiteral("Welcome back"));
        QVERIFY(!textShown(QStringLiteral("Welcome, North Centre")));
        closeTheWindow();
    }

    static int rowsNotSent(const QSqlDatabase &database)
    {
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                       "AND entity_id = 'pieter' AND status <> 'done'"))
            || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    // The program ends with its last window.
    static void closeTheWindow()
    {
        QVERIFY(KestrovaHost::running());
        QVERIFY(KestrovaHost::running()->window()->close());
    }
};

void startWalk()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        CentreRoadWalk walk;
        char name[] = "centre_road_walk";
        char *arguments[] = {name, nullptr};
        const int failed = QTest::qExec(&walk, 1, arguments);
        QCoreApplication::exit(failed ? 3 : 0);
    });
}

// Before the program builds anything: its settings point at the parent's fake backend.
void pointProgramAtTheFake()
{
    const QString origin = qEnvironmentVariable(kOriginVariable);
    AppConfig::Values values = AppConfig::buildDefaults();
    values.cloudApiOrigin = origin;
    values.tenantApiBase = origin + QStringLiteral("/api");
    values.secureStorageService = qEnvironmentVariable(kServiceVariable);
    values.firestoreBase = origin + QStringLiteral("/v1");
    values.firebaseAuthBase = origin;
    values.firebaseTokenBase = origin + QStringLiteral("/securetoken");
    values.firebaseWebApiKey = FakeFirebase::kApiKey;
    values.firebaseConfigPath = QDir::home().filePath(QStringLiteral("firebase-config.json"));
    AppConfig::setForTesting(values);
    startWalk();
}

int runProgram(int argc, char **argv)
{
    qAddPreRoutine(&pointProgramAtTheFake);
    return runKestrovaHost(argc, argv);
}

// ---- the parent: the backends and the checks between runs -------------------------------------

QJsonObject learner(const QString &slug, const QString &name, const QString &language, const QString &level,
                    const QString &story)
{
    QJsonObject row{{"slug", slug}, {"name", name}, {"franchise_id", "c1"}, {"school_grade", "3"}};
    if (!language.isEmpty())
        row.insert("learning_language", language);
    if (!level.isEmpty())
        row.insert("online_level", level);
    if (!story.isEmpty())
        row.insert("online_story", story);
    return row;
}

} // namespace

class CentreRoadTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    SecureStorage m_secure;

    // One run of the program in the shared HOME; its output when it failed.
    void runProgramPhase(const char *phase)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPhaseVariable), QString::fromLatin1(phase));
        environment.insert(QString::fromLatin1(kOriginVariable), m_backend.baseUrl().toString());
        environment.insert(QString::fromLatin1(kServiceVariable), AppConfig::secureStorageService());
        environment.insert(QStringLiteral("HOME"), TestEnvironment::homePath());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(TestEnvironment::homePath());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QCoreApplication::applicationFilePath(), testRelaunchArguments());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // The fake answers while the program runs, so the wait turns this event loop.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 90000);
        const bool passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        if (!passed || qEnvironmentVariableIsSet("KESTROVA_ROAD_VERBOSE")) {
            const QByteArray output = program.readAll();
            std::fprintf(stderr, "--- the program's run \"%s\" ---\n%s--- end of the run ---\n", phase, output.constData());
        }
        QVERIFY2(passed, "the walk failed: its output is above");
    }

    std::optional<QString> token(const QString &key) { return awaitTask(m_secure.read(key)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        const QJsonObject loginAnswer{{"kestrovaJwt", identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"))},
                                      {"role", "teacher"},
                                      {"franchise_slug", "c1"},
                                      {"franchise_name", "North"},
                                      {"user_slug", "staff-1"},
                                      {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
        for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
            m_backend.route("POST", path, FakeReply::json(loginAnswer));
        m_backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                        FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                    {"role", "teacher"},
                                                    {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                    {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}}));
        m_backend.route("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
        m_backend.route("GET", QStringLiteral("/v1/app/students"),
                        FakeReply::json(QJsonArray{learner("lin", kLearners.at(0), "English", "2", "STORY1"),
                                                   learner("pieter", kLearners.at(1), "Afrikaans", "3", ""),
                                                   learner("nomsa", kLearners.at(2), "", "", "")}));
        m_backend.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
        for (const QString &path : {QStringLiteral("/v1/app/sync/student-settings"), QStringLiteral("/v1/app/sync/selected-file")})
            m_backend.route("POST", path, FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void signInAndSetTheProgramme()
    {
        runProgramPhase("signIn");
        const QString path = QStringLiteral("/v1/app/sync/student-settings");
        QVERIFY(m_backend.requestCount("POST", path) > 0);
        QJsonObject sent;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.method == "POST" && request.path == path)
                sent = request.json().toObject();
        }
        const QJsonObject settings = sent.value("settings").toObject();
        QCOMPARE(settings.value("name").toString(), QStringLiteral("Pieter Botha"));
        QCOMPARE(settings.value("online_level").toVariant().toString(), QStringLiteral("4"));
        QCOMPARE(settings.value("online_story").toString(), QStringLiteral("DONDERSTORM"));
        QCOMPARE(settings.value("online_reading_speed").toVariant().toString(), QStringLiteral("85"));
        QVERIFY(token(TokenStore::kMainTokenKey).has_value());
    }

    void restartOpensTheDashboardThenSignOut()
    {
        runProgramPhase("resume");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/logout")), 1);
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey,
                                   TokenStore::kIdentityParentTokenKey, TokenStore::kIdentityTokenKey,
                                   TokenStore::kIdentityInstitutionTokenKey})
            QVERIFY2(!token(key).has_value(), qPrintable(key));
    }

    void restartAfterSignOutOpensSignIn()
    {
        runProgramPhase("signedOut");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }
};

int runCentreRoad(int argc, char **argv, const char *testName)
{
    if (qEnvironmentVariableIsSet(kPhaseVariable))
        return runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, CentreRoadTest, testName)
}

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
static const TestBundleEntry centreRoadEntry(__FILE__, &runCentreRoad);
#else
int main(int argc, char **argv)
{
    return runCentreRoad(argc, argv, KESTROVA_TEST_NAME);
}
#endif

#include "centre_road_test.moc"
