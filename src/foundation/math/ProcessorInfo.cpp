/*
 * Reads the processor's vendor, family, model and instruction sets with the CPUID instruction and
 * answers questions about single sets. IdentifyProcessor does the work and looks up a display name
 * by vendor, family and model; the Has functions call it anew each time, as nothing is cached. On
 * other architectures it reports no features.
 */
#include "foundation/math/ProcessorInfo.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// A row covers firstModel to lastModel, both included. With firstModel -1 the value of lastModel
// is not looked at.
struct ModelRow {
    const char* vendor;
    int32_t family;      // -1: any
    int32_t firstModel;  // -1: any
    int32_t lastModel;
    const char* name;
};

// The first matching row wins, so a broad row must come after narrower ones for the same vendor.
// Models in a gap, such as GenuineIntel family 6 model 2, fall through to "Unknown".
constexpr ModelRow kModels[] = {
    {"AuthenticAMD", 4, -1, -1, "AMD Am486"},
    {"AuthenticAMD", 5, 0, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 15, "AMD K6-3"},
    {"AuthenticAMD", 6, -1, -1, "AMD ATHLON"},
    {"GenuineIntel", 4, 0, 1, "INTEL 486DX"},
    {"GenuineIntel", 4, 2, 2, "INTEL 486SX"},
    {"GenuineIntel", 4, 3, 3, "INTEL 486DX2"},
    {"GenuineIntel", 4, 4, 4, "INTEL 486SL"},
    {"GenuineIntel", 4, 5, 5, "INTEL 486SX2"},
    {"GenuineIntel", 4, 7, 7, "INTEL 486DX2E"},
    {"GenuineIntel", 4, 8, 8, "INTEL 486DX4"},
    {"GenuineIntel", 5, 1, 3, "INTEL Pentium"},
    {"GenuineIntel", 5, 4, 4, "INTEL Pentium-MMX"},
    {"GenuineIntel", 6, 1, 1, "INTEL Pentium-Pro"},
    {"GenuineIntel", 6, 3, 3, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 5, 5, "INTEL Pentium-II"},
    {"GenuineIntel", 6, 6, 6, "INTEL Celeron"},
    {"GenuineIntel", 6, 7, 8, "INTEL Pentium-III"},
    {"GenuineIntel", 6, 10, 10, "INTEL Pentium-III"},
    {"GenuineIntel", 15, 0, 0, "INTEL Pentium-4"},
    {"CyrixInstead", -1, -1, -1, "Cyrix"},
    {"CentaurHauls", -1, -1, -1, "Centaur"},
};

// Pass a single bit: with several, one shared bit in each mask would be enough. The record starts
// zeroed because it is not written on every architecture, and the answer is then false.
bool HasAll(int32_t bit)
{
    CProcessorInfo info{};
    IdentifyProcessor(&info);
    return (info.feature & bit) && (info.osSupport & bit) && (info.checks & bit);
}

}  // namespace

// Never returns null, and the result is a string constant that must not be freed. GenuineIntel,
// family 6, model 8 gives "INTEL Pentium-III".
const char* ProcessorModelName(const char* vendor, int32_t family, int32_t model)
{
    if (!vendor)
        return "Unknown";
    for (const ModelRow& row : kModels) {
        // A vendor identification is exactly 12 characters, so the argument needs no terminator.
        if (std::strncmp(vendor, row.vendor, 12) != 0)
            continue;
        if (row.family != -1 && row.family != family)
            continue;
        if (row.firstModel != -1 && (model < row.firstModel || model > row.lastModel))
            continue;
        return row.name;
    }
    return "Unknown";
}

int32_t IdentifyProcessor(CProcessorInfo* record)
{
#if defined(__x86_64__)
    // The identification instruction always exists on x86-64, and so do MMX,
    // SSE and SSE2 with the operating system saving their state (the ABI
    // requires them); 3DNow! needs no state of its own. So every set the
    // processor reports also executes, and no probe under a fault guard is
    // needed to tell the two apart.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    char vendor[13];
    // The text comes in the order EBX, EDX, ECX: "Genu", "ineI", "ntel".
    std::memcpy(vendor + 0, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    vendor[12] = 0;

    unsigned signature = 0, features = 0;
    __cpuid(1, signature, ebx, ecx, features);
    // Asks for the highest extended leaf first; if there is none, extended stays 0 and 3DNow! is
    // not reported.
    unsigned highestExtended = 0, extended = 0;
    __cpuid(0x80000000u, highestExtended, ebx, ecx, edx);
    if (highestExtended >= 0x80000000u)
        __cpuid(0x80000001u, eax, ebx, ecx, extended);

    int32_t found = 0;
    if (features & (1u << 23))
        found |= kProcessorMMX;
    if (extended & (1u << 31))
        found |= kProcessor3DNow;
    if (features & (1u << 25))
        found |= kProcessorSSE;
    if (features & (1u << 26))
        found |= kProcessorSSE2;

    // A caller that wants only the mask may pass null.
    if (record) {
        // Clearing comes first: the strncpy below stops one byte short of the field and relies on
        // the zero left there to end the name.
        std::memset(record, 0, sizeof *record);
        record->feature = found;
        record->osSupport = found;
        int32_t family = static_cast<int32_t>((signature >> 8) & 0xF);
        if (family == 15)
            family = static_cast<int32_t>(((signature >> 20) & 0xFF) << 4) + 15;
        record->family = family;
        record->model = static_cast<int32_t>((signature >> 4) & 0xF);
        record->stepping = static_cast<int32_t>(signature & 0xF);
        // The field must not be larger than the 13 bytes of the local array, or this reads past
        // its end.
        std::memcpy(record->vendor, vendor, sizeof record->vendor);
        const char* name = ProcessorModelName(vendor, record->family, record->model);
        std::strncpy(record->modelName, name, sizeof record->modelName - 1);
        record->checks = kProcessorAllChecks;
    }
    return found;
#else
    (void)record;
    return 0;
#endif
}

bool HasMMX()
{
    return HasAll(kProcessorMMX);
}
bool HasSSE()
{
    return HasAll(kProcessorSSE);
}
bool HasSSE2()
{
    return HasAll(kProcessorSSE2);
}
// The only one of the four queries whose bit comes from the extended leaf.
bool Has3DNow()
{
    return HasAll(kProcessor3DNow);
}
