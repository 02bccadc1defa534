#pragma once

#include <QString>
#include <QStringList>

/// What the command line asks for: `mero3k [-options] [mymodel.m3k]`.
struct CommandLineOptions {
    enum Show { ShowDefault, ShowMaximized, ShowNormal, ShowMinimized, ShowFullScreen };

    bool help = false;        // print the help text
    bool start = false;       // start the simulation at once
    bool verbose = false;     // the engine's diagnostics on standard error
    Show show = ShowDefault;  // the last show option given wins
    int frameLimit = 0;       // steps after which the program ends; 0 none
    bool listen = false;      // play an output through the sound card
    int listenOutput = 1;     // which, as the dialogs count them (from 1)
    QStringList files;        // documents to load, in order
};

/// Reads the arguments after the program name. An option is anything that
/// starts with "-": the rest, in lower case, is compared with the known
/// names; "-f=X" and "--frames=X" take a non-negative decimal X; "-l" and
/// "--listen" listen to the first output, "-l=N" and "--listen=N" to output
/// N (a decimal from 1); anything else starting with "-" is ignored, also a
/// listen option whose N is not such a number.
CommandLineOptions parseCommandLine(const QStringList& arguments);

/// The help text, line by line, as printed on standard output.
QString commandLineHelp();
