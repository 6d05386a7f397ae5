/*
 * Moves a behaviour in both directions between its live wrapper and a text document, with a script
 * buffer node as the halfway form. Decoding parses the document into a node and replays it on the
 * behaviour through setters and Add calls; encoding fills a node from the behaviour's getters and
 * hands it to the writer. Names, help and values cross the wrapper in records that point into
 * buffers owned by the caller, so those buffers must live until the call is done. The stream
 * functions map one byte to one character and know nothing of the document's structure.
 */
#include "loading/interpreters/BVSCodec.h"

#include <string>
#include <vector>

#include "components/wrappers/BehaviorInterface.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/errors/ZVException.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "properties/attributes/Attribute.h"
#include "properties/cf/CFParamConvert.h"
#include "zmfile/behavior/BehaviorXmlReader.h"
#include "zmfile/behavior/BehaviorXmlWriter.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

namespace {

constexpr int32_t kReadChunk = 1024;

// A record text's own buffer of the given capacity.
class CTextField {
public:
    // Zero-filled, so a field that nobody writes reads back as an empty text. The capacity
    // includes the terminator: 256 units hold 255 characters.
    explicit CTextField(int32_t capacity) : m_Units(static_cast<size_t>(capacity), u'\0') {}
    RecordText Field() { return {m_Units.data(), static_cast<int32_t>(m_Units.size())}; }
    const char16_t* Text() const { return m_Units.data(); }
    CString ToString() const { return CString(m_Units.data()); }

private:
    std::vector<char16_t> m_Units;
};

struct CParamBuffers {
    CTextField name{256};
    CTextField formalName{1024};
    CTextField help{2048};
    CTextField value{2048};
    // The record points into this object's vectors, so it must not be used after the object is
    // gone.
    ParamRecord Record()
    {
        ParamRecord record;
        record.name = name.Field();
        record.formalName = formalName.Field();
        record.help = help.Field();
        record.value = value.Field();
        return record;
    }
};

// The caller passes the buffers in because the returned record refers to them; with local buffers
// it would dangle on return.
ParamRecord FillRecord(const CCFParamRecord& source, CParamBuffers& buffers)
{
    ParamRecord record = buffers.Record();
    ParamToRecord(BVSParamFromCFParamRecord(source), record);
    return record;
}

// The description record of what the behaviour reported; never read-only.
CCFParamRecord FromRecord(const ParamRecord& record)
{
    CBVSParam parameter = ParamFromRecord(record);
    parameter.SetReadOnly(false);
    // An empty value text (a text parameter left blank) still needs a value
    // for the document to carry it.
    if (parameter.GetValueConst().GetType() == 0 && parameter.GetType() != 0)
        parameter.SetValue(CAttribute(CString()));
    return CFParamRecordFromBVSParam(parameter);
}

CCFWideString Wide(const CString& text)
{
    return CCFWideString::FromString(text);
}

}  // namespace

void BVSDecoder::Decode(IBehavior& behavior, const CString& document)
{
    CCFScriptBufferNode node;
    // Built from pointer and length, so a zero unit inside the document does not cut it short.
    const std::u16string units(document.GetText(), static_cast<size_t>(document.GetLength()));
    ParseBehaviorXml(units.data(), static_cast<int32_t>(units.size()), node);

    behavior.SetName(node.m_BehaviorName.ToText().c_str());
    behavior.SetScriptText(node.m_ScriptText.ToText().c_str());
    behavior.SetScriptType(node.m_ScriptType.ToText().c_str());
    behavior.SetVersion(node.GetVersion());

    for (int32_t i = 0; i < node.GetParamCount(); ++i) {
        // New buffers for each parameter, so no text of the previous one can remain, and they
        // outlive the AddParam call that reads them.
        CParamBuffers buffers;
        behavior.AddParam(FillRecord(*node.GetParam(i), buffers));
    }
    for (int32_t i = 0; i < node.GetActionCount(); ++i) {
        const CCFActionRecord& action = *node.GetAction(i);
        CTextField formalName(256), function(1024), help(2048), category(256);
        CopyToRecord(action.m_FormalName.ToString(), formalName.Field());
        CopyToRecord(action.m_Function.ToString(), function.Field());
        CopyToRecord(action.m_Help.ToString(), help.Field());
        CopyToRecord(action.m_Category.ToString(), category.Field());
        behavior.AddAction({formalName.Field(), function.Field(), help.Field(), category.Field()});
        for (const CCFParamRecord& parameter : action.m_Params) {
            CParamBuffers buffers;
            // The action is named by the same cut text that AddAction received. A 300-character
            // formal name is 255 characters in both calls, so the two agree; the uncut name would
            // not match.
            behavior.AddActionParam(formalName.Text(), FillRecord(parameter, buffers));
        }
    }
    for (int32_t i = 0; i < node.GetEventCount(); ++i) {
        const CCFEventRecord& event = *node.GetEvent(i);
        CTextField name(256), formalName(1024), help(2048), category(256);
        CopyToRecord(event.m_Name.ToString(), name.Field());
        CopyToRecord(event.m_FormalName.ToString(), formalName.Field());
        CopyToRecord(event.m_Help.ToString(), help.Field());
        CopyToRecord(event.m_Category.ToString(), category.Field());
        behavior.AddEvent({name.Field(), formalName.Field(), help.Field(), category.Field()});
    }
}

