/*
 * These tests save a sign-in with SessionStorage, read it back through SessionNotifier and
 * SessionManager, and check what survives a restart, a lock, a logout or a failed write. A record
 * goes from AuthSession into Preferences, comes back as SessionData, and a manager turns it into
 * an AppSession from which the sync scope is derived. The tests get their own preferences files,
 * but secure storage, the bound manager and the scope revision are shared by the whole process.
 * For that reason init() and cleanup() reset the shared parts around each test row. Further tests
 * cover the JSON and variant parsers, the revision counter and the progress signals.
 */
#include "await_task.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/app_session.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/sync_scope.h"
#include "core/values/lesson_sections.h"
#include "features/rewards/ledger/progress_changes.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The data tables hold their cells through Qt's meta-type system, so the enum has to be known
// there before a column can carry it.
Q_DECLARE_METATYPE(UserRole)

namespace {
// While this flag is true, SessionStorage::read() reports a signed-out session although the record
// is still stored. The tests set it directly instead of going through a mode switch.
const QString kLockedKey = QStringLiteral("family_shared_phone_locked_v1");

// Text that is malformed or not an object gives an empty object without an error, so a typo in a
// literal only shows up later as a failed comparison.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The tenantId is left unset, and tests that need one add it. The token is a distinctive text so
// that recordSurvivesARestart() can search a file for it, and the second student has no name, so
// that a partial entry makes the round trip too.
AuthSession parentSession()
{
    AuthSession session;
    session.token = QStringLiteral("secret-session-token-123");
    session.role = QStringLiteral("parent");
    session.centreId = QStringLiteral("centre-7");
    session.userSlug = QStringLiteral("mom-slug");
    session.centreName = QStringLiteral("Sunny Centre");
    session.displayName = QStringLiteral("Thandi");
    session.guardianId = QStringLiteral("g-42");
    session.studentSlugs = {QStringLiteral("kid-a"), QStringLiteral("kid-b")};
    session.linkedStudents = {object(R"({"slug":"kid-a","name":"Ava"})"), object(R"({"slug":"kid-b"})")};
    return session;
}

// The kinds of account a device restarts with.
enum class Account { centre, family, kidMode, childDevice };
} // namespace
// The declaration has to stand at global scope, which is why the unnamed namespace is closed
// before it and opened again after it.
Q_DECLARE_METATYPE(Account)
namespace {

// A player credential of a child of family tenant t1, as a paired device or Kid Mode holds it.
QString childToken()
{
    // The token names a user and a tenant but no centre, so the scope resolved from it is
    // ["player:p1","t1",null].
    return mintJwt(QJsonObject{{"role", "player"}, {"loginMode", "player-pairing"}, {"uid", "player:p1"},
                               {"playerId", "p1"}, {"sessionId", "child-s1"}, {"tenantId", "t1"}});
}

// Builds a finished, signed-in staff session without a guardian. Callers that need another role or
// centre overwrite those fields before applying it.
AppSession gatewaySession(const QString &user, const QString &tenant)
{
    AppSession session;
    session.userId = user;
    session.role = UserRole::institutionStaff;
    session.tenantIds = {tenant};
    session.activeTenantId = tenant;
    session.centreId = QStringLiteral("centre-1");
    session.signedIn = true;
    session.resolved = true;
    session.issuedAt = Clock::now();
    return session;
}
} // namespace

// QtTest runs the private slots as tests and feeds a slot from the one named after it with _data.
// A failed check returns from its slot at once, so clean-up that must happen belongs in init() or
// cleanup(), not at a test's end.
class SessionRecordsTest : public QObject
{
    Q_OBJECT
private:
    // The folder and the preferences files in it are deleted when the test object is destroyed.
    QTemporaryDir m_dir;
    // Numbers both kinds of path and only goes up, so no name is handed out twice in a run.
    int m_files = 0;

    // Only makes up a path; no file is created. A test needs a fresh path because instances over
    // the same file would see each other's values.
    QString newFilePath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)); }

    // The instances over one file share what they hold: a copy never opened shows what the file
    // on disk holds, as after a restart.
    std::unique_ptr<Preferences> restarted(Preferences &prefs)
    {
        // The copy is taken from disk, so values still held in memory have to be written out first
        // or the restarted instance would miss them.
        prefs.flush();
        const QString copy = newFilePath();
        // QFile::copy() does not overwrite and fails if the source is missing. The caller gets
        // null then and has to check it before use.
        if (!QFile::copy(prefs.filePath(), copy))
            return nullptr;
        return std::make_unique<Preferences>(copy);
    }

    // A preferences file that cannot be written: its folder is a file.
    QString blockedFilePath()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("blocked-%1").arg(++m_files));
        QFile file(blocker);
        // Opening for writing creates the blocker as an empty regular file. If even that fails,
        // the empty path tells the caller that the set-up did not work.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // With a blocker named blocked-3 the path ends in blocked-3/prefs.ini, and since blocked-3
        // is a file, no folder of that name can be made to hold it.
        return blocker + QStringLiteral("/prefs.ini");
    }

