/*
 * Checks the records that tracked objects keep about themselves: ids, sizes, names, parent and
 * child links, and listener notices. CNode stands for an owner whose callbacks the record uses
 * when a size or name is requested, and CChildLog turns notices into text that can be compared.
 * Many tests let objects die in a chosen order, because links between parent and child must be
 * undone from whichever side goes first.
 */
#include "foundation/objects/TrackedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/objects/TrackedObjectBase.h"

namespace {

// A tracked owner with two reported members and an HTML name.
class CNode : public CTrackedObjectBase {
public:
    // The record takes over both callbacks created here and deletes them when they are replaced or
    // when it is destroyed itself. They point back to this node, so they must not be used after it
    // is gone.
    explicit CNode(int32_t size, const char* name = "node") : CTrackedObjectBase("Node", size), m_Name(name)
    {
        m_TrackedObject.SetInfoProvider(new CMemberCallback<CNode>(this, &CNode::ReportMemory));
        m_TrackedObject.SetNameProvider(new CNameCallback<CNode>(this, &CNode::WriteHtmlReport));
    }
    // Members of the derived class are destroyed before those of its base, so this call comes
    // while m_Name, which both callbacks read, still exists.
    ~CNode() { m_TrackedObject.Release(); }

    void ReportMemory(CTrackedObject& record)
    {
        if (m_BufferBytes > 0)
            record.AddMemberSize("m_Buffer", m_BufferBytes);
        // Counts four bytes for each character, so "root" reports 16 and an empty name 0.
        record.AddMemberSize("m_Name", m_Name.GetLength() * 4);
        // Thrown after the members are added, so the test can see that the entries already made
        // are kept.
        if (m_FailReport)
            throw std::runtime_error("report failed");
    }
    void WriteHtmlReport(CString& text)
    {
        text.Append(u"\r\n<div class='name'>Asset Name: ");
        text += m_Name;
        text.Append(u"</div>");
    }

