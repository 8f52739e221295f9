// ovra-queue-manager: the operator's client of a network-rendering farm.

#include "app/command_line.h"
#include "app/server_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("server");
    QApplication::setApplicationVersion(OVRA_VERSION);
    CServerApp theApp;
    const CommandLine line = ParseCommandLine(app);
    if (!theApp.InitInstance(nullptr, line.manager)) {
        return 1;
    }
    return QApplication::exec();
}
