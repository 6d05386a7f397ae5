/*
 * Gets connections from URLs and checks the streams they hand out for local files, memory, data
 * appended to another file, and HTTP. The file tests write into a scratch directory, name the
 * result with FileURL or a hand-built URL, and drain the stream with ReadAll; the HTTP test
 * scripts its answer on an installed transport. Opening is put off until a stream is asked for, so
 * an unknown scheme throws from Create, while a missing or malformed source throws later, from
 * GetInputStream.
 */
#include "foundation/net/Connection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/PointerTestSupport.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ScriptedHttpTransport.h"

namespace {

// Appends whatever each Read delivers, so short reads are fine, and stops at the first 0, which
// marks the end of the stream.
std::string ReadAll(CInputStream& in)
{
    std::string out;
    char buffer[64];
    while (int32_t n = in.Read(buffer, sizeof buffer))
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// The name goes into the URL as it stands, so one that needs escaping must be passed already
// escaped.
CURL FileURL(const CScratchDirectory& dir, const std::string& name, const char* scheme = "file")
{
    return CURL(CString::FromAnsi((std::string(scheme) + "://" + dir.Of(name)).c_str()));
}

TEST(Connection, FactoryChoosesByLowerCaseScheme)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"file:///tmp/a.zm", "file"}, {u"/tmp/plain/a.zm", "file"}, {u"relative.zm", "file"},
        {u"http://h/a.zm", "http"},    {u"https://h/a.zm", "http"},  {u"rfile:///tmp/a.exe", "rfile"},
        {u"HTTP://h/a.zm", nullptr},   {u"File:///tmp/a", nullptr},  {u"mailto:a@b", nullptr},
        {u"memory://", nullptr},       {u"ftp://h/a", nullptr},
    };
    for (const auto& [text, kind] : cases) {
        CURL url{CString(text)};
        if (!kind) {
            EXPECT_THROW(CConnection::Create(url), CIOException) << url.GetURL().ToUtf8();
            continue;
        }
        std::unique_ptr<CConnection> connection = CConnection::CreateForURL(url);
        CConnection* c = connection.get();
        // A kind other than "file" or "http" falls through to the rfile check, so a new kind in
        // the table needs its own branch here.
        bool right = std::string(kind) == "file"   ? dynamic_cast<CFileConnection*>(c) != nullptr
                     : std::string(kind) == "http" ? dynamic_cast<CHTTPConnection*>(c) != nullptr
                                                   : dynamic_cast<CRFileConnection*>(c) != nullptr;
        EXPECT_TRUE(right) << url.GetURL().ToUtf8();
        EXPECT_TRUE(connection->GetURL().GetURL() == url.GetURL());
    }
}

TEST(Connection, FileStreamsAreHeldAndCanBeDetached)
{
    CScratchDirectory dir;
    dir.Write("a b.zm", "old contents that must go");
    // The URL holds %20 while the file on disk has a real space, so this passes only if the
    // connection unescapes the path.
    CURL url = CURL(CString::FromAnsi(("file://" + dir.Of("a%20b.zm")).c_str()));
    // Declared outside the block so that the detached stream is still there after the connection
    // is destroyed.
    std::unique_ptr<CInputStream> owned;
    {
        auto connection = CConnection::Create(url);
        EXPECT_EQ(connection->GetLocalPath().ToUtf8(), dir.Of("a b.zm"));
        COutputStream* out = connection->GetOutputStream();
        EXPECT_EQ(dir.Read("a b.zm"), "");  // truncated before the first write
        EXPECT_EQ(connection->GetOutputStream(), out);
        out->Write("payload", 7);
        out->Close();

        CInputStream* in = connection->GetInputStream();
        EXPECT_EQ(connection->GetInputStream(), in);
        // Detaching moves ownership of the very object handed out before to the caller; the
        // connection forgets it and opens another when asked again.
        owned = connection->DetachInputStream();
        EXPECT_EQ(owned.get(), in);
        EXPECT_NE(connection->GetInputStream(), nullptr);  // a fresh one after detaching
    }
    EXPECT_EQ(ReadAll(*owned), "payload");  // outlives its connection

    // Creating the connection succeeds although the file does not exist; the open is what fails.
    auto missing = CConnection::Create(FileURL(dir, "missing.zm"));
    EXPECT_THROW(missing->GetInputStream(), CIOException);
}

TEST(Connection, MemoryConnectionReadsBackWhatWasWritten)
{
    CMemoryConnection connection;
    EXPECT_EQ(connection.GetURL().GetURL().ToU16String(), u"memory://");
    EXPECT_EQ(connection.GetLocalPath().ToU16String(), u"memory://");
    connection.GetOutputStream()->Write("abc", 3);
    // The second write lands behind the first, so asking for the output stream again must not
    // reset the memory, unlike the truncation seen with a file.
    connection.GetOutputStream()->Write("def", 3);
    EXPECT_EQ(ReadAll(*connection.GetInputStream()), "abcdef");
    // A memory connection does not give its stream away, even after handing it out, so callers of
    // DetachInputStream must expect null.
    EXPECT_EQ(connection.DetachInputStream(), nullptr);
}