    int32_t m_BufferBytes = 0;
    bool m_FailReport = false;

private:
    CString m_Name;
};

// Records what it hears; an optional action runs after each notice.
class CChildLog : public ITrackedObjectListener {
public:
    explicit CChildLog(std::string& log, char tag) : m_Log(log), m_Tag(tag) {}
    void OnChildAdded(ITrackedObject* child) override { Note('+', child); }
    void OnChildRemoved(ITrackedObject* child) override { Note('-', child); }
    std::function<void()> m_Action;

private:
    void Note(char kind, ITrackedObject* child)
    {
        m_Log += m_Tag;
        m_Log += kind;
        m_Log += std::to_string(child->GetId());
        m_Log += ' ';
        // Runs after the entry is written, so a listener that removes itself here has already
        // logged the notice.
        if (m_Action)
            m_Action();
    }
    std::string& m_Log;
    char m_Tag;
};

// Copies the range into a vector so that order and duplicates can be compared in one step.
std::vector<ITrackedObject*> Children(ITrackedObject& object)
{
    return std::vector<ITrackedObject*>(object.ChildrenBegin(), object.ChildrenEnd());
}

std::string Id(ITrackedObject& object)
{
    return std::to_string(object.GetId());
}

// Ids come from a counter shared by the objects, so the exact numbers hold only while nothing else
// creates a tracked object between these lines. The id of the destroyed object is not handed out
// again.
TEST(TrackedObject, IdsFollowOneAnotherAndAreNeverReused)
{
    int32_t first;
    {
        CNode a(8);
        first = a.GetId();
        EXPECT_GT(first, 0);
    }
    CNode b(8), c(8);
    EXPECT_EQ(b.GetId(), first + 1);
    EXPECT_EQ(c.GetId(), first + 2);
    EXPECT_STREQ(b.GetTypeName(), "Node");
}

TEST(TrackedObject, SizesCountMembersAndChildrenOnEveryRequest)
{
    // Without providers the own size is just the given size, and the name is an empty string
    // rather than null.
    CTrackedObject bare("Bare", 40, nullptr);
    EXPECT_EQ(bare.GetOwnSize(), 40);
    EXPECT_EQ(bare.GetTotalSize(), 40);
    EXPECT_STREQ(bare.GetName(), "");

    CNode root(100, "root"), child(10, "ab"), grandchild(1, "");
    root.AddChild(&child);
    child.AddChild(&grandchild);
    child.m_BufferBytes = 50;

    // GetSize stays the size given at construction. GetOwnSize adds the reported members, and
    // GetTotalSize also adds the descendants: 116 for root, 68 for child and 1 for grandchild make
    // 185.
    EXPECT_EQ(root.GetSize(), 100);
    EXPECT_EQ(root.GetOwnSize(), 100 + 16);
    EXPECT_EQ(child.GetOwnSize(), 10 + 50 + 8);
    EXPECT_EQ(root.GetTotalSize(), 116 + 68 + 1);

    // The member records are those of the last request.
    child.m_BufferBytes = 0;
    EXPECT_EQ(child.GetOwnSize(), 18);
    std::vector<std::string> members;
    for (auto it = child.MembersBegin(); it != child.MembersEnd(); ++it)
        members.push_back(std::string(it->name) + "=" + std::to_string(it->byteCount));
    // One entry remains after several requests, so each request rebuilds the list instead of
    // adding to it. The buffer is absent because its size is 0 now.
    EXPECT_EQ(members, std::vector<std::string>{"m_Name=8"});

    // A failing report keeps what it gave before it failed and does not escape.
    child.m_FailReport = true;
    child.m_BufferBytes = 6;
    EXPECT_EQ(child.GetOwnSize(), 10 + 6 + 8);
}

TEST(TrackedObject, NameIsTheHtmlFragmentOfItsProvider)
{
    CNode node(4, "Cube");
    EXPECT_STREQ(node.GetName(), "\r\n<div class='name'>Asset Name: Cube</div>");
    // Passing null removes the provider, and the name becomes empty again.
    node.GetTrackedObject().SetNameProvider(nullptr);
    EXPECT_STREQ(node.GetName(), "");
}

// The counter is raised in the provider's destructor. It reads 0 after the same pointer is set
// twice, 1 after a second provider replaces the first, and 2 once the record itself is gone.
TEST(TrackedObject, ReplacingAProviderDeletesTheOldOne)
{
    struct CCountedProvider : ITrackedInfoProvider {
        explicit CCountedProvider(int& deleted) : m_Deleted(deleted) {}
        ~CCountedProvider() override { ++m_Deleted; }
        bool ReportMembers(CTrackedObject& record) override
        {
            record.AddMemberSize("m_Data", 3);
            return true;
        }
        int& m_Deleted;
    };
    int deleted = 0;
    {
        CTrackedObject record("Record", 1, nullptr);
        auto* provider = new CCountedProvider(deleted);
        record.SetInfoProvider(provider);
        // Deleting the old provider without comparing pointers would leave the record holding a
        // deleted object.
        record.SetInfoProvider(provider);  // the same one stays
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(record.GetOwnSize(), 4);
        record.SetInfoProvider(new CCountedProvider(deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

// The search goes down more than one level, since b1 is found from root. The object asked does not
// match its own id, and neither siblings nor parents are searched.
TEST(TrackedObject, FindByIdSearchesDescendantsOnly)
{
    CNode root(1), a(1), b(1), b1(1);
    root.AddChild(&a);
    root.AddChild(&b);
    b.AddChild(&b1);
    EXPECT_EQ(root.FindById(b1.GetId()), &b1);
    EXPECT_EQ(root.FindById(a.GetId()), &a);
    EXPECT_EQ(root.FindById(root.GetId()), nullptr);
    EXPECT_EQ(b.FindById(a.GetId()), nullptr);
}

TEST(TrackedObject, DestroyingAChildTakesItOutOfItsParent)
{
    std::string log;
    CChildLog listener(log, 'P');
    CNode parent(1);
    parent.AddListener(&listener);
    auto child = std::make_unique<CNode>(1);
    CNode sibling(1);
    // Saved now because the log is compared after the child has been destroyed.
    const std::string id = Id(*child);
    parent.AddChild(child.get());
    parent.AddChild(&sibling);
    EXPECT_EQ(child->GetTrackedObject().GetParent(), &parent);
    // The notice is sent while the child can still answer GetId, which CChildLog calls on it.
    child.reset();
    EXPECT_EQ(Children(parent), std::vector<ITrackedObject*>{&sibling});
    EXPECT_EQ(log, "P+" + id + " P+" + Id(sibling) + " P-" + id + " ");
}

// The orphaned child must lose its parent pointer, otherwise its own later destruction would reach
// into a dead parent.
TEST(TrackedObject, DestroyingAParentOrphansItsChildren)
{
    std::string log;
    CChildLog listener(log, 'P');
    CNode child(1);
    std::string parentId;
    {
        CNode parent(1);
        parentId = Id(parent);
        parent.AddChild(&child);
        // Added after the child, so the log holds no entry for the adding, and the single entry
        // expected is the parent's own departure.
        parent.AddListener(&listener);
    }
    EXPECT_EQ(child.GetTrackedObject().GetParent(), nullptr);
    // A record with no parent tells its own listeners that it goes.
    EXPECT_EQ(log, "P-" + parentId + " ");
    EXPECT_EQ(child.GetTotalSize(), child.GetOwnSize());
}

// AddChild does not filter duplicates, and RemoveChild takes out one entry at a time. The parent
// link must last as long as an entry does, because the child finds its parent through it when it
// is destroyed.
TEST(TrackedObject, AChildAddedTwiceKeepsItsParentUntilItsLastEntryGoes)
{
    CNode parent(1);
    auto child = std::make_unique<CNode>(1);
    parent.AddChild(child.get());
    parent.AddChild(child.get());
    EXPECT_EQ(Children(parent).size(), 2u);
    parent.RemoveChild(child.get());
    EXPECT_EQ(Children(parent), std::vector<ITrackedObject*>{child.get()});
    EXPECT_EQ(child->GetTrackedObject().GetParent(), &parent);
    // Its destruction takes out the remaining entry, so none is left dangling.
    child.reset();
    EXPECT_TRUE(Children(parent).empty());
    EXPECT_EQ(parent.GetTotalSize(), parent.GetOwnSize());
}

// Only the child's own parent can remove it. A refused removal and a null child both leave the
// links as they were and send no notice.
TEST(TrackedObject, RemovingAnotherParentsChildChangesNothing)
{
    std::string log;
    CChildLog listener(log, 'S');
    CNode parent(1), stranger(1), child(1);
    parent.AddChild(&child);
    stranger.AddListener(&listener);
    stranger.RemoveChild(&child);
    stranger.RemoveChild(nullptr);
    parent.AddChild(nullptr);
    EXPECT_EQ(child.GetTrackedObject().GetParent(), &parent);
    EXPECT_EQ(Children(parent), std::vector<ITrackedObject*>{&child});
    EXPECT_EQ(log, "");
}

TEST(TrackedObject, ListenersStandOnceAndMayLeaveDuringANotice)
{
    std::string log;
    CChildLog first(log, 'A'), second(log, 'B');
    CNode parent(1), child(1);
    parent.AddListener(&first);
    parent.AddListener(&second);
    parent.AddListener(&first);  // moves to the end, still once
    // Removes itself from inside the notice. A, which stands after it, must still hear the same
    // notice, so the first log has both entries and the second only A's.
    second.m_Action = [&] { parent.RemoveListener(&second); };
    parent.AddChild(&child);
    const std::string id = Id(child);
    EXPECT_EQ(log, "B+" + id + " A+" + id + " ");
    log.clear();
    parent.RemoveChild(&child);
    EXPECT_EQ(log, "A-" + id + " ");
    EXPECT_EQ(child.GetTrackedObject().GetParent(), nullptr);
}

}  // namespace
