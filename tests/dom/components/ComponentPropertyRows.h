// Table-driven checks shared by the component class tests: each row runs a
// line of script and compares its answer and then what the component's own
// accessor reads; a colour property is checked for sharing its "Color"
// object with the component.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>

#include "properties/attributes/Attribute.h"

using ScriptRunner = std::function<std::u16string(const std::u16string&)>;

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

template <class C>
struct PropertyRow {
    const char16_t* script;
    const char16_t* expected;
    double (*read)(C&);
    double componentValue;
};

template <class C>
void ExpectPropertyRows(const ScriptRunner& run, C& component, std::span<const PropertyRow<C>> rows)
{
    for (const PropertyRow<C>& row : rows) {
        SCOPED_TRACE(Narrow(row.script));
        EXPECT_EQ(run(row.script), row.expected);
        EXPECT_DOUBLE_EQ(row.read(component), row.componentValue);
    }
}

// `object` names the script object and `property` its colour property;
// `color` reads the component's colour of that property.
inline void ExpectSharedColor(const ScriptRunner& run, const std::u16string& object, const std::u16string& property,
                              const std::function<const CSharedColor&()>& color)
{
    SCOPED_TRACE(Narrow(object + u"." + property));
    const std::u16string c = object + u"." + property;
    // The same object on every read, sharing the component's colour.
    EXPECT_EQ(run(u"var kept = " + c + u"; kept === " + c), u"true");
    EXPECT_EQ(run(c + u".r = 51; " + c + u".r"), u"51");
    EXPECT_FLOAT_EQ(color()->GetRed(), 0.2f);
    // The kept object assigned back changes nothing.
    EXPECT_EQ(run(c + u" = kept; " + c + u" === kept"), u"true");
    // Another kind of object is refused and the colour stays.
    EXPECT_EQ(run(c + u" = new Vector(1, 2, 3)"), u"error: Invalid Type Assignment");
    EXPECT_EQ(run(c + u" === kept"), u"true");
    // A new colour becomes the component's, and its later changes reach it.
    EXPECT_EQ(run(u"var fresh = new Color(0, 0, 0); " + c + u" = fresh; fresh.g = 102; " + c + u" === fresh"), u"true");
    EXPECT_FLOAT_EQ(color()->GetGreen(), 0.4f);
    EXPECT_FLOAT_EQ(color()->GetRed(), 0.0f);
}
