/*
 * Checks the attribute as a tagged value: which access fits which tag, what copying, assigning and
 * comparing do, and who holds a shared block afterwards. Shared kinds are handles, so assignment
 * makes two attributes refer to one live value until Unshare or AssignUnshared gives one of them a
 * block of its own. Block addresses and share counts serve as the evidence, which makes the order
 * of statements and the lifetime of temporaries part of several tests. The last test covers the
 * reader helpers, which accept fewer kinds than the conversions do.
 */
#include "properties/attributes/Attribute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "properties/PropertyTestSupport.h"
#include "properties/attributes/AttributeList.h"
#include "properties/attributes/AttributeReaders.h"

namespace {

TEST(Attribute, EveryKindHasItsTagAndName)
{
    // Indexed by tag - 1, in step with OneAttributeOfEveryKind, so both must grow together and in
    // the same order.
    const char16_t* const names[] = {
        u"ELONG",  u"EFLOAT",         u"EBOOLEAN",       u"EVECTOR2",     u"EVECTOR3",        u"EROTATION",
        u"ECOLOR", u"ESTRING",        u"EGUID",          u"EDATALIST",    u"EEVENTSOURCE",    u"EDATABUFFER",
        u"ESHORT", u"ESHAREDVECTOR2", u"ESHAREDVECTOR3", u"ESHAREDCOLOR", u"ESHAREDROTATION", u"EATTRIBUTELIST"};
    std::vector<CAttribute> all = OneAttributeOfEveryKind();
    for (int32_t tag = 1; tag <= 18; ++tag) {
        EXPECT_EQ(all[tag - 1].GetType(), tag);
        EXPECT_EQ(CString(all[tag - 1].GetTypeName()), CString(names[tag - 1])) << tag;
    }
    // The empty attribute and tags on either side of the valid range share one fallback name.
    EXPECT_EQ(CString(CAttribute().GetTypeName()), CString(u"UNKNOWN"));
    EXPECT_EQ(CString(CAttribute::TypeName(19)), CString(u"UNKNOWN"));
    EXPECT_EQ(CString(CAttribute::TypeName(-1)), CString(u"UNKNOWN"));
    // Pins the size to two pointers, 16 bytes on a 64-bit platform; a further field would fail
    // here.
    EXPECT_EQ(sizeof(CAttribute), 2 * sizeof(void*));
}

// Each typed access works on its own tag only; on any other it raises the
// generic failure and leaves the attribute as it was.
TEST(Attribute, TypedAccessOfAnotherKindRaisesAndChangesNothing)
{
    // The entry at tag - 1 must call the accessor for that tag, since the loop below pairs them by
    // position.
    const std::function<void(CAttribute&)> access[] = {
        [](CAttribute& a) { a.RefLong(); },           [](CAttribute& a) { a.RefFloat(); },
        [](CAttribute& a) { a.RefBool(); },           [](CAttribute& a) { a.RefVector2(); },
        [](CAttribute& a) { a.RefVector3(); },        [](CAttribute& a) { a.RefRotation(); },
        [](CAttribute& a) { a.RefColor(); },          [](CAttribute& a) { a.RefString(); },
        [](CAttribute& a) { a.RefGuid(); },           [](CAttribute& a) { a.RefDataList(); },
        [](CAttribute& a) { a.RefEventSource(); },    [](CAttribute& a) { a.RefDataBuffer(); },
        [](CAttribute& a) { a.RefShort(); },          [](CAttribute& a) { a.RefSharedVector2(); },
        [](CAttribute& a) { a.RefSharedVector3(); },  [](CAttribute& a) { a.RefSharedColor(); },
        [](CAttribute& a) { a.RefSharedRotation(); }, [](CAttribute& a) { a.RefAttributeList(); },
    };
    std::vector<CAttribute> all = OneAttributeOfEveryKind();
    all.emplace_back();  // the empty attribute accepts none
    for (CAttribute& attribute : all) {
        for (int32_t tag = 1; tag <= 18; ++tag) {
            // ThrownCode gives 0 when nothing is raised. With 19 attributes and 18 accessors, just
            // 18 of the 342 pairs may succeed.
            uint32_t expected = attribute.GetType() == tag ? 0 : kErrorGeneric;
            EXPECT_EQ(ThrownCode([&] { access[tag - 1](attribute); }), expected)
                << CString(attribute.GetTypeName()).ToUtf8() << " read as " << tag;
        }
    }
    // The getters that return or copy out a value follow the same rule as the Ref... accessors,
    // and a failed copy leaves the caller's string alone.
    CAttribute integer(int32_t{42});
    EXPECT_EQ(ThrownCode([&] { integer.GetFloat(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { integer.ToGuid(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { integer.GetAttributeList(); }), kErrorGeneric);
    CString untouched(u"keep");
    EXPECT_EQ(ThrownCode([&] { integer.GetStringInto(untouched); }), kErrorGeneric);
    EXPECT_EQ(untouched, CString(u"keep"));
    EXPECT_EQ(integer.GetLong(), 42);
}

TEST(Attribute, AssigningASharedKindSharesUntilUnshared)
{
    CAttribute a(CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    CSharedVector3 component;  // a component's own handle on the live value
    // Points component at the block that a holds, so writes through either are seen by both.
    a.GetSharedVector3Into(component);

    CAttribute b;
    b = a;
    EXPECT_TRUE(b == a);
    // Writes into the common block, so a and the component change along with b.
    b.RefSharedVector3()->Set(4, 5, 6);
    EXPECT_EQ(*a.RefSharedVector3(), CVector3(4, 5, 6));
    EXPECT_EQ(*component, CVector3(4, 5, 6));

    // From here b has a copy of the block with the current value 4, 5, 6; later writes on one side
    // must not reach the other.
    b.Unshare();
    EXPECT_FALSE(b == a);
    EXPECT_EQ(*b.RefSharedVector3(), CVector3(4, 5, 6));
    b.RefSharedVector3()->Set(7, 8, 9);
    EXPECT_EQ(*a.RefSharedVector3(), CVector3(4, 5, 6));
    a.RefSharedVector3()->Set(0, 0, 0);
    EXPECT_EQ(*b.RefSharedVector3(), CVector3(7, 8, 9));
    EXPECT_EQ(component.GetShareCount(), 2);  // a and the component; b let go

    // The address is taken while b is the sole holder; if Unshare copied regardless, the address
    // would change and pointers into the block would be left dangling.
    const CVector3* own = b.RefSharedVector3().Get();
    b.Unshare();  // no other handle holds b's block: nothing to copy
    EXPECT_EQ(b.RefSharedVector3().Get(), own);
}

// A private copy made in one step holds what assigning and unsharing give:
// the same value in a block of its own, over a target of the same kind or of
// another, with an empty handle staying empty.
TEST(Attribute, AnUnsharedCopyHoldsTheValueInABlockOfItsOwn)
{
    const CAttribute sources[] = {
        CAttribute(CSharedVector2::Make(1.0f, 2.0f)),
        CAttribute(CSharedVector3::Make(1.0f, 2.0f, 3.0f)),
        CAttribute(CSharedColor::Make(0.5f, 0.25f, 1.0f, 1.0f)),
        CAttribute(CSharedRotation::Make(10.0f, 20.0f, 30.0f)),
        CAttribute(CString(u"text of its own")),
        CAttribute(int32_t{7}),
        CAttribute(CVector3(4, 5, 6)),
    };
    for (const CAttribute& source : sources) {
        // Three starting states: empty, already sharing the source's block, and a different kind.
        // The second matters most, as writing into the existing block would change the source.
        for (CAttribute target : {CAttribute(), CAttribute(source), CAttribute(2.0f)}) {
            // The two-step way, assign and then unshare, serves as the reference for the one-step
            // call.
            CAttribute expected = source;
            expected.Unshare();
            target.AssignUnshared(source);
            ASSERT_EQ(target.GetType(), source.GetType());
            EXPECT_EQ(target.ToString(), source.ToString()) << source.GetType();
            // Whether a private copy equals its source depends on the kind: numbers and text still
            // match by value, while a shared kind now sits in another block and doesn't. Comparing
            // with the reference covers both.
            EXPECT_EQ(target == source, expected == source) << source.GetType();
        }
    }
    CSharedVector3 live = CSharedVector3::Make(1.0f, 1.0f, 1.0f);
    CAttribute copy;
    copy.AssignUnshared(CAttribute(live));
    copy.RefSharedVector3()->Set(2, 2, 2);
    EXPECT_EQ(*live, CVector3(1, 1, 1));
    // The temporary attribute died at the end of its statement and copy has its own block, so only
    // live is left.
    EXPECT_EQ(live.GetShareCount(), 1);

    CAttribute empty;
    // There is no value to copy here; the kind must still be taken over.
    empty.AssignUnshared(CAttribute(CSharedColor()));
    EXPECT_EQ(empty.GetType(), ESHAREDCOLOR);
    EXPECT_TRUE(empty.RefSharedColor().IsEmpty());
}

TEST(Attribute, EveryAssignmentRePointsOrReplacesNeverWritesIntoTheSharedValue)
{
    CSharedColor shared = CSharedColor::Make(0.0f, 0.0f, 1.0f, 1.0f);
    CAttribute a(shared);

    // same shared kind: the handle re-points
    CSharedColor other = CSharedColor::Make(1.0f, 0.0f, 0.0f, 1.0f);
    // Only the handle inside a moves to the other block. The first block keeps its blue, as the
    // check on shared shows.
    a.SetSharedColor(other);
    EXPECT_EQ(a.RefSharedColor().Get(), other.Get());
    EXPECT_EQ(shared->GetBlue(), 1.0f);

    // a plain kind: the link is gone and the shared value untouched
    CAttribute b(CSharedVector3::Make(1.0f, 1.0f, 1.0f));
    CSharedVector3 held;
    b.GetSharedVector3Into(held);
    // Replacing the payload by a plain kind gives up b's share, which leaves held as the only
    // holder with its old value.
    b = CAttribute(CVector3(9, 9, 9));
    EXPECT_EQ(b.GetType(), EVECTOR3);
    EXPECT_EQ(*held, CVector3(1, 1, 1));
    EXPECT_EQ(held.GetShareCount(), 1);

    // same plain kind: the payload object stays
    CAttribute c(CColor(0, 0, 0, 1));
    // The address shows whether assignment reuses the payload: for two plain colours it writes
    // into the existing object, so a reference taken earlier stays valid.
    const CColor* payload = &c.RefColor();
    c = CAttribute(CColor(1, 1, 1, 1));
    EXPECT_EQ(&c.RefColor(), payload);
    EXPECT_EQ(c.RefColor(), CColor(1, 1, 1, 1));

    // an empty handle gives an attribute that holds an empty handle
    CAttribute empty{CSharedRotation()};
    EXPECT_EQ(empty.GetType(), ESHAREDROTATION);
    EXPECT_TRUE(empty.RefSharedRotation().IsEmpty());
}

TEST(Attribute, EqualityFollowsTheRuleOfEachKind)
{
    struct Case {
        const char* what;
        CAttribute a, b;
        bool equal;
    };
    CSharedColor block = CSharedColor::Make(0.5f, 0.5f, 0.5f, 1.0f);
    ZVList ab, abSelected;
    ab.Add(CString(u"a"));
    ab.Add(CString(u"b"));
    // Same items as ab, so that the selected index is the only difference between the two.
    abSelected = ab;
    abSelected.SetSelectedIndex(1);
    CAttributeList one, oneAgain, two;
    one.Add(CAttribute(int32_t{1}));
    oneAgain.Add(CAttribute(int32_t{1}));
    two.Add(CAttribute(int32_t{2}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Different kinds are unequal even with the same number in them. Plain kinds compare by value,
    // so NaN equals nothing. Shared kinds compare by block: equal numbers in two blocks differ,
    // while two empty handles match. Empty attributes and data buffers are unequal to everything
    // here.
    const Case cases[] = {
        {"empty", CAttribute(), CAttribute(), false},
        {"long", CAttribute(int32_t{3}), CAttribute(int32_t{3}), true},
        {"long vs short", CAttribute(int32_t{3}), CAttribute(int16_t{3}), false},
        {"float", CAttribute(0.25f), CAttribute(0.25f), true},
        {"NaN", CAttribute(nan), CAttribute(nan), false},
        {"bool", CAttribute(true), CAttribute(false), false},
        {"text case", CAttribute(u"Abc"), CAttribute(u"abc"), false},
        {"text", CAttribute(u"abc"), CAttribute(u"abc"), true},
        {"colour", CAttribute(CColor(1, 0, 0, 1)), CAttribute(CColor(1, 0, 0, 1)), true},
        {"rotation", CAttribute(CRotation(10, 20, 30)), CAttribute(CRotation(10, 20, 30)), true},
        {"guid", CAttribute(CGUID(1, 2, 3, 4)), CAttribute(CGUID(1, 2, 3, 5)), false},
        {"list selection", CAttribute(ab), CAttribute(abSelected), false},
        {"list", CAttribute(abSelected), CAttribute(abSelected), true},
        {"event source name case", CAttribute(CNamedGUID(CGUID(), CString(u"E"))),
         CAttribute(CNamedGUID(CGUID(), CString(u"e"))), false},
        {"same block", CAttribute(block), CAttribute(block), true},
        {"equal numbers, two blocks", CAttribute(CSharedColor::Make(0.5f, 0.5f, 0.5f, 1.0f)), CAttribute(block), false},
        {"two empty handles", CAttribute(CSharedVector2()), CAttribute(CSharedVector2()), true},
        {"data buffer", CAttribute(CSharedDataBuffer()), CAttribute(CSharedDataBuffer()), false},
        {"attribute lists", CAttribute(one), CAttribute(oneAgain), true},
        {"attribute lists differ", CAttribute(one), CAttribute(two), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        // Inequality must be the exact opposite, also for NaN and the empty attribute.
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }
    // Compared with themselves next, so a shortcut that returns true for the same address would
    // fail. Braces also avoid the reading of buffer as a function declaration.
    CAttribute nanAttribute(nan), empty, buffer{CSharedDataBuffer()};
    EXPECT_FALSE(nanAttribute == nanAttribute);
    EXPECT_FALSE(empty == empty);
    EXPECT_FALSE(buffer == buffer);
}

TEST(Attribute, ListCopiesKeepSharedElementsShared)
{
    CSharedVector3 block = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    CAttributeList list;
    list.Add(CAttribute(block));
    list.Add(CAttribute(u"x"));
    CAttribute outer(list);
    CAttribute copy(outer);
    copy.Unshare();  // does not reach into the elements
    // Unshare gives copy no new blocks for its elements: the vector inside is still the one that
    // block refers to.
    EXPECT_EQ(copy.RefAttributeList()[0].RefSharedVector3().Get(), block.Get());
    EXPECT_EQ(block.GetShareCount(), 4);  // the handle, the local list, outer and copy
    // The list has two elements, so index 2 is the first one past the end and must raise.
    EXPECT_EQ(ThrownCode([&] { list.GetAt(2); }), kErrorGeneric);
}

// A value that lives inside the attribute it is assigned to must survive.
TEST(Attribute, AssigningAPartOfItselfIsSafe)
{
    // Built so that a is a list holding the list {"deep"} and the number 5; a then shrinks step by
    // step to {"deep"} and to the text itself.
    CAttributeList inner;
    inner.Add(CAttribute(u"deep"));
    CAttributeList list;
    list.Add(CAttribute(inner));
    list.Add(CAttribute(int32_t{5}));
    CAttribute a(list);

    // The right side is a reference into a's own payload. If the old payload were released before
    // the value was taken, the source would be gone in the middle of the assignment.
    a = a.RefAttributeList()[0];  // same kind: a list element that is a list
    ASSERT_EQ(a.RefAttributeList().GetCount(), 1);
    EXPECT_EQ(a.RefAttributeList()[0].RefString(), CString(u"deep"));

    a = a.RefAttributeList()[0];  // another kind
    EXPECT_EQ(a.RefString(), CString(u"deep"));

    CAttribute b(list);
    // The same hazard for a move: the source element lives in the list that this assignment
    // replaces.
    b = std::move(b.RefAttributeList()[1]);
    EXPECT_EQ(b.GetLong(), 5);
}

TEST(Attribute, StringsShareTextUntilUnshared)
{
    CString text(u"shared text");
    CAttribute a(text);
    // Storing a string shares its text instead of copying it: one holder is text, the other is a.
    EXPECT_EQ(text.GetShareCount(), 2);
    a.Unshare();
    EXPECT_EQ(text.GetShareCount(), 1);
    EXPECT_EQ(a.RefString(), text);

    CAttribute moved(std::move(a));
    // A moved-from attribute is left in a defined state, the empty kind, and can still be asked
    // for its type.
    EXPECT_EQ(a.GetType(), EEMPTY);
    EXPECT_EQ(moved.RefString(), text);

    // An unshared copy into an attribute of any kind holds a text of its own.
    const CAttribute source(text);
    // The last target already shares the source's text, so it must let go of that share and take a
    // copy.
    for (CAttribute target : {CAttribute(), CAttribute(2.0f), CAttribute(CString(u"old")), CAttribute(text)}) {
        target.AssignUnshared(source);
        EXPECT_EQ(target.RefString(), text);
        EXPECT_EQ(target.RefString().GetShareCount(), 1);
    }
    EXPECT_EQ(text.GetShareCount(), 2);  // text and source only
}

TEST(Attribute, AnEmptySharedHandleHasNoValueToRead)
{
    // The braces are needed: with parentheses this would declare a function named empty.
    CAttribute empty{CSharedColor()};
    // Unsharing an empty handle has nothing to copy and must neither raise nor create a value; the
    // reads below do raise.
    empty.Unshare();
    EXPECT_TRUE(empty.RefSharedColor().IsEmpty());
    EXPECT_EQ(ThrownCode([&] { empty.ToString(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { empty.AsColor(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { empty.AsLong(); }), kErrorGeneric);
}

TEST(AttributeReaders, TakeOnlyAcceptedKindsAndLeaveTheOutputOtherwise)
{
    int32_t n = 99;
    // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    EXPECT_TRUE(TryGetLong(CAttribute(2.9f), n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(TryGetLong(CAttribute(-2.9f), n));
    EXPECT_EQ(n, -2);
    n = 99;
    // Stricter than AsLong, which does convert a short. The reset to 99 shows that a refusal
    // writes nothing.
    EXPECT_FALSE(TryGetLong(CAttribute(int16_t{4}), n));
    EXPECT_EQ(n, 99);

    float f = 0;
    EXPECT_TRUE(TryGetFloat(CAttribute(int32_t{3}), f));
    EXPECT_EQ(f, 3.0f);
    // A boolean is refused here, though AsFloat reads true as 1.
    EXPECT_FALSE(TryGetFloat(CAttribute(true), f));

    CVector3 v(7, 7, 7);
    EXPECT_FALSE(TryGetVector3(CAttribute(CSharedVector3::Make(1.0f, 1.0f, 1.0f)), v));  // shared kinds refused
    EXPECT_EQ(v, CVector3(7, 7, 7));
    EXPECT_TRUE(TryGetVector3(CAttribute(CVector3(1, 2, 3)), v));
    EXPECT_EQ(v, CVector3(1, 2, 3));

    CString s(u"keep");
    EXPECT_FALSE(TryGetString(CAttribute(), s));
    EXPECT_EQ(s, CString(u"keep"));
    bool b = false;
    EXPECT_TRUE(TryGetBool(CAttribute(true), b));
    EXPECT_TRUE(b);

    CAttribute stored;
    StoreAttributeValue(stored, CRotation(0, 90, 0));
    CRotation r;
    ExtractAttributeValue(stored, r);
    EXPECT_TRUE(r.IsEqual(CRotation(0, 90, 0)));
    // ExtractAttributeValue has no result to signal a mismatch, so it raises where the TryGet...
    // functions return false.
    EXPECT_EQ(ThrownCode([&] { ExtractAttributeValue(stored, f); }), kErrorGeneric);
}

}  // namespace
