/*
 * Checks an ordered collection of parameters that can be reached by position or by exact name, and
 * that the two ways agree after adding, removing, renaming and copying. Param() builds the named
 * float entries. Entries are handed out by reference, so a rename goes past the holder, and its
 * name index catches up when a later Add builds it again. Copies, duplicates and merged
 * descriptors are then checked for what they take over and what they leave alone. The last test
 * covers the type rules of CBVSParam itself.
 */
#include "properties/containers/DynamicParamHolder.h"

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"

namespace {

// The type comes before the value, since SetValue converts to whatever type the parameter has at
// that moment.
CBVSParam Param(const char16_t* name, float value)
{
    CBVSParam param;
    param.SetName(CString(name));
    param.SetType(EFLOAT);
    param.SetValue(CAttribute(value));
    return param;
}

TEST(DynamicParamHolder, NamesAreUniqueAndKeepTheirFirstPosition)
{
    CDynamicParamHolder holder;
    holder.Add(Param(u"speed", 1.0f));
    holder.Add(Param(u"size", 2.0f));
    // A name already present is assigned over in place: the returned reference is the entry at
    // position 0, its value goes from 1 to 3, and the count stays 2.
    CBVSParam& replaced = holder.Add(Param(u"speed", 3.0f));
    EXPECT_EQ(holder.GetCount(), 2);
    EXPECT_EQ(&replaced, &holder.GetAt(0));
    EXPECT_EQ(holder.GetAt(0).GetValueConst().GetFloat(), 3.0f);

    int32_t index = -1;
    EXPECT_TRUE(holder.FindIndex(CString(u"size"), index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(holder.FindByName(CString(u"Size")), nullptr);  // exact names only
    for (int32_t bad : {-1, 2, INT32_MAX})
        EXPECT_EQ(ThrownCode([&] { holder.GetAt(bad); }), kErrorGeneric) << bad;

    // Removal keeps the others' order and their index.
    holder.Add(Param(u"depth", 4.0f));
    // Removal matches names exactly, as lookup does, so "SIZE" leaves "size" in place and returns
    // false.
    EXPECT_FALSE(holder.Remove(CString(u"SIZE")));
    EXPECT_TRUE(holder.Remove(CString(u"size")));
    EXPECT_EQ(holder.GetCount(), 2);
    // The entries were speed, size, depth. Taking out size moves depth from position 2 to 1, and
    // the name lookup must follow that shift.
    EXPECT_EQ(holder.GetAt(1).GetName(), CString(u"depth"));
    EXPECT_EQ(holder.FindByName(CString(u"depth")), &holder.GetAt(1));
    EXPECT_EQ(holder.FindByName(CString(u"size")), nullptr);
    EXPECT_EQ(holder.GetIndex(CString(u"depth")), 1);
    EXPECT_EQ(holder.GetIndex(CString(u"size")), -1);

    // With two entries left, -1 and 2 are the nearest positions outside the valid range 0 to 1.
    for (int32_t bad : {-1, 2})
        EXPECT_EQ(ThrownCode([&] { holder.RemoveAt(bad); }), kErrorGeneric) << bad;
    holder.RemoveAt(0);
    ASSERT_EQ(holder.GetCount(), 1);
    EXPECT_EQ(holder.GetIndex(CString(u"depth")), 0);

    // A stored parameter renamed onto another's name breaks uniqueness: the
    // count says so instead of answering for a half-indexed list.
    holder.Add(Param(u"width", 5.0f));
    // The holder now has depth and width, and the second takes the first one's name through its
    // reference, without the holder being told.
    holder.GetAt(1).SetName(CString(u"depth"));
    // This Add does not throw itself, but it makes the repeated name show, so the error comes from
    // the count that follows.
    holder.Add(Param(u"height", 6.0f));
    EXPECT_EQ(ThrownCode([&] { holder.GetCount(); }), kErrorGeneric);

    // Clear also works on a holder whose names collide, and leaves it usable again with a count of
    // 0.
    holder.Clear();
    EXPECT_EQ(holder.GetCount(), 0);
    EXPECT_EQ(holder.GetMemorySize(), 0);
}

TEST(DynamicParamHolder, CopiesShareNoValues)
{
    CSharedVector3 caller = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    CBVSParam offset;
    offset.SetName(CString(u"offset"));
    offset.SetType(ESHAREDVECTOR3);
    offset.SetValue(CAttribute(caller));
    // SetValue stores a vector of its own, so the caller's handle and the parameter point at
    // different objects.
    EXPECT_NE(offset.GetValueConst().RefSharedVector3().Get(), caller.Get());

    CDynamicParamHolder holder;
    holder.Add(offset);
    CDynamicParamHolder copy;
    copy = holder;
    // Assigning a holder to itself must keep its entries; the next line still reads entry 0.
    copy = copy;
    // Writes through the deepest copy. Both the holder and the parameter first added to it must
    // still read 1 2 3.
    copy.GetAt(0).GetValue().RefSharedVector3()->Set(9, 9, 9);
    EXPECT_EQ(*holder.GetAt(0).GetValueConst().RefSharedVector3(), CVector3(1, 2, 3));
    EXPECT_EQ(*offset.GetValueConst().RefSharedVector3(), CVector3(1, 2, 3));
}

// Copies answer by name from the names they were made with, whichever side
// adds, removes or renames afterwards.
TEST(DynamicParamHolder, CopiesKeepTheirOwnNamesWhenEitherSideChanges)
{
    CDynamicParamHolder holder;
    holder.Add(Param(u"speed", 1.0f));
    holder.Add(Param(u"size", 2.0f));
    CDynamicParamHolder copy(holder);
    // From here three holders start with speed and size and change in different ways: one gains
    // depth, one loses speed, one renames speed to pace and gains width. An index shared between
    // any two would give a wrong position or find a foreign name.
    const std::unique_ptr<CDynamicParamHolder> duplicate = holder.Duplicate();

    copy.Add(Param(u"depth", 3.0f));
    EXPECT_EQ(holder.GetCount(), 2);
    EXPECT_EQ(holder.GetIndex(CString(u"depth")), -1);
    EXPECT_EQ(duplicate->GetIndex(CString(u"depth")), -1);
    EXPECT_TRUE(holder.Remove(CString(u"speed")));
    duplicate->GetAt(0).SetName(CString(u"pace"));
    duplicate->Add(Param(u"width", 4.0f));  // builds the duplicate's index again

    EXPECT_EQ(holder.GetCount(), 1);
    EXPECT_EQ(holder.GetIndex(CString(u"size")), 0);
    EXPECT_EQ(holder.GetIndex(CString(u"depth")), -1);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetIndex(CString(u"speed")), 0);
    EXPECT_EQ(copy.GetIndex(CString(u"depth")), 2);
    EXPECT_EQ(duplicate->GetCount(), 3);
    // The new name is found because the Add after the rename built the index again; the old name
    // must be gone from it as well.
    EXPECT_EQ(duplicate->GetIndex(CString(u"pace")), 0);
    EXPECT_EQ(duplicate->GetIndex(CString(u"speed")), -1);
    EXPECT_EQ(duplicate->GetIndex(CString(u"width")), 2);
    // The copy has three entries and the holder one, so the size follows the number of entries and
    // not the length of their names.
    EXPECT_EQ(copy.GetMemorySize(), 3 * holder.GetMemorySize());
}

// A duplicate holds copies of every parameter in order; once a rename left a
// name twice (and nothing was added since), the later one is assigned over
// the earlier, as adding them one by one does; a repeat the count already
// shows raises.
TEST(DynamicParamHolder, DuplicatesAddInTurnWhenARenameLeftANameTwice)
{
    CDynamicParamHolder holder;
    holder.Add(Param(u"speed", 1.0f));
    holder.Add(Param(u"size", 2.0f));
    const std::unique_ptr<CDynamicParamHolder> copy = holder.Duplicate();
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetAt(1).GetName(), CString(u"size"));
    EXPECT_NE(&copy->GetAt(0), &holder.GetAt(0));
    EXPECT_EQ(copy->GetIndex(CString(u"size")), 1);

    // The rename is followed by no Add, so the index does not show the repeat yet and Duplicate
    // still succeeds.
    holder.GetAt(1).SetName(CString(u"speed"));
    const std::unique_ptr<CDynamicParamHolder> merged = holder.Duplicate();
    // Adding in turn puts in speed with 1, then assigns the second speed with 2 over it, leaving
    // one entry that reads 2.
    ASSERT_EQ(merged->GetCount(), 1);
    EXPECT_EQ(merged->GetAt(0).GetValueConst().GetFloat(), 2.0f);

    holder.Add(Param(u"depth", 3.0f));  // the index is built again: the repeat shows
    EXPECT_EQ(ThrownCode([&] { holder.Duplicate(); }), kErrorGeneric);
}

TEST(DynamicParamHolder, EqualityIgnoresOrderButNotNamesOrValues)
{
    CDynamicParamHolder ab, ba, empty;
    ab.Add(Param(u"a", 1));
    ab.Add(Param(u"b", 2));
    ba.Add(Param(u"b", 2));
    ba.Add(Param(u"a", 1));
    EXPECT_TRUE(ab.IsEqual(ba));
    EXPECT_TRUE(empty.IsEqual(CDynamicParamHolder()));
    // Both directions are needed: a comparison that walked the left side's entries alone would
    // find nothing to object to in an empty holder.
    EXPECT_FALSE(empty.IsEqual(ab));
    EXPECT_FALSE(ab.IsEqual(empty));

    CDynamicParamHolder other = ab;
    other.GetAt(1).SetValue(CAttribute(5.0f));
    EXPECT_FALSE(ab.IsEqual(other));
    // Same count and same values as ab, but "b" is called "c" here, so the difference lies in the
    // name alone.
    CDynamicParamHolder renamed;
    renamed.Add(Param(u"a", 1));
    renamed.Add(Param(u"c", 2));
    EXPECT_FALSE(ab.IsEqual(renamed));
}

TEST(DynamicParamHolder, MergedDescriptorsLeaveNamesValuesAndEntriesAlone)
{
    CDynamicParamHolder own;
    own.Add(Param(u"speed", 1));
    own.Add(Param(u"mine", 2));
    CDynamicParamHolder theirs;
    CBVSParam described = Param(u"speed", 9);
    described.SetFormalName(CString(u"Speed"));
    described.SetHelp(CString(u"how fast"));
    described.SetRange(0, 10);
    described.SetAnimatable(true);
    described.SetPublishLevel(4);
    described.SetReadOnly(true);
    described.SetSubtype(9);  // a text subtype there...
    theirs.Add(described);
    theirs.Add(Param(u"extra", 3));

    // Entries are matched by name. Speed takes over the descriptor fields, "extra" has no partner
    // and is not added, and "mine" stays as it was.
    own.MergeDescriptors(theirs);
    ASSERT_EQ(own.GetCount(), 2);
    const CBVSParam& speed = own.GetAt(0);
    EXPECT_EQ(speed.GetName(), CString(u"speed"));
    EXPECT_EQ(speed.GetValueConst().GetFloat(), 1.0f);
    EXPECT_EQ(speed.GetFormalName(), CString(u"Speed"));
    EXPECT_EQ(speed.GetHelp(), CString(u"how fast"));
    EXPECT_EQ(speed.GetMax(), 10.0f);
    EXPECT_TRUE(speed.IsAnimatable());
    EXPECT_EQ(speed.GetPublishLevel(), 4);
    EXPECT_TRUE(speed.IsReadOnly());
    EXPECT_EQ(speed.GetSubtype(), 9);
    EXPECT_EQ(speed.GetType(), EFLOAT);  // ...keeps the number type here
    EXPECT_EQ(own.GetAt(1).GetFormalName(), CString());
}

TEST(BVSParam, TypeSubtypeAndValueRules)
{
    CBVSParam param;
    // A caller that catches this error is left with the refused type in place and has to set an
    // accepted one, as the EFLOAT call below does.
    EXPECT_EQ(ThrownCode([&] { param.SetType(EVECTOR3); }), kErrorGeneric);
    EXPECT_EQ(param.GetType(), EVECTOR3);  // stored before it is refused
    param.SetType(EFLOAT);
    // The subtype overrides the type: 5 turns a float parameter into ESTRING, so the integer 12
    // set next is stored as the string "12".
    param.SetSubtype(5);
    EXPECT_EQ(param.GetType(), ESTRING);
    param.SetValue(CAttribute(int32_t{12}));  // converted to the parameter's type
    EXPECT_EQ(param.GetValueConst().RefString(), CString(u"12"));
}

}  // namespace
