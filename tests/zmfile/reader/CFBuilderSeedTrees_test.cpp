// Every ".zm" seed of the fuzz corpora is read into a tree and written out as
// text: how the read ended, every progress report, and every node with its
// properties, records and children. The text must equal the dump kept in
// seed_trees/ beside this test, which was made before the walker and the tree
// builder were reworked for speed, so any change in what a read reports shows
// here. ZM_WRITE_TREE_DUMPS=1 (re)writes the dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zmfile/CFBuilderSupport.h"

namespace {

namespace fs = std::filesystem;

// Keeps the reports in arrival order as " current/total", so the progress line of a dump pins
// their number and order as well as their values.
class CProgressLog : public ILoadProgress {
public:
    void OnParseProgress(int32_t current, int32_t total) override
    {
        text += " " + std::to_string(current) + "/" + std::to_string(total);
    }
    std::string text;
};

std::string Narrow(const CCFWideString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text.GetUnits()[i];
        if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
            out += static_cast<char>(unit);
        } else {
            // A backslash, the letter u, four hex digits and the terminator take seven bytes, and
            // a 16-bit unit needs no more than four digits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            out += escaped;
        }
    }
    return out;
}

// The type number leads, so a number 7 and a text "7" give different dumps although their scalar
// text is the same. Lists recurse, and their items carry type numbers of their own.
std::string ValueText(const CCFValueHolder& holder)
{
    if (holder.IsEmpty())
        return "empty";
    const CCFValue& value = holder.Get();
    std::string text = std::to_string(value.GetType()) + ":";
    if (value.GetType() == CCFValue::LIST) {
        CCFValueList list;
        value.GetList(list);
        text += "[";
        for (int32_t i = 0; i < list.GetSize(); ++i)
            text += (i ? ", " : "") + ValueText(list.At(i));
        return text + "]";
    }
    if (value.GetType() == CCFValue::GUID) {
        CGUID id;
        value.GetGuid(id);
        return text + Narrow(CCFWideString::FromString(id.ToString()));
    }
    // The list's index goes before the semicolon, so a change of index shows even when the strings
    // stay the same.
    if (value.GetType() == CCFValue::STRINGLIST) {
        CCFWideStringArray list;
        value.GetStringList(list);
        text += "[" + std::to_string(list.GetIndex()) + ";";
        for (int32_t i = 0; i < list.GetCount(); ++i)
            text += " \"" + Narrow(list.GetItem(i)) + "\"";
        return text + "]";
    }
    CCFWideString scalar;
    value.GetString(scalar);
    return text + "\"" + Narrow(scalar) + "\"";
}

// Walks depth first with its own stack instead of recursion, so a deeply nested seed cannot
// exhaust the call stack here.
std::string TreeText(const CCFNode& root)
{
    std::string text;
    std::vector<std::pair<const CCFNode*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        // The pair is copied, because a reference into the vector would dangle after pop_back.
        auto [node, depth] = pending.back();
        pending.pop_back();
        const std::string indent(static_cast<size_t>(2 * depth), ' ');
        text += indent + "node " + std::to_string(node->GetType()) + "\n";
        node->ForEachProperty([&](int32_t id, const CCFValueHolder& value) {
            text += indent + "  prop " + std::to_string(id) + " " + ValueText(value) + "\n";
        });
        for (int32_t i = 0; i < node->GetParamRecordCount(); ++i) {
            const CCFParamRecord& r = *node->GetParamRecord(i);
            // %g keeps six significant digits, so a smaller difference in a limit does not show in
            // the dump.
            char range[96];
            std::snprintf(range, sizeof range, " %g..%g anim %d subtype %d level %d ro %d", r.m_Min, r.m_Max,
                          r.m_Animatable, r.m_Subtype, r.m_PublishLevel, r.m_ReadOnly);
            text += indent + "  record \"" + Narrow(r.m_Name) + "\" \"" + Narrow(r.m_FormalName) + "\" \"" +
                    Narrow(r.m_Help) + "\" " + ValueText(r.m_Value) + range + "\n";
        }
        // Pushed last to first so that child 0 is popped next: a root with children A and B, where
        // A holds A1, prints as root, A, A1, B.
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            pending.emplace_back(node->GetChild(i), depth + 1);
    }
    return text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CFBuilderSeedTrees, EverySeedReadsAsItDidBefore)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ZM_TEST_SOURCE_DIR is not set";
    // Only the variable's presence counts, so setting it to 0 also writes the dumps.
    const bool writing = std::getenv("ZM_WRITE_TREE_DUMPS") != nullptr;
    const fs::path dumps = fs::path(root) / "tests" / "zmfile" / "reader" / "seed_trees";
    int32_t seeds = 0;
    for (const char* corpus : {"media_file_read", "zmfile_parse"}) {
        const fs::path folder = fs::path(root) / "fuzz" / "corpus" / corpus;
        // The order of this walk is unspecified, which does no harm because each seed is compared
        // with a dump of its own.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            const std::string bytesText = ReadText(entry.path());
            const std::vector<uint8_t> bytes(bytesText.begin(), bytesText.end());
            CProgressLog progress;
            buildertest::CBuildResult result = buildertest::BuildTree(bytes, &progress);
            std::string text = "outcome " + result.outcome + "\nprogress" + progress.text + "\n";
            if (result.root)
                text += TreeText(*result.root);
            // Subfolders are folded into one flat name: a/b.zm in zmfile_parse is kept as
            // zmfile_parse~a~b.zm.txt.
            std::string name = fs::relative(entry.path(), folder).string();
            for (char& c : name)
                c = c == '/' ? '~' : c;
            const fs::path dump = dumps / (std::string(corpus) + "~" + name + ".txt");
            if (writing) {
                fs::create_directories(dumps);
                // The unnamed stream is closed at the end of this statement, so the text is on
                // file before the comparison below reads it back.
                std::ofstream(dump, std::ios::binary) << text;
            }
            // A missing dump ends the test at once, while a differing one is reported and the
            // remaining seeds are still compared.
            ASSERT_TRUE(fs::exists(dump)) << dump << ": run with ZM_WRITE_TREE_DUMPS=1";
            EXPECT_EQ(ReadText(dump), text) << entry.path();
            ++seeds;
        }
    }
    // Without this, empty corpus folders would pass with nothing compared.
    EXPECT_GT(seeds, 0);
}

}  // namespace
