// Reads arbitrary bytes as the XML document of a script, as a load does (the
// bytes in the encoding they declare) and as a parse does (the bytes taken
// as UTF-8 text). Every outcome must be a tree or a reported error, never a
// crash or a hang, and what a tree writes must parse, without error, into
// the same tree. The bytes also give, as UTF-16 units split at zeros, the
// names and text of a tree built by hand: a name is accepted exactly when a
// parse reads it as a name, and what was accepted reads back too. Each input's documents are collected before the next,
// so the target runs with leak checks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dom/xml/XMLScriptObject.h"
#include "dom/xml/XmlClasses.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/text/TextConvert.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptEngine.h"
#include "zmfile/behavior/XmlNames.h"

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
    CXMLScriptObject& operator*() const { return *m_Document; }

private:
    CXMLScriptObject* m_Document;
};

// Names, texts, attributes in order and children in order, walked without
// recursion: documents may nest deeper than the stack would allow.
bool SameTree(const CXMLNodeScriptObject& first, const CXMLNodeScriptObject& second)
{
    std::vector<std::pair<const CXMLNodeScriptObject*, const CXMLNodeScriptObject*>> pending{{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (!(a->GetName() == b->GetName()) || !(a->GetText() == b->GetText()) ||
            a->GetAttributes() != b->GetAttributes() || a->GetChildren().size() != b->GetChildren().size())
            return false;
        for (size_t i = 0; i < a->GetChildren().size(); ++i)
            pending.emplace_back(a->GetChildren()[i], b->GetChildren()[i]);
    }
    return true;
}

void CheckReadsBack(CScriptContext* context, const CXMLScriptObject& tree)
{
    CHeldDocument again(context);
    again->Parse(tree.ToString());
    if (again->HasError() || !SameTree(tree, *again))
        std::abort();
}

// The judgement of a name agrees with the parse in both directions.
void CheckNameJudgement(CScriptContext* context, const std::u16string& name)
{
    CHeldDocument probe(context);
    probe->Parse(CString(u"<" + name + u"/>"));
    const bool parsed = !probe->HasError() && probe->GetName() == CString(name) && probe->GetAttributes().empty();
    if (parsed != IsXmlName(name))
        std::abort();
}

// Names and text from the bytes as UTF-16 units, set only where the
// script's checks would let them through.
void CheckBuiltTreeReadsBack(CScriptContext* context, const uint8_t* data, size_t size)
{
    std::vector<std::u16string> pieces(1);
    for (size_t i = 0; i + 1 < size && pieces.size() <= 3; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            pieces.emplace_back();
        else
            pieces.back() += unit;
    }
    pieces.resize(3);
    const std::u16string& name = pieces[0];
    const std::u16string& attribute = pieces[1];
    const std::u16string& text = pieces[2];
    CheckNameJudgement(context, name);
    CHeldDocument built(context);
    if (IsXmlName(name))
        built->SetName(CString(name));
    if (IsXmlText(text)) {
        built->SetText(CString(text));
        if (IsXmlName(attribute))
            built->AddAttribute(CString(attribute), CString(text));
    }
    CheckReadsBack(context, *built);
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
        CheckReadsBack(context, *loaded);

        CHeldDocument parsed(context);
        parsed->Parse(CString(Utf8ToUtf16(reinterpret_cast<const char*>(data), size)));
        CheckReadsBack(context, *parsed);

        CheckBuiltTreeReadsBack(context, data, size);
    }
    // A full collection: a possible one would leave every input's documents
    // alive, and the leak check would find them.
    scripting.Context()->DoGarbageCollection(false);
    return 0;
}
