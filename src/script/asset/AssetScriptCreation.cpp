// Components made by scripts with new: the asset, its one script object, and
// who owns the asset until a parent takes it.
#include <memory>

#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/asset/AssetScriptObject.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr int32_t kTinyIdName = 36;
constexpr char16_t kLibraryPrefix[] = u"library://";
constexpr int32_t kLibraryPrefixLength = 10;

bool HasLibraryPrefix(const CString& text)
{
    if (text.GetLength() < kLibraryPrefixLength)
        return false;
    for (int32_t i = 0; i < kLibraryPrefixLength; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kLibraryPrefix[i])
            return false;
    }
    return true;
}

bool HasTreeParent(CVAsset& asset)
{
    return asset.GetTreeNode() && asset.GetTreeNode()->GetParent();
}

}  // namespace

bool CAssetScriptObject::IsLibraryText(const CString& text)
{
    return HasLibraryPrefix(text);
}

CAssetScriptObject* CAssetScriptObject::CreateForAsset(int32_t typeCode, const CString& text)
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    CDOMObjectData* data = global ? global->GetDOMObjectData() : nullptr;
    ZV_CHECK(data && data->services, kErrorScriptObject, "a component made outside a presentation");
    std::unique_ptr<CVAsset> asset;
    if (HasLibraryPrefix(text)) {
        asset.reset(data->services->InstantiateByName(typeCode, text.Mid(kLibraryPrefixLength)));
        if (!asset)
            throw CScriptErrorException(kScriptErrorInvalidArgument);
    } else {
        asset.reset(data->services->CreateAssetFromSource(typeCode));
        ZV_CHECK(asset != nullptr, kErrorScriptObject, "no component made for a script");
        asset->SetName(text);
    }
    asset->SetDynamic(true);
    CBaseScriptObject* prototype = nullptr;
    if (!global->LookupPrototype(asset->GetTypeCode(), &prototype) || !prototype || !prototype->GetClassRecord()) {
        asset.release()->Dispose(false);
        return nullptr;
    }
    CAssetScriptObject* object = AssetObjectOf(
        ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), nullptr));
    if (!object) {
        asset.release()->Dispose(false);
        return nullptr;
    }
    // Rooted while it is bound; its engine object then owns the asset.
    object->AddRoot();
    try {
        object->Bind(asset.get());
        data->store.SetScriptObject(asset.get(), object);
    } catch (...) {
        object->Bind(nullptr);
        object->RemoveRoot();
        asset.release()->Dispose(false);
        throw;
    }
    object->m_OwnsAsset = true;
    asset.release();
    object->RemoveRoot();
    return object;
}

CAssetScriptObject* CAssetScriptObject::ConstructForScript(int32_t typeCode, CScriptCallArgs& args)
{
    CString text;
    if (args.Count() >= 1) {
        CScriptValueRef first = args.Arg(0);
        if (first.IsString() || first.IsNumber() || first.IsBoolean())
            text = CScriptTypeConverter::ToCString(first);
    }
    // Anything but a component's object as the parent is ignored.
    CAssetScriptObject* parent =
        args.Count() >= 2 ? AssetObjectOf(CBaseScriptObject::FromScriptValue(args.Arg(1))) : nullptr;
    CAssetScriptObject* object = CreateForAsset(typeCode, text);
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object for a component made by a script");
    // Held until the script's value holds it.
    object->AddRoot();
    try {
        if (!text.IsEmpty()) {
            // A library text names the library's asset.
            const CString name = HasLibraryPrefix(text) ? text.Mid(kLibraryPrefixLength) : text;
            object->SetStringInContainer(name, kTinyIdName);
        }
        if (parent)
            parent->AttachChildAsset(object);
    } catch (...) {
        object->RemoveRoot();
        throw;
    }
    object->RemoveRoot();
    return object;
}

CVAsset* CAssetScriptObject::TakeOwnedAsset()
{
    if (!m_OwnsAsset || !m_VAsset || HasTreeParent(*m_VAsset))
        return nullptr;
    m_OwnsAsset = false;
    return m_VAsset;
}

CVAsset* CAssetScriptObject::ReleaseOwnedAsset()
{
    CVAsset* asset = m_OwnsAsset ? m_VAsset : nullptr;
    m_OwnsAsset = false;
    return asset;
}

void CAssetScriptObject::OnFinalize()
{
    // In the middle of a collection: the asset is disposed of later, by its mediator.
    if (CVAsset* asset = TakeOwnedAsset(); asset && asset->GetMediator())
        asset->QueueDisposal();
}
