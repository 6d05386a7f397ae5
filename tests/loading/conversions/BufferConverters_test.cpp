/*
 * Tests the table that picks a conversion function by node type: which types have a row, and what
 * happens when a row is handed a node of another class.
 */
#include "loading/conversions/BufferConverters.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"
#include "components/text/Text.h"
#include "foundation/ThrownCode.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"

namespace {

CNullHost g_Host;

TEST(BufferConvertersTest, EveryBufferNodeTypeHasItsConverterAndNoOtherTypeHasOne)
{
    // Comparing both sides for each type from 0 to 39 makes a missing row fail just as an extra
    // one does.
    for (int32_t type = 0; type < 40; ++type)
        EXPECT_EQ(FindBufferConverter(type) != nullptr, IsBufferNodeType(type)) << type;
}

TEST(BufferConvertersTest, ConvertsThroughTheTableAndRefusesANodeOfTheWrongClass)
{
    CCFTextBufferNode text;
    const ZVSharedPtr<CAsset> made = FindBufferConverter(kCFNodeTextBuffer)({text, &g_Host, CGUID(), {}});
    EXPECT_NE(dynamic_cast<CText*>(made.Get()), nullptr);

    // A text node handed to the sound row, as a hostile tree could arrange.
    EXPECT_EQ(ThrownCode([&] {
                  FindBufferConverter(kCFNodeSoundBuffer)({text, &g_Host, CGUID(), {}});
              }),
              kErrorGeneric);
}

}  // namespace
