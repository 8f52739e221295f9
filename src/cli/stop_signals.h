#pragma once
// SIGINT and SIGTERM end a command cleanly: the handler only notes the signal; a wait on the
// manager gives up at its next turn, a pause between polls ends at once, and the command returns
// through the code that closes the session and removes the log cache.

namespace cli {

class StopSignals {
  public:
    // Installs the handlers (without SA_RESTART, so a blocked call returns) for the run.
    static void Install();
    static bool Requested();
    // A stop asked for by the program itself: standard output went away (a closed pipe).
    static void Request();
    // Sleeps `seconds`, or less when a stop is asked for meanwhile. false when it was.
    static bool Pause(double seconds);
};

} // namespace cli
