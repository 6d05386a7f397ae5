#include "zmfile/writer/CFWriter.h"

#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/CFAnimBufferNode.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/writer/ZMWriter.h"

namespace {

constexpr uint16_t kTagFontContainer = 2525;

bool IsBufferType(int32_t type)
{
    return (type >= kCFNodeModelBuffer && type <= kCFNodeSoundBuffer) || type == kCFNodeTextBuffer;
}

// The node as the buffer class its type promises; a node of a buffer type
// that is not one has no payload to write.
template <class Buffer>
const Buffer& AsBuffer(const CCFNode& node)
{
    const auto* buffer = dynamic_cast<const Buffer*>(&node);
    if (buffer == nullptr)
        ZV_THROW(kErrorGeneric);
    return *buffer;
}

// The value converted to the canonical-form type: by its own getter of that
// type, else through its text form (which every scalar type reads), as a
// number held in another number type has no direct getter.
CCFValueHolder ConvertedTo(const CCFValueHolder& value, int32_t type)
{
    std::unique_ptr<CCFValue> converted = value.Get().ConvertTo(type);
    if (!converted && type != CCFValue::STRING) {
        if (std::unique_ptr<CCFValue> text = value.Get().ConvertTo(CCFValue::STRING))
            converted = text->ConvertTo(type);
    }
    if (!converted)
        Zevro::ThrowCanonicalException();
    return CCFValueHolder(std::move(converted));
}

}  // namespace

void CFWriter::WriteNode(const CCFNode& node)
{
    struct COpen {
        const CCFNode* node;
        int32_t nextChild;
    };
    std::vector<COpen> open;
    WriteHead(node);
    open.push_back({&node, 0});
    while (!open.empty()) {
        COpen& top = open.back();
        if (top.nextChild < top.node->GetChildCount()) {
            const CCFNode* child = top.node->GetChild(top.nextChild++);
            WriteHead(*child);
            open.push_back({child, 0});
        } else {
            m_Writer.EndRecord();
            open.pop_back();
        }
    }
}

void CFWriter::WriteHead(const CCFNode& node)
{
    const int32_t type = node.GetType();
    uint16_t tag = 0;
    if (IsBufferType(type))
        tag = kTagBufferContainer;
    else if (type == kCFNodeFontBuffer)
        tag = kTagFontContainer;
    else if (!m_Tags.FindContainerTag(type, tag))
        ZV_THROW(kErrorGeneric);
    m_Writer.BeginCountedContainer(tag, node.GetChildCount());

    node.ForEachProperty([this](int32_t id, const CCFValueHolder& value) { WriteProperty(id, value); });
    WritePayload(node);
    for (int32_t i = 0; i < node.GetParamRecordCount(); ++i)
        m_Writer.WriteParamRecord(*node.GetParamRecord(i));
}

void CFWriter::WriteProperty(int32_t id, const CCFValueHolder& value)
{
    uint16_t tag = 0;
    if (!m_Tags.FindTag(id, tag))
        ZV_THROW(kErrorGeneric);

    if (tag == kTagDigitLong) {
        // Read back as one UTF-16 unit less the digit "0".
        int32_t number =
            value.Get().GetType() == CCFValue::LONG ? value.GetLong() : ConvertedTo(value, CCFValue::LONG).GetLong();
        if (number < -48 || number > INT16_MAX - 48)
            Zevro::ThrowCanonicalException();
        m_Writer.OpenRecord(tag).Write(static_cast<int16_t>(number + 48));
        m_Writer.CloseRecord();
        return;
    }

    const int32_t kind = GetTagKind(tag);
    if (kind == kKindUnknown) {
        m_Writer.WriteTaggedValue(tag, value);
        return;
    }
    const int32_t type = TypeOfValueKind(kind);
    if (type == 0)
        ZV_THROW(kErrorGeneric);
    if (value.Get().GetType() == type)
        m_Writer.WriteTaggedValue(tag, value);
    else
        m_Writer.WriteTaggedValue(tag, ConvertedTo(value, type));
}

void CFWriter::WritePayload(const CCFNode& node)
{
    const int32_t type = node.GetType();
    if (type == kCFNodeFontBuffer) {
        FontBufferWriter(AsBuffer<CCFFontBufferNode>(node), m_Writer.OpenRecord(kTagFontPayload));
        m_Writer.CloseRecord();
        return;
    }
    if (!IsBufferType(type))
        return;
    CDataOutputStream& out = m_Writer.OpenRecord(kTagBufferPayload);
    switch (type) {
        case kCFNodeModelBuffer:
            ModelBufferWriter(AsBuffer<CCFModelBufferNode>(node), out);
            break;
        case kCFNodeImageBuffer:
            ImageBufferWriter(AsBuffer<CCFImageBufferNode>(node), out);
            break;
        case kCFNodeAnimationBuffer:
            AnimBufferWriter(AsBuffer<CCFAnimBufferNode>(node), out);
            break;
        case kCFNodeScriptBuffer:
            WriteScriptBufferPayload(AsBuffer<CCFScriptBufferNode>(node), out);
            break;
        case kCFNodeSoundBuffer:
            SoundBufferWriter(AsBuffer<CCFSoundBufferNode>(node), out);
            break;
        default:
            TextBufferWriter(AsBuffer<CCFTextBufferNode>(node), out);
            break;
    }
    m_Writer.CloseRecord();
}

void CFWriterVisitor::Visit(const CCFNode& root)
{
    m_Writer->WriteHeader();
    CFWriter(*m_Writer, *m_Tags).WriteNode(root);
}
