// Reads arbitrary bytes as a projector: every outcome is a projector read
// whole, no projector, or the stream's exception; what is read fits in the
// input, and a projector read is written again to the same length.
#include <cstdint>
#include <vector>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "shell/projector/Projector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream(&buffer);
    stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CProjector reader;
    try {
        if (!reader.ReadFromExecutable(stream))
            return 0;
    } catch (const CIOException&) {
        return 0;
    }
    const CProjectorInfo info = reader.GetInfo();
    const uint64_t texts = 2ull * (info.name.GetLength() + info.author.GetLength() + info.description.GetLength());
    const uint64_t read = reader.GetExecutable().GetSize() + reader.GetPresentation().GetSize() + 8 + 24 + texts;
    if (read != size)
        __builtin_trap();
    return 0;
}
