/*
 * Turns a list of command-line arguments into a CommandLineOptions value, and supplies the
 * matching usage text. Any argument without a leading dash is kept as a file path, in order.
 * Dashed arguments are matched case-insensitively against short and long option names.
 * Unrecognised options are silently dropped.
 */
#include "CommandLine.h"

CommandLineOptions parseCommandLine(const QStringList& arguments)
{
    CommandLineOptions options;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u'-')) {
            options.files.append(argument);
            continue;
        }
        // Strips one dash and lowercases, so "-S" matches "s" and "--Start" becomes "-start". A
        // lone "-" gives an empty option that matches nothing.
        const QString option = argument.mid(1).toLower();
        // The show options all write the same field, so the last one on the line wins.
        if (option == u"s" || option == u"-start")
            options.start = true;
        else if (option == u"max" || option == u"-show_maximized")
            options.show = CommandLineOptions::ShowMaximized;
        else if (option == u"n" || option == u"-show_normal")
            options.show = CommandLineOptions::ShowNormal;
        else if (option == u"min" || option == u"-show_minimized")
            options.show = CommandLineOptions::ShowMinimized;
        else if (option == u"full" || option == u"-fullscreen")
            options.show = CommandLineOptions::ShowFullScreen;
        else if (option == u"h" || option == u"-help")
            options.help = true;
        else if (option == u"-verbose")
            options.verbose = true;
        else if (option == u"l" || option == u"-listen") {
            options.listen = true;
            // Plain listen selects output 1, the same as "-l=1".
            options.listenOutput = 1;
        } else {
            // The name is the text before the first '='. For "-f=25" the name is "f" and the value
            // is "25". The value is only the text up to any second '=', so "-f=2=3" reads 2.
            const QString name = option.section(u'=', 0, 0);
            if (option.contains(u'=') && (name == u"f" || name == u"-frames")) {
                bool ok = false;
                const int frames = option.section(u'=', 1, 1).toInt(&ok, 10);
                // Non-numeric or negative counts keep the earlier value. "-f=abc" is ignored,
                // while "-f=0" is accepted.
                if (ok && frames >= 0)
                    options.frameLimit = frames;
            } else if (option.contains(u'=') && (name == u"l" || name == u"-listen")) {
                bool ok = false;
                const int output = option.section(u'=', 1, 1).toInt(&ok, 10);
                // Outputs count from 1. "-l=0" is ignored and does not turn listening on.
                if (ok && output >= 1) {
                    options.listen = true;
                    options.listenOutput = output;
                }
            }
        }
    }
    return options;
}

QString commandLineHelp()
{
    // The option list here mirrors the names that parseCommandLine accepts.
    return QStringLiteral(
        "\n"
        "\n"
        "Mero3K, 0.1:\n"
        "usage: mero3k [-options] [mymodel.m3k]\n"
        "\n"
        "Software tool for the simulation of 2D wave propagation and wave fields,\n"
        "based on the Functional Transformation Method.\n"
        "GUI based on Qt 6, 3D-Visualization based on OpenGL,\n"
        "hardware OpenGL-rendering strongly recommended.\n"
        "\n"
        "Command line options:\n"
        "-h    --help           : this help text\n"
        "-s    --start          : immediately start the simulation\n"
        "-max  --show_maximized : show window maximized\n"
        "-n    --show_normal    : show window in normal size\n"
        "-min  --show_minimized : show window minimized\n"
        "-full --fullscreen     : show model in fullscreen mode\n"
        "-f=X  --frames=X       : simulate X frames and stop program afterwards\n"
        "-l    --listen         : play the first output through the sound card while simulating\n"
        "-l=N  --listen=N       : play output N through the sound card while simulating\n"
        "      --verbose        : print the engine's diagnostics on standard error\n");
}
