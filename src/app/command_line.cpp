#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>

std::optional<ManagerAddress> ParseManagerAddress(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) {
            return std::nullopt;
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    ManagerAddress address{std::string(host), std::nullopt};
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 ||
            value > 65535) {
            return std::nullopt;
        }
        address.port = static_cast<uint16_t>(value);
    }
    return address;
}

CommandLine ParseCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The operator's client of a network-rendering farm: it connects to the farm's network "
        "manager and shows and steers its render queue.\n"
        "Settings are kept in ovra-queue-manager.ini in the directory it is started from.");
    parser.addHelpOption();
    // under its own name: the application object's name is the one the settings rules know
    const QCommandLineOption version({"v", "version"}, "Displays version information.");
    parser.addOption(version);
    const QCommandLineOption manager(
        "manager",
        "Connect at start to the manager on HOST (a name or address), at PORT when given, "
        "else at the port of the settings file (1710 unless set).",
        "HOST[:PORT]");
    parser.addOption(manager);
    parser.process(app); // --help and unknown options end the program here
    if (parser.isSet(version)) {
        std::printf("ovra-queue-manager %s\n", qPrintable(QCoreApplication::applicationVersion()));
        std::exit(0);
    }

    CommandLine line;
    if (parser.isSet(manager)) {
        const QByteArray text = parser.value(manager).toUtf8();
        line.manager = ParseManagerAddress(std::string_view(text.constData(), text.size()));
        if (!line.manager) {
            std::fprintf(stderr,
                         "%s: --manager wants HOST or HOST:PORT (a port from 1 to 65535), "
                         "not \"%s\"\n",
                         qPrintable(QCoreApplication::applicationName()), text.constData());
            std::exit(1);
        }
    }
    return line;
}
