// Seed corpora of the fuzz targets are made by tests: with ZM_WRITE_FUZZ_SEEDS
// set, a seed test writes them; otherwise it checks that the committed files are
// exactly what the test makes, and that no other file stands beside them.
// Folders inside a corpus (inputs a fuzz run found, kept as seeds) are not the
// test's: they are neither checked nor removed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzzseeds {

inline bool WritingSeeds()
{
    return std::getenv("ZM_WRITE_FUZZ_SEEDS") != nullptr;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Seeds: a map from file name to bytes (anything with begin() and end()).
template <class Seeds>
void CheckOrWriteCorpus(const std::filesystem::path& corpus, const Seeds& seeds)
{
    if (WritingSeeds()) {
        std::filesystem::create_directories(corpus);
        for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
            if (entry.is_regular_file())
                std::filesystem::remove(entry.path());
        }
    }
    for (const auto& [name, bytes] : seeds) {
        std::string content(bytes.begin(), bytes.end());
        if (WritingSeeds())
            WriteFile(corpus / name, content);
        EXPECT_EQ(ReadFile(corpus / name), content) << name << ": run with ZM_WRITE_FUZZ_SEEDS=1";
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, seeds.size()) << "a seed in " << corpus << " was not made here";
}

}  // namespace fuzzseeds
