#include "zmfile/payloads/BufferKinds.h"

#include "zmfile/cf/CFNode.h"

namespace {

constexpr CBufferKindRow kRows[] = {
    {kBufferKindModel, 0x3000008, 3, kCFNodeModelBuffer},
    {kBufferKindBehavior, 0x1000400, 2, kCFNodeScriptBuffer},
    {kBufferKindAnimation, 0x1000200, 2, kCFNodeAnimationBuffer},
    {kBufferKindText, 0x3004000, 1, kCFNodeTextBuffer},
    {kBufferKindImage, 0x1000020, 2, kCFNodeImageBuffer},
    {kBufferKindSound, 0x3000800, 1, kCFNodeSoundBuffer},
    {kBufferKindFont, 0, 1, kCFNodeFontBuffer},
};

}  // namespace

std::span<const CBufferKindRow> GetBufferKindTable()
{
    return kRows;
}

const CBufferKindRow* FindBufferKindByClassCode(int32_t classCode)
{
    if (classCode == 0)
        return nullptr;
    for (const CBufferKindRow& row : kRows)
        if (row.classCode == classCode)
            return &row;
    return nullptr;
}

const CBufferKindRow* FindBufferKind(int32_t kind)
{
    for (const CBufferKindRow& row : kRows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}
