#pragma once
// CServerApp: the application object. It creates the main window at start and owns it for
// the run; everything else hangs off the main window.

#include <optional>
#include <string>

class CMainFrame;
class Prompter;

class CServerApp {
  public:
    // Made right after the QApplication: puts numbers and times back to the "C" locale.
    CServerApp();
    ~CServerApp();
    CServerApp(const CServerApp&) = delete;
    CServerApp& operator=(const CServerApp&) = delete;

    // Creates and shows the main window; a `manager` given goes into the manager box, as typed,
    // and is connected to at start. false ends the program.
    bool InitInstance(Prompter* prompter = nullptr,
                      const std::optional<std::string>& manager = std::nullopt);
    CMainFrame* MainFrame() { return frame_; }

  private:
    CMainFrame* frame_ = nullptr;
};
