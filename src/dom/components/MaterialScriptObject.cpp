/*
 * Gives scripts a material's colours, its surface settings and the methods that add and remove
 * images. Both methods pass their argument through ImageArgument, which raises for anything but an
 * image object, and then change the material's children. The "maps" collection is the script name
 * for the image and video children.
 */
#include "dom/components/MaterialScriptObject.h"

#include "properties/ids/PropertyTable.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/engine/ScriptErrors.h"

namespace {

// The image argument of addImage and removeImage: an "Image" object; a
// video, though listed in "maps" when it is a child, is refused.
CAssetScriptObject& ImageArgument(CBaseScriptObject* native)
{
    // An argument with no native object behind it raises invalid argument, while a native object
    // of another class raises type assignment.
    if (!native)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    if (native->GetClassId() != kTypeImage)
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    return *AssetObjectOf(native);
}

// addImage(index, image): the index is not used.
bool AddImage(CScriptCallArgs& args)
{
    // The count must be exactly 2, so addImage(image) without an index raises.
    if (args.Count() != 2)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef image = args.Arg(1);
    // Null passes this check and is answered below with true and no change; a number or a string
    // raises.
    if (!image.IsNull() && !image.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self || image.IsNull())
        return true;
    // The image is checked before AddChild runs, so a refused argument leaves the children as they
    // were.
    self->AddChild(&ImageArgument(CBaseScriptObject::FromScriptValue(image)));
    return true;
}

bool RemoveImage(CScriptCallArgs& args)
{
    return ScriptInvokeObject(args, [](CAssetScriptObject& self, CBaseScriptObject* image) {
        // This comes before the look at the image, so a failure raised here would take precedence
        // over one about the argument.
        self.IsBound(true);
        self.RemoveChild(&ImageArgument(image));
    });
}

}  // namespace

void CMaterialScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    // The script names match those of a light, but the ids are the material's own:
    // kPropertyMaterialSpecular here, kPropertySpecular there.
    properties.push_back({kPropertyMaterialSpecular, u"specular", kColorClass, kScriptErrorTypeAssignment});
    properties.push_back({kPropertyMaterialDiffuse, u"diffuse", kColorClass, kScriptErrorTypeAssignment});
    properties.push_back({kPropertyMaterialAmbient, u"ambient", kColorClass, kScriptErrorTypeAssignment});
}

void CMaterialScriptObject::AddOwnProperties(CScriptPropertyBuilder<CMaterialScriptObject>& b)
{
    using T = CMaterialScriptObject;
    b.Add<bool>(kPropertySpecularEnable, CString(u"specularEnable"), &T::GetBoolFromContainer, &T::SetBoolInContainer);
    b.Add<float>(kPropertySpecularPower, CString(u"specularPower"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<float>(kPropertyOpacity, CString(u"opacity"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<int32_t>(kPropertyCulling, CString(u"culling"), &T::GetLongFromContainer, &T::SetLongInContainer);
    b.Add<float>(kPropertyEmissivePower, CString(u"emissivePower"), &T::GetFloatFromContainer, &T::SetFloatInContainer);
    b.Add<int32_t>(kPropertyFillMode, CString(u"fillMode"), &T::GetLongFromContainer, &T::SetLongInContainer);
    b.Add<int32_t>(kPropertyBlendMode, CString(u"blendMode"), &T::GetLongFromContainer, &T::SetLongInContainer);
}

void CMaterialScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    // The 2 repeats the count that AddImage checks itself, so change both together.
    methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"addImage"), &AddImage, 2}));
    methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"removeImage"), &RemoveImage, 1}));
}

void CMaterialScriptObject::AddOwnCollections(CollectionNameMap& collections)
{
    // Images and videos share one list.
    collections.emplace(kTypeImage, CString(u"maps"));
    // The map is keyed by the child's type, so videos need this second entry to appear under the
    // same name.
    collections.emplace(kTypeVideo, CString(u"maps"));
}
