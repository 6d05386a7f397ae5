/*
 * Answers questions about a component class's properties by scanning a list of property records.
 * kClasses ties a type code to its groups, ClassProperties() flattens those groups into one list
 * per class on first use, and FindClass picks the list for a type code. The lookups by name and by
 * identifier then walk that list from the front, so the group order settles both the order of the
 * identifiers and which record wins if several match.
 */
#include "properties/ids/PropertyLookup.h"

#include <array>

#include "properties/ids/PropertyDefaults.h"

namespace {

using G = EPropertyGroup;

constexpr G kScene[] = {G::Scene, G::Asset, G::Object};
constexpr G kMaterial[] = {G::Material, G::Asset, G::Object, G::Opacity};
constexpr G kImage[] = {G::Image, G::TextureMapping, G::Asset, G::Object, G::Connect, G::Remote, G::Buffer};
constexpr G kMusic[] = {G::Music, G::Asset, G::Object, G::Audio, G::Playable, G::Remote};
constexpr G kAnimationTrack[] = {G::AnimationTrack, G::Asset, G::Object, G::Buffer};
// A behavior has no group of its own, so its list begins with G::Asset, which other classes use
// too.
constexpr G kBehavior[] = {G::Asset, G::Object, G::Buffer};
constexpr G kVideo[] = {G::Playable, G::TextureMapping, G::Asset, G::Object, G::Connect, G::Remote};
constexpr G kLayer[] = {G::Layer, G::Node, G::Asset, G::Object, G::Opacity};
constexpr G kGroup[] = {G::Group, G::Node, G::Asset, G::Object, G::Opacity};
constexpr G kModel[] = {G::Node, G::Asset, G::Object, G::Opacity, G::Buffer};
constexpr G kLight[] = {G::Light, G::Node, G::Asset, G::Object, G::Opacity};
constexpr G kCamera[] = {G::Camera, G::Node, G::Asset, G::Object, G::Opacity};
constexpr G kSound[] = {G::Sound, G::Audio,  G::Playable, G::Remote, G::Node,
                        G::Asset, G::Object, G::Opacity,  G::Buffer};
constexpr G kText[] = {G::Text, G::Node, G::Asset, G::Object, G::Opacity, G::Buffer};

// A row's position is also the index of its list in ClassProperties(), so the two stay in step
// when a row is added or moved.
constexpr CComponentClassInfo kClasses[] = {
    {kTypeScene, u"Scene", kScene},
    {kTypeMaterial, u"Material", kMaterial},
    {kTypeImage, u"Image", kImage},
    {kTypeMusic, u"Music", kMusic},
    {kTypeAnimationTrack, u"AnimationTrack", kAnimationTrack},
    {kTypeBehavior, u"Behavior", kBehavior},
    {kTypeVideo, u"Video", kVideo},
    {kTypeLayer, u"Layer", kLayer},
    {kTypeGroup, u"Group", kGroup},
    {kTypeModel, u"Model", kModel},
    {kTypeLight, u"Light", kLight},
    {kTypeCamera, u"Camera", kCamera},
    {kTypeSound, u"Sound", kSound},
    {kTypeText, u"Text", kText},
};
constexpr size_t kClassCount = std::size(kClasses);

// Each class's property records in list order, made once.
using CClassProperties = std::vector<const CPropertyInfo*>;

// The lists hold pointers to the records, not copies, so the storage behind GetGroupProperties
// must outlive them. The function-local static is built once even when several threads arrive
// together.
const std::array<CClassProperties, kClassCount>& ClassProperties()
{
    static const std::array<CClassProperties, kClassCount> lists = [] {
        std::array<CClassProperties, kClassCount> result;
        for (size_t c = 0; c < kClassCount; ++c) {
            for (EPropertyGroup group : kClasses[c].groups) {
                for (const CPropertyInfo& info : GetGroupProperties(group))
                    result[c].push_back(&info);
            }
        }
        return result;
    }();
    return lists;
}

// Null means the type code is unknown. A returned pointer can be kept while the program runs,
// since the lists do not change once built.
const CClassProperties* FindClass(int32_t typeCode)
{
    for (size_t c = 0; c < kClassCount; ++c) {
        if (kClasses[c].typeCode == typeCode)
            return &ClassProperties()[c];
    }
    return nullptr;
}

const CPropertyInfo* FindInClass(const CClassProperties& properties, int32_t id)
{
    for (const CPropertyInfo* info : properties) {
        if (info->id == id)
            return info;
    }
    return nullptr;
}

char16_t UpperAscii(char16_t c)
{
    // For example u'w' is 0x77, and taking off 0x20 gives 0x57, u'W'. Digits, accented letters and
    // capitals fall outside the range and pass through unchanged.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// Whole-text equality ignoring the case of a to z and nothing else.
bool NameMatches(const CString& given, const char16_t* name)
{
    const char16_t* s = given.GetText();
    const int32_t length = given.GetLength();
    int32_t i = 0;
    for (; i < length && name[i]; ++i) {
        if (UpperAscii(s[i]) != UpperAscii(name[i]))
            return false;
    }
    // Both texts must end together. With "pos" given against "position", the loop stops at i = 3,
    // which equals the length, but name[3] is still u'i', so the result is false.
    return i == length && name[i] == 0;
}

}  // namespace

std::span<const CComponentClassInfo> GetComponentClasses()
{
    return kClasses;
}

bool GetClassPropertyName(int32_t typeCode, int32_t id, CString& name)
{
    const CClassProperties* properties = FindClass(typeCode);
    const CPropertyInfo* info = properties ? FindInClass(*properties, id) : nullptr;
    name = CString(info ? info->name : u"");
    return info != nullptr;
}

bool FindPropertyIdByName(int32_t typeCode, const CString& name, int32_t& id)
{
    const CClassProperties* properties = FindClass(typeCode);
    if (!properties) {
        id = 0;
        return false;
    }
    if (name.IsEmpty())
        return false;
    for (const CPropertyInfo* info : *properties) {
        if (NameMatches(name, info->name)) {
            id = info->id;
            return true;
        }
    }
    return false;
}

void GetClassPropertyIds(int32_t typeCode, std::vector<int32_t>& ids)
{
    if (const CClassProperties* properties = FindClass(typeCode)) {
        for (const CPropertyInfo* info : *properties)
            ids.push_back(info->id);
    }
}

bool GetClassPropertyDefault(int32_t typeCode, int32_t id, const CAttribute*& value)
{
    value = nullptr;
    const CClassProperties* properties = FindClass(typeCode);
    // Membership is checked first because FindPropertyDefault takes no class and would also return
    // a default for an identifier that belongs to a different class.
    if (!properties || !FindInClass(*properties, id))
        return false;
    // These two pairs take precedence over the table: a camera asking for kPropertyPosition gets
    // (0, 0, -600), while another class that has the same identifier gets the table's entry.
    if (typeCode == kTypeCamera && id == kPropertyPosition)
        value = &GetCameraPositionDefault();
    else if (typeCode == kTypeSound && id == kPropertyLoop)
        value = &GetSoundLoopDefault();
    else
        value = FindPropertyDefault(id);
    return true;
}
