// Copies of a property container share their entries until one side changes
// them: neither may ever see the other's later changes, whatever the path.
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"
#include "properties/ids/PropertyLookup.h"

namespace {

constexpr int32_t kLong = 1;
constexpr int32_t kVector = 50;
constexpr int32_t kString = 36;
constexpr int32_t kColor = 73;
// Filled never stores this identifier, so writing it to a container from Filled adds an entry
// instead of replacing one.
constexpr int32_t kNew = 99;

// Values and a parameter, none of them handed out yet.
CPropertyContainer Filled()
{
    CPropertyContainer container;
    container.SetLong(kLong, 1);
    container.SetVector3Property(kVector, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    container.SetString(kString, CString(u"name"));
    container.SetColorProperty(kColor, CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f));
    CBVSParam offset;
    offset.SetName(CString(u"offset"));
    offset.SetType(ELONG);
    offset.SetValue(CAttribute(int32_t{4}));
    container.GetDynamicParams().Add(offset);
    // Parameters added from outside went out: a copy holds them unshared.
    return CPropertyContainer(container);
}

// Every stored value and parameter as text, read after any change was made.
std::vector<std::string> Contents(const CPropertyContainer& container)
{
    // The list keeps the container's own order, so two results compare equal only when the same
    // identifiers stand in the same order as well.
    std::vector<int32_t> ids;
    container.GetStoredPropertyIds(ids);
    std::vector<std::string> text;
    for (int32_t id : ids) {
        const CAttribute* value = nullptr;
        container.GetProperty(id, value);
        // Values are compared as text and not by object: a write into an object two containers
        // both hold then shows up on both sides, while equal values in separate objects still
        // match.
        text.push_back(std::to_string(id) + "=" + value->ToString().ToUtf8());
    }
    // A container without a holder for parameters yields null here and contributes its values
    // alone.
    if (const CDynamicParamHolder* params = container.FindDynamicParams()) {
        for (int32_t i = 0; i < params->GetCount(); ++i)
            text.push_back(params->GetAt(i).GetName().ToUtf8() + "=" + params->GetAt(i).GetValueAsText().ToUtf8());
    }
    return text;
}

// One way to change a container, with the name a failure is reported under. Run on a container
// from Filled, the write has to leave different contents, because the first test checks that the
// written side really changed.
struct CWritePath {
    const char* name;
    std::function<void(CPropertyContainer&)> write;
};

// The list is built on the first call and then reused by both tests that run through it. The
// functions capture nothing, so one path can be run on many containers without a trace of earlier
// rounds.
const std::vector<CWritePath>& WritePaths()
{
    static const std::vector<CWritePath> paths = {
        {"set a plain value", [](CPropertyContainer& c) { c.SetLong(kLong, 2); }},
        {"set a new property", [](CPropertyContainer& c) { c.SetLong(kNew, 2); }},
        {"set a shared value (written into the stored object)",
         [](CPropertyContainer& c) { c.SetVector3Property(kVector, CSharedVector3::Make(7.0f, 7.0f, 7.0f)); }},
        {"set a string", [](CPropertyContainer& c) { c.SetString(kString, CString(u"renamed")); }},
        {"take a value", [](CPropertyContainer& c) { c.TakePropertyAndNotify(kLong, CAttribute(int32_t{3})); }},
        {"take a shared value",
         [](CPropertyContainer& c) {
             // The colour is a temporary that no one outside keeps, so the container is given a
             // value with no other holder.
             c.TakePropertyAndNotify(kColor, CAttribute(CSharedColor::Make(1.0f, 1.0f, 1.0f, 1.0f)));
         }},
        {"set keeping the caller's object",
         [](CPropertyContainer& c) { c.Set(kVector, CAttribute(CSharedVector3::Make(5.0f, 5.0f, 5.0f))); }},
        {"insert or assign", [](CPropertyContainer& c) { c.InsertOrAssign(kLong, CAttribute(int32_t{6}), true); }},
        {"remove", [](CPropertyContainer& c) { c.RemoveProperty(kString); }},
        {"merge",
         [](CPropertyContainer& c) {
             // The merge replaces one value (kLong goes from 1 to 8) and brings in kNew with a
             // text. The input is gone when the function returns, so the container must not depend
             // on it afterwards.
             CPropertyContainer other;
             other.SetLong(kLong, 8);
             other.SetString(kNew, CString(u"merged"));
             c.MergeFrom(other);
         }},
        {"write through a handed-out shared handle",
         [](CPropertyContainer& c) { *c.GetSharedVector3(kVector) = CVector3(9, 9, 9); }},
        {"write through a handed-out attribute",
         [](CPropertyContainer& c) {
             const CAttribute* value = nullptr;
             // ASSERT_TRUE leaves this function alone and not the test that called it, and it
             // compiles here because the function returns nothing.
             ASSERT_TRUE(c.GetProperty(kColor, value));
             // The colour is written with no further call on the container. A container that still
             // shares it therefore has to part from its copy when it hands the value out, as it
             // cannot notice the write itself.
             value->RefSharedColor()->SetRed(1.0f);
         }},
        {"a parameter's value",
         [](CPropertyContainer& c) {
             // SetValue acts directly on the parameter found, so the holder must already belong to
             // this container alone when GetDynamicParams returns it.
             c.GetDynamicParams().FindByName(CString(u"offset"))->SetValue(CAttribute(int32_t{5}));
         }},
        {"a parameter found through a read",
         [](CPropertyContainer& c) {
             // FindDynamicParams is also what Contents reads through, yet the parameter it leads
             // to can be written, so this route needs the same care as GetDynamicParams.
             c.FindDynamicParams()->FindByName(CString(u"offset"))->SetValue(CAttribute(int32_t{6}));
         }},
        {"differences collected into it",
         [](CPropertyContainer& c) {
             // The container is the output here: its former values are dropped and kLong with 9
             // takes their place, since the reference holds 1 for it. Emptying shared entries must
             // not empty them for the other side.
             CPropertyContainer source;
             source.SetLong(kLong, 9);
             CPropertyContainer reference;
             reference.SetLong(kLong, 1);
             reference.CollectDifferences(source, c);
         }},
    };
    return paths;
}

TEST(PropertyContainerCopies, NeitherSideSeesTheOthersLaterWrites)
{
    // The expected text comes from a separate container, so a write that leaks between source and
    // copy cannot alter it too.
    const std::vector<std::string> expected = Contents(Filled());
    for (const CWritePath& path : WritePaths()) {
        // Both directions are needed: a container might protect its source from the copy's writes
        // and still let the source's writes through.
        for (const bool writeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(path.name) + (writeTheCopy ? ", written in the copy" : ", written in the source"));
            CPropertyContainer source = Filled();
            CPropertyContainer copy(source);
            // Without this check the test would prove nothing: copies that never shared would stay
            // apart trivially.
            ASSERT_TRUE(copy.SharesValuesWith(source));
            path.write(writeTheCopy ? copy : source);
            EXPECT_EQ(Contents(writeTheCopy ? source : copy), expected);
            // The written side must differ, or a path that changes nothing would pass unnoticed.
            EXPECT_NE(Contents(writeTheCopy ? copy : source), expected);
        }
    }
}

