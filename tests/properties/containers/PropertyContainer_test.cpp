/*
 * Pins down how a property container stores, signals, reads, merges and copies its values. Writes
 * go in through typed setters, Set or the taking calls, and CSignalLog records the identifiers
 * that the change signal reports. Reads come back through typed getters that rest on the virtual
 * GetProperty. Much of the checking compares object addresses, because the setters differ in
 * whether they keep the caller's shared object, write into the stored one or make a separate one.
 * The order of identifiers is part of the expected result as well, with the newest first.
 */
#include "properties/containers/PropertyContainer.h"

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/SignalLog.h"
#include "properties/attributes/AttributeList.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

// GetPropertyIds appends to the list it is given, so the list starts empty here and holds this
// container's identifiers alone.
std::vector<int32_t> StoredIds(const CPropertyContainer& container)
{
    std::vector<int32_t> ids;
    container.GetPropertyIds(ids);
    return ids;
}

TEST(PropertyContainer, OnlyAChangeIsStoredAndSignalled)
{
    CPropertyContainer container;
    // The log is connected before the first write so that it sees the whole sequence.
    CSignalLog log(container);
    EXPECT_TRUE(container.SetLong(14, 640));
    EXPECT_FALSE(container.SetLong(14, 640));
    // The value arrives as an attribute here but is compared with the stored 640 in the same way,
    // so it is neither stored nor signalled.
    EXPECT_FALSE(container.SetPropertyAndNotify(14, CAttribute(int32_t{640})));
    EXPECT_EQ(log.ids, std::vector<int>{14});
    EXPECT_TRUE(container.SetLong(14, 800));
    EXPECT_EQ(log.ids, (std::vector<int>{14, 14}));
    EXPECT_EQ(container.GetLong(14), 800);

    container.Set(14, CAttribute(int32_t{800}));  // always signals
    EXPECT_EQ(log.ids.size(), 3u);

    // values that never compare equal always count as changes
    EXPECT_TRUE(container.SetPropertyAndNotify(9, CAttribute(CSharedDataBuffer())));
    EXPECT_TRUE(container.SetPropertyAndNotify(9, CAttribute(CSharedDataBuffer())));
    CSharedColor colour = CSharedColor::Make(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(container.SetColorProperty(16, colour));
    // The numbers are equal but the colour is another object, and shared colours are compared by
    // object. The write therefore counts as a change and 16 is signalled a second time.
    EXPECT_TRUE(container.SetColorProperty(16, CSharedColor::Make(0.5f, 0.5f, 0.5f, 1.0f)));
    EXPECT_EQ(log.ids, (std::vector<int>{14, 14, 14, 9, 9, 16, 16}));
}

TEST(PropertyContainer, NewestIdentifiersComeFirst)
{
    CPropertyContainer container;
    container.SetLong(5, 1);
    container.SetLong(7, 1);
    container.SetLong(9, 1);
    EXPECT_EQ(StoredIds(container), (std::vector<int32_t>{9, 7, 5}));
    // Replacing keeps the entry's place even though the kind changes from a whole number to a
    // float; moving it to the front would alter the order.
    container.SetFloat(7, 2.0f);  // another kind: replaced in place
    EXPECT_EQ(StoredIds(container), (std::vector<int32_t>{9, 7, 5}));
    EXPECT_TRUE(container.RemoveProperty(7));
    EXPECT_FALSE(container.RemoveProperty(7));
    EXPECT_EQ(StoredIds(container), (std::vector<int32_t>{9, 5}));
    // The 42 already in the list tells the two calls apart: GetPropertyIds leaves it and appends,
    // while ListPropertyIds drops it and starts afresh.
    std::vector<int32_t> ids = {42};
    container.GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{42, 9, 5}));
    container.ListPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{9, 5}));
}

