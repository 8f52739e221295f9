#include "server_app.h"

#include "main_frame.h"

CServerApp* CServerApp::instance_ = nullptr;

CServerApp::CServerApp() {
    instance_ = this;
}

CServerApp::~CServerApp() {
    delete frame_;
    instance_ = nullptr;
}

bool CServerApp::InitInstance(Prompter* prompter) {
    frame_ = new CMainFrame(prompter);
    if (!frame_->Create()) {
        delete frame_;
        frame_ = nullptr;
        return false;
    }
    frame_->ActivateFrame();
    return true;
}
