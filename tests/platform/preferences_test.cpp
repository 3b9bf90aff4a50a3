/*
 * Checks the preferences store from the caller's side and on disk. A write shows at once in every
 * instance over the same file, reaches the INI file later on a worker or through flush, and is
 * taken back if the file refuses it; long texts go to files of their own in a folder beside the
 * INI file. The tests therefore look at a value three ways: through the writing instance, through
 * a second one, and through a fresh copy of the files. Failures are provoked with obstacles in the
 * path or a file size limit, and hooks hold the worker in mid-write.
 */
#include "file_size_limit.h"
#include "test_environment.h"

#include "platform/preferences.h"
#include "platform/preferences_flushes.h"
#include "platform/preferences_value_files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <memory>

#include <sys/resource.h>

namespace {
// An invalid QVariant stands for "the getter returned nothing". It differs from false, 0, an empty
// text and an empty list, so the tables can tell a missing value from an empty one.
const QVariant kNone;

// One overload per getter type, so that results of five different types fit into one QVariantList
// and can be compared in one go.
QVariant asVariant(const std::optional<QString> &v) { return v ? QVariant(*v) : kNone; }
QVariant asVariant(const std::optional<bool> &v) { return v ? QVariant(*v) : kNone; }
QVariant asVariant(const std::optional<qint64> &v) { return v ? QVariant(*v) : kNone; }
QVariant asVariant(const std::optional<double> &v) { return v ? QVariant(*v) : kNone; }
QVariant asVariant(const std::optional<QStringList> &v) { return v ? QVariant(*v) : kNone; }

// Picks the setter by the type stored in the variant. Integers in the table must be qint64: a
// plain int has the type Int, matches no case and ends in the failure below.
void writeTyped(Preferences &prefs, const QString &key, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: prefs.setString(key, value.toString()); break;
    case QMetaType::Bool: prefs.setBool(key, value.toBool()); break;
    case QMetaType::LongLong: prefs.setInt(key, value.toLongLong()); break;
    case QMetaType::Double: prefs.setDouble(key, value.toDouble()); break;
    case QMetaType::QStringList: prefs.setStringList(key, value.toStringList()); break;
    default: QFAIL("unsupported type in the table");
    }
}
} // namespace

class PreferencesTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Counts up over the whole run and is never reset, so paths built from it do not repeat
    // between tests or table rows. The folders and files that serve as obstacles draw from it too.
    int m_files = 0;

    QString newFilePath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)); }

    // Another file with the same bytes, once the writes are in it: the instances over one file
    // share what they hold, so only a file never opened proves what the INI text itself holds (as
    // after a restart). The large values' folder is copied beside it.
    std::unique_ptr<Preferences> reopenedFromDisk(Preferences &prefs)
    {
        // Must come before the copy, as recent writes may still be in memory only. A refused write
        // throws here, so callers that expect a failure call flush themselves first.
        prefs.flush();
        const QString copy = newFilePath();
        // QFile::copy does not overwrite, which is why the target is a new path. Null tells the
        // caller that the copy failed, as opposed to a store that is merely empty.
        if (!QFile::copy(prefs.filePath(), copy))
            return nullptr;
        // If no value has a file of its own the folder may not exist; the list is then empty and
        // no folder is made for the copy. The copied folder takes its name from the new INI file,
        // because a store looks for it under that name.
        const QDir values(valuesFolder(prefs.filePath()));
        for (const QString &name : values.entryList(QDir::Files)) {
            if (!QDir().mkpath(valuesFolder(copy)) || !QFile::copy(values.filePath(name), QDir(valuesFolder(copy)).filePath(name)))
                return nullptr;
        }
        return std::make_unique<Preferences>(copy);
    }

    static QString valuesFolder(const QString &iniPath)
    {
        // For example, /tmp/x/prefs-3.ini gives /tmp/x/prefs-3.values. The tests build the path
        // themselves, so a change of the naming in the store shows up as a failure here.
        const QFileInfo ini(iniPath);
        return ini.absolutePath() + QLatin1Char('/') + ini.completeBaseName() + QStringLiteral(".values");
    }

    static QStringList valueFiles(Preferences &prefs)
    {
        // Without the flush the folder could still lack new files or hold replaced ones, and the
        // counts in the tests would depend on timing.
        prefs.flush();
        return QDir(valuesFolder(prefs.filePath())).entryList(QDir::Files);
    }

    static QByteArray fileBytes(const QString &path)
    {
        // A file that cannot be opened gives the same empty result as an empty file, so use this
        // where content is expected.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A value just over the threshold, with characters of every UTF-8 length.
    static QString largeText(QChar fill)
    {
        // The size counts UTF-16 units: é and ✓ take one each, 𝄞 takes two. The result has
        // (threshold - 3) + 4 = threshold + 1 units, the smallest size that gets its own file.
        return QString(preferences_value_files::threshold - 3, fill) + QStringLiteral("é✓𝄞");
    }

private Q_SLOTS:
    // Qt Test runs this first and skips the test functions if it fails, so they need not check the
    // folder again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void valuesRoundTripByType_data()
    {
        // One written value and what each of the five getters must then return. Values are kept as
        // text, so the getter decides whether the text fits its type, not the setter that was
        // used.
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("asString");
        QTest::addColumn<QVariant>("asBool");
        QTest::addColumn<QVariant>("asInt");
        QTest::addColumn<QVariant>("asDouble");
        QTest::addColumn<QVariant>("asList");

        const auto text = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
        const auto i64 = [](qint64 v) { return QVariant(v); };
        const auto list = [](QStringList l) { return QVariant(l); };

        QTest::newRow("text") << text("hello") << text("hello") << kNone << kNone << kNone << kNone;
        QTest::newRow("empty text") << text("") << text("") << kNone << kNone << kNone << kNone;
        // The number getters parse the text, giving 7, while the string getter must keep the
        // leading zeros.
        QTest::newRow("text like a number") << text("007") << text("007") << kNone << i64(7) << QVariant(7.0) << kNone;
        QTest::newRow("text like a bool") << text("true") << text("true") << QVariant(true) << kNone << kNone << kNone;
        QTest::newRow("text with comma") << text("a, b") << text("a, b") << kNone << kNone << kNone << kNone;
        // QSettings gives texts that start with @ a meaning of their own in INI files. Such a text
        // from the caller must come back unchanged, and the next row must not be taken for a
        // reference to a value file.
        QTest::newRow("text like a marker") << text("@Invalid()") << text("@Invalid()") << kNone << kNone << kNone << kNone;
        QTest::newRow("text like a value file's entry")
            << text("@ByteArray(0123456789abcdef-0123456789abcdef.txt)")
            << text("@ByteArray(0123456789abcdef-0123456789abcdef.txt)") << kNone << kNone << kNone << kNone;
        // Spaces around digits rule out a number, although the text itself keeps them.
        QTest::newRow("text padded") << text(" 12 ") << text(" 12 ") << kNone << kNone << kNone << kNone;
        QTest::newRow("text multiline unicode") << text("Ünïcødé ✓ 𝄞\nline \"2\"; x=1 \\ #")
                                                << text("Ünïcødé ✓ 𝄞\nline \"2\"; x=1 \\ #") << kNone << kNone << kNone
                                                << kNone;
        QTest::newRow("bool true") << QVariant(true) << text("true") << QVariant(true) << kNone << kNone << kNone;
        QTest::newRow("bool false") << QVariant(false) << text("false") << QVariant(false) << kNone << kNone << kNone;
        QTest::newRow("int zero") << i64(0) << text("0") << kNone << i64(0) << QVariant(0.0) << kNone;
        QTest::newRow("int negative") << i64(-7) << text("-7") << kNone << i64(-7) << QVariant(-7.0) << kNone;
        // The limits of qint64 must survive exactly as integers. As doubles they are rounded,
        // 9223372036854775807 to 9223372036854775808, so the expected value is cast the same way.
        const qint64 big = std::numeric_limits<qint64>::max();
        QTest::newRow("int max") << i64(big) << text("9223372036854775807") << kNone << i64(big) << QVariant(double(big))
                                 << kNone;
        const qint64 small = std::numeric_limits<qint64>::min();
        QTest::newRow("int min") << i64(small) << text("-9223372036854775808") << kNone << i64(small)
                                 << QVariant(double(small)) << kNone;
        QTest::newRow("double") << QVariant(1.5) << text("1.5") << kNone << kNone << QVariant(1.5) << kNone;
        QTest::newRow("double tenth") << QVariant(0.1) << text("0.1") << kNone << kNone << QVariant(0.1) << kNone;
        // A whole double is written without a fraction, so 3.0 becomes "3" and is readable as an
        // integer as well; 1.5 above is not.
        QTest::newRow("double whole") << QVariant(3.0) << text("3") << kNone << i64(3) << QVariant(3.0) << kNone;
        QTest::newRow("double tiny") << QVariant(-2.5e-300) << text("-2.5e-300") << kNone << kNone << QVariant(-2.5e-300)
                                     << kNone;
        QTest::newRow("list empty") << list({}) << kNone << kNone << kNone << kNone << list({});
        // A list with one item must stay a list. INI text for a single item looks much like a
        // plain string, so these rows check that it is neither returned by getString nor read as
        // the number 5.
        QTest::newRow("list single") << list({QStringLiteral("only")}) << kNone << kNone << kNone << kNone
                                     << list({QStringLiteral("only")});
        QTest::newRow("list single empty") << list({QString()}) << kNone << kNone << kNone << kNone << list({QString()});
        QTest::newRow("list single number") << list({QStringLiteral("5")}) << kNone << kNone << kNone << kNone
                                            << list({QStringLiteral("5")});
        QTest::newRow("list two") << list({QStringLiteral("a"), QStringLiteral("b")}) << kNone << kNone << kNone << kNone
                                  << list({QStringLiteral("a"), QStringLiteral("b")});
        // Items that contain the separator, a marker, nothing, outer spaces or a line break; each
        // could split, merge or vanish if items were joined without escaping.
        const QStringList odd{QStringLiteral("x, y"), QStringLiteral("@Invalid()"), QString(), QStringLiteral(" sp "),
                              QStringLiteral("ü\n✓")};
        QTest::newRow("list odd items") << list(odd) << kNone << kNone << kNone << kNone << list(odd);
    }

    void valuesRoundTripByType()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, asString);
        QFETCH(QVariant, asBool);
        QFETCH(QVariant, asInt);
        QFETCH(QVariant, asDouble);
        QFETCH(QVariant, asList);
        const QVariantList expected{asString, asBool, asInt, asDouble, asList};

        const QString key = QStringLiteral("value");
        Preferences writer(newFilePath());
        writeTyped(writer, key, written);

        // Opened before the flush inside reopenedFromDisk, while the value may not be in the file
        // yet.
        Preferences sameFile(writer.filePath());
        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(writer);
        QVERIFY(restarted);
        const std::pair<QString, const Preferences *> readers[] = {{QStringLiteral("writer"), &writer},
                                                                   {QStringLiteral("second instance"), &sameFile},
                                                                   {QStringLiteral("after restart"), restarted.get()}};
        for (const auto &[name, reader] : readers) {
            const QVariantList got{asVariant(reader->getString(key)), asVariant(reader->getBool(key)),
                                   asVariant(reader->getInt(key)), asVariant(reader->getDouble(key)),
                                   asVariant(reader->getStringList(key))};
            QString shown;
            // The temporary QDebug writes into shown when it is destroyed at the end of this
            // statement, so the text is complete for the check below.
            QDebug(&shown) << "string/bool/int/double/list:" << got;
            QVERIFY2(got == expected, qPrintable(name + QStringLiteral(" read ") + shown));
            QVERIFY2(reader->contains(key), qPrintable(name));
            // Exactly one key: whatever the store needs for its own bookkeeping must not appear in
            // the list.
            QCOMPARE(reader->keys(), QStringList{key});
        }
    }

    void booleansAndNumbersAreReadableText()
    {
        Preferences prefs(newFilePath());
        prefs.setBool(QStringLiteral("flag"), true);
        prefs.setInt(QStringLiteral("count"), 42);
        prefs.setDouble(QStringLiteral("ratio"), 0.25);
        prefs.flush();
        // Reads the raw INI text, since a getter would hide how the value is spelled. 0.25 has an
        // exact binary form, so its text does not depend on rounding.
        QFile file(prefs.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray ini = file.readAll();
        QVERIFY2(ini.contains("flag=true"), ini.constData());
        QVERIFY2(ini.contains("count=42"), ini.constData());
        QVERIFY2(ini.contains("ratio=0.25"), ini.constData());
    }

    void anyKeyIsItsOwnEntry()
    {
        // Keys that QSettings would treat specially or merge: slashes form groups and repeated or
        // outer ones are dropped, General names a section, percent signs serve as escapes, and Key
        // and key differ only in case. The empty key counts as a key too.
        const QStringList keys{QStringLiteral("shared-calendar-v1:abc"),
                               QStringLiteral("kestrova.ui.language.v1"),
                               QStringLiteral("scope/learner/42"),
                               QStringLiteral("scope"),
                               QStringLiteral("scope//learner/42"),
                               QStringLiteral("/leading"),
                               QStringLiteral("trailing/"),
                               QStringLiteral("/"),
                               QStringLiteral("%2F"),
                               QStringLiteral("%"),
                               QStringLiteral("100%/x"),
                               QStringLiteral("back\\slash"),
                               QStringLiteral("with space = ; # [x]"),
                               QStringLiteral("General"),
                               QStringLiteral("Key"),
                               QStringLiteral("key"),
                               QStringLiteral("Ümlaut✓"),
                               QString()};
        Preferences writer(newFilePath());
        for (const QString &key : keys)
            writer.setString(key, QStringLiteral("value of ") + key);

        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(writer);
        QVERIFY(restarted);
        for (const Preferences *reader : {&writer, restarted.get()}) {
            // Both lists are sorted because the table is not in key order; equal lists then also
            // rule out extra and duplicate keys.
            QStringList listed = reader->keys();
            listed.sort();
            QStringList expected = keys;
            expected.sort();
            QCOMPARE(listed, expected);
            for (const QString &key : keys)
                QCOMPARE(reader->getString(key), std::optional<QString>(QStringLiteral("value of ") + key));
        }

        // QSettings::remove would take the whole group below scope with it. Here just the entry
        // with this exact name may go.
        writer.remove(QStringLiteral("scope"));
        QVERIFY(!writer.contains(QStringLiteral("scope")));
        QVERIFY(writer.contains(QStringLiteral("scope/learner/42")));
    }

    void removeContainsAndClear()
    {
        Preferences prefs(newFilePath());
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        // An empty list and false are stored values, so contains must say yes to them.
        prefs.setStringList(QStringLiteral("b"), {});
        prefs.setBool(QStringLiteral("c"), false);
        QVERIFY(prefs.contains(QStringLiteral("b")));
        QVERIFY(!prefs.contains(QStringLiteral("missing")));
        QCOMPARE(prefs.getString(QStringLiteral("missing")), std::nullopt);

        prefs.remove(QStringLiteral("a"));
        // Removing a key that is not there has no effect and raises no error.
        prefs.remove(QStringLiteral("missing"));
        Preferences other(prefs.filePath());
        QVERIFY(!other.contains(QStringLiteral("a")));
        QCOMPARE(other.getString(QStringLiteral("a")), std::nullopt);
        QCOMPARE(reopenedFromDisk(prefs)->keys(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

        // Cleared through one instance and checked through the other; the copy then shows that the
        // file was emptied too, not just the shared state.
        other.clear();
        QVERIFY(prefs.keys().isEmpty());
        QVERIFY(!prefs.contains(QStringLiteral("c")));
        QVERIFY(reopenedFromDisk(prefs)->keys().isEmpty());
        // Clearing a store that is already empty must leave it usable for the write that follows.
        prefs.clear();

        prefs.setInt(QStringLiteral("a"), 5);
        QCOMPARE(other.getInt(QStringLiteral("a")), std::optional<qint64>(5));
    }

    void reloadSeesWritesOfAnotherProcess()
    {
        Preferences prefs(newFilePath());
        prefs.setString(QStringLiteral("a"), QStringLiteral("old"));
        // Leaves no write pending that could later replace the text put into the file below.
        prefs.flush();
        // Another process rewrites the file behind this one's back.
        QFile file(prefs.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text follows the QSettings layout, where keys without a group stand under [General].
        // The old value of a is still in memory until reload drops it.
        file.write("[General]\na=new value\nb=true\n");
        file.close();
        prefs.reload();
        QCOMPARE(prefs.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("new value")));
        QCOMPARE(prefs.getBool(QStringLiteral("b")), std::optional<bool>(true));
    }

    // Writes of one turn reach the file together after it, on the worker; reads see them at once,
    // also while the file is being written, and writes made meanwhile go in the next write.
    void writesOfOneTurnAreOneFlush()
    {
        int flushes = 0;
        bool allWritten = true;
        preferences_flushes::setObserverForTesting([&](const QString &, bool written) {
            ++flushes;
            allWritten = allWritten && written;
        });
        QSemaphore entered;
        QSemaphore release;
        // Runs on the worker: it reports that it has arrived, then waits for a permit. That holds
        // one write half done for as long as the test needs.
        preferences_value_files::setBetweenStepsForTesting([&] {
            entered.release();
            release.acquire();
        });
        // Order of the locals matters. On the way out the worker is let go first, then prefs is
        // destroyed with the hooks still set, then the hooks are cleared, and last go the counters
        // and semaphores that the hooks refer to.
        const auto reset = qScopeGuard([] {
            preferences_flushes::setObserverForTesting({});
            preferences_value_files::setBetweenStepsForTesting({});
        });

        Preferences prefs(newFilePath());
        // A failed check must not leave the worker held.
        const auto unblock = qScopeGuard([&] { release.release(); });
        for (int i = 0; i < 20; ++i)
            prefs.setInt(QStringLiteral("child/%1").arg(i), i);
        prefs.setString(QStringLiteral("big"), largeText(QLatin1Char('b')));
        prefs.remove(QStringLiteral("child/0"));
        QCOMPARE(prefs.getInt(QStringLiteral("child/19")), std::optional<qint64>(19));
        // A second instance sees the large text before any file exists. Its end must not cause a
        // write, because prefs still holds the same file open.
        QCOMPARE(Preferences(prefs.filePath()).getString(QStringLiteral("big")), std::optional<QString>(largeText(QLatin1Char('b'))));
        QVERIFY(!prefs.contains(QStringLiteral("child/0")));
        // The test has not returned to the event loop so far, so the turn is not over and nothing
        // may be on disk. The wait that follows lets events run, and with them the write.
        QVERIFY(!QFileInfo::exists(prefs.filePath()));

        // The worker holds the write between the value file and the INI file.
        QTRY_VERIFY(entered.available() == 1);
        // The write under way was put together before these two changes, so they must show in
        // reads at once but reach the file with the next write.
        prefs.setString(QStringLiteral("during"), QStringLiteral("the write"));
        prefs.remove(QStringLiteral("child/1"));
        QCOMPARE(prefs.getString(QStringLiteral("during")), std::optional<QString>(QStringLiteral("the write")));
        QCOMPARE(prefs.getInt(QStringLiteral("child/2")), std::optional<qint64>(2));
        // One permit for two expected writes: the second carries no large text and must finish
        // without waiting in the hook.
        release.release();
        QTRY_COMPARE(flushes, 2);
        QVERIFY(allWritten);

        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(prefs);
        // Flushing with nothing pending must not count as another write.
        QCOMPARE(flushes, 2);
        QVERIFY(restarted);
        // 20 children and big make 21, less child/0 is 20, plus during is 21, less child/1 is 20.
        QCOMPARE(restarted->keys().size(), 20);
        QVERIFY(!restarted->contains(QStringLiteral("child/1")));
        QCOMPARE(restarted->getInt(QStringLiteral("child/19")), std::optional<qint64>(19));
        QCOMPARE(restarted->getString(QStringLiteral("during")), std::optional<QString>(QStringLiteral("the write")));
        QCOMPARE(restarted->getString(QStringLiteral("big")), std::optional<QString>(largeText(QLatin1Char('b'))));
    }

    void writesReachTheFileAtTheEnd_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("the app quits") << true;
        QTest::newRow("the last instance goes") << false;
    }

    void writesReachTheFileAtTheEnd()
    {
        QFETCH(bool, quit);
        const QString path = newFilePath();
        // Held by pointer so that the second row can destroy the instance at a chosen moment and
        // look at the file afterwards.
        auto prefs = std::make_unique<Preferences>(path);
        prefs->setString(QStringLiteral("kept"), QStringLiteral("yes"));
        // The signal is invoked by name because code outside QCoreApplication cannot emit it, and
        // the program keeps running. prefs is still alive in this case, so its destructor cannot
        // be what saves the value.
        if (quit)
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        else
            prefs.reset();
        // Read straight away without running the event loop: the write must be complete when the
        // signal or the destructor returns.
        QVERIFY2(fileBytes(path).contains("kept=yes"), fileBytes(path).constData());
    }

    void writeFailureReachesTheCaller_data()
    {
        QTest::addColumn<QString>("blocker");
        // Folders and files in the way stop even a privileged user, unlike permissions.
        QTest::newRow("parent folder is a file") << QStringLiteral("parent-file");
        QTest::newRow("file is a folder") << QStringLiteral("file-folder");
    }

    void writeFailureReachesTheCaller()
    {
        QFETCH(QString, blocker);
        const QString base = m_dir.filePath(QStringLiteral("blocked-") + QString::number(++m_files));
        QVERIFY(QDir().mkpath(base));
        QString path;
        QString blockingPath;
        // In one case a plain file stands where the store needs a folder, so the INI file cannot
        // be created. In the other a folder stands at the INI file's own path, so it cannot be
        // replaced.
        if (blocker == QStringLiteral("parent-file")) {
            blockingPath = base + QStringLiteral("/sub");
            path = blockingPath + QStringLiteral("/prefs.ini");
            QFile block(blockingPath);
            QVERIFY(block.open(QIODevice::WriteOnly));
        } else {
            path = base + QStringLiteral("/prefs.ini");
            blockingPath = path;
            QVERIFY(QDir().mkpath(blockingPath));
        }

        Preferences prefs(path);
        // Refused after the turn, with nobody waiting, a write is logged and no longer shown.
        prefs.setString(QStringLiteral("early"), QStringLiteral("lost"));
        // Still shown, as the attempt to save it comes after the turn.
        QVERIFY(prefs.contains(QStringLiteral("early")));
        // Announced before the event loop runs, since the warning appears during the wait below.
        // Qt Test also fails the test if the announced message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preferences: Could not save \"early\" in ")));
        QTRY_VERIFY(!prefs.contains(QStringLiteral("early")));

        // With flush the caller is waiting, so the failure arrives as an exception. It is repeated
        // for three types of value, one write at a time.
        prefs.setString(QStringLiteral("a"), QStringLiteral("lost"));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
        prefs.setStringList(QStringLiteral("b"), {QStringLiteral("x")});
        QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
        prefs.setBool(QStringLiteral("c"), true);
        try {
            prefs.flush();
            QFAIL("expected PreferencesException");
        } catch (const PreferencesException &error) {
            // The message names the key whose write failed, so a log line is enough to tell what
            // was lost.
            QVERIFY2(error.message().contains(QStringLiteral("\"c\"")), qPrintable(error.message()));
            QVERIFY2(error.toString().startsWith(QStringLiteral("PreferencesException: ")), qPrintable(error.toString()));
        }
        // A failed write is not shown as if it had been saved.
        QVERIFY(!prefs.contains(QStringLiteral("a")));
        // A new instance must not show the lost value either, so it may not linger in what the
        // instances share.
        QVERIFY(!Preferences(path).contains(QStringLiteral("b")));

        // Once the way is clear, writes succeed again and only they reach the file.
        if (QFileInfo(blockingPath).isDir())
            QVERIFY(QDir(blockingPath).removeRecursively());
        else
            QVERIFY(QFile::remove(blockingPath));
        // In the parent case the obstacle stood where the folder belongs, so the folder has to be
        // made now. In the other case it exists already, and mkpath reports success.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        prefs.setString(QStringLiteral("d"), QStringLiteral("kept"));
        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(prefs);
        QVERIFY(restarted);
        // d alone: the refused early, a, b and c must not be carried along by the next successful
        // write.
        QCOMPARE(restarted->keys(), QStringList{QStringLiteral("d")});
    }

    void fullDiskKeepsTheSavedValues()
    {
        Preferences prefs(newFilePath());
        prefs.setString(QStringLiteral("a"), QStringLiteral("saved"));
        prefs.setString(QStringLiteral("b"), QStringLiteral("saved"));
        prefs.flush();
        {
            // A file size limit fails every write like a full disk, even for a privileged user.
            const FileSizeLimit full(8);
            // Overwriting, adding, removing and clearing all need a new INI file, so each has to
            // fail under the limit and be undone. The flush after each step keeps one failure from
            // hiding another.
            prefs.setString(QStringLiteral("a"), QStringLiteral("lost"));
            QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
            prefs.setInt(QStringLiteral("new"), 1);
            QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
            prefs.remove(QStringLiteral("b"));
            QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
            prefs.clear();
            QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
            // Checked while the limit still holds: a has its saved text again, b is back after
            // remove and clear, and new is gone.
            QCOMPARE(prefs.getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("saved")));
            QCOMPARE(prefs.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        }
        // The limit ended with the block above. One successful write shows that the store recovers
        // and that the file still has the earlier values.
        prefs.setString(QStringLiteral("c"), QStringLiteral("next"));
        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(prefs);
        QVERIFY(restarted);
        QCOMPARE(restarted->keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(restarted->getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("saved")));
    }

    void largeValuesLiveInTheirOwnFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("ownFile");
        // The threshold itself still counts as small; one unit more moves the value out. The third
        // row is far beyond it, to show that size alone does not break the round trip.
        QTest::newRow("at the threshold") << preferences_value_files::threshold << false;
        QTest::newRow("one over") << preferences_value_files::threshold + 1 << true;
        QTest::newRow("2.5 MB") << qsizetype(2500000) << true;
    }

    void largeValuesLiveInTheirOwnFile()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, ownFile);
        Preferences prefs(newFilePath());
        prefs.setString(QStringLiteral("small"), QStringLiteral("kept"));
        // right(3) takes ✓ and both halves of 𝄞, three units, so the total is (size - 3) + 3 =
        // size and no surrogate pair is cut.
        const QString value = QString(size - 3, QLatin1Char('v')) + QStringLiteral("é✓𝄞").right(3);
        QCOMPARE(value.size(), size);
        prefs.setString(QStringLiteral("big/one"), value);
        QCOMPARE(prefs.getString(QStringLiteral("big/one")), std::optional<QString>(value));
        QCOMPARE(valueFiles(prefs).size(), ownFile ? 1 : 0);
        // One check for both outcomes. With a value file the INI file holds just a short entry for
        // the text; without one it holds the text itself and is longer than 1000 bytes.
        QCOMPARE(QFileInfo(prefs.filePath()).size() < 1000, ownFile);
        // The value file has the plain UTF-8 text, without quotes or escapes.
        if (ownFile)
            QCOMPARE(fileBytes(QDir(valuesFolder(prefs.filePath())).filePath(valueFiles(prefs).constFirst())), value.toUtf8());
        const std::unique_ptr<Preferences> restarted = reopenedFromDisk(prefs);
        QVERIFY(restarted);
        QCOMPARE(restarted->getString(QStringLiteral("big/one")), std::optional<QString>(value));
        // The stored value keeps its own key, and no key appears for the value file.
        QCOMPARE(restarted->keys(), (QStringList{QStringLiteral("big/one"), QStringLiteral("small")}));
        QVERIFY(restarted->contains(QStringLiteral("big/one")));
        // Being in a file does not change the type rules: a text is still not a list.
        QCOMPARE(restarted->getStringList(QStringLiteral("big/one")), std::nullopt);
    }

    void largeValuesReplacedAndRemoved()
    {
        Preferences prefs(newFilePath());
        prefs.setString(QStringLiteral("a"), largeText(QLatin1Char('1')));
        prefs.setString(QStringLiteral("b"), largeText(QLatin1Char('b')));
        const QStringList first = valueFiles(prefs);
        QCOMPARE(first.size(), 2);
        // A new value gets a file of its own; the one it replaced goes.
        prefs.setString(QStringLiteral("a"), largeText(QLatin1Char('2')));
        // Still two, so the file of the replaced text is gone by the time flush returns. With
        // leftovers there would be three.
        QCOMPARE(valueFiles(prefs).size(), 2);
        QCOMPARE(Preferences(prefs.filePath()).getString(QStringLiteral("a")), std::optional<QString>(largeText(QLatin1Char('2'))));
        QCOMPARE(reopenedFromDisk(prefs)->getString(QStringLiteral("a")), std::optional<QString>(largeText(QLatin1Char('2'))));
        // A short text returns to the INI file, which leaves b as the one value with a file.
        prefs.setString(QStringLiteral("a"), QStringLiteral("short"));
        QCOMPARE(valueFiles(prefs).size(), 1);
        QCOMPARE(reopenedFromDisk(prefs)->getString(QStringLiteral("a")), std::optional<QString>(QStringLiteral("short")));
        prefs.remove(QStringLiteral("b"));
        QVERIFY(valueFiles(prefs).isEmpty());
        // Written and cleared with no flush between, so neither the value nor a file for it may
        // remain.
        prefs.setString(QStringLiteral("b"), largeText(QLatin1Char('3')));
        prefs.clear();
        QVERIFY(valueFiles(prefs).isEmpty());
        QCOMPARE(prefs.getString(QStringLiteral("b")), std::nullopt);
    }

    void largeValueOfAnOlderBuildIsReadInline()
    {
        // As a build before value files kept it: the text inside the INI file.
        const QString path = newFilePath();
        {
            // QSettings saves at the latest in its destructor, so the block must end before
            // Preferences opens the path.
            QSettings older(path, QSettings::IniFormat);
            older.setValue(QStringLiteral("journal"), largeText(QLatin1Char('o')));
        }
        Preferences prefs(path);
        QCOMPARE(prefs.getString(QStringLiteral("journal")), std::optional<QString>(largeText(QLatin1Char('o'))));
        // Reading alone must not move the value to a file.
        QVERIFY(valueFiles(prefs).isEmpty());
        // Its next write moves it out.
        prefs.setString(QStringLiteral("journal"), largeText(QLatin1Char('n')));
        QCOMPARE(valueFiles(prefs).size(), 1);
        // The new text is filled with n, so four in a row in the INI file would mean that it was
        // still stored inline.
        QVERIFY(!fileBytes(path).contains("nnnn"));
        QCOMPARE(reopenedFromDisk(prefs)->getString(QStringLiteral("journal")), std::optional<QString>(largeText(QLatin1Char('n'))));
    }

    void refusedValueFileRefusesTheWrite_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("oldLarge");
        // Things in the way stop even a privileged user, unlike permissions.
        QTest::newRow("values folder is a file, old value inline") << QStringLiteral("values") << false;
        QTest::newRow("values folder is a file, old value in its file") << QStringLiteral("values") << true;
        QTest::newRow("INI file is a folder, old value inline") << QStringLiteral("ini") << false;
        QTest::newRow("INI file is a folder, old value in its file") << QStringLiteral("ini") << true;
    }

    void refusedValueFileRefusesTheWrite()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, oldLarge);
        Preferences prefs(newFilePath());
        const QString old = oldLarge ? largeText(QLatin1Char('o')) : QStringLiteral("old");
        prefs.setString(QStringLiteral("a"), old);
        // Also flushes, so the old value is on disk before the obstacle goes up. The list is kept
        // to compare the folder after the failure.
        const QStringList filesBefore = valueFiles(prefs);
        const QString folder = valuesFolder(prefs.filePath());
        const QString aside = m_dir.filePath(QStringLiteral("aside-%1").arg(++m_files));
        const QString blocked = blocker == QStringLiteral("values") ? folder : prefs.filePath();
        // With a short old value there may be no values folder yet, and then nothing needs to be
        // put aside.
        if (QFileInfo::exists(blocked))
            QVERIFY(QFile::rename(blocked, aside));
        if (blocker == QStringLiteral("values")) {
            // Opening for writing creates an empty file under the folder's name, so no value file
            // can be made below it.
            QFile block(folder);
            QVERIFY(block.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(blocked));
        }

        prefs.setString(QStringLiteral("a"), largeText(QLatin1Char('n')));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, prefs.flush());
        // The old value must be shown again. Where it was large and its folder has been put aside,
        // its file cannot be read at this point, so the text has to come from memory.
        QCOMPARE(prefs.getString(QStringLiteral("a")), std::optional<QString>(old));

        // The obstacle goes first and the original is moved back afterwards, because QFile::rename
        // does not replace an existing target. That restores the files as they were before the
        // refused write.
        if (QFileInfo(blocked).isDir())
            QVERIFY(QDir(blocked).removeRecursively());
        else
            QVERIFY(QFile::remove(blocked));
        if (QFileInfo::exists(aside))
            QVERIFY(QFile::rename(aside, blocked));
        // The files were swapped behind the store's back, so it reads them again before the final
        // checks.
        prefs.reload();
        // The value file is written before the INI file. When the INI file is refused, the new
        // value file must be removed again, or it would appear here as an extra name.
        QCOMPARE(valueFiles(prefs), filesBefore);
        QCOMPARE(reopenedFromDisk(prefs)->getString(QStringLiteral("a")), std::optional<QString>(old));
    }

    void appInstanceLivesInTheAppConfigFolder()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // Checked before the first write, so that a wrong environment cannot make the test change
        // the settings of the person running it.
        QVERIFY2(folder.startsWith(TestEnvironment::homePath()), qPrintable(folder));
        QCOMPARE(Preferences::instance().filePath(), folder + QStringLiteral("/preferences.ini"));
        Preferences::instance().setString(QStringLiteral("kestrova.ui.language.v1"), QStringLiteral("af"));
        Preferences::instance().flush();
        QVERIFY(QFile::exists(Preferences::defaultFilePath()));
        // An instance made without a path must use the same default file as the shared one.
        QCOMPARE(Preferences().getString(QStringLiteral("kestrova.ui.language.v1")),
                 std::optional<QString>(QStringLiteral("af")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
