/*
 * Keeps script objects in a list for positions and a map for names, and declares a dynamic
 * property for each entry that scripts can look up. Add and Remove change the containers and the
 * properties together, so the two must stay in step. The properties hold no child themselves:
 * GetPropertyByName looks in the containers at every read, names before positions.
 */
#include "script/asset/AssetCollectionScriptObject.h"

#include <algorithm>
#include <string>

#include "foundation/errors/ZVException.h"
#include "script/engine/ScriptErrors.h"

namespace {

CString IndexName(size_t index)
{
    return CString(std::to_string(index).c_str());
}

// A name that reads as a decimal number (leading blanks and a sign allowed,
// trailing characters ignored), as positions are named; false otherwise.
bool ReadIndex(const CString& name, long* index)
{
    const std::string text = name.ToUtf8();
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    size_t digits = at;
    if (digits < text.size() && (text[digits] == '-' || text[digits] == '+'))
        ++digits;
    // Requires a digit before std::stol is tried: " +12px" passes and gives 12, while "-" and
    // "px12" stop here.
    if (digits >= text.size() || text[digits] < '0' || text[digits] > '9')
        return false;
    try {
        *index = std::stol(text.substr(at));
    } catch (...) {
        return false;  // out of range: no position
    }
    return true;
}

}  // namespace

void CAssetCollectionScriptObject::BuildProperties(CScriptPropertyBuilder<CAssetCollectionScriptObject>& builder)
{
    builder.Add<int32_t>(1, CString(u"length"), &CAssetCollectionScriptObject::GetLength);
}

void CAssetCollectionScriptObject::BuildMethods(ScriptMethodList&) {}

CAssetCollectionScriptObject* CAssetCollectionScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    return new CAssetCollectionScriptObject();
}

void CAssetCollectionScriptObject::Add(const CString& name, CBaseScriptObject* child)
{
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no child for a collection");
    // A child named like a member of the collection ("length") is reached
    // by position only.
    if (m_Names.emplace(name, child).second && !HasProperty(name))
        DefineDynamicProperty(name, true);
    // A child already listed keeps its one position, so no second numbered property is defined for
    // it.
    if (std::find(m_Items.begin(), m_Items.end(), child) != m_Items.end())
        return;
    m_Items.push_back(child);
    // The third child gets the property "2".
    DefineDynamicProperty(IndexName(m_Items.size() - 1), true);
}

void CAssetCollectionScriptObject::Remove(CBaseScriptObject* child)
{
    ZV_CHECK(child != nullptr, kErrorScriptObject, "no child to take out of a collection");
    auto item = std::find(m_Items.begin(), m_Items.end(), child);
    if (item != m_Items.end()) {
        m_Items.erase(item);
        // Positions stay without gaps, so the last number goes, whichever child left: taking the
        // first of three deletes "2", while "0" and "1" now read the children that moved down.
        DeleteProperty(IndexName(m_Items.size()));
    }
    auto named =
        std::find_if(m_Names.begin(), m_Names.end(), [child](const auto& entry) { return entry.second == child; });
    if (named != m_Names.end()) {
        // A copy, because erasing the entry destroys the key that DeleteProperty still needs.
        const CString name = named->first;
        m_Names.erase(named);
        DeleteProperty(name);  // own properties only: a member of that name stays
    }
}

int32_t CAssetCollectionScriptObject::GetLength(int32_t)
{
    return static_cast<int32_t>(m_Items.size());
}

CBaseScriptObject* CAssetCollectionScriptObject::GetAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Items.size())
        return nullptr;
    return m_Items[static_cast<size_t>(index)];
}

void CAssetCollectionScriptObject::GetPropertyByName(const CString& name, CScriptValueRef value)
{
    CBaseScriptObject* child = nullptr;
    auto named = m_Names.find(name);
    long index = -1;
    // A child named "1" hides the one at position 1. The upper bound is tested before the cast,
    // since where long has 64 bits 4294967296 would otherwise become position 0.
    if (named != m_Names.end())
        child = named->second;
    else if (ReadIndex(name, &index) && index >= 0 && index <= INT32_MAX)
        child = GetAt(static_cast<int32_t>(index));
    // With no child, or one without a script object, the value is left as the caller passed it.
    if (child && child->HasScriptObject())
        child->GetScriptValue(value);
}

void CAssetCollectionScriptObject::SetPropertyByName(const CString&, CScriptValueRef)
{
    ZV_THROW(kErrorScriptObject, "a collection is read-only");
}

void CAssetCollectionScriptObject::Mark(CScriptTracer& tracer)
{
    // Both containers hold plain pointers, so both are traced to keep the objects they point to
    // alive.
    for (CBaseScriptObject* item : m_Items)
        tracer.Trace(item);
    for (const auto& [name, item] : m_Names)
        tracer.Trace(item);
}
