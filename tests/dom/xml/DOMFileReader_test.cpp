#include "dom/xml/DOMFileReader.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/ScratchDirectory.h"
#include "foundation/ScriptedHttpTransport.h"
#include "foundation/net/OriginPolicy.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(CInputStream& stream)
{
    std::string bytes;
    char buffer[256];
    for (int32_t count; (count = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(count));
    return bytes;
}

// What a load of the address gives: the bytes read, "" when it was refused
// or failed.
std::string LoadBeside(const COriginPolicy& policy, const CString& presentation, const char16_t* address)
{
    const CURL resolved = CURL::CreateRelative(CURL(presentation, CString()).GetURL(), CString(address));
    std::optional<CAllowedAddress> allowed = policy.AllowDocumentRead(resolved);
    if (!allowed)
        return std::string();
    CDOMFileReader reader(std::move(*allowed));
    reader.Load();
    return ReadAll(*reader.GetStream());
}

// A document of a presentation from the network: bytes that came from
// another origin, however the transfer got there, are never read.
TEST(DOMFileReader, ADocumentFromTheNetworkIsReadOnlyWhenItCameFromItsOrigin)
{
    const CString presentation(u"http://a.example/shows/p.zm");
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(presentation);
    CScopedScriptedTransport transport;
    transport->answer.body = "<s>SECRET-OF-B</s>";
    const struct {
        const char* redirectedTo;
        const char* read;
    } rows[] = {
        {"", "<s>SECRET-OF-B</s>"},
        {"http://a.example/elsewhere/doc.xml", "<s>SECRET-OF-B</s>"},
        {"http://b.example/secret.xml", ""},
        {"http://localhost/secret.xml", ""},
    };
    for (const auto& row : rows) {
        transport->answer.redirectedTo = row.redirectedTo;
        EXPECT_EQ(LoadBeside(*policy, presentation, u"doc.xml"), row.read) << row.redirectedTo;
        EXPECT_TRUE(transport->requests.back().keepWithinOrigin);
    }
}

// Renames an entry over another in one step, as an attacker racing the
// loads would.
void Replace(const fs::path& with, const fs::path& entry)
{
    ::rename(with.c_str(), entry.c_str());
}

// A link swapped in for a file beside the presentation, and the folder
// itself swapped for a link to another, again and again while documents
// load: every load reads the file beside it or nothing, never the secret.
TEST(DOMFileReader, ALinkSwappedWhileLoadingNeverLeadsOutOfTheFolder)
{
    CScratchDirectory scratch;
    const fs::path show = scratch.Path() / "show";
    const fs::path secrets = scratch.Path() / "private";
    fs::create_directories(show);
    fs::create_directories(secrets);
    scratch.Write("show/p.zm", "");
    scratch.Write("show/doc.xml", "<ok/>");
    scratch.Write("private/doc.xml", "<secret/>");
    scratch.Write("private/p.zm", "");
    const CString presentation = scratch.TextOf("show/p.zm");
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(presentation);
    ASSERT_EQ(LoadBeside(*policy, presentation, u"doc.xml"), "<ok/>");

    enum class ESwap { kEntry, kFolder };
    for (ESwap swap : {ESwap::kEntry, ESwap::kFolder}) {
        SCOPED_TRACE(swap == ESwap::kEntry ? "the entry swapped" : "the folder swapped");
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const fs::path moved = scratch.Path() / "show-moved";
            while (!stop.load()) {
                if (swap == ESwap::kEntry) {
                    fs::create_symlink(secrets / "doc.xml", show / ".link");
                    Replace(show / ".link", show / "doc.xml");
                    scratch.Write("show/.file", "<ok/>");
                    Replace(show / ".file", show / "doc.xml");
                } else {
                    Replace(show, moved);
                    fs::create_symlink(secrets, show);
                    fs::remove(show);
                    Replace(moved, show);
                }
            }
        });
        int32_t outside = 0;
        for (int32_t load = 0; load < 1500; ++load) {
            const std::string bytes = LoadBeside(*policy, presentation, u"doc.xml");
            outside += bytes.empty() || bytes == "<ok/>" ? 0 : 1;
        }
        stop.store(true);
        swapper.join();
        EXPECT_EQ(outside, 0);
        // Beside the presentation, with nothing racing, the file loads.
        ASSERT_TRUE(fs::is_directory(show) && !fs::is_symlink(show));
        EXPECT_EQ(LoadBeside(*policy, presentation, u"doc.xml"), "<ok/>");
    }
}

// Nothing open, nothing read: the load fails as a missing file's does.
TEST(DOMFileReader, ALocalAddressWithoutAnOpenFileFails)
{
    CScratchDirectory scratch;
    scratch.Write("doc.xml", "<ok/>");
    CDOMFileReader reader(CAllowedAddress{FileURLForPath(scratch.Of("doc.xml")), false, {}});
    reader.Load();
    EXPECT_EQ(ReadAll(*reader.GetStream()), "");
}

}  // namespace
