#include "BuiltInScene.h"

#include <string>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/aspects/CacheAspect.h"
#include "playback/presentation/Presentation.h"
#include "properties/attributes/Attribute.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/SettingsPropertySet.h"
#include "properties/ids/PropertyAccessors.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/CFWideString.h"
#include "zmfile/cf/PropertyIdMap.h"
#include "zmfile/payloads/CFAnimBufferNode.h"
#include "zmfile/payloads/CFModelBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"

namespace {

// Run-time ids of the properties set below; the writer's ids come from the map.
constexpr int32_t kNameProperty = 36;
constexpr int32_t kBackgroundColorProperty = 44;
constexpr int32_t kPositionProperty = 50;
constexpr int32_t kRotationProperty = 51;
constexpr int32_t kLightDiffuseProperty = 81;
constexpr int32_t kLightAmbientProperty = 89;
constexpr int32_t kMaterialDiffuseProperty = 104;
constexpr int32_t kMaterialAmbientProperty = 105;
constexpr int32_t kEmissivePowerProperty = 106;
constexpr int32_t kSubsetIndexProperty = 112;
constexpr int32_t kTextStringProperty = 173;
constexpr int32_t kTextColorProperty = 177;
constexpr int32_t kTextSizeProperty = 179;
constexpr int32_t kHorzAlignProperty = 180;
constexpr int32_t kCentred = 1;
// An animation track's "Property": the channel of its parent it plays.
constexpr int32_t kTrackPropertyProperty = 47;
// The writer's ids of a clock's Name, MaxTime and ContextType.
constexpr int32_t kClockNameProperty = 116;
constexpr int32_t kClockMaxTimeProperty = 111;
constexpr int32_t kClockContextTypeProperty = 114;
constexpr int32_t kClockLoops = 1;
// Aspect-kept scaling of a wide (8:3) scene, so the border shows above and
// below it in the usual window shapes.
constexpr int32_t kScaleAspect = 32;
// Present from the start for good.
constexpr int32_t kForever = 0x7FFFFFFE;

CGUID Id(uint32_t n)
{
    return CGUID(0x5a4d0000u + n, 0x4255, 0x494c, 0x54);
}

CCFNode& AddNode(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

void Set(CCFNode& node, int32_t runtimeId, CCFValueHolder value)
{
    int32_t cfId = 0;
    ZV_CHECK(RuntimeToCFPropertyId(runtimeId, cfId), kErrorGeneric, "a property the writer has no id for");
    node.SetProperty(cfId, std::move(value));
}

template <class Value, class... Args>
CCFValueHolder Of(Args&&... args)
{
    return CCFValueHolder(std::make_unique<Value>(std::forward<Args>(args)...));
}

CCFValueHolder Text(const std::u16string& text)
{
    CCFWideString wide;
    wide.AssignText(text.c_str());
    return CCFValueHolder(wide);
}

CCFNode& AddComponent(CCFNode& list, int32_t typeCode, const CGUID& id)
{
    CCFNode& component = AddNode(list, kCFNodeComponent);
    component.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    component.SetProperty(kCFPropId, CCFValueHolder(id));
    return component;
}

CCFNode& AddSource(CCFNode& list, int32_t typeCode, uint32_t id, const char16_t* name)
{
    CCFNode& source = AddComponent(list, typeCode, Id(id));
    Set(source, kNameProperty, Text(name));
    return source;
}

void AddLastingState(CCFNode& place)
{
    CCFNode& state = AddNode(place, kCFNodeSlideEntry);
    state.SetProperty(kAspectStart, CCFValueHolder(int32_t{0}));
    state.SetProperty(kAspectDuration, CCFValueHolder(kForever));
    state.SetProperty(kAspectPresent, CCFValueHolder(CCFValue::NewBool(1)));
    state.SetProperty(kAspectKeepWhenAbsent, CCFValueHolder(CCFValue::NewBool(1)));
}

// An instance of the source below the parent, on the root's clock for good.
CCFNode& AddInstance(CCFNode& list, int32_t typeCode, uint32_t id, uint32_t sourceId, const CGUID& parent)
{
    CCFNode& instance = AddComponent(list, typeCode, Id(id));
    instance.SetProperty(kCFPropSourceId, CCFValueHolder(Id(sourceId)));
    CCFNode& place = AddNode(instance, kCFNodePlacement);
    place.SetProperty(kAspectParentId, CCFValueHolder(parent));
    place.SetProperty(kAspectTimeParentId, CCFValueHolder(CPresentation::GetRootAssetId()));
    AddLastingState(place);
    return instance;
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

// The root scene: its background, its one clock and a lasting place.
void AddScene(CCFNode& list)
{
    CCFNode& scene = AddComponent(list, kTypeScene, CPresentation::GetRootAssetId());
    scene.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID()));
    Set(scene, kBackgroundColorProperty, Of<CCFColorValue>(kBuiltInBackground));
    CCFNode& clock = AddNode(AddNode(scene, kCFNodeTimeContexts), kCFNodeTimeContext);
    clock.SetProperty(kClockNameProperty, Text(u"Start"));
    // A clock's time is pinned at its end, 0 unless set. This one runs a full
    // turn of the box and starts again; states that last for good stay on.
    clock.SetProperty(kClockMaxTimeProperty, CCFValueHolder(kBuiltInTurnPeriodMs));
    clock.SetProperty(kClockContextTypeProperty, CCFValueHolder(kClockLoops));
    AddLastingState(AddNode(scene, kCFNodePlacement));
}

// Two keys of one straight segment (no easing): a full turn from the resting
// angle over the root clock's period, so the loop back is seamless.
std::unique_ptr<CCFNode> TurnKeys()
{
    auto keys = std::make_unique<CCFAnimBufferNode>();
    keys->SetProperty(kCFPropId, CCFValueHolder(Id(102)));
    keys->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeAnimationTrack));
    keys->AllocKeys(2);
    keys->GetKey(0)->value = kBuiltInModelTurn;
    keys->GetKey(1)->time = kBuiltInTurnPeriodMs;
    keys->GetKey(1)->value = kBuiltInModelTurn + 360.0f;
    keys->SortKeys();
    return keys;
}

