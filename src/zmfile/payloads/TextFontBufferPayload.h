// The text and font buffer payloads, both read to the payload's length.
//
// Text (kind 8): the buffer header alone; a picture of rendered text is never
// stored, so any records after the header are skipped.
// Font (kind 1024): 16000 face name (UTF-16LE), 16003 style flags, 16002 the
// font file's size, 16001 the file zlib-compressed; in any order, other
// records skipped.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"
#include "zmfile/reader/RecordInput.h"

// An empty node. Raises CZVExceptionClass (generic failure) when a record
// runs past the payload or its data is cut short.
std::unique_ptr<CCFTextBufferNode> TextBufferParser(CRecordInput& in, int32_t length);
void TextBufferWriter(const CCFTextBufferNode& node, CDataOutputStream& out);

// Raises CZVExceptionClass (generic failure) when a record runs past the
// payload or its data is cut short, the size is missing or 0, the data is
// missing, or it does not uncompress to the size.
std::unique_ptr<CCFFontBufferNode> FontBufferParser(CRecordInput& in, int32_t length);
// Raises CZVExceptionClass (generic failure) for a node without font data,
// which no reader would take back.
void FontBufferWriter(const CCFFontBufferNode& node, CDataOutputStream& out);
