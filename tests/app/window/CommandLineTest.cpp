// How the program reads its command line, and the help it prints.

#include "CommandLine.h"

#include <QTest>

using Show = CommandLineOptions::Show;
// Lets the Show enum live in QTest data columns: addColumn<Show> and QFETCH(Show, ...) keep their
// values as QVariant, which needs the type registered as a metatype.
Q_DECLARE_METATYPE(CommandLineOptions::Show)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void verbose_data();
    void verbose();
    void listen_data();
    void listen();
    void filesAreKeptInOrder();
    void helpText();
};

// Each row lists the arguments and the start, show, frameLimit and help values the parser must
// give. The rows fix these rules: long names take two dashes and any letter case (--START,
// --Start); short names take one dash and any case (-s, -S); a long name with one dash, such as
// -start or -frames=10, matches nothing and changes nothing.
void CommandLineTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("start");
    QTest::addColumn<Show>("show");
    QTest::addColumn<int>("frameLimit");
    QTest::addColumn<bool>("help");
    // Rows with no show option expect the parser's default left untouched.
    const Show none = CommandLineOptions::ShowDefault;
    QTest::newRow("nothing") << QStringList{} << false << none << 0 << false;
    QTest::newRow("-s") << QStringList{"-s"} << true << none << 0 << false;
    QTest::newRow("-S") << QStringList{"-S"} << true << none << 0 << false;
    QTest::newRow("--START") << QStringList{"--START"} << true << none << 0 << false;
    QTest::newRow("--Start") << QStringList{"--Start"} << true << none << 0 << false;
    QTest::newRow("-start is no option") << QStringList{"-start"} << false << none << 0 << false;
    // -max sets maximized, then -min replaces it, so the later of two show options decides.
    QTest::newRow("-max -min: the last wins") << QStringList{"-max", "-min"} << false << CommandLineOptions::ShowMinimized
                                              << 0 << false;
    QTest::newRow("--show_maximized") << QStringList{"--show_maximized"} << false << CommandLineOptions::ShowMaximized
                                      << 0 << false;
    QTest::newRow("-n") << QStringList{"-n"} << false << CommandLineOptions::ShowNormal << 0 << false;
    QTest::newRow("--fullscreen") << QStringList{"--fullscreen"} << false << CommandLineOptions::ShowFullScreen << 0
                                  << false;
    QTest::newRow("-full") << QStringList{"-full"} << false << CommandLineOptions::ShowFullScreen << 0 << false;
    // A frame limit needs "=" with a number right after it: -f=100 gives 100, and the short form
    // ignores letter case as well (-F=7).
    QTest::newRow("-f=100") << QStringList{"-f=100"} << false << none << 100 << false;
    QTest::newRow("--frames=40") << QStringList{"--frames=40"} << false << none << 40 << false;
    QTest::newRow("-F=7") << QStringList{"-F=7"} << false << none << 7 << false;
    // Trace: "-f=12=34" leaves "12=34" after the first "="; reading stops at the second "=" and
    // gives 12, rather than rejecting the whole value.
    QTest::newRow("a second = ends the number") << QStringList{"-f=12=34"} << false << none << 12 << false;
    QTest::newRow("-frames=10 has one dash too few") << QStringList{"-frames=10"} << false << none << 0 << false;
    QTest::newRow("-f=abc") << QStringList{"-f=abc"} << false << none << 0 << false;
    // A negative, non-numeric, empty or absent value is rejected, and frameLimit stays 0, as if no
    // -f had been given.
    QTest::newRow("-f=-5") << QStringList{"-f=-5"} << false << none << 0 << false;
    QTest::newRow("-f= without a number") << QStringList{"-f="} << false << none << 0 << false;
    QTest::newRow("-f alone") << QStringList{"-f"} << false << none << 0 << false;
    QTest::newRow("-h") << QStringList{"-h"} << false << none << 0 << true;
    QTest::newRow("--HELP") << QStringList{"--HELP"} << false << none << 0 << true;
    // "-x", "--whatever" and a lone "-" are dropped silently; options() also checks that none of
    // them ends up among the files.
    QTest::newRow("unknown options are ignored") << QStringList{"-x", "--whatever", "-"} << false << none << 0 << false;
    // The frame limit and start are set independently within one parse.
    QTest::newRow("-f=100 -s") << QStringList{"-f=100", "-s"} << true << none << 100 << false;
}

