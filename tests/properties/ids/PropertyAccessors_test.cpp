/*
 * Tests the typed accessors that are generated from the property table. CPropertyAccessors is a
 * view on a CPropertyContainer: a setter stores a value under the accessor's identifier with that
 * property's kind, and the getter reads it back. One test expands the whole table to check every
 * pair, and the others look at a view without a container, absent values, properties with the same
 * name and the sharing of live values.
 */
#include "properties/ids/PropertyAccessors.h"

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"

namespace {

// A value of each kind that differs from every default.
template <int32_t Kind>
typename CPropertyKind<Kind>::Value Sample()
{
    // The branches return unrelated types, so they have to be chosen at compile time; with a plain
    // if, each instantiation would need every return to convert to its Value. The last branch has
    // no test of its own and serves ESHAREDROTATION, so a new kind needs a branch above it.
    if constexpr (Kind == ELONG)
        return 12345;
    else if constexpr (Kind == EFLOAT)
        return -2.5f;
    else if constexpr (Kind == EBOOLEAN)
        return true;
    else if constexpr (Kind == ESTRING)
        return CString(u"sample");
    else if constexpr (Kind == EGUID)
        return CGUID(1, 2, 3, 4);
    else if constexpr (Kind == ESHAREDCOLOR)
        return CSharedColor::Make(0.25f, 0.5f, 0.75f, 1.0f);
    else if constexpr (Kind == ESHAREDVECTOR3)
        return CSharedVector3::Make(1.0f, -2.0f, 3.0f);
    else
        return CSharedRotation::Make(10.0f, 20.0f, 30.0f);
}

template <class T>
bool SameValue(const T& a, const T& b)
{
    return a == b;
}
// Compares what the handles point to. Sample makes a new object on each call, so comparing the
// pointers would fail for equal values. An empty handle on either side counts as different, which
// keeps two missing values from passing as a match.
template <class T>
bool SameValue(const ZVSharedPtr<T>& a, const ZVSharedPtr<T>& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && *a == *b;
}

// Every generated setter writes its own identifier with its kind, and its
// getter reads that value back.
TEST(PropertyAccessors, EachAccessorPairReadsAndWritesItsOwnIdentifier)
{
    int checked = 0;
// Expanded once for each row of the included table. Each row gets its own container, so the id
// list must hold exactly that row's id, and a setter that writes to a neighbour's identifier is
// caught. The accessor's name is added to the messages because all rows report from the same
// place.
#define ZM_PROPERTY(id, name, accessor, kind, def, group)                                  \
    {                                                                                      \
        CPropertyContainer container;                                                      \
        CPropertyAccessors view(&container);                                               \
        view.SetProperty##accessor(Sample<kind>());                                        \
        std::vector<int32_t> ids;                                                          \
        container.GetPropertyIds(ids);                                                     \
        EXPECT_EQ(ids, std::vector<int32_t>{id}) << #accessor;                             \
        const CAttribute* stored = nullptr;                                                \
        ASSERT_TRUE(container.GetProperty(id, stored)) << #accessor;                       \
        EXPECT_EQ(stored->GetType(), kind) << #accessor;                                   \
        EXPECT_TRUE(SameValue(view.GetProperty##accessor(), Sample<kind>())) << #accessor; \
        ++checked;                                                                         \
    }
#include "properties/ids/PropertyTable.def"
    // Guards against rows dropping out of the table unnoticed, since a missing row would simply
    // expand to no check.
    EXPECT_EQ(checked, 144);
}

TEST(PropertyAccessors, ANullViewRaisesFromEveryAccessor)
{
    CPropertyAccessors view;
    EXPECT_EQ(ThrownCode([&] { view.GetPropertyWidth(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { view.SetPropertyFSAAMode(1); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { view.GetPropertyOpacity(); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { view.SetPropertyPosition(CSharedVector3()); }), kErrorGeneric);
}

TEST(PropertyAccessors, AbsentPropertiesReadAsTheEmptyValueOfTheirKind)
{
    CPropertyContainer container;
    CPropertyAccessors view(&container);
    // Absent values read as zero or empty, not as the table's default: Font has the default
    // "Arial" in the table, yet its getter returns an empty string here.
    EXPECT_EQ(view.GetPropertyWidth(), 0);
    EXPECT_EQ(view.GetPropertyFov(), 0.0f);
    EXPECT_FALSE(view.GetPropertyClickable());
    EXPECT_TRUE(view.GetPropertyFont().IsEmpty());
    EXPECT_TRUE(view.GetPropertyId().IsNull());
    EXPECT_TRUE(view.GetPropertyPosition().IsEmpty());
}

TEST(PropertyAccessors, QualifiedNamesReachTheirOwnIdentifier)
{
    CPropertyContainer container;
    CPropertyAccessors view(&container);
    view.SetPropertyWidth(800);
    EXPECT_EQ(view.GetPropertyWidth(), 800);
    // Two properties are called Width, a long under 14 and a float under 96. Setting the first
    // must leave the second absent, so it reads 0.
    EXPECT_EQ(view.GetPropertyLayerWidth(), 0.0f);  // 96, not 14
    view.SetPropertyContextName(CString(u"ctx"));
    EXPECT_TRUE(container.HasProperty(167));
    EXPECT_TRUE(view.GetPropertyName().IsEmpty());

    // Puts a float where the accessor expects a long. The getter raises on the wrong kind and does
    // not convert.
    container.SetFloat(14, 1.0f);
    EXPECT_EQ(ThrownCode([&] { view.GetPropertyWidth(); }), kErrorGeneric);
}

TEST(PropertyAccessors, SharedGettersHandOutTheLiveValueWithoutNotifying)
{
    CPropertyContainer container;
    CPropertyAccessors view(&container);
    view.SetPropertyBorderColor(CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f));
    int told = 0;
    // Connected after the setter has run, so only what happens from here on is counted.
    container.GetChangeSignal().connect([&told](int) { ++told; });

    CSharedColor live = view.GetPropertyBorderColor();
    // The getter returns the stored object itself and not a copy, so this edit is visible to the
    // next reader although the container reports no change. Code that depends on the change signal
    // can't rely on edits made this way.
    live->SetRed(1.0f);
    EXPECT_EQ(view.GetPropertyBorderColor()->GetRed(), 1.0f);
    EXPECT_EQ(told, 0);
}

}  // namespace