// The emblem's behaviour: attached under the model, it finds it as its
// parent and bobs it gently on every update.
std::unique_ptr<CCFNode> BobScript()
{
    const std::string height = std::to_string(kBuiltInBobHeight);
    const std::u16string script =
        u"var emblem = typeof parent != 'undefined' ? parent : null;\n"
        u"var updates = 0;\n"
        u"function onUpdate() {\n"
        u"  if (emblem)\n"
        u"    emblem.position.y = " +
        std::u16string(height.begin(), height.end()) +
        u" * Math.sin(++updates / 12);\n"
        u"}\n";
    auto node = std::make_unique<CCFScriptBufferNode>();
    node->m_ScriptText.AssignText(script.c_str());
    node->m_BehaviorName.AssignText(u"Bob");
    node->SetProperty(kCFPropId, CCFValueHolder(Id(103)));
    node->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    return node;
}

}  // namespace

std::unique_ptr<CCFNode> BuildBuiltInScene(const char* version, uint32_t borderColor)
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    AddSettings(*root, borderColor);
    CCFNode& list = AddNode(*root, kCFNodeComponentList);
    AddScene(list);

    // Sources.
    AddSource(list, kTypeLayer, 1, u"Layer");
    CCFNode& camera = AddSource(list, kTypeCamera, 2, u"Camera");
    Set(camera, kPositionProperty, Of<CCFVector3Value>(CVector3(0.0f, 0.0f, -300.0f)));
    CCFNode& light = AddSource(list, kTypeLight, 3, u"Key light");
    // From above left, with some ambient so the faces turned away still show.
    Set(light, kRotationProperty, Of<CCFRotationValue>(CRotation(30.0f, 30.0f, 0.0f)));
    Set(light, kLightDiffuseProperty, Of<CCFColorValue>(CCFColor{255, 255, 255, 255}));
    Set(light, kLightAmbientProperty,
        Of<CCFColorValue>(CCFColor{kBuiltInLightAmbient, kBuiltInLightAmbient, kBuiltInLightAmbient, 255}));
    CCFNode& model = AddSource(list, kTypeModel, 4, u"Emblem");
    model.SetProperty(kCFPropBufferId, CCFValueHolder(Id(100)));
    Set(model, kRotationProperty, Of<CCFRotationValue>(CRotation(kBuiltInModelTilt, kBuiltInModelTurn, 0.0f)));
    CCFNode& material = AddSource(list, kTypeMaterial, 5, u"Emblem material");
    material.SetProperty(kCFPropParentId, CCFValueHolder(Id(4)));
    Set(material, kMaterialDiffuseProperty, Of<CCFColorValue>(kBuiltInModelColor));
    Set(material, kMaterialAmbientProperty, Of<CCFColorValue>(kBuiltInModelColor));
    Set(material, kEmissivePowerProperty, Of<CCFFloatValue>(0.0f));
    Set(material, kSubsetIndexProperty, CCFValueHolder(int32_t{0}));
    // The box turns about its upright axis: a track on the model's rotation.
    CCFNode& turn = AddSource(list, kTypeAnimationTrack, 7, u"Turn");
    turn.SetProperty(kCFPropParentId, CCFValueHolder(Id(4)));
    turn.SetProperty(kCFPropBufferId, CCFValueHolder(Id(102)));
    Set(turn, kTrackPropertyProperty, Text(u"Rotation.y"));
    // The behaviour that bobs the box, its script in a buffer of its own.
    CCFNode& bob = AddSource(list, kTypeBehavior, 8, u"Bob");
    bob.SetProperty(kCFPropBufferId, CCFValueHolder(Id(103)));
    // The title: a text's source keeps its image in a text buffer of its own,
    // without which the library refuses to make the text.
    CCFNode& title = AddSource(list, kTypeText, 6, u"Title");
    title.SetProperty(kCFPropBufferId, CCFValueHolder(Id(101)));
    const std::string line = std::string("ZMPlayer ") + version;
    Set(title, kTextStringProperty, Text(std::u16string(line.begin(), line.end())));
    Set(title, kTextColorProperty, Of<CCFColorValue>(kBuiltInTitleColor));
    Set(title, kTextSizeProperty, Of<CCFFloatValue>(kBuiltInTitlePoints));
    Set(title, kHorzAlignProperty, CCFValueHolder(kCentred));
    Set(title, kPositionProperty, Of<CCFVector3Value>(CVector3(0.0f, kBuiltInTitleHeight, 0.0f)));

    // Instances: the layer in the scene, the rest in the layer.
    AddInstance(list, kTypeLayer, 11, 1, CPresentation::GetRootAssetId());
    AddInstance(list, kTypeCamera, 12, 2, Id(11));
    AddInstance(list, kTypeLight, 13, 3, Id(11));
    AddInstance(list, kTypeModel, 14, 4, Id(11));
    AddInstance(list, kTypeMaterial, 15, 5, Id(14));
    AddInstance(list, kTypeText, 16, 6, Id(11));
    AddInstance(list, kTypeAnimationTrack, 17, 7, Id(14));
    AddInstance(list, kTypeBehavior, 18, 8, Id(14));

    auto buffer = std::make_unique<CCFModelBufferNode>();
    buffer->SetProperty(kCFPropId, CCFValueHolder(Id(100)));
    buffer->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeModel));
    buffer->ResetToPrimitive(kPrimitiveBox, 1, 0);
    root->AddChild(std::move(buffer));
    root->AddChild(TurnKeys());
    root->AddChild(BobScript());
    // Empty: a text draws its image from its own properties.
    auto image = std::make_unique<CCFTextBufferNode>();
    image->SetProperty(kCFPropId, CCFValueHolder(Id(101)));
    image->SetProperty(kCFPropClassCode, CCFValueHolder(kTypeText));
    root->AddChild(std::move(image));
    return root;
}
