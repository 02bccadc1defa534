// The program: the application, its translation, the main window.

#include "CommandLine.h"
#include "Mero3KApp.h"
#include "Mero3KView.h"

#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const char* const kNoDisplay =
    "mero3k: no display to open the window on; run a model without a window with mero3k-render, "
    "or the window in a virtual display with xvfb-run -a mero3k\n";

// The platform plugin the toolkit will load: the -platform argument, else
// QT_QPA_PLATFORM; empty for the default one.
QByteArray chosenPlatform(int argc, char** argv)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            platform = argv[i + 1];
    }
    return platform;
}

// Whether the window would need a display server that is not named: the
// toolkit would abort in the middle of its start-up instead of saying so.
bool lacksDisplay(int argc, char** argv)
{
    const QByteArray platform = chosenPlatform(argc, argv);
    const bool needsServer = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return needsServer && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// While the application object is made, the toolkit's messages are held
// back: a display that is named but cannot be reached ends in a fatal
// message, which becomes the one line above and exit code 1 instead of an
// abort. Otherwise the held messages are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler toolkitHandler = nullptr;

// Hands the held messages to the toolkit's own handler, which stays.
void releaseMessages()
{
    qInstallMessageHandler(toolkitHandler);
    for (const HeldMessage& message : std::as_const(heldMessages)) {
        const QMessageLogContext context(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                                         message.function.isNull() ? nullptr : message.function.constData(),
                                         message.category.isNull() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const auto unreachable = [](const QString& said) { return said.contains(u"could not connect to display"); };
        if (unreachable(text) || std::any_of(heldMessages.cbegin(), heldMessages.cend(),
                                             [&](const HeldMessage& m) { return unreachable(m.text); })) {
            std::fputs(kNoDisplay, stderr);
            std::_Exit(1);
        }
        // Another failure: all that was said, then the toolkit's own end.
        releaseMessages();
        qt_message_output(type, context, text);
        return;
    }
    heldMessages.append({type, context.file, context.line, context.function, context.category, text});
}

// SIGINT, SIGTERM and SIGHUP end the program as closing its window does:
// the handler only writes the signal's number into a pipe, which the event
// loop reads.
int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = saved;
}

bool installStopSignals()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The help needs no window, so it needs no display either.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (parseCommandLine(arguments).help) {
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (lacksDisplay(argc, argv)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }

    Mero3KView::setDefaultSurfaceFormat();
    toolkitHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    releaseMessages();

    // A catalogue "mero3k.<locale>" in the working directory translates the
    // texts; without one they stay English.
    QTranslator translator;
    (void)translator.load(QStringLiteral("mero3k.") + QLocale::system().name(), QStringLiteral("."));
    app.installTranslator(&translator);

    arguments = app.arguments();
    arguments.removeFirst();
    Mero3KApp window(arguments);

    int caught = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    if (installStopSignals()) {
        notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&window, &caught] {
            unsigned char number = 0;
            while (read(signalPipe[0], &number, 1) == 1) {
                if (caught != 0)
                    continue;
                caught = number;
                // Closing the window finishes the sound files (aboutToQuit);
                // every loop ends, also that of a dialog that is open.
                window.closeWithoutQuestion();
                QCoreApplication::exit(128 + caught);
            }
        });
    }

    window.show();
    const int code = app.exec();
    return caught != 0 ? 128 + caught : code;
}
