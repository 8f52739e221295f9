#pragma once
// CServerApp: the application object. It creates the main window at start and owns it for
// the run; everything else hangs off the main window.

#include "app/command_line.h"

#include <optional>

class CMainFrame;
class Prompter;

class CServerApp {
  public:
    // Made right after the QApplication: puts numbers and times back to the "C" locale.
    CServerApp();
    ~CServerApp();
    CServerApp(const CServerApp&) = delete;
    CServerApp& operator=(const CServerApp&) = delete;

    // Creates and shows the main window, connecting at start to `manager` when one is given;
    // false ends the program.
    bool InitInstance(Prompter* prompter = nullptr,
                      const std::optional<ManagerAddress>& manager = std::nullopt);
    CMainFrame* MainFrame() { return frame_; }
    static CServerApp* Instance() { return instance_; }

  private:
    CMainFrame* frame_ = nullptr;
    static CServerApp* instance_;
};
