#pragma once
// CServerApp: the application object. It creates the main window at start and owns it for
// the run; everything else hangs off the main window.

class CMainFrame;
class Prompter;

class CServerApp {
  public:
    // Made right after the QApplication: puts numbers and times back to the "C" locale.
    CServerApp();
    ~CServerApp();
    CServerApp(const CServerApp&) = delete;
    CServerApp& operator=(const CServerApp&) = delete;

    // Creates and shows the main window; false ends the program.
    bool InitInstance(Prompter* prompter = nullptr);
    CMainFrame* MainFrame() { return frame_; }
    static CServerApp* Instance() { return instance_; }

  private:
    CMainFrame* frame_ = nullptr;
    static CServerApp* instance_;
};
