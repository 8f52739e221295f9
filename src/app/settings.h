#pragma once
// The settings file: what the main window reads while it is created and shown, and what
// SaveSettings writes back at exit. Plain functions over the profile layer, no widgets, so the
// rules (yes/no, atoi, the fixed-column rectangle, buffer cuts, the 16-bit port, the manager
// list) are tested directly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Each key is declared once with its section and the buffer it is read into.
struct SettingKey {
    const char* section;
    const char* key;
    size_t buffer;
};

namespace settings {
inline constexpr SettingKey kVersion{"Vantar", "Version", 0};
inline constexpr SettingKey kRect{"Defaults", "Rect", 80};
inline constexpr SettingKey kMinimize{"Defaults", "Minimize", 80};
inline constexpr SettingKey kMaximize{"Defaults", "Maximize", 80};
inline constexpr SettingKey kToolBar{"Defaults", "Tool Bar", 10};
inline constexpr SettingKey kStatusBar{"Defaults", "Status Bar", 10};
inline constexpr SettingKey kSplitBar{"Defaults", "Split Bar", 10};
inline constexpr SettingKey kTargetPosition{"Defaults", "Target Position", 10};
inline constexpr SettingKey kAutoConnect{"Defaults", "Auto Connect", 257};
inline constexpr SettingKey kAutoRefresh{"Defaults", "Auto Refresh", 257};
inline constexpr SettingKey kConfirmActivation{"Defaults", "Confirm Activation", 257};
inline constexpr SettingKey kConfirmDeletion{"Defaults", "Confirm Deletion", 257};
inline constexpr SettingKey kRefreshRate{"Defaults", "Refresh Rate", 257};
inline constexpr const char* kManagerSection = "Manager List";
inline constexpr size_t kManagerBuffer = 257;
inline constexpr int kMaxManagers = 64;
inline constexpr SettingKey kLastConnection{"Manager List", "Last Connection", 257};
inline constexpr SettingKey kManagerPort{"Connection", "Manager Port", 10};
} // namespace settings

// "on" when the value starts with ON or YES in any case, or is empty.
bool ProfileYes(std::string_view value);
// Like atoi: leading white space, an optional sign, the leading digits; 0 without digits.
int ProfileAtoi(std::string_view value);

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WindowRect&) const = default;
};
// "%04d %04d %04d %04d"
std::string FormatRect(const WindowRect& r);
// Numbers read at the fixed positions 0, 5, 10 and 15; a shorter text reads 0 there.
WindowRect ParseRect(std::string_view text);

// Manager names in the box's order: alphabetical without regard to case.
bool ManagerNameBefore(const std::string& a, const std::string& b);
void InsertManagerSorted(std::vector<std::string>& list, const std::string& name);

struct FrameSettings {
    // read before the window exists
    bool dropBefore = false;
    bool toolBar = true;
    bool statusBar = true;
    int splitWidth = 240;
    uint16_t managerPort = 1710;
    // read while the panes are built
    std::vector<std::string> managers; // sorted
    std::string lastConnection;
    bool autoConnect = true;
    bool autoRefresh = true;
    bool confirmActivation = true;
    bool confirmDeletion = true;
    int refreshRate = 1;
};

void ReadPreCreateSettings(const std::string& path, FrameSettings& s);
void ReadClientSettings(const std::string& path, FrameSettings& s);

struct StoredPlacement {
    bool present = false; // no "Rect": the system's default placement
    WindowRect rect;
    bool minimize = false;
    bool maximize = false;
};
StoredPlacement ReadPlacement(const std::string& path);

enum class ShowState { Normal, Maximized, Minimized, Other };

// What the main window is at exit, in the terms SaveSettings writes.
struct ExitState {
    ShowState show = ShowState::Normal;
    bool restoreToMaximized = false; // minimised from the maximised state
    WindowRect normal;
    bool toolBar = true;
    bool statusBar = true;
    int splitWidth = 240;
    bool dropBefore = false;
    bool autoConnect = true;
    bool autoRefresh = true;
    bool confirmActivation = true;
    bool confirmDeletion = true;
    int refreshRate = 1;
    std::vector<std::string> managers;
    std::string lastConnected;
    uint16_t managerPort = 1710;
};

void SaveSettings(const std::string& path, const ExitState& s);

// Working directory at start + "/" + the executable's base name without extension + ".ini".
std::string SettingsFilePath(const std::string& workingDirectory, const std::string& executable);
