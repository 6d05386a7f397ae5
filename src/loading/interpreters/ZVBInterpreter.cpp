/*
 * Moves behaviours between their component and a compressed stream. Reading unpacks the body with
 * ZVBDecoder, widens its bytes to characters and lets BVSDecoder fill the behaviour. Writing runs
 * the other way: header records, then the document from BVSEncoder, narrowed to bytes, compressed
 * and framed, then an end record. SetOption must have made the codec objects before either
 * direction, and ReleaseResources takes them away again.
 */
#include "loading/interpreters/ZVBInterpreter.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "components/wrappers/BehaviorInterface.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/ZCompress.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/interpreters/BehaviorHeaderWriter.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "loading/interpreters/InterpreterAnswer.h"
#include "loading/interpreters/ZVBDecoder.h"
#include "zmfile/behavior/XmlException.h"

std::atomic<int32_t> ZVBInterpreter::s_Live{0};

namespace {
constexpr char kBodyMagic[4] = {'Z', 'V', 'R', 'O'};
// The words of the body record before the compressed data.
constexpr uint32_t kBodyFramingBytes = 16;
}  // namespace

ZVBInterpreter::ZVBInterpreter()
{
    ++s_Live;
}

ZVBInterpreter::~ZVBInterpreter()
{
    --s_Live;
}

int32_t ZVBInterpreter::SetOption(int32_t id, void* value)
{
    // Other options are accepted without effect and also answer 0.
    if (id != kOptionServices)
        return 0;
    m_Services = static_cast<CInterpreterServices*>(value);
    // A repeated setup starts from new codec objects, not from those of the previous one.
    ReleaseResources();
    m_Encoder = std::make_unique<BVSEncoder>();
    m_Decoder = std::make_unique<BVSDecoder>();
    return 0;
}

int32_t ZVBInterpreter::ReleaseResources()
{
    m_Encoder.reset();
    m_Decoder.reset();
    return 0;
}

int32_t ZVBInterpreter::CanRead(uint8_t* flag)
{
    return AnswerInto(flag, 1, kErrorBehaviorArgument);
}

int32_t ZVBInterpreter::CanWrite(uint8_t* flag)
{
    return AnswerInto(flag, 1, kErrorBehaviorArgument);
}

int32_t ZVBInterpreter::GetAssetType(int32_t* type)
{
    return AnswerInto(type, kTypeBehavior, kErrorBehaviorArgument);
}

int32_t ZVBInterpreter::GetExtensionCount(int32_t* count)
{
    return AnswerInto(count, 0, kErrorBehaviorArgument);
}

int32_t ZVBInterpreter::GetExtension(int32_t, char16_t*, int32_t)
{
    return 1;
}

int32_t ZVBInterpreter::Interpret(CDataInputStream* source, const char16_t*, const char16_t*,
                                  CPropertyAccessorBase* target, void*)
{
    ZV_CHECK(source && target, kErrorBehaviorArgument, "a behaviour read without its source or target");
    const int32_t result = Read(*source, target);
    ZV_THROW_IF_FAILED(result, kErrorBehaviorRead, "a behaviour stream that does not decode");
    return result;
}

// Reports trouble in two ways: a missing decoder or a wrong target raises at once, while a failure
// during decoding comes back as a code, which Interpret turns into its own exception.
int32_t ZVBInterpreter::Read(CDataInputStream& source, CPropertyAccessorBase* target)
{
    ZV_CHECK(m_Decoder, kErrorBehaviorNoCodec, "a behaviour read before the interpreter was set up");
    auto* behavior = dynamic_cast<IBehavior*>(target);
    ZV_CHECK(behavior, kErrorBehaviorArgument, "a behaviour read into something else");
    try {
        const std::string bytes = ZVBDecoder::ReadBody(source);
        // Each byte one character, no code page.
        std::u16string widened(bytes.size(), u'\0');
        // The step through uint8_t keeps bytes above 127 positive: 0xE9 becomes U+00E9, where a
        // signed char would be extended to 0xFFE9.
        std::transform(bytes.begin(), bytes.end(), widened.begin(),
                       [](char byte) { return static_cast<char16_t>(static_cast<uint8_t>(byte)); });
        BVSDecoder::Decode(*behavior, CString(widened.data(), static_cast<int32_t>(widened.size())));
        return 0;
    } catch (const CXMLException&) {
        return 0;  // what was read before stays
    } catch (...) {
        return static_cast<int32_t>(kErrorBehaviorDecode);
    }
}

int32_t ZVBInterpreter::Write(CDataOutputStream* target, const char16_t*, CPropertyAccessorBase* source, void*)
{
    auto* behavior = dynamic_cast<IBehavior*>(source);
    ZV_CHECK(target && behavior, kErrorBehaviorNoCodec, "a behaviour written without its target or source");
    try {
        WriteStream(*target, *behavior);
    } catch (...) {
        ZV_THROW(kErrorBehaviorWrite, "a behaviour stream that could not be written");
    }
    return 0;
}

// The body record's tag states its length ahead of the data, so the whole document is encoded and
// compressed in memory before that record is begun.
void ZVBInterpreter::WriteStream(CDataOutputStream& target, CPropertyAccessorBase& source)
{
    CBehaviorHeaderWriter header(target);
    header.WriteTextRecord(kBehaviorMagicTag, kBehaviorMagicText);
    header.WriteFlags(kBehaviorHeaderValue);
    header.WriteVersion(kBehaviorFormatVersion);
    header.WriteValue(kBehaviorHeaderValue);

    ZV_CHECK(m_Encoder, kErrorBehaviorNoCodec, "a behaviour written before the interpreter was set up");
    CString document;
    BVSEncoder::Encode(static_cast<IBehavior&>(source), document);

    const uint32_t length = static_cast<uint32_t>(document.GetLength());
    std::vector<uint8_t> narrow(length);
    // Keeps the low byte of each character, which reverses Read's widening for characters up to
    // U+00FF.
    for (uint32_t i = 0; i < length; ++i)
        narrow[i] = static_cast<uint8_t>(document.GetText()[i] & 0xFF);
    // The bound just sizes the buffer. ZCompress is handed packedLength as well, and the record
    // length and the bytes written below use the value it holds afterwards.
    uint32_t packedLength = ZCompressBound(length);
    std::vector<uint8_t> packed;
    try {
        packed.resize(packedLength);
    } catch (const std::bad_alloc&) {
        ZV_THROW(kErrorBehaviorMemory, "no memory to compress a behaviour");
    }
    // An empty vector may return a null data pointer, so an empty document is compressed from the
    // address of this byte with length 0.
    uint8_t none = 0;
    ZV_CHECK(ZCompress(length, narrow.empty() ? &none : narrow.data(), packedLength, packed.data()),
             kErrorBehaviorNoCodec, "a behaviour that does not compress");

    header.WriteTag(kBehaviorBodyTag, packedLength + kBodyFramingBytes);
    target.Write(uint32_t{0});
    target.WriteExact(kBodyMagic, sizeof kBodyMagic);
    target.Write(uint32_t{0}).Write(length);
    BVSEncoder::WriteBytes(target, packed.data(), static_cast<int32_t>(packedLength));
    header.WriteTag(kBehaviorEndTag, 0);
}

IInterpreterCreator& GetZVBInterpreterCreator()
{
    // Made on the first call and kept until the process ends; callers get a reference and do not
    // own it.
    static CInterpreterCreator<ZVBInterpreter> creator;
    return creator;
}
