/*
 * Drives a media-file writer over a node tree. WriteNode controls the nesting: WriteHead opens a
 * node's container and leaves it open, the children are written inside it, and EndRecord closes it
 * once the last child is done. Property values pass through WriteProperty, which settles their
 * type from the tag before the writer sees them. The visitor puts the file header in front of all
 * this.
 */
#include "zmfile/writer/CFWriter.h"

#include <vector>

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/writer/ZMWriter.h"

namespace {

// The value converted to the canonical-form type: by its own getter of that
// type, else through its text form (which every scalar type reads), as a
// number held in another number type has no direct getter.
CCFValueHolder ConvertedTo(const CCFValueHolder& value, int32_t type)
{
    std::unique_ptr<CCFValue> converted = value.Get().ConvertTo(type);
    // A null result means no direct conversion. The detour is skipped for STRING, where it would
    // only repeat the same attempt.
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
            // The index is advanced before the push below, because push_back may move the stack's
            // elements and leave top dangling.
            const CCFNode* child = top.node->GetChild(top.nextChild++);
            WriteHead(*child);
            open.push_back({child, 0});
        } else {
            // Reached at once for a leaf, otherwise after the last child; it ends the container
            // that WriteHead opened for this node.
            m_Writer.EndRecord();
            open.pop_back();
        }
    }
}

void CFWriter::WriteHead(const CCFNode& node)
{
    // The buffer table is asked first, so for a type found there the registry is not consulted.
    const CBufferKindRow* buffer = FindBufferKindByNodeType(node.GetType());
    uint16_t tag = 0;
    if (buffer)
        tag = buffer->containerTag;
    else if (!m_Tags.FindContainerTag(node.GetType(), tag))
        ZV_THROW(kErrorGeneric, "a node type without a container tag");
    // The count covers child nodes alone; parameter records written below are not part of it.
    m_Writer.BeginCountedContainer(tag, node.GetChildCount());

    node.ForEachProperty([this](int32_t id, const CCFValueHolder& value) { WriteProperty(id, value); });
    if (buffer) {
        buffer->write(node, m_Writer.OpenRecord(buffer->payloadTag));
        m_Writer.CloseRecord();
    }
    for (int32_t i = 0; i < node.GetParamRecordCount(); ++i)
        m_Writer.WriteParamRecord(*node.GetParamRecord(i));
}

void CFWriter::WriteProperty(int32_t id, const CCFValueHolder& value)
{
    uint16_t tag = 0;
    if (!m_Tags.FindTag(id, tag))
        ZV_THROW(kErrorGeneric, "a property id without a tag");

    if (tag == kTagDigitLong) {
        // Read back as one UTF-16 unit less the digit "0".
        int32_t number =
            value.Get().GetType() == CCFValue::LONG ? value.GetLong() : ConvertedTo(value, CCFValue::LONG).GetLong();
        // The limits keep number + 48 within 0 to 32767: -48 is stored as 0, 7 as 55 and 32719 as
        // 32767.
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
        ZV_THROW(kErrorGeneric, "a property whose tag holds no value");
    if (value.Get().GetType() == type)
        m_Writer.WriteTaggedValue(tag, value);
    else
        m_Writer.WriteTaggedValue(tag, ConvertedTo(value, type));
}

void CFWriterVisitor::Visit(const CCFNode& root)
{
    m_Writer->WriteHeader();
    CFWriter(*m_Writer, *m_Tags).WriteNode(root);
}
