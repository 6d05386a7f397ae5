/*
 * Finds the fonts folder from the environment and lists or counts the plain files in it.
 */
#include "media/fonts/FontsFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

CString GetFontsFolder()
{
    // A variable that is set but empty counts as unset. This folder is used as given, without
    // "/fonts" added.
    if (const char* folder = std::getenv("ZM_FONTS_DIR"); folder && *folder)
        return CString::FromAnsi(folder);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return CString::FromAnsi((std::string(data) + "/fonts").c_str());
    const char* home = std::getenv("HOME");
    return CString::FromAnsi((std::string(home ? home : "") + "/.local/share/fonts").c_str());
}

std::vector<CString> ListFontFiles()
{
    const std::string folder = GetFontsFolder().ToUtf8();
    std::vector<std::string> names;
    // With error codes nothing is thrown for a folder that is missing or unreadable: the list is
    // empty, or ends at the entry that failed.
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        if (entries->is_regular_file(typeError))
            names.push_back(entries->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<CString> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(CString::FromAnsi((folder + "/" + name).c_str()));
    return paths;
}

int32_t CountFontFiles()
{
    // Counts through the same filter as the list, so the two agree while the folder is unchanged.
    return static_cast<int32_t>(ListFontFiles().size());
}
