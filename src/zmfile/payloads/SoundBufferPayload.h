// The sound buffer payload: after the buffer header (kind 32), record 8000
// with the storage format, then for a stored file (format 3) 14300 and the
// file's bytes, zlib-compressed (14302: size, compressed size, data) or as
// they are (14301: size, data). The reader also takes raw samples (format 1:
// 14100, 14102 channels, 14103 rate, 14104 bits, 14105, 14101 compressed
// samples) and stores them as a RIFF WAVE file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/reader/RecordInput.h"

// Raises CZVExceptionClass (generic failure) for a wrong kind, a revision
// above 1, a missing or misplaced record, storage format 2 or an unknown one,
// a size that does not fit in the payload (or that its compressed data could
// never give), and compressed data that is cut short or does not
// uncompress; CIOException when the payload ends elsewhere.
std::unique_ptr<CCFSoundBufferNode> SoundBufferParser(CRecordInput& in, int32_t length);
// Stores the node's bytes compressed when that makes them smaller.
void SoundBufferWriter(const CCFSoundBufferNode& node, CDataOutputStream& out);

// A RIFF WAVE file (44-byte header, PCM) around sample bytes.
std::vector<uint8_t> BuildWaveFile(int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                                   const std::vector<uint8_t>& samples);
