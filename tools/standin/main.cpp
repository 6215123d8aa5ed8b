// glimmerbox-standin: the stand-in social service for ./run and the tests. See README.md.
#include "StandinService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Accepts only literal loopback addresses and the one name localhost, which QHostAddress cannot
// parse. Other host names are refused without a lookup, and address is left untouched on failure.
bool loopbackAddress(const QString &text, QHostAddress *address)
{
    if (text == QLatin1String("localhost")) {
        *address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    QHostAddress parsed(text);
    if (parsed.isNull() || !parsed.isLoopback())
        return false;
    *address = parsed;
    return true;
}

bool portNumber(const QString &text, quint16 *port)
{
    bool ok = false;
    uint value = text.toUInt(&ok);
    // The range is checked before the cast, which would turn 65536 into 0, the value that asks for
    // a free port.
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// SIGTERM and SIGINT end the event loop instead of the process, so that it shuts down in order.
int signalPipe[2] = {-1, -1};

// A signal can interrupt any code, so the handler does nothing but a write, which is allowed
// there. The notifier picks the byte up in the event loop, where Qt calls are possible.
void onSignal(int)
{
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// The pipe and its notifier exist before the handlers are installed, so onSignal has a valid
// descriptor to write to. If the pipe cannot be made, the handlers are left out and the signals
// keep their default effect of ending the process.
void quitOnSignals(QCoreApplication &application)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    // A signal that arrives before exec leaves its byte in the pipe, so the loop quits soon after
    // it starts instead of missing the request.
    QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Returns the exit status for a bad command line, 2, so that a caller can tell it from a failure
// while starting or writing files, which gives 1.
int usageError(const QString &message)
{
    std::fprintf(stderr, "glimmerbox-standin: %s\n", message.toUtf8().constData());
    return 2;
}

} // namespace

// Runs in a fixed order: environment, application, options, signal handling, service, output
// files, event loop. Option values are checked before the service exists, so a bad one ends the
// process before a listener is opened. The text on stdout is meant for a calling script, while
// errors go to stderr.
int main(int argc, char **argv)
{
    // Pictures are drawn with QPainter, which needs a GUI application but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application wants a runtime folder and warns on every start without one; the
    // stand-in keeps nothing there, so a private folder below the temporary one serves.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The user id in the name keeps users who share one temporary folder apart.
        QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        // Qt expects a runtime folder that only its owner can enter, hence the permissions; mkpath
        // also succeeds when the folder is left from an earlier run.
        if (QDir().mkpath(QString::fromLocal8Bit(runtime)))
            QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Both variables above must be set by now, because the constructor loads the platform plugin.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("glimmerbox-standin"));

    standin::Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in social service for Glimmerbox: OAuth dialog, Graph API subset, "
                                                    "pictures and test controls, on loopback addresses only."));
    parser.addHelpOption();
    QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Loopback address of the dialog, Graph and controls (127.0.0.1)."), QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the dialog, Graph and controls; 0 picks a free one (0)."), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption pictureHost(QStringLiteral("picture-host"), QStringLiteral("Loopback address of the pictures (127.0.0.2)."), QStringLiteral("address"), QStringLiteral("127.0.0.2"));
    QCommandLineOption picturePort(QStringLiteral("picture-port"), QStringLiteral("Port of the pictures; 0 picks a free one (0)."), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption https(QStringLiteral("https"), QStringLiteral("Also serve the dialog and Graph over HTTPS with a self-signed certificate."));
    QCommandLineOption httpsPort(QStringLiteral("https-port"), QStringLiteral("Port of the HTTPS listener (0)."), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption httpsPictures(QStringLiteral("https-pictures"), QStringLiteral("Serve the pictures over HTTPS (self-signed) and hand out https picture addresses."));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the sample graph (1)."), QStringLiteral("number"), QStringLiteral("1"));
    QCommandLineOption friends(QStringLiteral("friends"), QStringLiteral("Number of friends, 0 to 5000 (40)."), QStringLiteral("count"), QStringLiteral("40"));
    QCommandLineOption largePhotos(QStringLiteral("large-photos"), QStringLiteral("One more friend with an album of this many photos, every third of camera size, 0 to 200 (0: none)."), QStringLiteral("count"), QStringLiteral("0"));
    // The default for this and the password is taken from options itself; only the help text
    // repeats it and has to be kept in step.
    QCommandLineOption email(QStringLiteral("email"), QStringLiteral("E-mail address that logs in (demo@glimmerbox.test)."), QStringLiteral("email"), options.email);
    QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password that logs in (glimmer-demo)."), QStringLiteral("password"), options.password);
    QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("Only accept this client_id in the dialog (default: any)."), QStringLiteral("id"));
    QCommandLineOption expiresIn(QStringLiteral("expires-in"), QStringLiteral("Lifetime of issued tokens in seconds; 0 never expires (5184000)."), QStringLiteral("seconds"), QStringLiteral("5184000"));
    QCommandLineOption writeSettings(QStringLiteral("write-settings"), QStringLiteral("Write a settings.ini that points the program at this service."), QStringLiteral("path"));
    QCommandLineOption writeCache(QStringLiteral("write-cache"), QStringLiteral("Write the cache folder of a warm start below this root folder, then stop."), QStringLiteral("root"));
    QCommandLineOption names(QStringLiteral("names"), QStringLiteral("Names of people and albums: sample, ascii or mixed (sample)."), QStringLiteral("set"), QStringLiteral("sample"));
    QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Print a line for every request (tokens redacted)."));
    QCommandLineOption exitWithParent(QStringLiteral("exit-with-parent"), QStringLiteral("Stop when the process that started this one ends."));
    parser.addOptions({host, port, pictureHost, picturePort, https, httpsPort, httpsPictures, seed, friends, largePhotos, email, password, clientId,
                       expiresIn, writeSettings, writeCache, names, verbose, exitWithParent});
    // Help and unknown options are dealt with inside this call, which then ends the process. What
    // follows only has to check values and stray arguments.
    parser.process(application);

    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    // Each call fills its field of options as it succeeds; a half-filled options does no harm
    // because the process ends on a failure.
    if (!loopbackAddress(parser.value(host), &options.host) || !loopbackAddress(parser.value(pictureHost), &options.pictureHost))
        return usageError(QStringLiteral("--host and --picture-host must be loopback addresses"));
    if (!portNumber(parser.value(port), &options.port) || !portNumber(parser.value(picturePort), &options.picturePort)
        || !portNumber(parser.value(httpsPort), &options.httpsPort))
        return usageError(QStringLiteral("ports are numbers from 0 to 65535"));
    // One flag serves all the conversions below, and each overwrites it, so it has to be tested
    // before the next one.
    bool ok = false;
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok)
        return usageError(QStringLiteral("--seed must be a number from 0 to 4294967295"));
    // A value such as -1 converts without error, so the range needs its own test. The limits come
    // from SocialGraph, but the messages here and for the large photos spell them out and must
    // change with them.
    options.friends = parser.value(friends).toInt(&ok);
    if (!ok || options.friends < 0 || options.friends > standin::SocialGraph::MaxFriends)
        return usageError(QStringLiteral("--friends must be from 0 to 5000"));
    options.largePhotos = parser.value(largePhotos).toInt(&ok);
    if (!ok || options.largePhotos < 0 || options.largePhotos > standin::SocialGraph::MaxLargePhotos)
        return usageError(QStringLiteral("--large-photos must be from 0 to 200"));
    // Read as a 64-bit number; 0 passes, as it stands for tokens that do not expire.
    options.expiresIn = parser.value(expiresIn).toLongLong(&ok);
    if (!ok || options.expiresIn < 0)
        return usageError(QStringLiteral("--expires-in must be 0 or more seconds"));
    options.email = parser.value(email);
    options.password = parser.value(password);
    if (options.email.isEmpty() || options.password.isEmpty())
        return usageError(QStringLiteral("--email and --password must not be empty"));
    options.clientId = parser.value(clientId);
    // Giving --https-port alone is enough to turn HTTPS on, even with the value 0.
    options.https = parser.isSet(https) || parser.isSet(httpsPort);
    options.httpsPictures = parser.isSet(httpsPictures);
    options.settingsPath = parser.value(writeSettings);
    const QString nameSet = parser.value(names);
    if (nameSet == QLatin1String("sample"))
        options.names = standin::NameSet::Sample;
    else if (nameSet == QLatin1String("ascii"))
        options.names = standin::NameSet::Ascii;
    else if (nameSet == QLatin1String("mixed"))
        options.names = standin::NameSet::Mixed;
    else
        return usageError(QStringLiteral("--names must be sample, ascii or mixed"));
    options.verbose = parser.isSet(verbose);
    options.exitWithParent = parser.isSet(exitWithParent);

    if (options.exitWithParent) {
        // The kernel signals only a parent's death that comes after prctl. The parent's id is
        // therefore read first and compared afterwards: if the parent ended in between, this
        // process has been handed to another one, the ids differ, and it stops here rather than
        // run on unnoticed.
        pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0;
    }

    // Installed before the service starts, so that a SIGTERM during start-up, including the one
    // sent for a dead parent, is kept for the event loop.
    quitOnSignals(application);
    // Declared after application, so it is destroyed first, while the application object still
    // exists.
    standin::StandinService service(options);
    QString error;
    // Must succeed before the addresses are printed: a port given as 0 has no real number until
    // its listener is bound.
    if (!service.start(&error)) {
        std::fprintf(stderr, "glimmerbox-standin: %s\n", error.toUtf8().constData());
        return 1;
    }
    for (const QString &line : service.addressLines())
        std::printf("%s\n", line.toUtf8().constData());
    // An empty path counts as not asked for. The file is written before the ready line, so a
    // caller that waits for that line can read the settings at once.
    if (!options.settingsPath.isEmpty()) {
        if (!service.writeSettings(options.settingsPath, &error)) {
            std::fprintf(stderr, "glimmerbox-standin: %s\n", error.toUtf8().constData());
            return 1;
        }
        std::printf("settings %s\n", options.settingsPath.toUtf8().constData());
    }
    // Written from the listeners' own answers, which carry their addresses; nothing is served.
    if (parser.isSet(writeCache)) {
        // Tested with isSet, unlike the settings path, so an explicitly empty root is reported as
        // an error instead of being skipped and the service left running.
        const QString root = parser.value(writeCache);
        if (root.isEmpty())
            return usageError(QStringLiteral("--write-cache needs a root folder"));
        if (!service.writeCache(root, &error)) {
            std::fprintf(stderr, "glimmerbox-standin: %s\n", error.toUtf8().constData());
            return 1;
        }
        std::printf("cache %s\n", root.toUtf8().constData());
        // Leaves without the ready line or the event loop; a caller of this mode waits for the
        // process to end instead.
        return 0;
    }
    // The last line: everything above is final and the listeners take connections.
    std::printf("ready\n");
    // Output to a pipe is buffered in full, so without the flush a script waiting for the ready
    // line would wait for as long as the service runs.
    std::fflush(stdout);
    // Returns 0 after quit, so a stop by SIGTERM or SIGINT counts as success.
    return application.exec();
}