// Parses each row once and compares every field. The last check proves that no option-like
// argument, known or unknown, is taken for a file name.
void CommandLineTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, start);
    QFETCH(Show, show);
    QFETCH(int, frameLimit);
    QFETCH(bool, help);
    const CommandLineOptions options = parseCommandLine(arguments);
    QCOMPARE(options.start, start);
    QCOMPARE(options.show, show);
    QCOMPARE(options.frameLimit, frameLimit);
    QCOMPARE(options.help, help);
    QVERIFY(options.files.isEmpty());
}

// The verbose switch exists only in the long form, and it ignores letter case like the other
// options.
void CommandLineTest::verbose_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("verbose");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << true;
    // The extra -s shows that a following option does not clear verbose.
    QTest::newRow("--VERBOSE") << QStringList{"--VERBOSE", "-s"} << true;
    QTest::newRow("-verbose has one dash too few") << QStringList{"-verbose"} << false;
}

void CommandLineTest::verbose()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, verbose);
    QCOMPARE(parseCommandLine(arguments).verbose, verbose);
}

// listenOutput counts outputs from 1 and stays 1 unless a valid "=N" is given. A bad value (0,
// negative, non-numeric or empty) turns listening off altogether; it does not fall back to output
// 1.
void CommandLineTest::listen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("listen");
    QTest::addColumn<int>("output");
    QTest::newRow("nothing") << QStringList{} << false << 1;
    QTest::newRow("-l") << QStringList{"-l"} << true << 1;
    QTest::newRow("--listen") << QStringList{"--listen"} << true << 1;
    QTest::newRow("--LISTEN") << QStringList{"--LISTEN"} << true << 1;
    QTest::newRow("-l=2") << QStringList{"-l=2"} << true << 2;
    QTest::newRow("--listen=3") << QStringList{"--listen=3"} << true << 3;
    QTest::newRow("-L=12") << QStringList{"-L=12"} << true << 12;
    QTest::newRow("-l=0 counts from 1: ignored") << QStringList{"-l=0"} << false << 1;
    QTest::newRow("-l=-1") << QStringList{"-l=-1"} << false << 1;
    QTest::newRow("-l=abc") << QStringList{"-l=abc"} << false << 1;
    QTest::newRow("-l= without a number") << QStringList{"-l="} << false << 1;
    QTest::newRow("-listen has one dash too few") << QStringList{"-listen"} << false << 1;
    // Trace: -l=4 turns listening on with output 4, then the bare --listen sets the output back to
    // 1, so both fields follow the last listen option.
    QTest::newRow("the last one wins") << QStringList{"-l=4", "--listen"} << true << 1;
    QTest::newRow("with -s and -f") << QStringList{"-s", "--listen=2", "-f=100"} << true << 2;
}

void CommandLineTest::listen()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, listen);
    QFETCH(int, output);
    const CommandLineOptions options = parseCommandLine(arguments);
    QCOMPARE(options.listen, listen);
    QCOMPARE(options.listenOutput, output);
    QVERIFY(options.files.isEmpty());
}

// Arguments without a leading dash become files in the order given, and the options between them
// are skipped. "C.M3K" keeps its case, and -s still takes effect.
void CommandLineTest::filesAreKeptInOrder()
{
    const CommandLineOptions options = parseCommandLine({"a.m3k", "-s", "b.mbr", "C.M3K"});
    QCOMPARE(options.files, (QStringList{"a.m3k", "b.mbr", "C.M3K"}));
    QVERIFY(options.start);
}

// Splitting on '\n' means the two leading empty strings show that the text starts with two
// newlines, and the trailing one that it ends with a newline. Comparing the whole list pins every
// column's padding as well.
void CommandLineTest::helpText()
{
    const QStringList lines = commandLineHelp().split(u'\n');
    const QStringList expected = {
        "",
        "",
        "Mero3K, 0.1:",
        "usage: mero3k [-options] [mymodel.m3k]",
        "",
        "Software tool for the simulation of 2D wave propagation and wave fields,",
        "based on the Functional Transformation Method.",
        "GUI based on Qt 6, 3D-Visualization based on OpenGL,",
        "hardware OpenGL-rendering strongly recommended.",
        "",
        "Command line options:",
        "-h    --help           : this help text",
        "-s    --start          : immediately start the simulation",
        "-max  --show_maximized : show window maximized",
        "-n    --show_normal    : show window in normal size",
        "-min  --show_minimized : show window minimized",
        "-full --fullscreen     : show model in fullscreen mode",
        "-f=X  --frames=X       : simulate X frames and stop program afterwards",
        "-l    --listen         : play the first output through the sound card while simulating",
        "-l=N  --listen=N       : play output N through the sound card while simulating",
        "      --verbose        : print the engine's diagnostics on standard error",
        "",
    };
    QCOMPARE(lines, expected);
}

// QTEST_MAIN supplies main(). The moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
