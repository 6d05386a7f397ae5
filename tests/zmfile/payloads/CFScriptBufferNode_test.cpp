/*
 * Checks the plain storage rules of the script, sound, font and text buffer nodes: their defaults,
 * type codes and bounds. Script records are held in three lists that are allocated by count and
 * then filled in through the pointers the getters return. Negative counts and indices outside a
 * list raise CCanonicalException.
 */
#include <gtest/gtest.h>

#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/CFFontBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/CFSoundBufferNode.h"
#include "zmfile/payloads/CFTextBufferNode.h"

namespace {

using Zevro::CCanonicalException;

TEST(CFScriptBufferNode, NewNodeIsJavaScriptVersionOneWithNoRecords)
{
    CCFScriptBufferNode node;
    EXPECT_EQ(node.GetType(), kCFNodeScriptBuffer);
    EXPECT_EQ(node.m_ScriptType.ToText(), u"JavaScript");
    EXPECT_EQ(node.GetVersion(), 1);
    EXPECT_TRUE(node.m_ScriptText.HasNoText());
    EXPECT_EQ(node.GetParamCount() + node.GetActionCount() + node.GetEventCount(), 0);
}

TEST(CFScriptBufferNode, AllocReplacesRecordsAndIndicesAreChecked)
{
    CCFScriptBufferNode node;
    node.AllocParams(2);
    node.GetParam(1)->m_Name = CCFWideString(u"speed");
    // Allocating again gives fresh records even when the count stays the same, so the name set
    // above is lost. Records have to be filled in after the last allocation.
    node.AllocParams(2);
    EXPECT_TRUE(node.GetParam(1)->m_Name.HasNoText());
    node.AllocActions(1);
    node.AllocEvents(1);
    EXPECT_THROW(node.GetParam(2), CCanonicalException);
    EXPECT_THROW(node.GetAction(1), CCanonicalException);
    EXPECT_THROW(node.GetEvent(-1), CCanonicalException);
    EXPECT_THROW(node.AllocEvents(-1), CCanonicalException);
}

TEST(CFBufferNodes, SoundFontAndTextNodesCarryTheirTypesAndBytes)
{
    CCFSoundBufferNode sound;
    EXPECT_EQ(sound.GetType(), kCFNodeSoundBuffer);
    EXPECT_EQ(sound.GetData(), nullptr);
    sound.Allocate(6);
    EXPECT_EQ(sound.GetSize(), 6);
    EXPECT_NE(sound.GetData(), nullptr);
    EXPECT_THROW(sound.Allocate(-1), CCanonicalException);

    CCFFontBufferNode font;
    EXPECT_EQ(font.GetType(), kCFNodeFontBuffer);
    const uint8_t bytes[] = {1, 2, 3};
    font.SetData(bytes, 3);
    const uint8_t* data = nullptr;
    int32_t size = 0;
    font.GetDataAndSize(data, size);
    EXPECT_EQ(size, 3);
    // A different address shows that the font holds a copy, so the caller's buffer need not
    // outlive SetData.
    EXPECT_NE(data, bytes);
    EXPECT_EQ(data[2], 3);
    // A null pointer is accepted with size 0, which empties the font, but with size 4 it throws,
    // as there is nothing to copy from.
    font.SetData(nullptr, 0);
    EXPECT_EQ(font.GetDataSize(), 0);
    EXPECT_THROW(font.SetData(nullptr, 4), CCanonicalException);

    EXPECT_EQ(CCFTextBufferNode().GetType(), kCFNodeTextBuffer);
}

}  // namespace
