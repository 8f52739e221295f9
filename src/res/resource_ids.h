#pragma once
// Command, control, timer and string numbers. They are fixed: other parts of the program,
// the settings and the operators' habits (accelerators, tool tips) rely on them.

namespace ids {
// commands
inline constexpr int kConnect = 32771;
inline constexpr int kDelete = 32772;
inline constexpr int kProperties = 32774;
inline constexpr int kDeactivate = 32775; // also "Activate/Deactivate" in the menu
inline constexpr int kToolBar = 32776;
inline constexpr int kManagerBox = 32777;
inline constexpr int kActivityMonitor = 32778;
inline constexpr int kRefresh = 32779;
inline constexpr int kExpandAll = 32780;
inline constexpr int kCollapseAll = 32781;
inline constexpr int kActivate = 32782;
inline constexpr int kPreferences = 32783;
inline constexpr int kDeleteQueue = 32784;
inline constexpr int kReport = 32785;
// beyond the program's first commands: every failed server of the selected jobs back to work
inline constexpr int kRetryFailed = 32790;
inline constexpr int kSplit = 57653;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kStatusBar = 59393;
inline constexpr int kClockPane = 57638;

// private commands the main window posts to itself
inline constexpr int kFocusManagerBox = 6024;
inline constexpr int kAutoConnect = 6025;

// windows
inline constexpr int kToolBarWindow = 5000;
inline constexpr int kToolBarSlot0 = 5001;
inline constexpr int kProgressBar = 5555;
inline constexpr int kFirstPane = 59648;

// timers
inline constexpr int kClockTimer = 2;
inline constexpr int kMonitorTimer = 3;
inline constexpr int kDragScrollTimer = 4;
inline constexpr int kAutoRefreshTimer = 7;
// the live updates: the progress of the jobs in view, the logs of failed servers in view
inline constexpr int kProgressTimer = 8;
// the next attempt to reconnect to a manager whose connection was lost
inline constexpr int kReconnectTimer = 9;
} // namespace ids

// The command strings: status-bar prompt, then after "\n" the tool tip.
const char* CommandString(int id);
