#include "zmfile/image/ImageBlockHeader.h"

#include "foundation/bytes/BufferStream.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/reader/ReadByteBlock.h"

void ReadImageBlockHeader(CDataInputStream& in, ImageBlockHeader& header)
{
    in.Read(header.blockSize).Read(header.tag).Read(header.version).Read(header.codec);
    ReadImageHeader(in, header.format);
}

void WriteImageHeader(CDataOutputStream& out, const ImageBlockHeader& header)
{
    out.Write(header.blockSize).Write(header.tag).Write(header.version).Write(header.codec);
    WriteImageFormat(out, header.format);
}

std::vector<uint8_t> ReadEncodedImageBlock(CDataInputStream& in, int32_t length)
{
    if (length < kImageBlockHeaderBytes)
        ZV_THROW(kErrorImageBlockTag, "an encoded block shorter than its header");
    ImageBlockHeader header;
    ReadImageBlockHeader(in, header);

    // The header goes back in as read, so the block holds exactly the bytes
    // of the stream.
    std::vector<uint8_t> block(static_cast<size_t>(kImageBlockHeaderBytes));
    CFixedByteBuffer buffer;
    CByteBufferOutputStream sink(&buffer);
    sink.SetData(block.data(), kImageBlockHeaderBytes);
    CDataOutputStream out(&sink);
    WriteImageHeader(out, header);

    AppendByteBlock(in, static_cast<uint32_t>(length - kImageBlockHeaderBytes), block);
    return block;
}
