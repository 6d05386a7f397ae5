/*
 * Answers what a record tag's payload holds, and translates between those payload kinds and the
 * value types of the canonical form. Tags go through a switch that is flattened into a table of
 * one byte per possible tag, which GetTagKind indexes. The type translation is separate:
 * ValueKindOfType and TypeOfValueKind search the same short list in opposite directions. Both
 * tables are constant, so lookups keep no state and may come from several threads at once.
 */
#include "zmfile/reader/MediaFileTags.h"

#include <array>

#include "zmfile/cf/CFValue.h"

namespace {

// The classifier itself, as a compiled switch.
constexpr int32_t ClassifyTag(uint16_t tag)
{
    // clang-format off
    switch (tag) {
    // A tag may stand under one case only, as a second would not compile. Tags left out fall to
    // kKindUnknown, among them the header tags 3011 to 3015 and 7509, which the header names
    // kTagFloatOrLong. No tag gives kKindStringList or kKindVector2; those two kinds appear only
    // in kValueKinds below.
    case 6505: case 7506: case 8001: case 8002: case 8003: case 9000: case 9001: case 9002: case 10001:
    case 11507: case 11508: case 12002:
        return kKindColor;
    case 5002:
        return kKindRotation;
    case 5001: case 5003: case 5004: case 5007: case 5008: case 6500:
        return kKindVector3;
    case 4504: case 4505: case 4510: case 5500: case 5501: case 6000: case 6001: case 6005: case 6009:
    case 6502: case 6503: case 6504: case 6508: case 6509: case 7000: case 7006: case 7007: case 7500:
    case 7501: case 7502: case 7503: case 7505: case 7510: case 7511: case 8004: case 8005: case 8006:
    case 8007: case 8008: case 8009: case 8500: case 9003: case 9005: case 9006: case 9500: case 9501:
    case 9502: case 9503: case 9509: case 9517: case 9518: case 9519: case 9520: case 9526: case 10000:
    case 10500: case 10503: case 11000: case 11001: case 11005: case 11010: case 11502: case 11505:
    case 11506: case 11514: case 11515: case 11516: case 11517: case 12503:
        return kKindFloat;
    case 3002: case 3006: case 3007: case 3008: case 3018: case 3019: case 3020: case 3021: case 3022:
    case 3023: case 3026: case 4005: case 4507: case 4508: case 4509: case 5000: case 6507: case 6511:
    case 8000: case 9007: case 9008: case 9010: case 9011: case 9012: case 9013: case 9504: case 9505:
    case 9510: case 9511: case 9516: case 9523: case 9525: case 9527: case 11002: case 11513: case 11518:
    case 11519: case 11520: case 12001: case 12003: case 12500: case 12501: case 12504: case 12505:
    case 13002: case 13500: case 13501: case 14002: case 14501: case 15503: case 16003:
        return kKindLong;
    case 3004: case 3016: case 4501: case 4503: case 4506: case 5006: case 6002: case 6003: case 6004:
    case 6007: case 6008: case 6501: case 6506: case 6510: case 7005: case 7504: case 7507: case 9004:
    case 9508: case 10002: case 10501: case 10502: case 10505: case 11003: case 11004: case 11006:
    case 11503: case 11504: case 11509: case 11510: case 11511: case 11512: case 11521: case 12506:
    case 13502: case 13503: case 14004: case 16001: case 16002:
        return kKindBoolean;
    case 3027: case 4001: case 4002: case 4500: case 5502: case 6006: case 6010: case 9521: case 9524:
    case 10504: case 10506: case 11500: case 11501: case 11522: case 11523: case 12000: case 12502:
    case 14500: case 15501: case 16005: case 16006: case 16007:
        return kKindText;
    case 3001: case 3003: case 3005: case 3009: case 3010: case 3017: case 3024: case 3025: case 4502:
    case 13000: case 13001:
        return kKindObjectId;
    case 4003:
        return kKindTypedValue;
    case 2501: case 2502: case 2503: case 2504: case 2505: case 2506: case 2507: case 2508: case 2509:
    case 2510: case 2511: case 2517: case 2518: case 2519: case 2520: case 2521: case 2523: case 2524:
    case 2525:
        return kKindCountedContainer;
    case 4000:
        return kKindContainer;
    case 3500:
        return kKindBufferPayload;
    case 4004:
        return kKindParamRecord;
    case 14000: case 14001: case 14003: case 16004:
        return kKindValueList;
    case 3501:
        return kKindFontPayload;
    default:
        return kKindUnknown;
    }
    // clang-format on
}

// The reader classifies every record it meets: the switch is evaluated for
// every tag once, at start-up, so that a lookup costs one load and no
// branches.
const std::array<uint8_t, 65536> kTagKinds = [] {
    // The array has an entry for each uint16 value, so GetTagKind needs no range check. A kind
    // must fit in a byte; the highest is now 17. The loop counter is wider than a tag because a
    // uint16 would wrap from 65535 to 0 and the loop would not end.
    std::array<uint8_t, 65536> kinds{};
    for (uint32_t tag = 0; tag < kinds.size(); ++tag)
        kinds[tag] = static_cast<uint8_t>(ClassifyTag(static_cast<uint16_t>(tag)));
    return kinds;
}();

}  // namespace

int32_t GetTagKind(uint16_t tag)
{
    return kTagKinds[tag];
}

namespace {

// Both members are int32, so a row with type and kind swapped would still compile.
struct CKindOfType {
    int32_t type;
    int32_t kind;
};

// Each type and each kind appears in one row, which makes the two searches exact inverses: LIST
// gives 15, and 15 gives LIST. In a repeated entry only the first row would be found.
constexpr CKindOfType kValueKinds[] = {
    {CCFValue::FLOAT, kKindFloat},           {CCFValue::BOOLEAN, kKindBoolean}, {CCFValue::LONG, kKindLong},
    {CCFValue::VECTOR2, kKindVector2},       {CCFValue::VECTOR3, kKindVector3}, {CCFValue::ROTATION, kKindRotation},
    {CCFValue::COLOR, kKindColor},           {CCFValue::GUID, kKindObjectId},   {CCFValue::STRING, kKindText},
    {CCFValue::STRINGLIST, kKindStringList}, {CCFValue::LIST, kKindValueList},
};

}  // namespace

int32_t ValueKindOfType(int32_t cfType)
{
    for (const CKindOfType& row : kValueKinds) {
        if (row.type == cfType)
            return row.kind;
    }
    return kKindUnknown;
}

// Kinds that describe structure rather than one value, such as kKindContainer, have no row and
// give 0. So does kKindTypedValue, whose real type depends on the inner kind in its payload.
int32_t TypeOfValueKind(int32_t kind)
{
    for (const CKindOfType& row : kValueKinds) {
        if (row.kind == kind)
            return row.type;
    }
    return 0;
}
