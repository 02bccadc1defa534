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
    QStringList files;        // documents to load, in order
};

/// Reads the arguments after the program name. An option is anything that
/// starts with "-": the rest, in lower case, is compared with the known
/// names; "-f=X" and "--frames=X" take a non-negative decimal X; anything
/// else starting with "-" is ignored.
CommandLineOptions parseCommandLine(const QStringList& arguments);

/// The help text, line by line, as printed on standard output.
QString commandLineHelp();