// Taking values in one go ends as taking them one at a time: newest first, an
// id where it first came with the value it came with last, the value's own
// block kept; a container that already stores or has a listener goes value by value.
TEST(PropertyContainer, TakingManyValuesEndsAsTakingThemInTurn)
{
    const CSharedVector3 position = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    // A new list is built for each use because taking the values moves them out. In turn, 5 is
    // stored with 1, 7 goes before it, the second 5 replaces 1 with 2 in place, and 9 goes to the
    // front, which gives 9, 7, 5.
    auto entries = [&position] {
        CPropertyEntries list;
        list.emplace_back(5, CAttribute(int32_t{1}));
        list.emplace_back(7, CAttribute(position));
        list.emplace_back(5, CAttribute(int32_t{2}));
        list.emplace_back(9, CAttribute(CString(u"nine")));
        return list;
    };
    CPropertyContainer inTurn;
    for (CPropertyEntry& entry : entries())
        inTurn.TakePropertyAndNotify(entry.id, std::move(entry.value));

    CPropertyContainer fresh;
    // This container is empty and has no listener, so it can take the list in one go; it must
    // still settle the repeated 5 by itself.
    fresh.TakeProperties(entries());
    CPropertyContainer listened;
    // Connecting the log is what makes this container go value by value. The identifier 5 is
    // therefore reported twice, once for 1 and once for 2.
    CSignalLog log(listened);
    listened.TakeProperties(entries());
    EXPECT_EQ(log.ids, (std::vector<int>{5, 7, 5, 9}));
    CPropertyContainer storing;
    // An entry stored beforehand rules out taking the list in one go. The new identifiers end up
    // in front of the old 3.
    storing.SetLong(3, 0);
    storing.TakeProperties(entries());

    for (const CPropertyContainer* container : {&inTurn, &fresh, &listened}) {
        EXPECT_EQ(StoredIds(*container), (std::vector<int32_t>{9, 7, 5}));
        EXPECT_EQ(container->GetLong(5), 2);
        EXPECT_EQ(container->GetString(9), CString(u"nine"));
        EXPECT_EQ(*container->GetSharedVector3(7), CVector3(1, 2, 3));
        // The test still holds the vector while it is taken, so the container may not adopt it and
        // stores a separate one.
        EXPECT_FALSE(container->GetSharedVector3(7).SharesWith(position));  // the caller still holds it
    }
    EXPECT_EQ(StoredIds(storing), (std::vector<int32_t>{9, 7, 5, 3}));

    // a value no one else holds is stored as it is
    CPropertyEntries own;
    own.emplace_back(7, CAttribute(CSharedVector3::Make(4.0f, 5.0f, 6.0f)));
    // The address is noted before the list is moved away and is used for nothing but the
    // comparison below.
    const CVector3* object = own.front().value.RefSharedVector3().Get();
    CPropertyContainer adopting;
    adopting.TakeProperties(std::move(own));
    // The entry was the sole holder of the vector, so the container keeps that very object instead
    // of copying it.
    EXPECT_EQ(adopting.GetSharedVector3(7).Get(), object);
}

TEST(PropertyContainer, SharedWritesGoIntoTheStoredObject)
{
    CPropertyContainer container;
    CSharedColor first = CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f);
    container.SetColorProperty(73, first);
    // the container keeps an object of its own, not the caller's
    CSharedColor stored = container.GetSharedColor(73);
    EXPECT_NE(stored.Get(), first.Get());
    // Changing the caller's colour after the call must not show in the container, since the setter
    // took over the numbers and not the object.
    first->SetRed(1.0f);
    EXPECT_EQ(stored->GetRed(), 0.0f);

    // a second write lands in the stored object, seen by every holder of it
    CSharedColor second = CSharedColor::Make(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(container.SetColorProperty(73, second));
    // The object is still the same after the second write, so a handle obtained earlier sees the
    // new green without asking again.
    EXPECT_EQ(container.GetSharedColor(73).Get(), stored.Get());
    EXPECT_EQ(stored->GetGreen(), 1.0f);
    second->SetBlue(1.0f);
    EXPECT_EQ(stored->GetBlue(), 0.0f);

    // another kind replaces the value with a copy that shares nothing
    CSharedVector3 vector = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    // A vector cannot be written into the stored colour, so the entry gets a new value, again
    // separate from the caller's.
    container.SetVector3Property(73, vector);
    EXPECT_NE(container.GetSharedVector3(73).Get(), vector.Get());
    EXPECT_EQ(*container.GetSharedVector3(73), CVector3(1, 2, 3));

    // Set keeps the caller's object bound to the property
    container.Set(50, CAttribute(vector));
    // Set, unlike the typed setters, leaves the caller's handle tied to the entry, so this change
    // is visible through the container with no further call.
    vector->Set(4, 5, 6);
    EXPECT_EQ(*container.GetSharedVector3(50), CVector3(4, 5, 6));
}