// Merged values share value objects with the input they came from until one
// of the two writes: whichever writes, the other keeps what it held. The
// values come from the base in one case and from the overrides in the other
// (the input on the other side holds a number and the parameter only, which
// merged values take from the base).
TEST(PropertyContainerCopies, MergedValuesStayApartFromTheirInputs)
{
    const std::vector<std::string> expected = Contents(Filled());
    for (const bool fromBase : {true, false}) {
        // Builds the merged values with the filled container as base or as overrides. The other
        // input adds kNew, so the merged contents differ from the filled ones and need an expected
        // text of their own.
        const auto merge = [fromBase](const CPropertyContainer& filled, CPropertyContainer& merged) {
            CPropertyContainer other;
            other.SetLong(kNew, 5);
            // When this input is the base, the merged container gets its parameter from here. The
            // paths that look up "offset" and write to it rely on finding it.
            other.AddDynamicParam(filled.FindDynamicParams()->GetAt(0));
            merged.AssignMerged(fromBase ? filled : other, fromBase ? other : filled);
        };
        CPropertyContainer fresh;
        // The temporary input is gone after this statement, so the expected text is read from
        // merged values that no later write can reach. It is taken anew for both cases, as their
        // inputs swap roles.
        merge(Filled(), fresh);
        const std::vector<std::string> expectedMerged = Contents(fresh);
        {
            const CPropertyContainer filled = Filled();
            CPropertyContainer merged;
            merge(filled, merged);
            // The text is held by both, not copied.
            EXPECT_EQ(merged.GetString(kString).GetShareCount(), 2);
        }
        for (const CWritePath& path : WritePaths()) {
            for (const bool writeTheMerged : {true, false}) {
                SCOPED_TRACE(std::string(path.name) + (fromBase ? ", merged over" : ", merged from") +
                             (writeTheMerged ? ", written in the merged" : ", written in the input"));
                // Both containers are rebuilt for each round, because some paths remove or replace
                // entries that the next path needs.
                CPropertyContainer filled = Filled();
                CPropertyContainer merged;
                merge(filled, merged);
                path.write(writeTheMerged ? merged : filled);
                // The side that was not written is compared with its own text: the input with the
                // filled contents, the merged container with those of the merge.
                EXPECT_EQ(Contents(writeTheMerged ? filled : merged), writeTheMerged ? expected : expectedMerged);
            }
        }
    }
}

