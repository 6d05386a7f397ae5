// For the tests of positioned components: a render sink that keeps what it
// is handed, a positioned kind with a render item, an own box and an opacity
// of its own, and a fixture that owns the nodes it makes and walks them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ComponentDoubles.h"
#include "components/node/Node.h"
#include "components/traversal/RenderItem.h"
#include "components/traversal/RenderObject.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"

class CRecordingSink : public IRenderItemSink {
public:
    void Submit(const RenderItem& item) override { items.push_back(item); }
    // "ZVSC ZVMB ..." in submission order.
    std::string Tags() const
    {
        std::string tags;
        for (const RenderItem& item : items) {
            const int32_t tag = item.object->GetRenderTag();
            if (!tags.empty())
                tags += ' ';
            for (int shift = 24; shift >= 0; shift -= 8)
                tags += static_cast<char>((tag >> shift) & 0xFF);
        }
        return tags;
    }
    std::vector<RenderItem> items;
};

class CTaggedItem final : public IRenderObject {
public:
    explicit CTaggedItem(int32_t tag) : m_Tag(tag) {}
    int32_t GetRenderTag() const override { return m_Tag; }

private:
    int32_t m_Tag;
};

// Notes the order in which nodes test their own geometry in a pick pass.
inline std::vector<std::string> g_PickedGeometry;

// A positioned component of any node type code that draws (tag 'ZVMB' unless
// told otherwise), may have own geometry and keeps its opacity.
class CDrawnNode : public CNode {
public:
    explicit CDrawnNode(int32_t typeCode = kTypeModel, int32_t tag = kRenderTagModel)
        : CNode(GetComponentTypeName(static_cast<uint32_t>(typeCode)), typeCode), m_Item(tag)
    {
    }

    IRenderObject* GetRenderItem() override { return m_Drawn ? &m_Item : nullptr; }
    const float& GetOpacity() const override { return m_Opacity; }
    void SetOpacity(float opacity) override { m_Opacity = opacity; }
    bool PreTraverse(CUpdateMessenger& context) override
    {
        const bool entered = CNode::PreTraverse(context);
        if (entered)
            pushedOpacity = context.GetOpacityStack().Top();
        return entered;
    }
    void PickOwnGeometry(CPickRequest& query) override
    {
        g_PickedGeometry.push_back(GetName().ToUtf8());
        if (onPick)
            onPick(query);
    }

    void SetOwnBox(const CVector3& min, const CVector3& max) { GetBoundsItemForUpdate(kOwnBounds).Box = {min, max}; }
    void SetDrawn(bool drawn) { m_Drawn = drawn; }
    using CNode::SetAlwaysSubmit;
    using CNode::SetBillboard;
    using CNode::SetTransparent;

    float pushedOpacity = -1.0f;
    std::function<void(CPickRequest&)> onPick;

private:
    CTaggedItem m_Item;
    bool m_Drawn = true;
    float m_Opacity = 100.0f;
};

inline CSharedVector3 Vector(float x, float y, float z)
{
    return CSharedVector3::Make(x, y, z);
}

// Angles in degrees.
inline CSharedRotation Angles(float x, float y, float z)
{
    return CSharedRotation::Make(x, y, z);
}

// Nodes made for one test, initialised for a null host; a 640 x 480 view.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { g_PickedGeometry.clear(); }

    template <class Kind = CDrawnNode, class... Args>
    Kind* Make(const char16_t* name, Args&&... args)
    {
        auto owned = std::make_unique<Kind>(std::forward<Args>(args)...);
        Kind* node = owned.get();
        node->Initialize(&m_Host);
        node->SetName(CString(name));
        m_Owned.push_back(std::move(owned));
        return node;
    }

    // One frame's walk from the root; the stacks must come out balanced.
    void Walk(CAsset& root)
    {
        m_Messenger.Prepare(m_View, m_View, &m_Statistics);
        m_Messenger.SetLayerRects(m_View, m_View);
        root.Traverse(&m_Messenger);
        m_Messenger.CheckBalanced();
        EXPECT_EQ(m_Messenger.GetWorldMatrixStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetBoxStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetAlwaysSubmitStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetSubtreeStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetDistanceFadeStack().GetCount(), 1);
        EXPECT_EQ(m_Messenger.GetTransparencyStack().GetCount(), 1);
    }

    CEventHost m_Host;
    std::vector<std::unique_ptr<CAsset>> m_Owned;
    CUpdateMessenger m_Messenger;
    CFrameStatistics m_Statistics;
    CPixelRect m_View{0, 0, 640, 480};
    CRecordingSink m_Sink;
};