// With no shared object on one side there is nothing to write into: the
// container ends up with a value (or an empty handle) of its own.
TEST(PropertyContainer, SharedWritesWithAnEmptyHandle)
{
    CPropertyContainer container;
    // An empty handle is a value that can be stored, and it reads back as empty.
    container.SetVector3Property(50, CSharedVector3());
    EXPECT_TRUE(container.GetSharedVector3(50).IsEmpty());
    CSharedVector3 value = CSharedVector3::Make(1.0f, 1.0f, 1.0f);
    // The stored handle is empty, so there is no object to receive the numbers. The container
    // makes one of its own instead of keeping the caller's.
    EXPECT_TRUE(container.SetVector3Property(50, value));
    EXPECT_EQ(*container.GetSharedVector3(50), CVector3(1, 1, 1));
    EXPECT_NE(container.GetSharedVector3(50).Get(), value.Get());
    EXPECT_TRUE(container.SetVector3Property(50, CSharedVector3()));
    EXPECT_TRUE(container.GetSharedVector3(50).IsEmpty());
    // Storing the empty handle replaced the container's own object; the caller's vector keeps its
    // numbers.
    EXPECT_EQ(*value, CVector3(1, 1, 1));
}

TEST(PropertyContainer, TypedGettersHandOutFixedDefaultsForAbsentProperties)
{
    CPropertyContainer container;
    EXPECT_EQ(container.GetFloat(1), 0.0f);
    EXPECT_EQ(container.GetLong(1), 0);
    EXPECT_FALSE(container.GetBool(1));
    EXPECT_EQ(container.GetShort(1), 0);
    // The default colour is black with an alpha of 1, so an absent colour does not read as zero
    // throughout.
    EXPECT_EQ(container.GetColor(1), CColor(0, 0, 0, 1));
    EXPECT_EQ(container.GetVector3(1), CVector3());
    EXPECT_TRUE(container.GetGuid(1).IsNull());
    EXPECT_TRUE(container.GetString(1).IsEmpty());
    EXPECT_TRUE(container.GetSharedColor(1).IsEmpty());
    EXPECT_EQ(container.GetDataList(1).GetCount(), 0);
    EXPECT_EQ(container.GetEventSource(1).GetName().GetLength(), 0);
    EXPECT_EQ(container.GetAttributeList(1).GetCount(), 0);

    // From here on the property exists with another kind. The fixed defaults stand in for absent
    // properties alone, so reading it as a float raises an error instead of giving 0.
    container.SetLong(1, 3);
    EXPECT_EQ(ThrownCode([&] { container.GetFloat(1); }), kErrorGeneric);
    float f = 9.0f;
    EXPECT_EQ(ThrownCode([&] { container.QueryFloat(1, f); }), kErrorGeneric);
    int32_t n = 0;
    EXPECT_TRUE(container.QueryLong(1, n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(container.QueryFloat(2, f));
    // A query for an absent property returns false and leaves the output as it was, so a caller
    // can set a fallback value beforehand.
    EXPECT_EQ(f, 9.0f);
}

// A derived container answers through its own lookup; the typed getters use it.
class CDefaultingContainer : public CPropertyContainer {
public:
    // Stored values come first, so 100 falls back to the member only while nothing is stored under
    // it. The three outcomes are found with a value, found with null, and not found, where the
    // base call's result stands.
    bool GetProperty(int32_t id, const CAttribute*& value) const override
    {
        if (CPropertyContainer::GetProperty(id, value))
            return true;
        if (id == 100) {
            value = &m_Default;
            return true;
        }
        if (id == 101) {
            value = nullptr;  // found, yet no value
            return true;
        }
        return false;
    }

private:
    // Lookups hand out the address of this member, so the pointer they give is good no longer than
    // the container lives.
    CAttribute m_Default{0.75f};
};

TEST(PropertyContainer, ReadsGoThroughTheVirtualLookup)
{
    CDefaultingContainer container;
    // GetFloat is not overridden, yet it returns 0.75 and not the fixed 0. It must therefore ask
    // the virtual GetProperty and not the entries directly.
    EXPECT_EQ(container.GetFloat(100), 0.75f);
    // Found without a value is treated as an error and is not confused with an absent property,
    // which would read as 0.
    EXPECT_EQ(ThrownCode([&] { container.GetFloat(101); }), kErrorGeneric);
    CAttribute out;
    EXPECT_TRUE(GetPropertyAttribute(container, 100, out));
    EXPECT_EQ(out.GetFloat(), 0.75f);
    EXPECT_FALSE(GetPropertyAttribute(container, 5, out));

    CSharedVector3 shared = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    container.Set(50, CAttribute(shared));
    EXPECT_TRUE(GetPropertyAttribute(container, 50, out));
    EXPECT_EQ(out.RefSharedVector3().Get(), shared.Get());  // shared, not copied
}

TEST(PropertyContainer, MergeTakesTheOthersValuesUnshared)
{
    CPropertyContainer target;
    target.SetLong(1, 1);
    target.SetLong(2, 2);
    CPropertyContainer source;
    CSharedVector3 shared = CSharedVector3::Make(1.0f, 1.0f, 1.0f);
    source.Set(50, CAttribute(shared));
    source.SetLong(2, 20);
    source.SetLong(3, 30);  // source order: 3, 2, 50
    CSignalLog log(target);

    // The source is walked in its own order: 3 is new and goes to the front, 2 takes the value 20
    // in place, and 50 goes to the front last. From 2, 1 this gives 50, 3, 2, 1.
    target.MergeFrom(source);
    EXPECT_EQ(StoredIds(target), (std::vector<int32_t>{50, 3, 2, 1}));
    EXPECT_EQ(target.GetLong(2), 20);
    EXPECT_NE(target.GetSharedVector3(50).Get(), shared.Get());
    // Merging changes and adds values without telling listeners, unlike the single setters.
    EXPECT_TRUE(log.ids.empty());

    // Merging a container into itself must not disturb the entries being read, and an empty source
    // must leave the target as it was.
    target.MergeFrom(target);
    target.MergeFrom(CPropertyContainer());
    EXPECT_EQ(StoredIds(target), (std::vector<int32_t>{50, 3, 2, 1}));
}

TEST(PropertyContainer, DifferencesListTheSourcesDifferingValues)
{
    // One colour is placed in both containers, so identifier 16 holds the same object on both
    // sides and does not count as different.
    CSharedColor common = CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f);
    CPropertyContainer reference;
    reference.SetLong(1, 1);
    reference.SetLong(2, 2);
    reference.Set(16, CAttribute(common));
    reference.Set(44, CAttribute(common));
    reference.SetLong(9, 9);  // the source lacks it

    CPropertyContainer source;
    source.SetLong(1, 1);                                                     // equal
    source.SetLong(2, 22);                                                    // differs
    source.Set(16, CAttribute(common));                                       // the same object
    source.SetColorProperty(44, CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f));  // equal numbers, another object
    source.SetLong(3, 3);                                                     // the reference lacks it

    CPropertyContainer output;
    // A leftover entry shows that the output is emptied before the differences go in.
    output.SetLong(77, 7);
    reference.CollectDifferences(source, output);
    // Identifier 1 is equal and 16 is the same object, so both are left out. 3 is left out because
    // the reference lacks it, and 9 because the source does. 44 stays since its colour is another
    // object, and 2 since 22 differs from 2. They keep the source's order.
    EXPECT_EQ(StoredIds(output), (std::vector<int32_t>{44, 2}));
    EXPECT_EQ(output.GetLong(2), 22);
    EXPECT_NE(output.GetSharedColor(44).Get(), source.GetSharedColor(44).Get());

    reference.CollectDifferences(reference, output);
    EXPECT_TRUE(StoredIds(output).empty());  // emptied even when nothing differs

    CBVSParam speed;
    speed.SetName(CString(u"speed"));
    source.GetDynamicParams().Add(speed);
    reference.CollectDifferencesAndParams(source, output);
    EXPECT_TRUE(output.HasDynamicParams());
    // The parameter is compared by address to show that the output has one of its own. Had neither
    // side found it, two null pointers would be equal and the check would fail.
    EXPECT_NE(output.GetDynamicParams().FindByName(CString(u"speed")),
              source.GetDynamicParams().FindByName(CString(u"speed")));
}