// Collects chunks until a read gives 0; a short chunk does not end the loop. A stream of 2500
// bytes may arrive as 1024, 1024, 452 and then 0. The output is emptied first and set after the
// loop, so a raised failure leaves it empty.
void BVSDecoder::ReadText(CDataInputStream& in, CString& text)
{
    text = CString();
    std::u16string units;
    try {
        uint8_t chunk[kReadChunk];
        for (;;) {
            int32_t got = 0;
            try {
                got = in.Read(chunk, kReadChunk);
            } catch (const CIOException&) {
                ZV_CHECK(!units.empty(), kErrorBehaviorRead, "a behaviour text that cannot be read");
                break;
            }
            ZV_CHECK(got >= 0, kErrorBehaviorRead, "a behaviour text read that failed");
            if (got == 0)
                break;
            // Each byte widens to one UTF-16 unit, so 0xE9 becomes 0x00E9 and multi-byte sequences
            // are not combined.
            units.append(chunk, chunk + got);
        }
    } catch (const CZVExceptionClass&) {
        // A failure that already carries its code goes on unchanged; the catch-all below would
        // otherwise replace it with the read code.
        throw;
    } catch (...) {
        ZV_THROW(kErrorBehaviorRead, "a behaviour text read that failed");
    }
    text = CString(units.data(), static_cast<int32_t>(units.size()));
}

// Sizes each node list from the behaviour's count, then fills it entry by entry. The writer runs
// last, once the node is complete.
void BVSEncoder::Encode(IBehavior& behavior, CString& document)
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(behavior.GetName());
    if (const CString script = behavior.GetScriptText(); !script.IsEmpty())
        node.m_ScriptText = Wide(script);
    node.m_ScriptType = Wide(behavior.GetScriptType());
    node.SetVersion(behavior.GetVersion());

    node.AllocParams(behavior.GetParamCount());
    for (int32_t i = 0; i < node.GetParamCount(); ++i) {
        CParamBuffers buffers;
        ParamRecord record = buffers.Record();
        // The behaviour writes into the buffers through the record, and FromRecord must take the
        // texts out before the buffers go at the end of the pass.
        behavior.GetParam(i, record);
        *node.GetParam(i) = FromRecord(record);
    }
    node.AllocActions(behavior.GetActionCount());
    for (int32_t i = 0; i < node.GetActionCount(); ++i) {
        CTextField formalName(1024), function(256), help(2048), category(256);
        BehaviorActionInfo record{formalName.Field(), function.Field(), help.Field(), category.Field()};
        behavior.GetAction(i, record);
        CCFActionRecord& action = *node.GetAction(i);
        action.m_FormalName = CCFWideString(formalName.Text());
        action.m_Function = CCFWideString(function.Text());
        action.m_Help = CCFWideString(help.Text());
        action.m_Category = CCFWideString(category.Text());
        // The formal name just received is the key to the action's parameters, so GetAction has to
        // come before this call.
        const int32_t count = behavior.GetActionParamCount(formalName.Text());
        for (int32_t j = 0; j < count; ++j) {
            CParamBuffers buffers;
            ParamRecord record = buffers.Record();
            behavior.GetActionParam(formalName.Text(), j, record);
            action.m_Params.push_back(FromRecord(record));
        }
    }
    node.AllocEvents(behavior.GetEventCount());
    for (int32_t i = 0; i < node.GetEventCount(); ++i) {
        CTextField name(256), formalName(1024), help(2048), category(256);
        BehaviorEventInfo record{name.Field(), formalName.Field(), help.Field(), category.Field()};
        behavior.GetEvent(i, record);
        CCFEventRecord& event = *node.GetEvent(i);
        event.m_Name = CCFWideString(name.Text());
        event.m_FormalName = CCFWideString(formalName.Text());
        event.m_Help = CCFWideString(help.Text());
        event.m_Category = CCFWideString(category.Text());
    }

    const std::u16string text = ScriptBufferWriter::Write(node);
    document = CString(text.data(), static_cast<int32_t>(text.size()));
}

void BVSEncoder::WriteBytes(CDataOutputStream& out, const void* buffer, int32_t count)
{
    // The pointer is checked before the count, so null raises even with a count of 0. A negative
    // count writes nothing.
    ZV_CHECK(buffer, kErrorBehaviorNoCodec, "behaviour bytes written from nowhere");
    if (count > 0)
        out.WriteExact(buffer, count);
}

void BVSEncoder::WriteText(CDataOutputStream& out, const CString& text)
{
    // An empty vector's data() may be null, which WriteBytes would raise on, so an empty text
    // leaves here.
    if (text.IsEmpty())
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(text.GetLength()));
    // Keeps the low eight bits: 0x00E9 becomes 0xE9, which ReadText restores, while 0x0141 becomes
    // 0x41 and comes back as that.
    for (int32_t i = 0; i < text.GetLength(); ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(text.GetText()[i] & 0xFF);
    WriteBytes(out, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The document is complete before the first byte goes out, so a failure while encoding leaves the
// stream untouched.
void BVSEncoder::EncodeToStream(CDataOutputStream& out, IBehavior& behavior)
{
    CString document;
    Encode(behavior, document);
    WriteText(out, document);
}
