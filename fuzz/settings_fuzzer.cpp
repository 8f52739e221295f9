// The input is the settings file. Every key is read as the program reads it at start and in
// the report command, then the program's own writes go over the same file (each one parses it
// again to find its section and key) and the result is read once more.

#include "platform/profile.h"
#include "scratch_dir.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir dir(false);
    const std::string path = dir.File("ovra.ini");
    if (!WriteFile(path, {data, size})) {
        return 0;
    }
    const Settings s = ReadAllSettings(path);
    ReadReportSettings(path);
    GetPrivateProfileString("Defaults", "Rect", "", 0, path);
    GetPrivateProfileString("Defaults", "Rect", "x", 1, path);
    SaveSettings(path, s);
    SaveReportSettings(path, s.report);
    ReadAllSettings(path);
    return 0;
}
