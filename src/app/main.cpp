// ovra-queue-manager: the operator's client of a network-rendering farm.

#include "app/command_line.h"
#include "app/server_app.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv) {
    // Under a file-size limit a write past it would end the program (and leave its log cache
    // behind); ignored, the write fails with EFBIG like a write to a full disk, and the log
    // cache already copes with that.
    std::signal(SIGXFSZ, SIG_IGN);
    // The name in the error lines of the command line and the desktop's window class.
    QApplication::setApplicationName("ovra-queue-manager");
    QApplication::setApplicationVersion(OVRA_VERSION);
    QApplication::setDesktopFileName("ovra-queue-manager");
    // before the application object: --help and --version need no display
    const CommandLine line = ParseCommandLine(argc, argv);
    QApplication app(argc, argv);
    CServerApp theApp;
    // a logout, a kill or Ctrl+C in the terminal saves the settings as the window's close does
    theApp.EndOnSignals();
    if (!theApp.InitInstance(nullptr, line.manager)) {
        return 1;
    }
    return QApplication::exec();
}
