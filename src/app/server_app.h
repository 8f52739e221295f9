#pragma once
// CServerApp: the application object. It creates the main window at start and owns it for
// the run; everything else hangs off the main window.

#include <memory>
#include <optional>
#include <string>

class CMainFrame;
class Prompter;
class QSocketNotifier;

class CServerApp {
  public:
    // Made right after the QApplication: puts numbers and times back to the "C" locale.
    CServerApp();
    // Gives the end signals back their previous handling.
    ~CServerApp();
    CServerApp(const CServerApp&) = delete;
    CServerApp& operator=(const CServerApp&) = delete;

    // Creates and shows the main window; a `manager` given goes into the manager box, as typed,
    // and is connected to at start. false ends the program.
    bool InitInstance(Prompter* prompter = nullptr,
                      const std::optional<std::string>& manager = std::nullopt);
    CMainFrame* MainFrame() { return frame_; }

    // From now on SIGTERM, SIGINT and SIGHUP end the program as closing the main window does:
    // the settings are written, the log cache removed and the connection closed, and the event
    // loop returns 0. A second one of them while that is under way ends the program at once,
    // with the exit status 128 + its number, for a program that does not get round to closing.
    // One application object at a time does this. false when the signals cannot be watched;
    // they then keep what they did.
    bool EndOnSignals();

  private:
    // On the user-interface thread, once a signal has arrived.
    void OnEndSignal();
    // Answers a box or menu that waits first, so that the command it is in unwinds before the
    // window goes; then closes the window.
    void CloseMainWindow();

    CMainFrame* frame_ = nullptr;
    std::unique_ptr<QSocketNotifier> endSignals_;
};