private Q_SLOTS:
    // QtTest runs this once before the tests, and a failure here keeps them from running without a
    // usable folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Runs before each test row. Tests compare the revision with absolute numbers such as 0 or 7,
    // which only holds if counting starts afresh each time.
    void init()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        // A session rebuilt from a record without a tenant reads these.
        for (const QString &key : {TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey})
            awaitTask(SecureStorage().remove(key));
    }

    // The managers that tests bind are locals of the test slots, so the binding is dropped here
    // and not carried into the next row. The counter is reset last, so nothing the unbinding does
    // to it remains.
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    // --- quick-start record -------------------------------------------------------------------

    void recordSurvivesARestart()
    {
        Preferences prefs(newFilePath());
        AuthSession session = parentSession();
        // The blanks are there to be trimmed: the stored value compared below is "t-9".
        session.tenantId = QStringLiteral(" t-9 ");
        awaitTask(SessionStorage(&prefs).write(session));

        // A full record with a tenant takes exactly nine keys. Adding a field to the record, or
        // writing the token next to it, changes this number.
        QCOMPARE(prefs.keys().size(), 9);
        QCOMPARE(prefs.getString(QStringLiteral("session_tenant_id")), std::optional<QString>(QStringLiteral("t-9")));
        QCOMPARE(prefs.getStringList(QStringLiteral("session_student_slugs")), std::optional<QStringList>(session.studentSlugs));

        const std::unique_ptr<Preferences> again = restarted(prefs);
        QVERIFY(again);
        const SessionData read = awaitTask(SessionStorage(again.get()).read());
        // Comparing the whole value means that a field lost or altered on the way through the file
        // fails the test, not just the ones named above.
        QCOMPARE(read, SessionData::fromSession(session));
        QVERIFY(read.hydrated && read.signedIn);

        // restarted() has flushed prefs by now, so the bytes searched here are those of the
        // complete record.
        QFile file(prefs.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("secret-session-token-123"), "the token reached the preferences file");
    }

    // Two ways in which a stored record still reads as signed out: it has no role, or the lock
    // flag hides it.
    void signedOutRecords_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("kidModeLocked");
        QTest::newRow("empty role") << QString() << false;
        QTest::newRow("kid mode locked") << QStringLiteral("parent") << true;
    }

    void signedOutRecords()
    {
        QFETCH(QString, role);
        QFETCH(bool, kidModeLocked);
        Preferences prefs(newFilePath());
        AuthSession session = parentSession();
        session.role = role;
        // The write goes through even with an empty role; it is the read that treats such a record
        // as signed out.
        awaitTask(SessionStorage(&prefs).write(session));
        if (kidModeLocked)
            prefs.setBool(kLockedKey, true);

        // The result has to equal signedOut() as a whole, so names, slugs and students from the
        // stored record must not show through either.
        QCOMPARE(awaitTask(SessionStorage(&prefs).read()), SessionData::signedOut());

        if (kidModeLocked) {
            // Unlocking brings the kept record back: locking hides it, it does not erase it.
            prefs.setBool(kLockedKey, false);
            QCOMPARE(awaitTask(SessionStorage(&prefs).read()), SessionData::fromSession(session));
        }
    }

    // The expected column counts the entries that survive parsing. Text that is not a JSON list
    // counts as no students and not as an error.
    void linkedStudentsJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("not json") << QStringLiteral("{oops") << 0;
        QTest::newRow("object, not list") << QStringLiteral(R"({"slug":"a"})") << 0;
        // Of the five entries, the number, the text and the null are dropped, which leaves the
        // objects for "a" and "c", so 2.
        QTest::newRow("only objects kept") << QStringLiteral(R"([{"slug":"a"}, 3, "b", null, {"slug":"c"}])") << 2;
        QTest::newRow("empty text") << QString() << 0;
    }

    void linkedStudentsJson()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        Preferences prefs(newFilePath());
        awaitTask(SessionStorage(&prefs).write(parentSession()));
        // Overwriting this one key after a normal write damages the student list alone, so the
        // checks below can show that the other fields do not depend on it.
        prefs.setString(QStringLiteral("session_linked_students_json"), json);

        const SessionData read = awaitTask(SessionStorage(&prefs).read());
        QCOMPARE(read.linkedStudents.size(), expected);
        // The rest of the record stands.
        QVERIFY(read.signedIn);
        QCOMPARE(read.role, QStringLiteral("parent"));
        QCOMPARE(read.studentSlugs, parentSession().studentSlugs);
    }

    void clearRemovesTheRecordKeysOnly()
    {
        Preferences prefs(newFilePath());
        // A key outside the record, which clear() has to leave alone; it would be lost if clear()
        // emptied the whole file.
        prefs.setString(QStringLiteral("unrelated"), QStringLiteral("kept"));
        AuthSession session = parentSession();
        // With a tenant set, clear() has the tenant key to remove as well. If it were forgotten
        // there, it would turn up in the key list below.
        session.tenantId = QStringLiteral("t-9");
        awaitTask(SessionStorage(&prefs).write(session));
        awaitTask(SessionStorage(&prefs).clear());
        QCOMPARE(prefs.keys(), QStringList{QStringLiteral("unrelated")});
        QCOMPARE(awaitTask(SessionStorage(&prefs).read()), SessionData::signedOut());
    }

    // The storage, the affiliation flag and the notifier are each given the same unwritable file,
    // and each has to pass the exception on to whoever awaits it.
    void writeFailuresReachTheCaller()
    {
        const QString path = blockedFilePath();
        QVERIFY(!path.isEmpty());
        Preferences prefs(path);
        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(SessionStorage(&prefs).write(parentSession())));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(AffiliationStore(&prefs).setAffiliated(true)));

        RootScope scope(&prefs);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        QVERIFY_THROWS_EXCEPTION(PreferencesException,
                                 awaitTask(notifier.applySession(parentSession(), QStringLiteral("a@b.co"))));
        // The save failed, so the notifier must not show a sign-in that the next start would not
        // find.
        QVERIFY(!notifier.state().signedIn);
    }

    void affiliationFlag()
    {
        Preferences prefs(newFilePath());
        AffiliationStore store(&prefs);
        // No key has been written yet, and a missing flag reads as false.
        QCOMPARE(awaitTask(store.isAffiliated()), false);
        awaitTask(store.setAffiliated(true));
        // A second store over the same preferences sees the flag, so the value lives in the
        // preferences and not in the store object.
        QCOMPARE(awaitTask(AffiliationStore(&prefs).isAffiliated()), true);
        QCOMPARE(prefs.getBool(QStringLiteral("is_affiliated")), std::optional<bool>(true));
        awaitTask(store.clear());
        // clear() removes the key instead of writing false, so the file is as it was before the
        // flag was first set.
        QVERIFY(!prefs.contains(QStringLiteral("is_affiliated")));
        QCOMPARE(awaitTask(store.isAffiliated()), false);
    }

    // --- session notifier -----------------------------------------------------------------------

    void notifierHydratesFromTheSavedRecord()
    {
        Preferences prefs(newFilePath());
        awaitTask(SessionStorage(&prefs).write(parentSession()));
        RootScope scope(&prefs);
        // Constructing a scope makes it the current one, without a further call.
        QCOMPARE(RootScope::current(), &scope);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        // Asking again returns the same notifier, so state and signal connections are shared by
        // those who ask this scope.
        QCOMPARE(&scope.sessionNotifierProvider(), &notifier);
        // Loading the record runs on the event loop after the notifier is created. QTRY_VERIFY
        // keeps that loop turning, whereas a plain check here could come before the load has
        // finished.
        QTRY_VERIFY(notifier.state().hydrated);
        QCOMPARE(notifier.state(), SessionData::fromSession(parentSession()));

        // Hydration has to finish without a record too, or anyone waiting for it on a fresh device
        // would wait for good. This scope lives beside the first one and reads only its own file.
        Preferences empty(newFilePath());
        RootScope emptyScope(&empty);
        QTRY_VERIFY(emptyScope.sessionNotifierProvider().state().hydrated);
        QCOMPARE(emptyScope.sessionNotifierProvider().state(), SessionData::signedOut());
    }

    // The saved column holds what the preferences should contain afterwards; an empty optional
    // means that the key is absent, not that it holds empty text.
    void applySessionSavesAndRefreshesTheBoundManager_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("saved");
        QTest::newRow("trimmed") << QStringLiteral("  mom@example.org ") << std::optional<QString>(QStringLiteral("mom@example.org"));
        QTest::newRow("blank is not saved") << QStringLiteral("   ") << std::optional<QString>();
    }

    void applySessionSavesAndRefreshesTheBoundManager()
    {
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, saved);
        Preferences prefs(newFilePath());
        SessionManager manager{SessionStorage(&prefs)};
        // The manager is bound before applySession() runs, since the call refreshes whichever
        // manager is bound at that time.
        SessionRuntime::bind(&manager);
        RootScope scope(&prefs);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        // Waits for the first load before the spy is attached. Its own state change would
        // otherwise be counted along with the single one expected from applySession().
        QTRY_VERIFY(notifier.state().hydrated);
        QSignalSpy states(&notifier, &SessionNotifier::stateChanged);

        awaitTask(notifier.applySession(parentSession(), email));

        QCOMPARE(prefs.getString(QStringLiteral("last_main_login_email")), saved);
        QCOMPARE(notifier.state(), SessionData::fromSession(parentSession()));
        QCOMPARE(states.count(), 1);
        QCOMPARE(awaitTask(SessionStorage(&prefs).read()), SessionData::fromSession(parentSession()));
        // applySession waited for the manager's initialize().
        QCOMPARE(manager.session().role, UserRole::parent);
        // A session built from the record alone uses the user slug as its user id.
        QCOMPARE(manager.session().userId, QStringLiteral("mom-slug"));
    }

    void logoutAndInvalidate()
    {
        Preferences prefs(newFilePath());
        awaitTask(SessionStorage(&prefs).write(parentSession()));
        RootScope scope(&prefs);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        QTRY_VERIFY(notifier.state().signedIn);

        // Only the state in memory is dropped, and that happens within the call; there is nothing
        // to await.
        notifier.invalidateLocalState();
        QCOMPARE(notifier.state(), SessionData::signedOut());
        // Storage is untouched.
        QCOMPARE(awaitTask(SessionStorage(&prefs).read()), SessionData::fromSession(parentSession()));

        // As the record is still stored, loading it again restores the sign-in, which gives
        // logout() something to end.
        awaitTask(notifier.hydrate());
        QVERIFY(notifier.state().signedIn);
        // Taken directly before the logout so that the increase checked below comes from that call
        // and not from the earlier steps.
        const int revision = SessionScopeChanges::revision();
        awaitTask(notifier.logout());
        QCOMPARE(notifier.state(), SessionData::signedOut());
        QVERIFY(SessionScopeChanges::signedOut());
        // The sign-out clean-up ran: its token clearing is a credential change of its own.
        QVERIFY(SessionScopeChanges::revision() > revision);
        // The flag is read from the process-wide Preferences::instance() and not from this test's
        // prefs: the token clean-up keeps its state there.
        QCOMPARE(Preferences::instance().getBool(TokenStore::kReauthenticationRequiredKey), std::optional<bool>(true));
    }

    // --- session manager ------------------------------------------------------------------------

    void roleMapping_data()
    {
        // Role texts are matched without regard to case, and a text that fits several rules goes
        // to the first. The rows with "before" in their name pin that order, so moving a rule in
        // the mapping can change who gets which rights.
        QTest::addColumn<QString>("role");
        QTest::addColumn<UserRole>("expected");
        QTest::newRow("Super_Admin") << "Super_Admin" << UserRole::superAdmin;
        // The text contains both "super" and "owner". The check for super comes first, so the
        // result is superAdmin and not institutionAdmin.
        QTest::newRow("super before owner") << "SUPER_OWNER" << UserRole::superAdmin;
        QTest::newRow("admin") << "admin" << UserRole::institutionAdmin;
        QTest::newRow(" Admin trimmed") << "  Admin " << UserRole::institutionAdmin;
        // A bare "admin" counts only as the whole trimmed text. Merely containing the word gives
        // no rights, so this one falls to guest.
        QTest::newRow("school admin") << "school admin" << UserRole::guest;
        QTest::newRow("institution_admin") << "institution_admin" << UserRole::institutionAdmin;
        QTest::newRow("centre_admin") << "centre_admin" << UserRole::institutionAdmin;
        QTest::newRow("tenant_admin") << "tenant_admin" << UserRole::institutionAdmin;
        QTest::newRow("owner") << "owner" << UserRole::institutionAdmin;
        // Both "franchise" and "owner" occur here, and owner decides; the plain "franchise"
        // further down gets only the staff role.
        QTest::newRow("owner before franchise") << "franchise_owner" << UserRole::institutionAdmin;
        QTest::newRow("institution") << "institution" << UserRole::institutionStaff;
        QTest::newRow("centre_staff") << "centre_staff" << UserRole::institutionStaff;
        QTest::newRow("teacher") << "teacher" << UserRole::institutionStaff;
        QTest::newRow("franchise") << "franchise" << UserRole::institutionStaff;
        // If affiliation were looked at first, this staff member would be treated as a parent.
        QTest::newRow("staff before affiliated") << "affiliated_staff" << UserRole::institutionStaff;
        QTest::newRow("affiliated_parent") << "affiliated_parent" << UserRole::affiliatedParent;
        QTest::newRow("guardian") << "Guardian" << UserRole::parent;
        QTest::newRow("parent") << "parent" << UserRole::parent;
        // A record with an empty role reads as signed out, so the manager stays with the guest.
        QTest::newRow("empty") << "" << UserRole::guest;
        QTest::newRow("unknown") << "learner" << UserRole::guest;
    }

    void roleMapping()
    {
        QFETCH(QString, role);
        QFETCH(UserRole, expected);
        Preferences prefs(newFilePath());
        AuthSession session = parentSession();
        session.role = role;
        awaitTask(SessionStorage(&prefs).write(session));
        SessionManager manager{SessionStorage(&prefs)};
        awaitTask(manager.initialize());
        // The names are compared instead of the enum values so that a failure prints which role
        // came out.
        QCOMPARE(userRoleName(manager.session().role), userRoleName(expected));
    }

    // A parent or affiliated parent uses the trimmed guardian id, or the user slug if nothing is
    // left of it: " g-1 " gives "g-1", two blanks give "mom-slug". For staff the stored guardian
    // is ignored.
    void quickStartGuardian_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("guardianId");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("parent keeps its guardian") << "parent" << " g-1 " << std::optional<QString>(QStringLiteral("g-1"));
        QTest::newRow("parent without guardian takes user slug") << "parent" << "  " << std::optional<QString>(QStringLiteral("mom-slug"));
        QTest::newRow("affiliated parent") << "affiliated_parent" << "" << std::optional<QString>(QStringLiteral("mom-slug"));
        QTest::newRow("staff has none") << "teacher" << "g-1" << std::optional<QString>();
    }

    void quickStartGuardian()
    {
        QFETCH(QString, role);
        QFETCH(QString, guardianId);
        QFETCH(std::optional<QString>, expected);
        Preferences prefs(newFilePath());
        AuthSession saved = parentSession();
        saved.role = role;
        saved.guardianId = guardianId;
        // The blanks check that the centre id is trimmed on its way into the session.
        saved.centreId = QStringLiteral(" centre-7 ");
        awaitTask(SessionStorage(&prefs).write(saved));

        SessionManager manager{SessionStorage(&prefs)};
        awaitTask(manager.initialize());
        const AppSession &session = manager.session();
        QCOMPARE(session.guardianId, expected);
        // The record's token names no tenant and the record none: the centre is not taken for one.
        QVERIFY(session.tenantIds.isEmpty());
        QVERIFY(!session.activeTenantId);
        QCOMPARE(session.centreId, std::optional<QString>(QStringLiteral("centre-7")));
        QVERIFY(session.signedIn && session.resolved);
        QVERIFY(session.email.isEmpty());
        QVERIFY(session.bootstrap);
        // The bootstrap keeps the role as the text from the record, not as the mapped UserRole.
        QCOMPARE(session.bootstrap->role, role);
        // The bootstrap shows what was stored, without the fallback to the user slug. In the row
        // with two blanks it is empty while session.guardianId is "mom-slug".
        QCOMPARE(session.bootstrap->guardianId, guardianId.trimmed());
        QVERIFY(session.bootstrap->tenantId.isEmpty());
        // The session has a centre, but the bootstrap built from the record says nothing about
        // one. A missing key has to stay distinct from a key that is present but blank.
        QVERIFY(!session.bootstrap->centreId && !session.bootstrap->hasCentreKey);
        QCOMPARE(session.bootstrap->linkedStudents, saved.linkedStudents);
    }

    // --- a restart rebuilds the session it was saved from -----------------------------------------

    void restartKeepsTenantCentreAndScope_data()
    {
        QTest::addColumn<Account>("account");
        // The tokens of the sign-in, as the node and main token.
        QTest::addColumn<QString>("token");
        // The record is of the form saved before the tenant was kept.
        QTest::addColumn<bool>("oldRecord");
        // The gateway bootstrap ran before the restart.
        QTest::addColumn<bool>("bootstrapped");
        // The session's active tenant after the restart. The next two columns are the results of
        // currentSyncScope() and of the awaited resolveCurrentSyncScope(), which may differ.
        QTest::addColumn<std::optional<QString>>("tenant");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<std::optional<QString>>("resolved");
        using Scope = std::optional<QString>;
        const Scope none;
        const Scope t1(QStringLiteral("t1"));
        // A scope is a compact JSON list of user, tenant and centre in this order, with null for a
        // missing centre. It is compared as text, so spacing and order count.
        const Scope staff(QStringLiteral(R"(["staff-1","t1","c1"])"));
        const Scope staffTokens(QStringLiteral(R"(["staff-1","t1",null])"));
        const Scope parent(QStringLiteral(R"(["uid-1","t1","c1"])"));
        const Scope child(QStringLiteral(R"(["player:p1","t1",null])"));
        // Differs from the next token only in naming no centre, which is what makes the resolved
        // scope end in null while the session's scope still has c1.
        const QString staffToken = identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"));
        const QString staffCentreToken = identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"), QStringLiteral("c1"));
        const QString parentToken = identityJwt(QStringLiteral("uid-1"), QStringLiteral("t1"), QStringLiteral("c1"));

        QTest::newRow("centre, token names the centre") << Account::centre << staffCentreToken << false << true << t1 << staff << staff;
        // The centre's queued work stays under the token's scope, which names no centre.
        QTest::newRow("centre, token without centre") << Account::centre << staffToken << false << true << t1 << staff << staffTokens;
        QTest::newRow("centre, before the bootstrap") << Account::centre << staffCentreToken << false << false << t1 << staff << staff;
        // The record has lost its tenant and no bootstrap has run, so t1 can only be recovered
        // from the token.
        QTest::newRow("centre, old record") << Account::centre << staffCentreToken << true << false << t1 << staff << staff;
        QTest::newRow("centre, old record, bootstrapped") << Account::centre << staffToken << true << true << t1 << staff << staffTokens;
        QTest::newRow("family") << Account::family << parentToken << false << false << t1 << parent << parent;
        QTest::newRow("family, bootstrapped") << Account::family << parentToken << false << true << t1 << parent << parent;
        QTest::newRow("family, old record") << Account::family << parentToken << true << false << t1 << parent << parent;
        // Neither the record nor the tokens name a tenant: none, never the centre slug.
        QTest::newRow("family, old record, no token") << Account::family << QString() << true << false << none << none << none;
        // The parent's session is hidden, so there is no tenant and no current scope. The child's
        // token in secure storage still resolves to the child's own scope.
        QTest::newRow("kid mode") << Account::kidMode << childToken() << false << false << none << none << child;
        QTest::newRow("paired child's device") << Account::childDevice << childToken() << false << false << none << none << child;
    }

    void restartKeepsTenantCentreAndScope()
    {
        QFETCH(Account, account);
        QFETCH(QString, token);
        QFETCH(bool, oldRecord);
        QFETCH(bool, bootstrapped);
        QFETCH(std::optional<QString>, tenant);
        QFETCH(std::optional<QString>, current);
        QFETCH(std::optional<QString>, resolved);
        // Secure storage is not replaced at the simulated restart, so the tokens written here are
        // what the second start finds.
        const SecureStorage keychain;
        for (const QString &key : {TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey}) {
            // The row without tokens needs both keys to be absent, which is not the same as
            // storing an empty text under them.
            if (token.isEmpty())
                awaitTask(keychain.remove(key));
            else
                awaitTask(keychain.write(key, token));
        }

        // The sign-in saves the record as its answer gave it.
        Preferences prefs(newFilePath());
        const bool staff = account == Account::centre;
        // No tenantId is set, so a t1 in the results must have come from the token or from the
        // gateway session applied below.
        AuthSession signIn;
        signIn.token = token;
        signIn.role = staff ? QStringLiteral("teacher") : QStringLiteral("guardian");
        signIn.centreId = QStringLiteral("c1");
        signIn.userSlug = staff ? QStringLiteral("staff-1") : QStringLiteral("uid-1");
        prefs.setString(QStringLiteral("unrelated"), QStringLiteral("kept"));
        // A paired child's device has had no parent sign-in, so it has tokens but no record.
        if (account != Account::childDevice)
            awaitTask(SessionStorage(&prefs).write(signIn));
        // Removing the key after a normal write gives the older form of the record, whatever the
        // write has put there.
        if (oldRecord)
            prefs.remove(QStringLiteral("session_tenant_id"));

        // The runtime is handed a plain pointer, so the caller has to hold on to the returned
        // manager for as long as it is bound. Binding comes after initialize(), when the session
        // is already loaded.
        const auto start = [](Preferences &preferences) {
            auto manager = std::make_unique<SessionManager>(SessionStorage(&preferences));
            awaitTask(manager->initialize());
            SessionRuntime::bind(manager.get());
            return manager;
        };
        std::unique_ptr<SessionManager> first = start(prefs);
        if (bootstrapped) {
            // The gateway names the same user, tenant and centre as the sign-in. Only where the
            // session comes from changes, so the scopes should not.
            AppSession gateway = gatewaySession(signIn.userSlug, QStringLiteral("t1"));
            gateway.role = staff ? UserRole::institutionStaff : UserRole::parent;
            gateway.centreId = QStringLiteral("c1");
            awaitTask(first->applyGatewaySession(gateway, std::nullopt));
        }
        if (account == Account::kidMode) {
            // Entering Kid Mode signs the parent's session out of the app and hides the record.
            prefs.setBool(kLockedKey, true);
            // Clearing a bound manager marks the app as signed out. Ending the change with
            // signedIn takes that mark back, because the child is signed in from here on.
            SessionScopeChanges::beginCredentialChange();
            awaitTask(first->clear());
            SessionScopeChanges::endCredentialChange({.signedIn = true});
        }
        // Both scopes are noted while the first manager is still bound; after the reset below they
        // could no longer be asked for.
        const std::optional<QString> currentBefore = currentSyncScope();
        const std::optional<QString> resolvedBefore = awaitTask(resolveCurrentSyncScope());

        // The next start, on what the first one left on the device.
        SessionRuntime::resetForTesting();
        // The binding and the counter live in the process and would survive the simulated restart,
        // so both are reset before the second start.
        SessionScopeChanges::resetForTesting();
        // The second manager reads a copy of the file, so it sees what reached the disk and
        // nothing held only in the first instance's memory.
        const std::unique_ptr<Preferences> again = restarted(prefs);
        QVERIFY(again);
        std::unique_ptr<SessionManager> second = start(*again);
        const AppSession &session = second->session();
        QCOMPARE(session.activeTenantId, tenant);
        QCOMPARE(session.tenantIds, tenant ? QStringList{*tenant} : QStringList());
        // In the Kid Mode and child device rows the session is the signed-out guest, for which no
        // centre is expected.
        if (session.signedIn)
            QCOMPARE(session.centreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(currentSyncScope(), current);
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), resolved);
        // The same scopes as the session it was saved from.
        QCOMPARE(currentSyncScope(), currentBefore);
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), resolvedBefore);
        // The bootstrap's tenant is kept for every later start.
        if (bootstrapped)
            QCOMPARE(again->getString(QStringLiteral("session_tenant_id")), std::optional<QString>(QStringLiteral("t1")));

        if (account == Account::kidMode) {
            // Back in Parent Mode: the parent's tokens and record are back, so is the parent's scope.
            for (const QString &key : {TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey})
                awaitTask(keychain.write(key, identityJwt(QStringLiteral("uid-1"), QStringLiteral("t1"), QStringLiteral("c1"))));
            // The record was only hidden, so unlocking and initializing the same manager again is
            // enough; nothing is written back to it.
            again->setBool(kLockedKey, false);
            awaitTask(second->initialize());
            QCOMPARE(second->session().activeTenantId, std::optional<QString>(QStringLiteral("t1")));
            QCOMPARE(currentSyncScope(), std::optional<QString>(QStringLiteral(R"(["uid-1","t1","c1"])")));
            // Here the session and the tokens name the same user, tenant and centre, so both ways
            // of getting the scope agree.
            QCOMPARE(awaitTask(resolveCurrentSyncScope()), currentSyncScope());
        }
        // Secure storage is outside the temporary folder and would keep these tokens. If a check
        // above fails, this loop is not reached, and the removal in init() does the work before
        // the next row.
        for (const QString &key : {TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey})
            awaitTask(keychain.remove(key));
    }

    void managerTransitionsAndKeptConfig()
    {
        Preferences prefs(newFilePath());
        awaitTask(SessionStorage(&prefs).write(parentSession()));
        SessionManager manager{SessionStorage(&prefs)};
        QSignalSpy changes(&manager, &SessionManager::changed);

        // Until initialize() has run, the manager shows a guest that is not resolved. A caller can
        // thus tell "not loaded yet" from "nobody signed in".
        QCOMPARE(manager.session().role, UserRole::guest);
        QCOMPARE(manager.session().displayName, QStringLiteral("Guest"));
        QVERIFY(!manager.session().signedIn && !manager.session().resolved);
        QVERIFY(!manager.tenantConfig());

        awaitTask(manager.initialize());
        // Each transition in this test emits changed() exactly once, which the running count from
        // 1 to 4 follows.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(manager.session().role, UserRole::parent);
        // A session rebuilt from the record is signed in but does not count as one from the
        // gateway.
        QVERIFY(!manager.hasGatewaySession());

        TenantConfig config;
        config.activeTenantId = QStringLiteral("t-1");
        config.name = QStringLiteral("North");
        // Roster is on by default, so switching it off makes this config differ from a freshly
        // built one. The later comparisons therefore show that it was really kept.
        config.modules.roster = false;
        awaitTask(manager.applyGatewaySession(gatewaySession(QStringLiteral("u-1"), QStringLiteral("t-1")), config));
        QCOMPARE(changes.count(), 2);
        QVERIFY(manager.hasGatewaySession());
        QCOMPARE(manager.session().userId, QStringLiteral("u-1"));

        // Passing std::nullopt means there is no new config, so the one from the call before
        // stays, even though the user and tenant have changed.
        awaitTask(manager.applyGatewaySession(gatewaySession(QStringLiteral("u-2"), QStringLiteral("t-2")), std::nullopt));
        QCOMPARE(changes.count(), 3);
        QCOMPARE(manager.tenantConfig(), std::optional<TenantConfig>(config));

        awaitTask(manager.clear());
        QCOMPARE(changes.count(), 4);
        QCOMPARE(manager.session().role, UserRole::guest);
        QVERIFY(!manager.hasGatewaySession());
        // Clearing resets the session to the guest but leaves the config in place.
        QCOMPARE(manager.tenantConfig(), std::optional<TenantConfig>(config));

        // After dispose() even an initialize() that finds a valid record emits nothing, so the
        // count stays at 4.
        manager.dispose();
        awaitTask(manager.initialize());
        QCOMPARE(changes.count(), 4);
    }

    void tenantConfigDefaults()
    {
        const TenantConfig config;
        QCOMPARE(config.name, QStringLiteral("Kestrova"));
        // A QRgb is written as alpha, red, green, blue, so the leading FF makes the colour fully
        // opaque.
        QCOMPARE(config.branding.primaryColor, QRgb(0xFF0F766E));
        QCOMPARE(config.branding.secondaryColor, QRgb(0xFFF59E0B));
        QVERIFY(config.branding.logoUrl.isEmpty());
        // The modules checked here start switched on, so a config has to turn one off explicitly.
        QVERIFY(config.modules.lessons && config.modules.arcade && config.modules.roster && config.modules.evaluations
                && config.modules.notifications);
    }

    // Covers the spellings that one answer may use for the same value, which of them wins, and
    // what becomes of values of the wrong type.
    void appBootstrapFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("tenantId");
        QTest::addColumn<std::optional<QString>>("centreId");
        QTest::addColumn<bool>("hasCentreKey");
        QTest::addColumn<QString>("guardianId");
        QTest::addColumn<QStringList>("studentSlugs");
        QTest::addColumn<int>("linkedStudents");

        const auto none = std::optional<QString>();
        QTest::newRow("empty") << "{}" << "" << none << false << "" << QStringList() << 0;
        // The keys are tried in the order tenantId, tenant_id, activeTenantId, and the first one
        // with a value is taken.
        QTest::newRow("tenantId wins") << R"({"tenantId":"a","tenant_id":"b","activeTenantId":"c"})" << "a" << none
                                       << false << "" << QStringList() << 0;
        // A null counts as absent, so the search goes on to tenant_id and gives "b".
        QTest::newRow("null falls through") << R"({"tenantId":null,"tenant_id":"b","activeTenantId":"c"})" << "b"
                                            << none << false << "" << QStringList() << 0;
        QTest::newRow("activeTenantId last, number as text") << R"({"activeTenantId":17})" << "17" << none << false
                                                             << "" << QStringList() << 0;
        // The key is present but holds only blanks: centreId stays empty while hasCentreKey is
        // true. Together they say "no centre", which is different from an answer that leaves the
        // key out.
        QTest::newRow("centreId of blanks") << R"({"centreId":"   "})" << "" << none << true << "" << QStringList() << 0;
        QTest::newRow("centreId trimmed") << R"({"centreId":" c-1 "})" << ""
                                          << std::optional<QString>(QStringLiteral("c-1")) << true << ""
                                          << QStringList() << 0;
        // Unlike the tenant id, where 17 becomes "17", a number here is not turned into text. The
        // key still counts as present.
        QTest::newRow("centreId not text") << R"({"centreId":12})" << "" << none << true << "" << QStringList() << 0;
        // guardian_id goes before uid, and its blanks are trimmed; uid serves only when no
        // guardian is named, as in the next row.
        QTest::newRow("guardian precedence") << R"({"guardian_id":" g-2 ","uid":"u-1"})" << "" << none << false << "g-2"
                                             << QStringList() << 0;
        QTest::newRow("uid as guardian") << R"({"uid":"u-1"})" << "" << none << false << "u-1" << QStringList() << 0;
        // From " a ", "", 7 and two blanks, trimming and dropping empties leaves "a" and "7". The
        // camel-case list wins as a whole, so "x" from the other key is not merged in.
        QTest::newRow("slugs trimmed, blanks dropped")
            << R"({"studentSlugs":[" a ","",7,"  "],"student_slugs":["x"]})" << "" << none << false << ""
            << QStringList{QStringLiteral("a"), QStringLiteral("7")} << 0;
        // The linked list has an object and a number, and only the object is kept, so the count is
        // 1.
        QTest::newRow("snake slugs and linked") << R"({"student_slugs":["x"],"linked_students":[{"slug":"x"},1]})"
                                                << "" << none << false << "" << QStringList{QStringLiteral("x")} << 1;
        // A text is not split at its commas; a value that is not a list gives no slugs.
        QTest::newRow("slugs not a list") << R"({"studentSlugs":"a,b"})" << "" << none << false << "" << QStringList()
                                          << 0;
    }

    void appBootstrapFromJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, tenantId);
        QFETCH(std::optional<QString>, centreId);
        QFETCH(bool, hasCentreKey);
        QFETCH(QString, guardianId);
        QFETCH(QStringList, studentSlugs);
        QFETCH(int, linkedStudents);
        const AppBootstrap bootstrap = AppBootstrap::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(bootstrap.tenantId, tenantId);
        QCOMPARE(bootstrap.centreId, centreId);
        QCOMPARE(bootstrap.hasCentreKey, hasCentreKey);
        QCOMPARE(bootstrap.guardianId, guardianId);
        QCOMPARE(bootstrap.studentSlugs, studentSlugs);
        QCOMPARE(bootstrap.linkedStudents.size(), linkedStudents);
    }

    void appBootstrapKeepsRoleCentresAndAccess()
    {
        const AppBootstrap bootstrap = AppBootstrap::fromJson(
            object(R"({"role":"parent","centres":[{"id":"c"},"x"],"institutionAccess":{"level":2}})"));
        QCOMPARE(bootstrap.role, QStringLiteral("parent"));
        // The entry "x" is not an object and is dropped, which leaves one centre.
        QCOMPARE(bootstrap.centres.size(), 1);
        QCOMPARE(bootstrap.institutionAccess, std::optional<QJsonObject>(object(R"({"level":2})")));
        // A value of the wrong type gives an empty optional, not an empty object, so a caller can
        // tell that no access was stated.
        QVERIFY(!AppBootstrap::fromJson(object(R"({"institutionAccess":[1]})")).institutionAccess);
    }

    // --- session revision -----------------------------------------------------------------------

    void scopeChangesEdgeCases()
    {
        // The revision starts at 0 after init(), so the spy's count and the revision can be
        // compared directly at the end.
        QSignalSpy revisions(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged);
        QVERIFY(SessionScopeChanges::steady());

        // The flag is false already, and setting it to the value it has is no step. The same goes
        // for the second of the two true calls below, so the revision is 1 and not 2.
        SessionScopeChanges::setProtectedReturnPending(false);
        QCOMPARE(SessionScopeChanges::revision(), 0);
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(true);
        QCOMPARE(SessionScopeChanges::revision(), 1);
        // A pending protected return is enough to make the scope unsteady, even without a
        // credential change.
        QVERIFY(!SessionScopeChanges::steady());
        SessionScopeChanges::setProtectedReturnPending(false);
        QCOMPARE(SessionScopeChanges::revision(), 2);

        // With signingOut the signed-out mark is set at the beginning of the change and does not
        // wait for its end. With notifyPresentation off, the revision stays at 2.
        SessionScopeChanges::beginCredentialChange({.notifyPresentation = false, .signingOut = true});
        QCOMPARE(SessionScopeChanges::revision(), 2);
        QVERIFY(SessionScopeChanges::credentialChangeInProgress());
        QVERIFY(SessionScopeChanges::signedOut());
        SessionScopeChanges::beginCredentialChange();
        // Credential changes nest. The inner end below brings the depth from 2 to 1, so the change
        // is still in progress after it.
        QCOMPARE(SessionScopeChanges::credentialChangeDepth(), 2);
        // When an end carries both flags, signedOut wins over signedIn.
        SessionScopeChanges::endCredentialChange({.signedIn = true, .signedOut = true});
        QVERIFY(SessionScopeChanges::signedOut());
        QVERIFY(SessionScopeChanges::credentialChangeInProgress());
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        QVERIFY(!SessionScopeChanges::signedOut());
        QVERIFY(SessionScopeChanges::steady());
        // The nested begin and the two ends have taken the revision from 2 to 5.
        QCOMPARE(SessionScopeChanges::revision(), 5);

        // An unmatched end does not drive the depth below zero.
        SessionScopeChanges::endCredentialChange({.notifyPresentation = false});
        SessionScopeChanges::beginCredentialChange({.notifyPresentation = false});
        // Had the unmatched end taken the depth to -1, this begin would only bring it back to 0
        // and no change would seem to be in progress.
        QVERIFY(SessionScopeChanges::credentialChangeInProgress());
        SessionScopeChanges::endCredentialChange({.notifyPresentation = false});

        // Passing false reports that nobody is signed in, which sets the signed-out mark without a
        // credential change around it.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(SessionScopeChanges::signedOut());
        SessionScopeChanges::sessionChanged(false);
        QCOMPARE(SessionScopeChanges::revision(), 7);
        // One signal for each step, seven in all, and the last one carries the revision it led to.
        QCOMPARE(revisions.count(), 7);
        QCOMPARE(revisions.last().first().toInt(), 7);
    }

    void runtimeStepsOnlyWhenTheIdentityChanges()
    {
        Preferences prefs(newFilePath());
        awaitTask(SessionStorage(&prefs).write(parentSession()));
        SessionManager first{SessionStorage(&prefs)};
        SessionRuntime::bind(&first);
        QCOMPARE(SessionRuntime::manager(), &first);
        // The bound manager still holds the initial guest, so binding it is not a change of
        // identity.
        QCOMPARE(SessionScopeChanges::revision(), 0);

        // Going from the guest to the saved parent is the first step. The second initialize()
        // builds the same identity again and is not counted, though the manager has done its work
        // once more.
        awaitTask(first.initialize());
        QCOMPARE(SessionScopeChanges::revision(), 1);
        QVERIFY(!SessionScopeChanges::signedOut());
        awaitTask(first.initialize());
        QCOMPARE(SessionScopeChanges::revision(), 1);

        // Same user and tenant, but now from the gateway: a new key.
        AppSession same = first.session();
        awaitTask(first.applyGatewaySession(same, std::nullopt));
        QCOMPARE(SessionScopeChanges::revision(), 2);
        // Only the config is new here. It is not part of the identity, so the revision stays at 2.
        awaitTask(first.applyGatewaySession(same, TenantConfig()));
        QCOMPARE(SessionScopeChanges::revision(), 2);
        // The centre belongs to the identity: taking it away steps the revision although the user
        // and the tenant are the same.
        same.centreId.reset();
        awaitTask(first.applyGatewaySession(same, std::nullopt));
        QCOMPARE(SessionScopeChanges::revision(), 3);

        awaitTask(first.clear());
        QCOMPARE(SessionScopeChanges::revision(), 4);
        QVERIFY(SessionScopeChanges::signedOut());

        // A rebound manager is heard at once; the one before is no longer heard.
        SessionManager second{SessionStorage(&prefs)};
        // The session is applied before the manager is bound, so it goes unheard at first and the
        // step to 5 comes from bind() alone.
        awaitTask(second.applyGatewaySession(gatewaySession(QStringLiteral("u-9"), QStringLiteral("t-9")), std::nullopt));
        SessionRuntime::bind(&second);
        QCOMPARE(SessionScopeChanges::revision(), 5);
        // This takes the first manager from the guest back to the saved parent, a change that
        // would have been a step while it was bound.
        awaitTask(first.initialize());
        QCOMPARE(SessionScopeChanges::revision(), 5);
    }

    // --- neighbouring services --------------------------------------------------------------------

    void progressChangesArriveAfterNotifyReturns()
    {
        QSignalSpy all(&ProgressChanges::instance(), &ProgressChanges::changed);
        QSignalSpy local(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        ProgressChanges::notify(QStringLiteral("kid-a"));
        ProgressChanges::notify(QStringLiteral("kid-b"), true);
        // Nothing has arrived yet: the signals are delivered later through the event loop, so a
        // listener does not run inside the call to notify().
        QCOMPARE(all.count(), 0);
        QTRY_COMPARE(all.count(), 2);
        QCOMPARE(all.at(0).first().toString(), QStringLiteral("kid-a"));
        QCOMPARE(all.at(1).first().toString(), QStringLiteral("kid-b"));
        // Passing true as the second argument keeps a change out of localChanged, so only kid-a
        // shows up there. By this point both changed signals are in.
        QCOMPARE(local.count(), 1);
        QCOMPARE(local.first().first().toString(), QStringLiteral("kid-a"));
    }

    // The value may be a string list, a JSON text or a list of variants. Known ids come back in
    // one fixed order, and if none is found the result is an empty optional, not an empty list.
    void parseLessonSections_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<QStringList>>("expected");
        const auto none = std::optional<QStringList>();
        // "nope" is unknown and dropped, the second "reading" is ignored, and the remaining three
        // follow the fixed order and not that of the input.
        QTest::newRow("fixed order, each once")
            << QVariant(QStringList{"perceptual_spelling_adv", "reading", "eye_kinetics", "reading", "nope"})
            << std::optional<QStringList>(QStringList{"eye_kinetics", "reading", "perceptual_spelling_adv"});
        // The number 3 is skipped without spoiling the rest, and the two ids change places because
        // perceptual_reading comes before ticket.
        QTest::newRow("json text") << QVariant(QStringLiteral(R"(["ticket","perceptual_reading",3])"))
                                   << std::optional<QStringList>(QStringList{"perceptual_reading", "ticket"});
        QTest::newRow("variant list") << QVariant(QVariantList{QStringLiteral("writing"), 5, QStringLiteral("spelling")})
                                      << std::optional<QStringList>(QStringList{"writing", "spelling"});
        // The expected list is the complete fixed order. A new section id or a changed order has
        // to be reflected here.
        QTest::newRow("all nine") << QVariant(QStringList{"practice_spelling", "perceptual_spelling_adv", "reading", "ticket",
                                                          "spelling", "writing", "perceptual_spelling",
                                                          "perceptual_reading", "eye_kinetics"})
                                  << std::optional<QStringList>(QStringList{"eye_kinetics", "perceptual_reading",
                                                                            "perceptual_spelling", "writing", "spelling",
                                                                            "ticket", "reading", "practice_spelling",
                                                                            "perceptual_spelling_adv"});
        // Ids are compared with regard to case, so "Eye_Kinetics" is not known and nothing
        // remains.
        QTest::newRow("no known id") << QVariant(QStringList{"Eye_Kinetics", "x"}) << none;
        QTest::newRow("bad json") << QVariant(QStringLiteral("[eye_kinetics")) << none;
        QTest::newRow("json object") << QVariant(QStringLiteral(R"({"eye_kinetics":true})")) << none;
        QTest::newRow("not a list") << QVariant(42) << none;
        QTest::newRow("nothing") << QVariant() << none;
    }

    void parseLessonSections()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<QStringList>, expected);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function under test.
        QCOMPARE(::parseLessonSections(value), expected);
    }
};

// The Q_OBJECT class is defined in this source file, so the output of moc has to be included here,
// after the class, for its signals and slots to exist.
KESTROVA_GUILESS_TEST_MAIN(SessionRecordsTest)
#include "session_records_test.moc"
