// Reads arbitrary bytes as the XML document of a script, as a load does (the
// bytes in the encoding they declare) and as a parse does (the bytes taken
// as UTF-8 text). Every outcome must be a tree or a reported error, never a
// crash or a hang. What a tree writes must read again without error, and
// after one more round trip write the same text again (the first round
// moves a text that stood before its element's children behind them).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dom/xml/XMLScriptObject.h"
#include "dom/xml/XmlClasses.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/text/TextConvert.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptEngine.h"

namespace {

class CXmlScripting {
public:
    CXmlScripting()
    {
        if (!m_Engine.Initialize(0x3FFFFFFF, 8192))
            std::abort();
        m_Engine.GetGlobalObject()->SetErrorTexts(kScriptErrorTexts, kScriptErrorTextCount);
        m_Engine.GetGlobalObject()->SetDOMObjectData(&m_Data);
        InstallXmlScriptClasses();
        if (RegisterScriptClasses(m_Engine.GetGlobalContext(), m_Engine.GetGlobalObject()) == 0)
            std::abort();
    }
    CGlobalScriptContext* Context() { return m_Engine.GetGlobalContext(); }

private:
    CScriptEngine m_Engine;
    CDOMObjectData m_Data;
};

// A document kept alive while native code uses it.
class CHeldDocument {
public:
    explicit CHeldDocument(CScriptContext* context) : m_Document(CXMLScriptObject::NewObject(context, nullptr))
    {
        if (!m_Document)
            std::abort();
        m_Document->AddRoot();
    }
    ~CHeldDocument() { m_Document->RemoveRoot(); }
    CXMLScriptObject* operator->() const { return m_Document; }

private:
    CXMLScriptObject* m_Document;
};

CString ReadAgain(CScriptContext* context, const CString& text)
{
    CHeldDocument again(context);
    again->Parse(text);
    if (again->HasError())
        std::abort();  // what a tree writes must be well-formed
    return again->ToString();
}

void CheckWrittenText(CScriptContext* context, const CString& written)
{
    const CString once = ReadAgain(context, written);
    if (!(ReadAgain(context, once) == once))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept to the end of the process: the thread's engine goes before static objects would.
    static CXmlScripting& scripting = *new CXmlScripting();
    CScriptContext* context = scripting.Context();
    {
        CHeldDocument loaded(context);
        CMemoryIOStream memory;
        memory.GetOutputStream()->Write(data, static_cast<int32_t>(size));
        loaded->ParseBytes(*memory.GetInputStream());
        CheckWrittenText(context, loaded->ToString());

        CHeldDocument parsed(context);
        parsed->Parse(CString(Utf8ToUtf16(reinterpret_cast<const char*>(data), size)));
        CheckWrittenText(context, parsed->ToString());
    }
    scripting.Context()->DoGarbageCollection(true);
    return 0;
}