// Something that went out before the copy was made may be written at any
// time: the copy takes values of its own at once.
TEST(PropertyContainerCopies, WhatWentOutIsNeverShared)
{
    using WriteLater = std::function<void()>;
    // Each way lets something out of the container and returns the write to be made through it
    // later. Splitting the two steps lets the test make its copies in between.
    const std::vector<std::pair<const char*, std::function<WriteLater(CPropertyContainer&)>>> ways = {
        {"a shared value handed out",
         [](CPropertyContainer& c) -> WriteLater {
             CSharedVector3 held = c.GetSharedVector3(kVector);
             // The handle is captured by value, which still refers to the same vector and keeps it
             // alive until the write.
             return [held] { *held = CVector3(9, 9, 9); };
         }},
        {"a caller's shared value kept",
         [](CPropertyContainer& c) -> WriteLater {
             // The numbers equal those Filled stores under kVector, so the expected text still
             // holds for copies made after this replacement.
             CSharedVector3 held = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
             c.Set(kVector, CAttribute(held));
             return [held] { *held = CVector3(9, 9, 9); };
         }},
        {"a parameter handed out",
         [](CPropertyContainer& c) -> WriteLater {
             // This is a plain pointer into the container's parameters. It stays usable because
             // the source outlives the write and its parameters are not touched in between.
             CBVSParam* held = c.GetDynamicParams().FindByName(CString(u"offset"));
             return [held] { held->SetValue(CAttribute(int32_t{9})); };
         }},
        {"a parameter found through a read",
         [](CPropertyContainer& c) -> WriteLater {
             CBVSParam* held = c.FindDynamicParams()->FindByName(CString(u"offset"));
             return [held] { held->SetValue(CAttribute(int32_t{9})); };
         }},
    };
    const std::vector<std::string> expected = Contents(Filled());
    CPropertyContainer overrides;
    overrides.SetLong(kNew, 5);
    CPropertyContainer fresh;
    // The merged text is made from a container that let nothing out, to serve as the result the
    // later merge must keep.
    fresh.AssignMerged(Filled(), overrides);
    const std::vector<std::string> expectedMerged = Contents(fresh);
    for (const auto& [name, goOut] : ways) {
        SCOPED_TRACE(name);
        CPropertyContainer source = Filled();
        // The order matters: the handle goes out first, then the three copies are made, and only
        // then is the write run. Copying earlier would test the parting of sharers instead.
        const WriteLater write = goOut(source);
        CPropertyContainer copy(source);
        CPropertyContainer assigned;
        assigned = source;
        CPropertyContainer merged;
        merged.AssignMerged(source, overrides);
        // This is checked before the write, so the copy must have taken its own values when it was
        // made and not in answer to a change.
        EXPECT_FALSE(copy.SharesValuesWith(source));
        write();
        EXPECT_EQ(Contents(copy), expected);
        EXPECT_EQ(Contents(assigned), expected);
        EXPECT_EQ(Contents(merged), expectedMerged);
        // Shows that the handle still reached the source; otherwise the unchanged copies would say
        // nothing.
        EXPECT_NE(Contents(source), expected);
    }
}