TEST(PropertyContainer, CopiesAreDeepAndHaveNoListeners)
{
    CPropertyContainer original;
    CSharedVector3 shared = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    original.Set(50, CAttribute(shared));
    original.SetString(36, CString(u"name"));
    original.SetLong(37, 4);
    CBVSParam param;
    param.SetName(CString(u"offset"));
    param.SetType(ESHAREDVECTOR3);
    // The parameter is given the same vector as property 50, so the copy has to separate the
    // values inside parameters as well as the plain ones.
    param.SetValue(CAttribute(shared));
    original.GetDynamicParams().Add(param);
    CSignalLog originalLog(original);

    CPropertyContainer copy(original);
    CSignalLog copyLog(copy);
    EXPECT_EQ(StoredIds(copy), StoredIds(original));
    EXPECT_NE(copy.GetSharedVector3(50).Get(), shared.Get());
    // The original kept a caller's object and gave out its parameters, so the copy shares no
    // entries with it; its text has a single holder too.
    EXPECT_EQ(copy.GetString(36).GetShareCount(), 1);
    CBVSParam* copied = copy.GetDynamicParams().FindByName(CString(u"offset"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->GetValueConst().RefSharedVector3().Get(),
              original.GetDynamicParams().GetAt(0).GetValueConst().RefSharedVector3().Get());

    copy.SetLong(37, 5);
    // The log was connected to the original before copying. It stays empty because listeners do
    // not go along with the values.
    EXPECT_TRUE(originalLog.ids.empty());
    EXPECT_EQ(copyLog.ids, std::vector<int>{37});

    CPropertyContainer assigned;
    CSignalLog assignedLog(assigned);
    assigned = original;
    // Assigning a container to itself must leave its entries in place, which a version that
    // cleared first would lose.
    assigned = assigned;
    EXPECT_EQ(StoredIds(assigned), StoredIds(original));
    assigned.SetLong(37, 6);
    // The log was connected before the assignments. The single 37 shows that they neither
    // signalled nor dropped the connection.
    EXPECT_EQ(assignedLog.ids, std::vector<int>{37});  // keeps its own connections
}

TEST(PropertyContainer, StorageAndParametersAreMadeOnlyWhenNeeded)
{
    // Other containers may be alive in the process, so the count is compared with this starting
    // figure and not with zero.
    const uint32_t before = g_ClassInfo_CPropertyContainer.GetLiveCount();
    {
        CPropertyContainer container;
        EXPECT_EQ(g_ClassInfo_CPropertyContainer.GetLiveCount(), before + 1);
        EXPECT_EQ(container.GetMemoryUsage(), 0);
        EXPECT_FALSE(container.HasDynamicParams());
        // Asking for the parameters creates an empty holder, which takes up memory.
        // HasDynamicParams still answers false until a parameter is in it.
        container.GetDynamicParams();
        EXPECT_FALSE(container.HasDynamicParams());
        int32_t withHolder = container.GetMemoryUsage();
        EXPECT_GT(withHolder, 0);
        CBVSParam param;
        param.SetName(CString(u"p"));
        container.GetDynamicParams().Add(param);
        EXPECT_TRUE(container.HasDynamicParams());
        container.SetLong(1, 1);
        EXPECT_GT(container.GetMemoryUsage(), withHolder);
    }
    // The inner block has ended, so the container is destroyed and the count must be back where it
    // began.
    EXPECT_EQ(g_ClassInfo_CPropertyContainer.GetLiveCount(), before);
}

// A listener may drop its own container's connection while it is told.
TEST(PropertyContainer, AListenerMayDisconnectDuringEmission)
{
    CPropertyContainer container;
    // The connection is declared before the listener because the listener refers to it. It gets
    // its value once connect returns, which is before the first signal.
    sigc::connection connection;
    int told = 0;
    connection = container.GetChangeSignal().connect([&](int) {
        ++told;
        connection.disconnect();
    });
    container.SetLong(1, 1);
    // This is a real change from 1 to 2 and would be signalled, but the listener cut itself off
    // during the first one, so the count stays at 1.
    container.SetLong(1, 2);
    EXPECT_EQ(told, 1);
}

// An entry's id shares the room of its value: no write to the value, of any
// kind into any other, may reach the id.
TEST(PropertyContainer, EntryIdsSurviveEveryChangeOfTheirValues)
{
    const CAttribute kinds[] = {CAttribute(),
                                CAttribute(int32_t{-1}),
                                CAttribute(true),
                                CAttribute(CVector3(1, 2, 3)),
                                CAttribute(CString(u"text")),
                                CAttribute(CSharedVector3::Make(4.0f, 5.0f, 6.0f)),
                                CAttribute(CSharedColor::Make(0.1f, 0.2f, 0.3f, 1.0f))};
    for (const CAttribute& from : kinds) {
        // The pairs include a kind written over itself, where an assignment might take a different
        // route than a change of kind.
        for (const CAttribute& to : kinds) {
            SCOPED_TRACE(testing::Message() << from.GetType() << " to " << to.GetType());
            CPropertyEntries entries;
            entries.emplace_back(11, from);
            // A negative identifier stands beside positive ones, so its high bits are set and
            // damage to them would show.
            entries.emplace_back(-2, to);
            entries[0].value = to;
            entries[1].value.AssignUnshared(from);
            // Before the swap the first entry holds the second kind and the other holds the first.
            // Afterwards this is reversed, while 11 and -2 stay where they were.
            entries[0].value.Swap(entries[1].value);
            entries[0].value.Unshare();
            // Inserting at the front and erasing the second entry shift whole entries: 33, 11, -2
            // becomes 33, -2. Here the identifiers must travel with their values.
            entries.insert(entries.begin(), CPropertyEntry(33, CAttribute(to)));
            entries.erase(entries.begin() + 1);
            // Moving the value out leaves the entry 33 empty and gives its value to 44; clearing
            // then empties -2. That leaves 33 and -2 empty and 44 with the second kind.
            entries.emplace_back(44, std::move(entries[0].value));
            entries[1].value.Clear();
            // The size is asserted first because the checks below index three entries.
            ASSERT_EQ(entries.size(), 3u);
            EXPECT_EQ(entries[0].id, 33);
            EXPECT_EQ(entries[1].id, -2);
            EXPECT_EQ(entries[2].id, 44);
            EXPECT_EQ(entries[0].value.GetType(), EEMPTY);
            EXPECT_EQ(entries[1].value.GetType(), EEMPTY);
            EXPECT_EQ(entries[2].value.GetType(), to.GetType());
        }
    }
}

}  // namespace
