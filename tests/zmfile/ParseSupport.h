// Runs the media-file reader over builder-made bytes and sums up how it ended.
#pragma once

#include <string>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/bytes/DataStream.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/RecordingCallback.h"
#include "zmfile/reader/ZVFileParser.h"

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
    return OutcomeOf([&] {
        parser.ReadHeader(stream);
        parser.Parse(stream, callback);
    });
}
