#pragma once
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder before the settings object
// or the default settings store is first used, so the window tests never touch the user's
// own settings. The folder is removed when the program ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& MainWindowTestHome()
{
    // A plain array outlives every static destructor, so the exit handler can still read it.
    static char folder[] = "/tmp/qf_mainwin_home_XXXXXX";
    static const std::string home = [] {
        if (mkdtemp(folder) == nullptr)
            return std::string();
        const std::string path = folder;
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return path;
    }();
    return home;
}
