// Runs the media-file reader over builder-made bytes and sums up how it ended.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/DataStream.h"
#include "foundation/StreamDoubles.h"
#include "zmfile/CanonicalException.h"
#include "zmfile/RecordingCallback.h"
#include "zmfile/ZVFileParser.h"

// How a parse ended: "ok", "io" (CIOException), "canonical", or the code of a
// CZVExceptionClass in hexadecimal ("0x80004005").
inline std::string ParseOutcome(const std::vector<uint8_t>& bytes, CRecordingCallback& callback, bool trickle = false,
                                ZVFileParser* parserOut = nullptr)
{
    CBytesSource source(bytes);
    CTrickleInputStream slow(&source.stream);
    CDataInputStream stream(trickle ? static_cast<CInputStream*>(&slow) : &source.stream);
    ZVFileParser local;
    ZVFileParser& parser = parserOut ? *parserOut : local;
    try {
        parser.ReadHeader(stream);
        parser.Parse(stream, callback);
        return "ok";
    } catch (const CIOException&) {
        return "io";
    } catch (const Zevro::CCanonicalException&) {
        return "canonical";
    } catch (const CZVExceptionClass& e) {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", e.GetCode());
        return text;
    }
}
