#include "BuiltInScene.h"

#include <string>

#include "foundation/values/ComponentTypes.h"
#include "properties/attributes/Attribute.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/SettingsPropertySet.h"
#include "properties/ids/PropertyAccessors.h"
#include "zmfile/cf/CFWideString.h"

namespace {

// Canonical-form ids of the component properties written here.
constexpr int32_t kCFPropName = 5;
constexpr int32_t kCFPropParent = 1;
// Aspect-kept scaling of a wide (8:3) scene, so the border shows above and
// below it in the usual window shapes.
constexpr int32_t kScaleAspect = 32;

CGUID Id(uint32_t n)
{
    return CGUID(0x5a4d0000u + n, 0x4255, 0x494c, 0x54);
}

CCFNode& AddNode(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

CCFNode& AddComponent(CCFNode& list, int32_t typeCode, uint32_t id, const char16_t* name)
{
    CCFNode& component = AddNode(list, kCFNodeComponent);
    component.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    component.SetProperty(kCFPropId, CCFValueHolder(Id(id)));
    component.SetProperty(kCFPropName, CCFValueHolder(CCFWideString(name)));
    return component;
}

void AddSettings(CCFNode& root, uint32_t borderColor)
{
    CSettingsPropertySet settings;
    const CPropertyAccessors write(&settings);
    write.SetPropertyVersion(1);
    write.SetPropertyName(CString(u"ZEVROMEDIA"));
    write.SetPropertyWidth(400);
    write.SetPropertyHeight(150);
    write.SetPropertyBorderColor(CSharedColor(new CColor(borderColor)));
    write.SetPropertyScaleMode(kScaleAspect);
    CCFNode& node = AddNode(root, kCFNodePresentationSettings);
    PropertyContainerToCFNode(settings, node, nullptr, false);
}

}  // namespace

std::unique_ptr<CCFNode> BuildBuiltInScene(const char* version, uint32_t borderColor)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    root->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeScene));
    AddSettings(*root, borderColor);
    CCFNode& list = AddNode(*root, kCFNodeComponentList);
    AddComponent(list, kTypeCamera, 1, u"Camera");
    AddComponent(list, kTypeLight, 2, u"Key light");
    AddComponent(list, kTypeMaterial, 3, u"Emblem material");
    CCFNode& model = AddComponent(list, kTypeModel, 4, u"Emblem");
    model.SetProperty(kCFPropParent, CCFValueHolder(Id(1)));
    const std::string line = std::string("ZMPlayer ") + version;
    const std::u16string title(line.begin(), line.end());
    AddComponent(list, kTypeText, 5, title.c_str());
    return root;
}
