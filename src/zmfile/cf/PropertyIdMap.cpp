#include "zmfile/cf/PropertyIdMap.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <span>

namespace {

// Run-time id, canonical-form id; the comment is the run-time property name.
constexpr CPropertyIdPair kPropertyIdTable[] = {
    {2, 1},      // "ParentId"
    {5, 2},      // "Id"
    {6, 3},      // "PropSource"
    {9, 4},      // "BufferId"
    {12, 5},     // "Name"
    {13, 6},     // "Flags"
    {14, 7},     // "Width"
    {15, 8},     // "Height"
    {16, 9},     // "BorderColor"
    {17, 10},    // "ScaleMode"
    {18, 11},    // "Version"
    {19, 12},    // "PreferredRenderer"
    {20, 13},    // "FSAAMode"
    {23, 14},    // "JumpTime"
    {24, 15},    // "JumpTo"
    {25, 16},    // "Rate"
    {26, 17},    // "Independent"
    {27, 18},    // "StartTime"
    {28, 19},    // "EndTime"
    {29, 20},    // "InitialPlaystate"
    {30, 21},    // "Offset"
    {33, 22},    // "Priority"
    {36, 23},    // "Name"
    {37, 24},    // "Priority"
    {38, 25},    // "Active"
    {39, 26},    // "TimeIndependent"
    {44, 27},    // "BackgroundColor"
    {47, 28},    // "Property"
    {50, 29},    // "Position"
    {51, 30},    // "Rotation"
    {52, 31},    // "Scale"
    {53, 32},    // "Pivot"
    {54, 33},    // "PositionVelocity"
    {55, 34},    // "RotationVelocity"
    {56, 35},    // "Clickable"
    {59, 36},    // "DistanceFade"
    {60, 37},    // "DistanceFadeNear"
    {61, 38},    // "DistanceFadeFar"
    {66, 39},    // "Orthographic"
    {67, 40},    // "Fov"
    {68, 41},    // "ClipNear"
    {69, 42},    // "ClipFar"
    {70, 43},    // "FogEnable"
    {71, 44},    // "FogNear"
    {72, 45},    // "FogFar"
    {73, 46},    // "FogColor"
    {74, 47},    // "FogMode"
    {75, 48},    // "FogType"
    {76, 49},    // "LookAtLock"
    {77, 50},    // "LookAtPoint"
    {80, 51},    // "Source"
    {81, 52},    // "Diffuse"
    {82, 53},    // "Brightness"
    {83, 54},    // "Range"
    {84, 55},    // "InnerConeAngle"
    {85, 56},    // "OuterConeAngle"
    {86, 57},    // "LinearFade"
    {87, 58},    // "ExpFade"
    {88, 59},    // "Specular"
    {89, 60},    // "Ambient"
    {92, 61},    // "X"
    {93, 62},    // "Y"
    {94, 63},    // "PivotX"
    {95, 64},    // "PivotY"
    {96, 65},    // "Width"
    {97, 66},    // "Height"
    {98, 67},    // "Border"
    {99, 68},    // "Transparent"
    {100, 69},   // "Color"
    {103, 70},   // "FillMode"
    {104, 71},   // "Diffuse"
    {105, 72},   // "Ambient"
    {106, 73},   // "EmissivePower"
    {107, 74},   // "SpecularEnable"
    {108, 75},   // "Specular"
    {109, 76},   // "SpecularPower"
    {110, 77},   // "BlendMode"
    {111, 78},   // "Culling"
    {112, 79},   // "SubsetIndex"
    {113, 80},   // "ZBufferWrite"
    {114, 81},   // "ShadeType"
    {117, 82},   // "MappingMode"
    {118, 83},   // "MappingType"
    {119, 84},   // "TilingModeHorz"
    {120, 85},   // "TilingModeVert"
    {121, 86},   // "ScaleU"
    {122, 87},   // "ScaleV"
    {123, 88},   // "Rotation"
    {124, 89},   // "PositionU"
    {125, 90},   // "PositionV"
    {126, 91},   // "PivotU"
    {127, 92},   // "PivotV"
    {128, 93},   // "OpacityPropagate"
    {129, 94},   // "Visible"
    {132, 95},   // "MipMapMode"
    {133, 96},   // "MipMapLODBias"
    {134, 97},   // "AnisotropyDegree"
    {135, 98},   // "CompressionSize"
    {136, 99},   // "CompressionType"
    {137, 100},  // "CompressionQuality"
    {140, 101},  // "Volume"
    {141, 102},  // "Loop"
    {142, 103},  // "Run"
    {143, 104},  // "Cue"
    {146, 105},  // "Connect"
    {149, 106},  // "Balance"
    {150, 107},  // "Preview"
    {151, 108},  // "Duration"
    {154, 109},  // "Polyphonic"
    {157, 110},  // "Type"
    {162, 111},  // "MaxTime"
    {163, 112},  // "MinTime"
    {164, 113},  // "Rate"
    {165, 114},  // "ContextType"
    {166, 115},  // "InitialState"
    {167, 116},  // "Name"
    {168, 117},  // "Enabled"
    {171, 118},  // "TextType"
    {172, 119},  // "RenderStyle"
    {173, 120},  // "TextString"
    {174, 121},  // "BoxWidth"
    {175, 122},  // "BoxHeight"
    {176, 123},  // "WordWrap"
    {177, 124},  // "TextColor"
    {178, 125},  // "Font"
    {179, 126},  // "Size"
    {180, 127},  // "HorzAlign"
    {181, 128},  // "VertAlign"
    {182, 129},  // "Leading"
    {183, 130},  // "Tracking"
    {184, 131},  // "HorzScroll"
    {185, 132},  // "VertScroll"
    {186, 133},  // "UseBackColor"
    {187, 134},  // "BackColor"
    {188, 135},  // "Antialiased"
    {189, 136},  // "Italic"
    {190, 137},  // "Bold"
    {191, 138},  // "Underline"
    {192, 139},  // "RemoteStringSource"
    {193, 140},  // "ConnectRemoteString"
    {194, 141},  // "CachedTextString"
    {197, 142},  // "Opacity"
    {200, 143},  // "RemoteSource"
    {201, 144},  // "UnresolvedRemoteSource"
    {0, 191},    // no name
};

static_assert(std::size(kPropertyIdTable) == kPropertyIdPairCount);

// Both directions as arrays indexed by id, made by the compiler: the ids
// are small, and a load looks one up for every property it reads.
constexpr int32_t kNoId = std::numeric_limits<int32_t>::min();

constexpr int32_t LargestId(bool runtime)
{
    int32_t largest = 0;
    for (const CPropertyIdPair& pair : kPropertyIdTable)
        largest = std::max(largest, runtime ? pair.runtimeId : pair.cfId);
    return largest;
}

// From one side's ids to the other's; an id listed twice keeps its first pair.
template <bool kFromRuntime>
constexpr auto MakeIdTable()
{
    std::array<int32_t, static_cast<size_t>(LargestId(kFromRuntime)) + 1> table{};
    table.fill(kNoId);
    for (const CPropertyIdPair& pair : kPropertyIdTable) {
        const int32_t from = kFromRuntime ? pair.runtimeId : pair.cfId;
        if (from >= 0 && table[static_cast<size_t>(from)] == kNoId)
            table[static_cast<size_t>(from)] = kFromRuntime ? pair.cfId : pair.runtimeId;
    }
    return table;
}

constexpr auto kRuntimeToCF = MakeIdTable<true>();
constexpr auto kCFToRuntime = MakeIdTable<false>();

bool Lookup(std::span<const int32_t> table, int32_t id, int32_t& out)
{
    if (id < 0 || static_cast<size_t>(id) >= table.size() || table[static_cast<size_t>(id)] == kNoId)
        return false;
    out = table[static_cast<size_t>(id)];
    return true;
}

}  // namespace

std::span<const CPropertyIdPair> GetPropertyIdTable()
{
    return kPropertyIdTable;
}

bool RuntimeToCFPropertyId(int32_t runtimeId, int32_t& cfId)
{
    return Lookup(kRuntimeToCF, runtimeId, cfId);
}

bool CFToRuntimePropertyId(int32_t cfId, int32_t& runtimeId)
{
    return Lookup(kCFToRuntime, cfId, runtimeId);
}
