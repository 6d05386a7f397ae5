/*
 * Decides which component kind may hang under which parent, from one constant table. IsAttachable
 * and GetComponentTypeName reach their row through FindRow, whose map TypeMaps fills on first use;
 * ChildKindOf works on the code's bits alone.
 */
#include "foundation/values/ComponentTypes.h"

#include <unordered_map>

namespace {

constexpr uint32_t kEveryComponent = kComponentTypeBit;
// A scene (0x1000001) lacks this bit, so a camera cannot hang directly under it; a layer
// (0x3000002) has it and can hold one.
constexpr uint32_t kEveryNode = kNodeTypeBit;

constexpr ComponentTypeInfo kTable[] = {
    {kTypeAnimationTrack, u"AnimationTrack", kEveryComponent},
    {kTypeBehavior, u"Behavior", kEveryComponent},
    {kTypeCamera, u"Camera", kEveryNode},
    {kTypeGroup, u"Group", kEveryNode},
    {kTypeImage, u"Image", 0x10},  // material only
    {kTypeLayer, u"Layer", 0x1},   // scene only
    {kTypeLight, u"Light", kEveryNode},
    {kTypeMaterial, u"Material", 0x8},  // model only
    {kTypeModel, u"Model", kEveryNode},
    {kTypeScene, u"Scene", 0},  // always a root
    {kTypeMusic, u"Music", kEveryComponent},
    {kTypeSound, u"Sound", kEveryComponent},
    {kTypeVideo, u"Video", 0x10},
    {kTypeText, u"Text", kEveryNode},
    {kComponentTypeTableEnd, u"", 0},
};

using TypeMap = std::unordered_map<uint32_t, const ComponentTypeInfo*>;

// Built once, on first use; the static's initialisation is thread-safe, so
// players starting together on several control threads cannot race it.
const TypeMap& TypeMaps()
{
    static const TypeMap map = [] {
        TypeMap rows;
        // The map keeps addresses into kTable, which lives as long as the process.
        for (const ComponentTypeInfo& row : kTable)
            rows.emplace(row.TypeCode, &row);
        return rows;
    }();
    return map;
}

const ComponentTypeInfo* FindRow(uint32_t typeCode)
{
    const TypeMap& map = TypeMaps();
    auto found = map.find(typeCode);
    return found == map.end() ? nullptr : found->second;
}

}  // namespace

std::span<const ComponentTypeInfo> GetComponentTypeTable()
{
    return kTable;
}

void BuildComponentTypeMaps()
{
    TypeMaps();
}

bool IsAttachable(uint32_t parentTypeCode, uint32_t childTypeCode)
{
    const ComponentTypeInfo* row = FindRow(childTypeCode);
    // An image under a material gives 0x1000010 & 0x10, not zero, so true; a mask of 0 refuses
    // every parent.
    return row != nullptr && (parentTypeCode & row->AllowedParentMask) != 0;
}

CString GetComponentTypeName(uint32_t typeCode)
{
    const ComponentTypeInfo* row = FindRow(typeCode);
    return row != nullptr ? CString(row->Name) : CString();
}

uint32_t ChildKindOf(uint32_t typeCode)
{
    // A video (0x1001020) has bit 0x20 and joins the images' list; a model (0x3000008) keeps its
    // own code.
    return (typeCode & 0x20) != 0 ? kChildKindImage : typeCode;
}
