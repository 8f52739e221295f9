#include "server_app.h"

#include "main_frame.h"

#include <clocale>

CServerApp::CServerApp() {
    // The application object has set the C library's locale from the environment. The
    // program's printf-style formats (the manager version, ratios, a report's aspect ratios)
    // and the clock's AM/PM are fixed texts that spreadsheets and operators read the same
    // everywhere: numbers and times stay in the "C" locale. Long dates follow the user's
    // locale through QLocale where they are meant to.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}

CServerApp::~CServerApp() {
    delete frame_;
}

bool CServerApp::InitInstance(Prompter* prompter, const std::optional<std::string>& manager) {
    frame_ = new CMainFrame(prompter);
    if (manager) {
        // the port, if any, stays with the name, as when it is typed into the box
        frame_->ConnectAtStart(*manager);
    }
    if (!frame_->Create()) {
        delete frame_;
        frame_ = nullptr;
        return false;
    }
    frame_->ActivateFrame();
    return true;
}
