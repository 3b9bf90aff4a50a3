// kestrova-local-services: every service the program speaks to, on 127.0.0.1, with one seed and
// the changes a person makes kept in a folder.
#include "local/services/local_state.h"
#include "local/services/local_world.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdio>

namespace {
constexpr quint16 kDefaultPort = 7397;

// The text is passed as an argument to "%s", so a percent sign in a path prints as it is. The
// flush matters when stdout is a pipe: a script waiting for a line would otherwise get it only
// once the buffer fills.
void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Goes to stderr under the program's name, which keeps complaints apart from what say() prints.
void complain(const QString &text)
{
    std::fprintf(stderr, "kestrova-local-services: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// XDG_DATA_HOME wins when it is set and not empty; otherwise the folder is below the home folder,
// for example /home/ada/.local/share/kestrova-local-services. Nothing is created here; main()
// makes the folder it ends up using.
QString defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("kestrova-local-services"));
}
} // namespace

int main(int argc, char **argv)
{
    // The report PDFs are drawn with Qt Gui's painter; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked while this object is constructed, so the variable has to be
    // set before it. A value that is already there and not empty is kept.
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-local-services"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The services the Kestrova program speaks to, on 127.0.0.1 of this computer, with a centre, a family and "
        "a child device to sign in with. What is done against them is kept in the data folder."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port on 127.0.0.1 (default %1).").arg(kDefaultPort),
                                        QStringLiteral("port"), QString::number(kDefaultPort));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("The folder the state is kept in (default %1).").arg(defaultFolder()),
                                        QStringLiteral("folder"), defaultFolder());
    const QCommandLineOption resetOption(QStringLiteral("reset"), QStringLiteral("Forget what was done and start again from the seed."));
    parser.addOptions({portOption, dataOption, resetOption});
    // Ends the process itself on --help or an unknown option, so neither touches the data folder.
    parser.process(application);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked on the wide type, before the cast to quint16 below: 70000 would
    // otherwise wrap to 4464. Text that is no number fails through portOk. Wrong usage exits with
    // 2, failures at run time with 1.
    if (!portOk || port == 0 || port > 65535) {
        complain(QStringLiteral("--port needs a number from 1 to 65535, not \"%1\"").arg(parser.value(portOption)));
        return 2;
    }
    // Made absolute so that the paths built from it still hold for a program started in another
    // directory.
    const QString folder = QDir(parser.value(dataOption)).absolutePath();
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("the data folder %1 cannot be made").arg(folder));
        return 1;
    }

    LocalState state(folder);
    // Has to come before load(), or the changes to be forgotten would already be read and then
    // replayed.
    if (parser.isSet(resetOption)) {
        QString error;
        if (!state.reset(&error)) {
            complain(QStringLiteral("%1 cannot be removed (%2)").arg(state.path(), error));
            return 1;
        }
        say(QStringLiteral("Starting again from the seed: what was done before is forgotten."));
    }
    const LocalState::Loaded loaded = state.load();
    // Damage does not stop the start. An empty keptAs means the damaged file could not be set
    // aside.
    if (!loaded.damage.isEmpty()) {
        complain(QStringLiteral("the state file %1 is damaged: %2.").arg(state.path(), loaded.damage));
        complain(loaded.keptAs.isEmpty() ? QStringLiteral("It could not be moved aside; it will be replaced.")
                                         : QStringLiteral("It is kept as %1; going on from the seed.").arg(loaded.keptAs));
    }

    // The salt comes from the state because recorded requests hold password digests in place of
    // passwords; digests made with another salt would not match them.
    LocalWorld world(quint16(port), state.salt());
    // Checked before the two files are written, so a second start on a busy port leaves the
    // program.env of the running one as it is.
    if (!world.isListening()) {
        complain(QStringLiteral("port %1 on 127.0.0.1 cannot be used: %2. Another program (perhaps these services, "
                                "started before) holds it; stop it, or choose another port with --port.")
                     .arg(port)
                     .arg(world.listenError()));
        return 1;
    }

    int replayed = 0;
    // Runs before the filter and the observer are set, so a replayed change is neither concealed a
    // second time nor recorded again, which would lengthen the state at every start.
    for (const FakeRequest &change : loaded.changes) {
        world.backend().replay(change);
        ++replayed;
    }
    world.backend().setRequestFilter([&world](FakeRequest &request) { world.conceal(request); });
    // The lambda holds a reference to state, which is declared before world and so is destroyed
    // after it; keep that order.
    world.backend().setAnswerObserver([&state](const FakeRequest &request, const FakeReply &reply) {
        if (!LocalState::isChange(request, reply.status))
            return;
        QString error;
        // A failed record is only reported: the change stands in this run but will be absent after
        // the next start.
        if (!state.record(request, &error))
            complain(QStringLiteral("what was just done is not kept: %1").arg(error));
    });
    // Added after the replay, so an answer from this route also tells that the earlier changes are
    // back in place.
    world.backend().route("GET", QStringLiteral("/local/ready"), FakeReply::json(QJsonObject{{"ready", true}}));

    // What points the program at these services: its Firebase file, and its settings.
    QString error;
    const QString firebaseConfig = QDir(folder).filePath(QStringLiteral("firebase-config.json"));
    // The key and the project id are the fakes' own constants, so the program and the services
    // agree on them.
    const QByteArray config = QJsonDocument(QJsonObject{{"apiKey", FakeFirebase::kApiKey},
                                                        {"appId", "1:2:web:3"},
                                                        {"projectId", FakeFirestore::kProjectId}})
                                  .toJson();
    const QString environmentFile = QDir(folder).filePath(QStringLiteral("program.env"));
    // The second write is skipped when the first fails, so error describes the one that failed.
    // join() puts line ends only between entries; the last one is added by hand.
    if (!LocalState::writeFile(firebaseConfig, config, &error)
        || !LocalState::writeFile(environmentFile, world.programEnvironment(firebaseConfig).join(QLatin1Char('\n')).toUtf8() + '\n', &error)) {
        complain(error);
        return 1;
    }

    // One arg() call with several strings fills all places in a single pass, so a folder name
    // containing "%3" is not filled in again.
    say(QStringLiteral("Kestrova's local services answer on %1 (state in %2%3).")
            .arg(world.origin(), folder,
                 replayed ? QStringLiteral(", %1 earlier changes replayed").arg(replayed) : QStringLiteral(", from the seed")));
    say(QStringLiteral("The program's settings for them are in %1.").arg(environmentFile));
    say(QStringLiteral("\nSign in with:\n"
                       "  Centre staff   account \"Yarla Halvery Reading Centre\", %1 / %2\n"
                       "                 opens the dashboard of %3: the roster, learners, catch-ups and report cards\n"
                       "  Parent         account \"Kestrova family\", %4 / %5\n"
                       "                 opens %6's family home: %7 (a learner of the centre) and %8 (a home player)\n"
                       "  Child device   \"Login as student\", pairing code %9\n"
                       "                 opens %8's own home, as a paired child device")
            .arg(LocalWorld::kStaffEmail, LocalWorld::kStaffPassword, LocalWorld::kCentreName, LocalWorld::kParentEmail,
                 LocalWorld::kParentPassword, LocalWorld::kParentName, LocalWorld::kLinkedLearner, LocalWorld::kHomePlayer,
                 LocalWorld::kPairingCode));
    return application.exec();
}
