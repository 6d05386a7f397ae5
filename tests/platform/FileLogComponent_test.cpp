#include "platform/FileLogComponent.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FileLogComponent, WritesToTheFileNamedByZM_LOG)
{
    auto path = std::filesystem::temp_directory_path() / ("zm_log_test_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(path);
    setenv("ZM_LOG", path.c_str(), 1);
    SetLogComponentFactory(&CreateFileLogComponent);
    CreateLogInterface();
    ZV_LOG(LOG_PLAYER, u"PLAYER: opened %s (%ld)", u"caf\u00e9.zm", 3L);
    ReleaseLogInterface();
    std::string text = ReadAll(path);
    EXPECT_NE(text.find("PLAYER: opened caf\xC3\xA9.zm (3)"), std::string::npos) << text;
    EXPECT_NE(text.find("[0020]"), std::string::npos) << text;
    std::filesystem::remove(path);

    unsetenv("ZM_LOG");
    CreateLogInterface();
    EXPECT_FALSE(IsLogAvailable());
    ZV_LOG(LOG_PLAYER, u"PLAYER: nothing");
    EXPECT_FALSE(std::filesystem::exists(path));
    SetLogComponentFactory(nullptr);
}

}  // namespace
