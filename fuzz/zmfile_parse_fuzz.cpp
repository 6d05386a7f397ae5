// Drives the media-file header reader and body walker with arbitrary bytes:
// every outcome must be a walk or the system's own exception, never a crash,
// a hang, an over-read or a huge allocation.
//
// Each input is read twice: from one block of memory, and from a source that
// hands out a few bytes per read. Both must end the same way with the same
// reports, so the walker's read-ahead can never change what is read. Payload
// readers consume in the way the payload's first byte picks (exactly, short,
// too far, or through typed reads), so the walker's payload checks meet all.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TrickleSource.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/GuidGenerator.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/reader/ZVFileParser.h"

namespace {

// Folds every report into a hash and checks what must always hold.
class CCheckingCallback : public IParseCallback {
public:
    void Progress(int32_t current, int32_t total) override
    {
        if (total != 30000 || current < m_LastProgress || current > 30000)
            std::abort();
        m_LastProgress = current;
        Mix(current);
    }
    void BeginContainer(uint16_t tag, int32_t count) override
    {
        m_Open.push_back(tag);
        Mix(tag);
        Mix(static_cast<uint32_t>(count));
    }
    void EndContainer(uint16_t tag) override
    {
        if (m_Open.empty() || m_Open.back() != tag)
            std::abort();
        m_Open.pop_back();
        Mix(tag);
    }
    void OnValue(uint16_t tag, CCFValueHolder& value) override
    {
        Mix(tag);
        Mix(static_cast<uint32_t>(value.Get().GetType()));
        CCFWideString text;
        if (value.Get().GetString(text))
            for (char16_t unit : text.ToText())
                Mix(unit);
    }
    void OnParamRecord(CCFParamRecord& record) override
    {
        Mix(record.m_Name.GetLength());
        Mix(static_cast<uint32_t>(record.m_Subtype));
        Mix(static_cast<uint32_t>(record.m_PublishLevel));
    }
    void OnBufferPayload(CDataInputStream& stream, int32_t length) override { ReadPayload(stream, length); }
    void OnFontPayload(CDataInputStream& stream, int32_t length) override { ReadPayload(stream, length); }
    int32_t OnComplete() override
    {
        if (!m_Open.empty())
            std::abort();
        Mix(1);
        return 0;
    }
    void OnAbort() override { Mix(2); }

    uint64_t Hash() const { return m_Hash; }

private:
    void Mix(uint32_t value) { m_Hash = (m_Hash ^ value) * 0x100000001B3ull; }

    // Reads in pieces, as a payload reader must: the length is a claim.
    static void Consume(CDataInputStream& stream, int32_t count)
    {
        uint8_t piece[4096];
        for (; count > 0; count -= static_cast<int32_t>(sizeof(piece)))
            stream.ReadExact(piece, count < static_cast<int32_t>(sizeof(piece)) ? count : sizeof(piece));
    }

    void ReadPayload(CDataInputStream& stream, int32_t length)
    {
        Mix(static_cast<uint32_t>(length));
        if (length == 0)
            return;
        uint8_t mode = 0;
        stream.Read(mode);
        int32_t rest = length - 1;
        switch (mode % 4) {
            case 0:
                Consume(stream, rest);
                break;
            case 1:
                Consume(stream, rest - 1);
                break;
            case 2: {
                uint8_t piece[64];
                int32_t got = 0;
                do {
                    got = stream.Read(piece, sizeof(piece));
                    Mix(static_cast<uint32_t>(got));
                } while (got > 0);
                break;
            }
            case 3:
                for (; rest >= 4; rest -= 4) {
                    uint32_t word = 0;
                    stream.Read(word);
                    Mix(word);
                }
                Consume(stream, rest);
                break;
        }
    }

    std::vector<uint16_t> m_Open;
    uint64_t m_Hash = 0xCBF29CE484222325ull;
    int32_t m_LastProgress = 0;
};

struct CRun {
    uint64_t hash = 0;
    int outcome = 0;
    uint32_t code = 0;
};

CRun ParseOnce(std::vector<uint8_t>& bytes, bool trickle)
{
    CSequentialGuidGenerator generator;
    CScopedGuidGenerator installed(generator);
    CFixedByteBuffer buffer;
    CByteBufferInputStream memory(&buffer);
    memory.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CTrickleSource slow(&memory, 5);
    CDataInputStream stream(trickle ? static_cast<CInputStream*>(&slow) : &memory);
    CCheckingCallback callback;
    CRun run;
    try {
        ZVFileParser parser;
        parser.ReadHeader(stream);
        parser.Parse(stream, callback);
    } catch (const CIOException&) {
        run.outcome = 1;
    } catch (const CZVExceptionClass& e) {
        run.outcome = 2;
        run.code = e.GetCode();
    } catch (const Zevro::CCanonicalException&) {
        run.outcome = 3;
    }
    run.hash = callback.Hash();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CRun whole = ParseOnce(bytes, false);
    CRun trickled = ParseOnce(bytes, true);
    if (whole.outcome != trickled.outcome || whole.code != trickled.code || whole.hash != trickled.hash)
        std::abort();
    return 0;
}
