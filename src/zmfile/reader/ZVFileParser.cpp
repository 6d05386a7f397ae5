/*
 * Header and body are handled in two steps that share the member fields: ReadHeader takes the
 * records in one fixed order and stores their values, and Parse builds a body parser from those
 * values. ReadHeader therefore has to succeed first, on the same stream, since Parse neither
 * positions the stream nor checks the fields.
 */
#include "zmfile/reader/ZVFileParser.h"

#include <algorithm>
#include <string_view>

#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/ZVIdParsers.h"

namespace {

constexpr std::u16string_view kMagic = kMediaFileMagic;

}  // namespace

uint32_t ZVFileParser::ExpectRecord(CDataInputStream& stream, uint16_t tag)
{
    uint16_t found = 0;
    uint32_t length = 0;
    stream.Read(found).Read(length);
    // Counted before the tag is checked, so a misplaced record counts too. A header read in full
    // gives 4, or 5 with the extra record.
    ++m_HeaderRecords;
    if (found != tag)
        ZV_THROW(kErrorBadHeader, "a header record out of its place");
    return length;
}

bool ZVFileParser::ReadMagic(CDataInputStream& stream, uint32_t length)
{
    // The text ends at its first NUL. However long the record claims to be,
    // only the units needed for the comparison are kept.
    std::u16string text;
    bool ended = false;
    uint8_t chunk[512];
    for (uint32_t left = length / 2; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, std::size(chunk) / 2);
        // Reading goes on after the NUL, so that the rest of the text is not taken for the next
        // record's tag.
        stream.ReadExact(chunk, static_cast<int32_t>(2 * n));
        for (uint32_t i = 0; i < n && !ended; ++i) {
            auto unit = static_cast<char16_t>(chunk[2 * i] | chunk[2 * i + 1] << 8);
            ended = unit == 0;
            // One unit more than the magic may be kept, so a longer text that merely starts with
            // the magic still compares unequal.
            if (!ended && text.size() <= kMagic.size())
                text.push_back(unit);
        }
        left -= n;
    }
    return text == kMagic;
}

void ZVFileParser::ReadHeader(CDataInputStream& stream)
{
    m_HeaderRecords = 0;
    m_HeaderExtra = 0;
    uint32_t magicLength = ExpectRecord(stream, kTagMagic);
    if (!ReadMagic(stream, magicLength))
        ZV_THROW(kErrorBadHeader, "a magic text other than the media file's");
    // The values are always read as uint32, whatever length their records give.
    ExpectRecord(stream, kTagFlags);
    stream.Read(m_Flags);
    ExpectRecord(stream, kTagParserKind);
    stream.Read(m_ParserKind);
    ExpectRecord(stream, kTagRevision);
    stream.Read(m_Revision);
    if (m_Revision > kNewestRevision)
        ZV_THROW(kErrorNewerRevision, "a revision newer than this reader");
    if (m_Flags & kHeaderFlagExtraRecord) {
        ExpectRecord(stream, kTagHeaderExtra);
        stream.Read(m_HeaderExtra);
    }
}

int32_t ZVFileParser::Parse(CDataInputStream& stream, IParseCallback& callback)
{
    try {
        if (m_ParserKind == kParserKindNumericIds) {
            ZVNumericIdParser parser(stream, callback, m_Revision, m_HeaderRecords, m_HeaderExtra);
            parser.Parse();
        } else {
            ZVGuidIdParser parser(stream, callback, m_Revision, m_HeaderRecords, m_HeaderExtra);
            parser.Parse();
        }
        // Called inside the try, so a failure raised by OnComplete is followed by OnAbort as well.
        return callback.OnComplete();
    } catch (...) {
        callback.OnAbort();
        throw;
    }
}
