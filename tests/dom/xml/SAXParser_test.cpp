/*
 * Feeds byte strings to CSAXParser and checks the calls it makes on its handler, flattened into
 * one log string so that their order is tested along with their content. Most tests go through
 * Read, which parses the same bytes twice, whole and byte by byte, and expects equal logs before
 * handing one back for comparison. The stream failure test calls the parser directly, because it
 * needs a stream that throws partway.
 */
#include "dom/xml/SAXParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/StreamDoubles.h"
#include "foundation/bytes/MemoryIOStream.h"

namespace {

// Every call the reader makes, as one line of text.
class CRecordingHandler : public ISAXHandler {
public:
    void StartElement(const CString& name, const std::vector<CString>& attributes) override
    {
        // Names and values come in one flat list, a name and then its value, so x='1' y="2" is
        // logged as " x 1 y 2".
        log += u"<" + name.ToU16String();
        for (const CString& item : attributes)
            log += u" " + item.ToU16String();
        log += u">";
    }
    void EndElement(const CString& name) override { log += u"</" + name.ToU16String() + u">"; }
    // The brackets show where one call stops and the next starts; Read takes the seams out again,
    // since they depend on how the bytes arrived.
    void Characters(const CString& text) override { log += u"[" + text.ToU16String() + u"]"; }
    void XmlDeclaration(const CString& version, const CString&, int32_t) override
    {
        log += u"decl " + version.ToU16String() + u";";
    }
    void StartDoctype(const CString& name, const CString&, const CString&, bool) override
    {
        log += u"doctype " + name.ToU16String() + u";";
    }
    void Error(const CString& message, int32_t line) override
    {
        log += u"error " + message.ToU16String() + u" " + std::u16string(CString::Formatted(u"%ld", line).GetText());
    }
    void EndDocument() override { log += u"end"; }

    std::u16string log;
};

// A stream that gives its bytes and then fails.
class CBreakingInputStream : public CInputStream {
public:
    explicit CBreakingInputStream(std::string bytes) : m_Bytes(std::move(bytes)) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // Throws only when the bytes are used up, so the parser has been given the whole content
        // before the failure and never sees an ordinary end of stream.
        ThrowIOExceptionIf(m_Bytes.empty());
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), m_Bytes.size()));
        std::memcpy(buffer, m_Bytes.data(), static_cast<size_t>(n));
        m_Bytes.erase(0, static_cast<size_t>(n));
        return n;
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

private:
    std::string m_Bytes;
};

// Read whole, and one byte per read (every character split across reads).
std::u16string Read(const std::string& bytes)
{
    CMemoryIOStream memory;
    memory.GetOutputStream()->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    CRecordingHandler whole;
    CSAXParser(whole).Parse(*memory.GetInputStream());

    CMemoryIOStream again;
    again.GetOutputStream()->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    CTrickleInputStream trickle(again.GetInputStream());
    CRecordingHandler bytewise;
    CSAXParser(bytewise).Parse(trickle);
    // Character data may arrive in other pieces; the rest is the same.
    auto joined = [](std::u16string log) {
        // "[ab][c]" loses its "][" and becomes "[abc]". Text that itself holds "][" would be
        // shortened as well, so expected logs cannot contain that pair.
        for (size_t at; (at = log.find(u"][")) != std::u16string::npos;)
            log.erase(at, 2);
        return log;
    };
    EXPECT_EQ(joined(whole.log), joined(bytewise.log));
    return joined(whole.log);
}

TEST(SAXParser, ReportsWhatTheDocumentHolds)
{
    const struct {
        std::string bytes;
        std::u16string log;
    } rows[] = {
        {"", u"end"},
        {"<a>", u"<a>end"},  // cut short inside an element: taken as it stands
        {"<a x='1' y=\"2\">t</a>", u"<a x 1 y 2>[t]</a>end"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", u"decl 1.0;doctype a;<a></a>end"},
        // Comments and instructions give nothing; a CDATA section its content only.
        {"<a><!-- c --><?pi x?><![CDATA[<&>]]></a>", u"<a>[<&>]</a>end"},
        {"<a>\xc3\xa9\xe2\x82\xac</a>", u"<a>[\u00e9\u20ac]</a>end"},
        {"<a></b>", u"<a>error mismatched tag 1"},
        {"<a/><b/>", u"<a></a>error junk after document element 1"},
        {"<a", u"error unclosed token 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        // A log with an error has no "end" after it. Input that stops between tags, as "<a>" does,
        // still ends normally, while "<a" stops inside a tag and is an error.
        EXPECT_EQ(Read(row.bytes), row.log);
    }
}

TEST(SAXParser, AFaultDeepInALongDocumentIsReportedOnceWithItsLine)
{
    std::string document = "<list>\n";
    for (int i = 0; i < 38; ++i)
        document += "  <item>" + std::string(100, 'x') + "</item>\n";
    document += "  <item></wrong>\n</list>\n";
    // Keeps the fault behind several chunks of input, so the line number has to be carried from
    // one chunk to the next.
    ASSERT_GT(document.size(), 3u * CSAXParser::kChunkBytes);
    const std::u16string log = Read(document);
    const std::u16string error = u"error mismatched tag 40";
    // The sizes are unsigned: with a shorter log the subtraction below would wrap round.
    ASSERT_GT(log.size(), error.size());
    EXPECT_EQ(log.substr(log.size() - error.size()), error);  // last, and nothing after it
    // The first "error" found is also the final entry, so there is exactly one.
    EXPECT_EQ(log.find(u"error"), log.size() - error.size());
    EXPECT_EQ(log.find(u"<item>[" + std::u16string(100, u'x') + u"]</item>"), log.find(u"<item>"));
}

TEST(SAXParser, ReadsUtf16WithAByteOrderMark)
{
    const std::u16string text = u"<\u540d x='\u00e9'>\U0001F600</\u540d>";
    std::string bytes = "\xff\xfe";
    for (char16_t c : text) {
        // Low byte first, to match the FF FE mark: U+540D becomes 0D 54. The character above
        // U+FFFF is two units here, so the bytewise parse splits it over four reads.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(Read(bytes), u"<\u540d x \u00e9>[\U0001F600]</\u540d>end");
}

TEST(SAXParser, AStreamFailureLeavesTheParse)
{
    CRecordingHandler handler;
    CBreakingInputStream breaking("<a><b>");
    EXPECT_THROW(CSAXParser(handler).Parse(breaking), CIOException);
    // What was read before the failure has been reported, and the exception adds neither "error"
    // nor "end".
    EXPECT_EQ(handler.log, u"<a><b>");
}

}  // namespace
