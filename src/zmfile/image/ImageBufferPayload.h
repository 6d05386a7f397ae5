// The image buffer payload (kind 16). From revision 2: record 8002 with the
// form, then either the exact form (8100, 8101 width and height, 8102 the
// zlib-compressed RGBA pixels, 8103 compression type, 8104 quality, 8105
// size; in any order, other records skipped) or the encoded form (8200, then
// 8201 with an encoded image block of at least 64 bytes). Below revision 2 a
// uint16 marker follows the header: 0 and the pixels as in 8102, or anything
// else and nothing (an empty image).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/DataStream.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/reader/RecordInput.h"

constexpr int32_t kImagePayloadRevision = 2;

// Reads the payload of length bytes. Exact pixels arrive as 4 bytes per pixel
// with the lossless flag set; an encoded block is kept as read, with the
// encoded size, for decoding when pixels are wanted. Raises CZVExceptionClass
// (generic failure) for a misplaced or missing record, an unknown form, pixels
// before a positive shape, a raw size other than width x height x 4 or beyond
// the image cap, a size that does not fit in the payload, and pixels that do
// not uncompress, and pixels or a record's data cut short by the end of the
// file; kErrorImageBlockTag for an encoded block below 64 bytes; CIOException
// when the payload ends inside a record's header or fixed fields.
std::unique_ptr<CCFImageBufferNode> ImageBufferParser(CRecordInput& in, int32_t length);
// Writes the form the node's lossless flag picks: exact (any pixel format is
// stored as RGBA) or an encoded block made with the node's compression type
// and quality; a node that already holds an encoded block keeps it as it is.
// Nothing is written when it fails: Zevro::CCanonicalException for a node
// without pixels or block or, for the encoded form, a compression type other
// than 0 or 1; the image compressor's errors.
void ImageBufferWriter(const CCFImageBufferNode& node, CDataOutputStream& out);