// Builds a file of prefix + payload + trailer (offset, four unused bytes,
// marker) the way a writer of appended data lays it out.
std::string AppendedFile(const std::string& prefix, const std::string& payload, uint32_t offset,
                         const char* marker = "ZEVROPRO")
{
    std::string file = prefix + payload;
    // Lowest byte first, whatever the machine's own order: an offset of 18 becomes 12 00 00 00 in
    // hex.
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((offset >> (8 * i)) & 0xFF);
    file += "\x01\x02\x03\x04";
    file.append(marker, 8);
    return file;
}

TEST(Connection, AppendedDataOpensAtItsOffset)
{
    CScratchDirectory dir;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // of ELF would become part of \x7F.
    const std::string prefix =
        "\x7F"
        "ELF program bytes";
    const std::string payload = "appended presentation";
    std::string file = AppendedFile(prefix, payload, static_cast<uint32_t>(prefix.size()));
    dir.Write("player", file);

    auto connection = CConnection::Create(FileURL(dir, "player", "rfile"));
    EXPECT_EQ(connection->GetLocalPath().ToUtf8(), dir.Of("player"));
    CInputStream* in = connection->GetInputStream();
    EXPECT_EQ(connection->GetInputStream(), in);
    // The stream runs to the end of the file, trailer included.
    EXPECT_EQ(ReadAll(*in), file.substr(prefix.size()));
    EXPECT_THROW(connection->GetOutputStream(), CIOException);

    // Empty data right before the trailer is still inside the file.
    dir.Write("empty", AppendedFile(prefix, "", static_cast<uint32_t>(prefix.size())));
    auto empty = CConnection::Create(FileURL(dir, "empty", "rfile"));
    // What remains is the trailer itself: 4 offset bytes, 4 unused and 8 of marker make 16. The
    // offset here equals the file size less 16, the highest one accepted.
    EXPECT_EQ(ReadAll(*empty->GetInputStream()).size(), 16u);
}

TEST(Connection, AppendedDataRefusesBadTrailers)
{
    CScratchDirectory dir;
    const std::string good = AppendedFile("prefix", "payload", 6);
    // The good file has 6 + 7 + 16 = 29 bytes, so its trailer starts at 13. Offset 14 is therefore
    // the first one refused. 0xFFFFFFF0 would be -16 as a signed 32-bit number and could slip
    // under an upper bound, and the lone marker is shorter than a whole trailer.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() - 1)},
        {"no marker", AppendedFile("prefix", "payload", 6, "ZEVROPRX")},
        {"offset at the trailer", AppendedFile("prefix", "payload", 14)},
        {"offset past the end", AppendedFile("prefix", "payload", 1000)},
        {"offset beyond 32-bit positions", AppendedFile("prefix", "payload", 0xFFFFFFF0u)},
        {"marker alone", "ZEVROPRO"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        dir.Write("bad", bytes);
        auto connection = CConnection::Create(FileURL(dir, "bad", "rfile"));
        EXPECT_THROW(connection->GetInputStream(), CIOException) << name;
        // Asking again does not hand out the refused file.
        EXPECT_THROW(connection->GetInputStream(), CIOException) << name;
    }
    auto missing = CConnection::Create(FileURL(dir, "missing", "rfile"));
    EXPECT_THROW(missing->GetInputStream(), CIOException);
}

TEST(Connection, HttpConnectionOpensThroughTheTransport)
{
    CScopedScriptedTransport transport;
    transport->answer.body = "remote bytes";
    // The expected local path has neither the host, the leading slash nor the #slide fragment.
    auto connection = CConnection::Create(CURL(CString(u"http://example.test/d/p.zm#slide")));
    EXPECT_EQ(connection->GetLocalPath().ToU16String(), u"d/p.zm");
    // Output over HTTP is answered with null, where an rfile connection throws, so callers have to
    // handle both.
    EXPECT_EQ(connection->GetOutputStream(), nullptr);
    EXPECT_TRUE(transport->requests.empty());  // nothing opens before it is asked for

    CInputStream* in = connection->GetInputStream();
    EXPECT_EQ(connection->GetInputStream(), in);
    EXPECT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(transport->requests[0].userAgent, "X");
    EXPECT_EQ(ReadAll(*in), "remote bytes");
    // Closing the connection closes the stream it holds but does not destroy it: the pointer stays
    // usable and reads report the end.
    connection->Close();
    char byte;
    EXPECT_EQ(in->Read(&byte, 1), 0);

    transport->answer.status = 404;
    auto missing = CConnection::Create(CURL(CString(u"http://example.test/missing.zm")));
    EXPECT_EQ(ThrownCode([&] { missing->GetInputStream(); }), kErrorGeneric);
    // A failed open leaves nothing behind: asking again asks the server again.
    EXPECT_EQ(ThrownCode([&] { missing->GetInputStream(); }), kErrorGeneric);
    // One request from the successful open plus one for each of the two failed attempts.
    EXPECT_EQ(transport->requests.size(), 3u);
}

}  // namespace