TEST(PropertyContainerCopies, UnchangedCopiesShareTheirEntries)
{
    CMementoPtr loaded = CMemento::Create(kTypeCamera);
    loaded->SetLong(kPropertyAssetPriority, 3);
    loaded->SetVector3Property(kPropertyPosition, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    CBVSParam speed;
    speed.SetName(CString(u"speed"));
    loaded->GetDynamicParams().Add(speed);
    // As an instance's first values: its parameters went out to no one yet.
    CMementoPtr source = loaded->CloneMemento();
    // loaded gave out its parameter holder when the parameter was added, so its clone took
    // separate entries. The clone has let nothing out and can be shared from here on.
    EXPECT_FALSE(source->SharesValuesWith(*loaded));

    CMementoPtr clone = source->CloneMemento();
    CMementoPtr assigned = CMemento::Create(kTypeGroup);
    assigned->Assign(*source);
    CMementoPtr overlaid = CMemento::Create(kTypeGroup);
    // Overlaying an empty container adds nothing, so the result can share the source's entries as
    // a plain assignment does.
    overlaid->AssignOverlaid(*source, CPropertyContainer());
    const CMemento copied(*source);
    for (const CMemento* copy : std::vector<const CMemento*>{clone.Get(), assigned.Get(), overlaid.Get(), &copied})
        EXPECT_TRUE(copy->SharesValuesWith(*source));

    // Reads of plain values, and writes of equal ones, keep the sharing.
    EXPECT_EQ(clone->GetLong(kPropertyAssetPriority), 3);
    EXPECT_FALSE(clone->IsInherited(kPropertyPosition));
    EXPECT_FALSE(clone->SetLong(kPropertyAssetPriority, 3));
    EXPECT_TRUE(clone->SharesValuesWith(*source));
    // Sharing does not show in the reported size: clone and source give the same figure.
    EXPECT_EQ(clone->GetMemoryUsage(), source->GetMemoryUsage());

    // A shared class default read from a clone is stored in the clone alone.
    clone->GetSharedColor(kPropertyFogColor)->SetRed(0.5f);
    EXPECT_FALSE(clone->SharesValuesWith(*source));
    std::vector<int32_t> stored;
    source->GetStoredPropertyIds(stored);
    // The source must not gain the colour: if it did, reading a default from one instance would
    // turn it into a stored value for the others.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), kPropertyFogColor), 0);
    // One sharer leaving does not split the rest; the assigned memento still shares with the
    // source.
    EXPECT_TRUE(assigned->SharesValuesWith(*source));
}

// Parameters a file gives are added without going out: an instance made from
// the source shares them until it changes them.
TEST(PropertyContainerCopies, ParametersAddedFromAFileAreShared)
{
    CBVSParam speed;
    speed.SetName(CString(u"speed"));
    speed.SetType(ELONG);
    speed.SetValue(CAttribute(int32_t{1}));
    CPropertyContainer loaded;
    loaded.AddDynamicParam(speed);
    CPropertyContainer copy(loaded);
    EXPECT_TRUE(copy.SharesValuesWith(loaded));
    // Asking for the parameters in order to change them is what parts the copy from the loaded
    // container.
    copy.GetDynamicParams().FindByName(CString(u"speed"))->SetValue(CAttribute(int32_t{2}));
    EXPECT_FALSE(copy.SharesValuesWith(loaded));
    EXPECT_EQ(loaded.FindDynamicParams()->FindByName(CString(u"speed"))->GetValueConst().GetLong(), 1);
}

// Copies made on one thread are changed and let go on others.
TEST(PropertyContainerCopies, CopiesMayBeChangedAndDroppedOnOtherThreads)
{
    const CPropertyContainer source = Filled();
    // The four copies are made on this thread, so the entries have holders in several threads once
    // the loop below runs.
    std::vector<CPropertyContainer> copies(4, source);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread touches
        // just its own element, so the vector needs no lock.
        threads.emplace_back([&copies, i] {
            // Moving the copy out makes this thread the one that lets it go at the end of the
            // function.
            CPropertyContainer mine(std::move(copies[i]));
            for (int32_t n = 0; n < 100; ++n) {
                CPropertyContainer again(mine);
                // When n is 1 the value equals the stored one and this write changes nothing;
                // asking for the vector below then parts the two containers.
                again.SetLong(kLong, n);
                *again.GetSharedVector3(kVector) = CVector3(static_cast<float>(n), 0, 0);
            }
            mine.SetLong(kLong, static_cast<int32_t>(i));
        });
    }
    // Joining comes before the checks so that no thread is still at work, and because destroying a
    // thread that was not joined ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(source.GetLong(kLong), 1);
    EXPECT_EQ(*source.GetSharedVector3(kVector), CVector3(1, 2, 3));
}

}  // namespace
