/*
 * Covers the typed values and the holder that owns one of them. A value reads, writes or converts
 * to another kind and reports refusal by false or null, whereas the holder turns a refusal into an
 * exception; converting to a LIST raises already at the value. Tables of factories drive the
 * conversion and setter tests, which compare results by their text form, with GUID and LIST values
 * treated apart because they have none. The later tests follow ownership: clones, moves, detached
 * values and arguments that lie inside the value being replaced.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zmfile/cf/CFListValue.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/CFStringValues.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

using ValueMaker = std::function<std::unique_ptr<CCFValue>()>;
using Zevro::CCanonicalException;

// The index is stored without regard to the number of items: a one-item list with index 6 is used
// below.
CCFWideStringArray MakeList(std::initializer_list<const char16_t*> items, int32_t index)
{
    CCFWideStringArray list;
    for (const char16_t* item : items)
        list.Append(CCFWideString(item));
    list.SetIndex(index);
    return list;
}

std::unique_ptr<CCFValue> Text(const char16_t* text)
{
    return CCFValue::NewString(CCFWideString(text));
}

// A kind without a text form fails the running test here and yields an empty string, since EXPECT
// does not stop the test.
std::u16string TextOf(const CCFValue& value)
{
    CCFWideString text;
    EXPECT_TRUE(value.GetString(text)) << "kind " << value.GetType() << " has no text form";
    return text.ToText();
}

// A LONG 7 followed by a STRING x, so the entries differ in kind and the second can be used where
// text is needed.
CCFValueList ListOfTwo()
{
    CCFValueList list;
    list.Append(CCFValueHolder(7));
    list.Append(CCFValueHolder(CCFWideString(u"x")));
    return list;
}

// Null is the quiet refusal, a null pointer from ConvertTo; Raises means an exception.
enum class Outcome { Converts, Null, Raises };

struct ConversionRow {
    const char* label;
    ValueMaker source;
    int32_t kind;
    Outcome outcome;
    std::u16string text;  // text form of the result when it converts
};

TEST(CFValue, ConvertToFollowsWhatEachClassGives)
{
    // Some texts need working out. 0x04030201 gives its lowest byte first, 1 2 3 4, and 300 as a
    // colour channel keeps 300 - 256 = 44. The text 2 converts to a true BOOLEAN and is written
    // -1, whereas a BOOLEAN made from the byte 2 is written 0.
    const ConversionRow rows[] = {
        {"float to string", [] { return CCFValue::NewFloat(1.5f); }, CCFValue::STRING, Outcome::Converts, u"1.500000"},
        {"float to float", [] { return CCFValue::NewFloat(1.5f); }, CCFValue::FLOAT, Outcome::Converts, u"1.500000"},
        {"float to long: no numeric cross-conversion", [] { return CCFValue::NewFloat(1.5f); }, CCFValue::LONG,
         Outcome::Null, u""},
        {"true formats as -1", [] { return CCFValue::NewBool(1); }, CCFValue::STRING, Outcome::Converts, u"-1"},
        {"false formats as 0", [] { return CCFValue::NewBool(0); }, CCFValue::STRING, Outcome::Converts, u"0"},
        {"a byte of 2 formats as 0", [] { return CCFValue::NewBool(2); }, CCFValue::STRING, Outcome::Converts, u"0"},
        {"one-digit long keeps its text", [] { return CCFValue::NewLong(5); }, CCFValue::STRING, Outcome::Converts,
         u"5"},
        {"long to colour, lowest byte first", [] { return CCFValue::NewLong(0x04030201); }, CCFValue::COLOR,
         Outcome::Converts, u"1 2 3 4"},
        {"long to string list", [] { return CCFValue::NewLong(1); }, CCFValue::STRINGLIST, Outcome::Null, u""},
        {"vector2 to string", [] { return CCFValue::NewVector2(CVector2(1, -2)); }, CCFValue::STRING, Outcome::Converts,
         u"1.000000 -2.000000"},
        {"vector3 to rotation", [] { return CCFValue::NewVector3(CVector3(1, 2, 3)); }, CCFValue::ROTATION,
         Outcome::Null, u""},
        {"rotation text shows the stored angles",
         [] {
             CRotation r;
             r.SetRadians(0.5f, 1, 2);
             return CCFValue::NewRotation(r);
         },
         CCFValue::STRING, Outcome::Converts, u"0.500000 1.000000 2.000000"},
        {"colour to string",
         [] {
             return CCFValue::NewColor({1, 2, 3, 4});
         },
         CCFValue::STRING, Outcome::Converts, u"1 2 3 4"},
        {"colour to long",
         [] {
             return CCFValue::NewColor({1, 2, 3, 4});
         },
         CCFValue::LONG, Outcome::Null, u""},
        {"guid has no text", [] { return CCFValue::NewGuid(CGUID(1, 2, 3, 4)); }, CCFValue::STRING, Outcome::Null, u""},
        {"string to guid", [] { return Text(u"{00000001-0000-0000-0000-000000000000}"); }, CCFValue::GUID,
         Outcome::Null, u""},
        {"string 3.5 as float", [] { return Text(u"3.5"); }, CCFValue::FLOAT, Outcome::Converts, u"3.500000"},
        {"string 3.5 as long stops at the point", [] { return Text(u"3.5"); }, CCFValue::LONG, Outcome::Converts, u"3"},
        {"string abc as float", [] { return Text(u"abc"); }, CCFValue::FLOAT, Outcome::Null, u""},
        {"empty string as long", [] { return Text(u""); }, CCFValue::LONG, Outcome::Null, u""},
        {"string 2 as boolean", [] { return Text(u"2"); }, CCFValue::BOOLEAN, Outcome::Converts, u"-1"},
        {"string yes as boolean", [] { return Text(u"yes"); }, CCFValue::BOOLEAN, Outcome::Null, u""},
        {"string 1 as vector3", [] { return Text(u"1"); }, CCFValue::VECTOR3, Outcome::Converts,
         u"1.000000 0.000000 0.000000"},
        {"string 1.5 as vector2", [] { return Text(u"1.5"); }, CCFValue::VECTOR2, Outcome::Converts,
         u"1.500000 0.000000"},
        {"string as rotation takes the angles as they are", [] { return Text(u"1 2 3 4"); }, CCFValue::ROTATION,
         Outcome::Converts, u"1.000000 2.000000 3.000000"},
        {"string 300 0 0 as colour keeps low bytes", [] { return Text(u"300 0 0"); }, CCFValue::COLOR,
         Outcome::Converts, u"44 0 0 0"},
        {"string to string list", [] { return Text(u"a,b;1"); }, CCFValue::STRINGLIST, Outcome::Converts, u"a,b;1"},
        {"string list to string",
         [] {
             return CCFValue::NewStringList(MakeList({u"red", u"green"}, 1));
         },
         CCFValue::STRING, Outcome::Converts, u"red,green;1"},
        {"empty string list to string", [] { return CCFValue::NewStringList(CCFWideStringArray()); }, CCFValue::STRING,
         Outcome::Converts, u";0"},
        {"string list to long is its index", [] { return CCFValue::NewStringList(MakeList({u"a"}, 6)); },
         CCFValue::LONG, Outcome::Converts, u"6"},
        {"string list to float", [] { return CCFValue::NewStringList(MakeList({u"a"}, 0)); }, CCFValue::FLOAT,
         Outcome::Null, u""},
        {"list to string", [] { return CCFValue::NewList(ListOfTwo()); }, CCFValue::STRING, Outcome::Null, u""},
        {"nothing converts to a list", [] { return CCFValue::NewFloat(1); }, CCFValue::LIST, Outcome::Raises, u""},
        {"list to list", [] { return CCFValue::NewList(ListOfTwo()); }, CCFValue::LIST, Outcome::Raises, u""},
        {"kind 0", [] { return CCFValue::NewLong(1); }, 0, Outcome::Null, u""},
        {"kind 12", [] { return CCFValue::NewLong(1); }, 12, Outcome::Null, u""},
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::unique_ptr<CCFValue> source = row.source();
        // The raising rows are dealt with first because the plain call below would let the
        // exception out of the test.
        if (row.outcome == Outcome::Raises) {
            EXPECT_THROW(source->ConvertTo(row.kind), CCanonicalException);
            continue;
        }
        const std::unique_ptr<CCFValue> result = source->ConvertTo(row.kind);
        if (row.outcome == Outcome::Null) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        // Must stop the test on null, as the next lines dereference the result.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetType(), row.kind);
        EXPECT_EQ(TextOf(*result), row.text);
    }
}

// A refused setter is not always without effect, so each row gives both the returned flag and the
// text left in the target.
struct TakeRow {
    const char* label;
    ValueMaker target;
    std::function<bool(CCFValue&)> set;
    bool accepted;
    std::u16string text;  // text form of the target afterwards
};

TEST(CFValue, SettersFollowWhatEachClassTakes)
{
    auto setText = [](const char16_t* text) {
        return [text](CCFValue& v) { return v.SetString(CCFWideString(text)); };
    };
    // False has two outcomes here: a FLOAT, BOOLEAN or LONG keeps its value, while an empty text
    // zeroes a VECTOR3 and empties a STRINGLIST. True can hide junk too: x turns a VECTOR2 into
    // zeros. A lone number given to a STRINGLIST changes just the index, so a;0 becomes a;5.
    const TakeRow rows[] = {
        {"boolean from 1", [] { return CCFValue::NewBool(0); }, setText(u"1"), true, u"-1"},
        {"boolean from -1", [] { return CCFValue::NewBool(0); }, setText(u"-1"), true, u"-1"},
        {"boolean from 0", [] { return CCFValue::NewBool(1); }, setText(u"0"), true, u"0"},
        {"boolean from yes keeps its value", [] { return CCFValue::NewBool(1); }, setText(u"yes"), false, u"-1"},
        {"float from abc keeps its value", [] { return CCFValue::NewFloat(2.5f); }, setText(u"abc"), false,
         u"2.500000"},
        {"float from an empty text", [] { return CCFValue::NewFloat(2.5f); }, setText(u""), false, u"2.500000"},
        {"long from 3.5", [] { return CCFValue::NewLong(0); }, setText(u"3.5"), true, u"3"},
        {"long from a list takes its index", [] { return CCFValue::NewLong(0); },
         [](CCFValue& v) { return v.SetStringList(MakeList({u"a"}, 7)); }, true, u"7"},
        {"long from a float", [] { return CCFValue::NewLong(4); }, [](CCFValue& v) { return v.SetFloat(1); }, false,
         u"4"},
        {"vector3 from an empty text is zeroed", [] { return CCFValue::NewVector3(CVector3(1, 2, 3)); }, setText(u""),
         false, u"0.000000 0.000000 0.000000"},
        {"vector2 from junk is zeroed and accepted", [] { return CCFValue::NewVector2(CVector2(1, 2)); }, setText(u"x"),
         true, u"0.000000 0.000000"},
        {"colour keeps the channels a text does not give",
         [] {
             return CCFValue::NewColor({9, 9, 9, 9});
         },
         setText(u"10 20"), true, u"10 20 9 9"},
        {"guid takes no text", [] { return CCFValue::NewGuid(CGUID()); }, setText(u"1"), false, u""},
        {"string from a float", [] { return Text(u"old"); }, [](CCFValue& v) { return v.SetFloat(1.5f); }, true,
         u"1.500000"},
        {"string from a colour", [] { return Text(u"old"); },
         [](CCFValue& v) {
             return v.SetColor({255, 0, 7, 1});
         },
         true, u"255 0 7 1"},
        {"string from a string list", [] { return Text(u"old"); },
         [](CCFValue& v) {
             return v.SetStringList(MakeList({u"p", u"q"}, 0));
         },
         true, u"p,q;0"},
        {"string from a guid", [] { return Text(u"old"); }, [](CCFValue& v) { return v.SetGuid(CGUID()); }, false,
         u"old"},
        {"string list from a lone number sets the index", [] { return CCFValue::NewStringList(MakeList({u"a"}, 0)); },
         setText(u"5"), true, u"a;5"},
        {"string list from a long", [] { return CCFValue::NewStringList(MakeList({u"a"}, 0)); },
         [](CCFValue& v) { return v.SetLong(3); }, true, u"a;3"},
        {"string list from an empty text", [] { return CCFValue::NewStringList(MakeList({u"a"}, 2)); }, setText(u""),
         false, u";0"},
        {"list takes no text", [] { return CCFValue::NewList(ListOfTwo()); }, setText(u"1"), false, u""},
    };
    for (const TakeRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::unique_ptr<CCFValue> target = row.target();
        EXPECT_EQ(row.set(*target), row.accepted);
        CCFWideString text;
        // GUID and LIST targets give no text; for them the row's text has to be empty.
        if (target->GetString(text))
            EXPECT_EQ(text.ToText(), row.text);
        else
            EXPECT_TRUE(row.text.empty());
    }
}

struct ListTextRow {
    const char16_t* text;
    bool accepted;
    std::vector<std::u16string> items;
    int32_t index;
};

TEST(CFValue, StringListTextReader)
{
    const std::vector<std::u16string> kept = {u"old1", u"old2"};
    // Commas split items, empty ones in front or in the middle count, and a trailing comma adds
    // none. The part after the semicolon is the index, 0 when it is missing or not a number. A
    // text that is only a number keeps the old items, but ;4 clears them and sets 4.
    const ListTextRow rows[] = {
        {u"a,,b;x", true, {u"a", u"", u"b"}, 0},
        {u"a,b;1", true, {u"a", u"b"}, 1},
        {u"a,,b;2", true, {u"a", u"", u"b"}, 2},
        {u"a,b,", true, {u"a", u"b"}, 0},
        {u",a", true, {u"", u"a"}, 0},
        {u"7", true, kept, 7},
        {u"abc", true, {u"abc"}, 0},
        {u";", true, {}, 0},
        {u";4", true, {}, 4},
        {u"", false, {}, 0},
    };
    for (const ListTextRow& row : rows) {
        // Narrows each UTF-16 unit to a char for the trace, which suits these rows as they are
        // ASCII.
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        // The index starts at 9, a value no row expects, so a row expecting 0 proves that it was
        // reset.
        CCFWideStringArray list = MakeList({u"old1", u"old2"}, 9);
        CCFStringValue source{CCFWideString(row.text)};
        EXPECT_EQ(source.GetStringList(list), row.accepted);
        // Stops on a wrong count, because the loop indexes row.items by the list's own positions.
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(row.items.size()));
        for (int32_t i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetItem(i).ToText(), row.items[static_cast<size_t>(i)]);
        EXPECT_EQ(list.GetIndex(), row.index);
    }
}

TEST(CFValue, LongStringListsFormatWholeAndKeepTheirCharacters)
{
    CCFWideStringArray list;
    // The items have 16 to 18 characters, which with 199 commas and the index comes to 3693. The
    // last two characters of an item lie outside ASCII, so a narrowing step on the way would show
    // in the round trip.
    for (int i = 0; i < 200; ++i)
        list.Append(CCFWideString(FormatWide(u"item number %ld \u00e9\u4e2d", i).c_str()));
    list.SetIndex(199);
    const std::unique_ptr<CCFValue> asText = CCFValue::NewStringList(list)->ConvertTo(CCFValue::STRING);
    ASSERT_NE(asText, nullptr);
    const std::u16string text = TextOf(*asText);
    EXPECT_GT(text.size(), 3000u);
    EXPECT_EQ(text.substr(text.size() - 4), u";199");

    const std::unique_ptr<CCFValue> back = asText->ConvertTo(CCFValue::STRINGLIST);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back->GetStringListRef() == list);
}

TEST(CFValue, StringReadsIntoTheCallersStorage)
{
    const std::unique_ptr<CCFValue> text = Text(u"10 20");
    // Missing parts are treated differently by kind: a colour keeps its old 3 and 4, while the
    // vector below has its last two 7s set to 0.
    CCFColor colour{1, 2, 3, 4};
    EXPECT_TRUE(text->GetColor(colour));
    EXPECT_EQ(colour, (CCFColor{10, 20, 3, 4}));

    CVector3 v(7, 7, 7);
    EXPECT_TRUE(Text(u"1")->GetVector3(v));
    EXPECT_EQ(v, CVector3(1, 0, 0));

    float f = 9;
    // A failed read leaves the caller's 9 in place.
    EXPECT_FALSE(Text(u"abc")->GetFloat(f));
    EXPECT_EQ(f, 9);
}

TEST(CFValue, ContainerValuesHandOutTheirOwnContent)
{
    const std::unique_ptr<CCFValue> list = CCFValue::NewList(ListOfTwo());
    ASSERT_NE(list->GetListRef(), nullptr);
    EXPECT_EQ(list->GetListRef()->GetSize(), 2);
    // Asking for the content of another kind gives null and does not raise.
    EXPECT_EQ(list->GetStringRef(), nullptr);

    // The list setter appends; a list given its own content stays as it is.
    EXPECT_TRUE(list->SetList(ListOfTwo()));
    EXPECT_EQ(list->GetListRef()->GetSize(), 4);
    // Appending a list to itself would double it to 8 while reading from the storage being grown,
    // so this case has to be recognised.
    EXPECT_TRUE(list->SetList(*list->GetListRef()));
    EXPECT_EQ(list->GetListRef()->GetSize(), 4);

    // A clone is deep.
    const std::unique_ptr<CCFValue> clone = list->Clone();
    list->GetListRef()->At(0).SetLong(100);
    EXPECT_EQ(clone->GetListRef()->At(0).GetLong(), 7);

    CCFWideStringArray target = MakeList({u"a", u"b"}, 0);
    // CopyIndexTo is called on the LONG type itself, hence the cast. The temporary value lives
    // until the end of this statement, long enough for the copy; the two items are left alone.
    static_cast<const CCFLongValue&>(*CCFValue::NewLong(1)).CopyIndexTo(target);
    EXPECT_EQ(target.GetIndex(), 1);
    EXPECT_EQ(target.GetCount(), 2);
}

TEST(CFValueHolder, SettersReplaceOrStoreInPlace)
{
    CCFValueHolder holder(CCFWideString(u"2"));
    holder.SetFloat(4);  // no conversion of the old STRING
    EXPECT_EQ(holder.Get().GetType(), CCFValue::FLOAT);
    // Keeping the address shows that a setter of the same kind writes into the existing value
    // instead of building a new one.
    const CCFValue* inPlace = holder.GetPointer();
    holder.SetFloat(5);
    EXPECT_EQ(holder.GetPointer(), inPlace);
    float f = 0;
    holder.GetFloat(f);
    EXPECT_EQ(f, 5);

    CCFValueHolder list;
    list.SetList(ListOfTwo());
    list.SetList(ListOfTwo());  // appends to the held list
    EXPECT_EQ(list.Get().GetListRef()->GetSize(), 4);
    CCFValueList out;
    list.GetList(out);
    EXPECT_EQ(out.GetSize(), 4);

    // The copy has its own list, so clearing it leaves four entries in the first holder.
    CCFValueHolder copy = list;
    copy.Get().GetListRef()->Clear();
    EXPECT_EQ(list.Get().GetListRef()->GetSize(), 4);
}

TEST(CFValueHolder, FailuresRaise)
{
    CCFValueHolder empty;
    int32_t n = 0;
    EXPECT_THROW(empty.Get(), CCanonicalException);
    EXPECT_THROW(empty.GetLong(n), CCanonicalException);
    EXPECT_THROW(empty.ConvertTo(CCFValue::STRING), CCanonicalException);

    // The value itself would return false for these reads; the holder raises instead.
    CCFValueHolder guid{CGUID(1, 2, 3, 4)};
    float f = 0;
    EXPECT_THROW(guid.GetFloat(f), CCanonicalException);
    CCFWideString text;
    EXPECT_THROW(guid.GetString(text), CCanonicalException);

    CCFValueHolder number(42);
    EXPECT_EQ(number.GetLong(), 42);
    // Converting replaces what is held, so the LONG is a STRING from here on and its text can be
    // read.
    number.ConvertTo(CCFValue::STRING);
    number.GetString(text);
    EXPECT_EQ(text.ToText(), u"42");
    EXPECT_THROW(number.ConvertTo(CCFValue::LIST), CCanonicalException);
    EXPECT_FALSE(number.IsEmpty());  // asking for a LIST raises before anything changes

    // A conversion that gives nothing leaves the holder empty.
    CCFValueHolder word(CCFWideString(u"abc"));
    EXPECT_THROW(word.ConvertTo(CCFValue::FLOAT), CCanonicalException);
    EXPECT_TRUE(word.IsEmpty());
}

// Small values live inside their holder and move with it; the test compares
// each kind's text (or, for a GUID and a list, its own content) after every
// way a holder can be copied, moved or handed over.
TEST(CFValueHolder, EveryKindSurvivesCopiesMovesAndHandOvers)
{
    // GUIDs and lists have no text form and so get their own description; TextOf would fail the
    // test for them.
    auto contentOf = [](const CCFValueHolder& holder) -> std::u16string {
        const CCFValue& value = holder.Get();
        if (value.GetType() == CCFValue::GUID) {
            CGUID id;
            holder.GetGuid(id);
            return CCFWideString::FromString(id.ToString()).ToText();
        }
        // The size is written as one digit, which works up to 9 entries; the lists here have 2.
        if (value.GetType() == CCFValue::LIST)
            return u"list of " +
                   std::u16string(1, char16_t(u'0' + const_cast<CCFValue&>(value).GetListRef()->GetSize()));
        return TextOf(value);
    };
    const std::vector<ValueMaker> kinds = {
        [] { return CCFValue::NewFloat(1.5f); },
        [] { return CCFValue::NewBool(1); },
        [] { return CCFValue::NewLong(-7); },
        [] { return CCFValue::NewVector2(CVector2(1, 2)); },
        [] { return CCFValue::NewVector3(CVector3(1, 2, 3)); },
        [] { return CCFValue::NewRotation(CRotation(0.5f, 1, 2)); },
        [] {
            return CCFValue::NewColor({1, 2, 3, 4});
        },
        [] { return CCFValue::NewGuid(CGUID(1, 2, 3, 4)); },
        [] { return Text(u"a text long enough to need its own memory"); },
        [] {
            return CCFValue::NewStringList(MakeList({u"a", u"b"}, 1));
        },
        [] { return CCFValue::NewList(ListOfTwo()); },
    };
    for (const ValueMaker& make : kinds) {
        CCFValueHolder original(make());
        const int32_t kind = original.Get().GetType();
        SCOPED_TRACE(kind);
        // Taken once from the first holder; the content of the later holders is compared with this
        // text.
        const std::u16string expected = contentOf(original);

        CCFValueHolder copied(original);
        EXPECT_EQ(contentOf(copied), expected);
        // Equal content at a different address: a copy does not share the value.
        EXPECT_NE(copied.GetPointer(), original.GetPointer());
        CCFValueHolder moved(std::move(copied));
        // Reading the source after the move is deliberate: a moved-from holder is required to be
        // empty.
        EXPECT_TRUE(copied.IsEmpty());
        EXPECT_EQ(contentOf(moved), expected);
        // Starts with a STRING of its own, so the first assignment has an old value to replace,
        // and so has the second.
        CCFValueHolder assigned(CCFWideString(u"old"));
        assigned = std::move(moved);
        EXPECT_EQ(contentOf(assigned), expected);
        assigned = original;
        EXPECT_EQ(contentOf(assigned), expected);

        // Ownership leaves the holder with the returned pointer, which must work on its own even
        // where the value had lived inside the holder.
        std::unique_ptr<CCFValue> detached = assigned.Detach();
        EXPECT_TRUE(assigned.IsEmpty());
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(detached->GetType(), kind);
        CCFValueHolder attached;
        attached.Attach(std::move(detached));
        EXPECT_EQ(contentOf(attached), expected);

        // Holders in a growing array move many times over.
        std::vector<CCFValueHolder> many;
        // No space is reserved, so the array reallocates as it grows and the holders change
        // address.
        for (int i = 0; i < 40; ++i)
            many.push_back(original);
        for (const CCFValueHolder& each : many)
            EXPECT_EQ(contentOf(each), expected);
    }
}

TEST(CFValueHolder, AHolderMayBeGivenAValueFromInsideItsOwnList)
{
    CCFValueHolder holder;
    holder.SetList(ListOfTwo());
    // The source sits inside the list this assignment replaces. Its x has to be secured before the
    // old list is freed, or the holder would read released memory.
    holder = holder.Get().GetListRef()->At(1);
    CCFWideString text;
    holder.GetString(text);
    EXPECT_EQ(text.ToText(), u"x");

    CCFValueHolder list;
    list.SetList(ListOfTwo());
    // The same overlap through a setter: the argument refers to a string in the held LIST, and
    // storing a STRING ends that LIST.
    list.SetString(*list.Get().GetListRef()->At(1).Get().GetStringRef());
    list.GetString(text);
    EXPECT_EQ(text.ToText(), u"x");
}

}  // namespace
