/*
 * Turns the raw arguments into a CommandLine, or ends the process when they ask for text or hold a
 * mistake. ParseCommandLine declares the options through AddOptions, lets the parser sort the
 * arguments, and then answers in a fixed order: a parse error first, then help, then the version,
 * then the manager address. A caller that gets a value back therefore knows the input was
 * accepted. It relies on the application's name and version being set beforehand, since the error
 * lines and the version line print them.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's own options for a widgets program. They are declared here only so that they do not
// count as unknown: the application object, made after this, takes them off the command line.
struct QtOption {
    const char* name;
    const char* valueName; // null for a switch
    const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "NAME[:OPTIONS]", "The platform plugin (xcb, wayland, offscreen, ...)."},
    {"platformpluginpath", "PATH", "Where the platform plugins are looked for."},
    {"platformtheme", "NAME", "The platform theme."},
    {"plugin", "PLUGIN", "An additional plugin to load."},
    {"qwindowgeometry", "GEOMETRY", "The main window's geometry (WIDTHxHEIGHT+X+Y)."},
    {"geometry", "GEOMETRY", "The same as -qwindowgeometry, on X11."},
    {"qwindowtitle", "TITLE", "The main window's title."},
    {"title", "TITLE", "The same as -qwindowtitle, on X11."},
    {"qwindowicon", "ICON", "The main window's icon."},
    {"icon", "ICON", "The same as -qwindowicon, on X11."},
    {"display", "DISPLAY", "The X11 display to use."},
    {"session", "SESSION", "The session to restore."},
    {"style", "STYLE", "The widget style (Fusion, Windows, ...)."},
    {"stylesheet", "FILE", "A style sheet to apply."},
    {"qmljsdebugger", "OPTIONS", "Options of the QML debugger."},
    {"reverse", nullptr, "Lays the windows out from right to left."},
    {"widgetcount", nullptr, "Prints the number of widgets left at exit."},
    {"nograb", nullptr, "Never grabs the mouse or the keyboard (X11)."},
    {"dograb", nullptr, "Grabs the mouse and the keyboard even when debugging (X11)."},
    {"sync", nullptr, "Runs X11 synchronously, for debugging."},
    {"testability", nullptr, "Loads the testability plugin."},
};

// Marked noreturn because callers carry on as if the check had passed: after a failed parse
// nothing below the call may run.
[[noreturn]] void Fail(const QString& reason) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(reason));
    std::exit(1);
}

// Qt writes its placeholder for the program in the usage line when no application object
// exists yet; the line names the program as it was started instead.
QString HelpText(const QCommandLineParser& parser, const QString& program) {
    // The text's first line is Qt's usage line. What is kept starts at its newline, so a start as
    // ./queue gives "Usage: ./queue [options]" followed by the untouched rest; text without a
    // newline is replaced whole.
    QString text = parser.helpText();
    const qsizetype end = text.indexOf('\n');
    return "Usage: " + program + " [options]" + (end < 0 ? QString("\n") : text.mid(end));
}

// Ours, then Qt's, shown in the help only for --help-all.
void AddOptions(QCommandLineParser& parser, bool showQtOptions) {
    // Qt's options are single-dash words (-platform offscreen); ours read the same with one
    // dash or two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "The operator's client of a network-rendering farm: it connects to the farm's network "
        "manager and shows and steers its render queue.\n"
        "Settings are kept in ovra-queue-manager.ini in the directory it is started from.");
    parser.addOptions({
        {{"h", "help", "?"}, "Displays help on commandline options."},
        {"help-all", "Displays help including Qt specific options."},
        {{"v", "version"}, "Displays version information."},
        {"manager",
         "Connect at start to the manager on HOST (a name or address), at PORT when given, else "
         "at the port of the settings file (1710 unless set), as the name typed into the "
         "manager box would. An IPv6 address with a port is written [ADDRESS]:PORT.",
         "HOST[:PORT]"},
    });
    for (const QtOption& o : kQtOptions) {
        QCommandLineOption option(o.name, o.description);
        // With a value name the parser takes the following argument as the option's value. Without
        // one, "offscreen" in "-platform offscreen" would be left over as a positional argument.
        if (o.valueName != nullptr) {
            option.setValueName(o.valueName);
        }
        // Hidden options are still parsed; the flag changes the help text alone.
        if (!showQtOptions) {
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        }
        parser.addOption(option);
    }
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    AddOptions(parser, false);
    // parse() reports failure instead of ending the program, which leaves the wording and the exit
    // code to Fail. An unknown option is refused here even when --help stands beside it.
    if (!parser.parse(arguments)) {
        Fail(parser.errorText());
    }
    if (parser.isSet("help") || parser.isSet("help-all")) {
        // The first parser got Qt's options as hidden before it was known whether --help-all was
        // given, so the help is printed from a second one built with the right flag.
        QCommandLineParser shown;
        AddOptions(shown, parser.isSet("help-all"));
        // An empty argument list has no program name at index 0; the application's name stands in.
        const QString program = arguments.value(0, QCoreApplication::applicationName());
        std::fputs(qPrintable(HelpText(shown, program)), stdout);
        std::exit(0);
    }
    if (parser.isSet("version")) {
        std::printf("ovra-queue-manager %s\n", qPrintable(QCoreApplication::applicationVersion()));
        std::exit(0);
    }

    CommandLine line;
    if (parser.isSet("manager")) {
        const QByteArray text = parser.value("manager").trimmed().toUtf8();
        // The result is used as a check only. What goes on is the trimmed text, port included: "
        // farm1:1800 " is stored as "farm1:1800".
        if (!ParseManagerAddress(std::string_view(text.constData(), text.size()))) {
            Fail("--manager wants HOST or HOST:PORT (a port from 1 to 65535), not \"" +
                 QString::fromUtf8(text) + "\"");
        }
        line.manager = text.toStdString();
    }
    return line;
}
