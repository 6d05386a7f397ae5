// Reads arbitrary bytes as a behaviour stream: the container, then the
// document into a behaviour double that copies out every record it is
// given. Every outcome must be a behaviour or the system's own exception,
// never a crash, an over-read or an allocation beyond what the bytes allow.
// The same bytes arriving a few at a time must give the same document.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TrickleSource.h"
#include "components/wrappers/BehaviorInterface.h"
#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/DataStream.h"
#include "loading/interpreters/BVSCodec.h"
#include "loading/interpreters/ZVBDecoder.h"
#include "zmfile/behavior/XmlException.h"

namespace {

// Keeps a copy of every text it receives, so that each record is read whole.
class CCopyingBehavior : public IBehavior {
public:
    CCopyingBehavior() : IBehavior(nullptr) {}
    void SetName(const char16_t* name) override { Keep(name); }
    void SetScriptText(const char16_t* text) override { Keep(text); }
    void SetScriptType(const char16_t* type) override { Keep(type); }
    void SetVersion(int32_t) override {}
    void AddParam(const ParamRecord& record) override { KeepParam(record); }
    void AddAction(const BehaviorActionInfo& record) override
    {
        for (const RecordText* field : {&record.formalName, &record.function, &record.help, &record.category})
            m_Texts.push_back(ReadFromRecord(*field));
    }
    void AddActionParam(const char16_t* formalName, const ParamRecord& record) override
    {
        Keep(formalName);
        KeepParam(record);
    }
    void AddEvent(const BehaviorEventInfo& record) override
    {
        for (const RecordText* field : {&record.name, &record.formalName, &record.help, &record.category})
            m_Texts.push_back(ReadFromRecord(*field));
    }

private:
    void Keep(const char16_t* text) { m_Texts.push_back(CString(text ? text : u"")); }
    void KeepParam(const ParamRecord& record)
    {
        for (const RecordText* field : {&record.name, &record.formalName, &record.help, &record.value})
            m_Texts.push_back(ReadFromRecord(*field));
    }

    std::vector<CString> m_Texts;
};

// The document, or why there is none.
std::string ReadBody(std::vector<uint8_t>& bytes, int32_t chunk)
{
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream(&buffer);
    stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    CTrickleSource trickle(&stream, chunk);
    CDataInputStream in(&trickle);
    try {
        return "document:" + ZVBDecoder::ReadBody(in);
    } catch (const CZVExceptionClass& e) {
        return "failure:" + std::to_string(e.GetCode());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const std::string whole = ReadBody(bytes, INT32_MAX);
    if (ReadBody(bytes, 3) != whole)
        std::abort();
    if (whole.rfind("document:", 0) != 0)
        return 0;
    std::u16string widened;
    for (size_t i = std::string("document:").size(); i < whole.size(); ++i)
        widened.push_back(static_cast<char16_t>(static_cast<uint8_t>(whole[i])));
    CCopyingBehavior behavior;
    try {
        BVSDecoder::Decode(behavior, CString(widened.data(), static_cast<int32_t>(widened.size())));
    } catch (const CZevroException&) {
    } catch (const CXMLException&) {
    }
    return 0;
}
