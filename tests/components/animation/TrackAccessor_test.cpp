/*
 * Checks what CreateTrackAccessor binds a text such as "Position.x" to, and how the resulting
 * accessor moves floats in and out of a memento. The text is a property or parameter name with an
 * optional channel letter after a dot, and the kind of value found under the name picks the
 * accessor class. The tests then follow the accessor through unit conversion, change signals,
 * targets that have vanished or changed type, and the lifetime of the memento. They work on the
 * light built by MakeLight, whose properties and parameters cover the kinds in question.
 */
#include "components/animation/TrackAccessor.h"

#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/ids/PropertyTable.h"

namespace {

void AddParameter(CMemento& memento, const char16_t* name, const CAttribute& value)
{
    CBVSParam parameter;
    parameter.SetName(CString(name));
    // The type is read from the value, so the declared type and the stored value cannot disagree.
    parameter.SetType(value.GetType());
    parameter.SetValue(value);
    memento.GetDynamicParams().Add(parameter);
}

CAttribute& ParameterValue(CMemento& memento, const char16_t* name)
{
    // The parameter must exist, because the lookup result is used directly.
    return memento.GetDynamicParams().FindByName(CString(name))->GetValue();
}

// A light: a node with a colour, a float and a long property, plus a
// behaviour parameter of each animatable kind and one that is not.
CMementoPtr MakeLight()
{
    CMementoPtr light = CMemento::Create(kTypeLight);
    // Three different numbers, so a write to one channel that disturbs another is noticed. The
    // other properties the tests bind are not set here and come from Create.
    light->SetVector3Property(kPropertyPosition, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    AddParameter(*light, u"speed", CAttribute(1.5f));
    AddParameter(*light, u"count", CAttribute(int32_t{4}));
    AddParameter(*light, u"offset", CAttribute(CSharedVector2::Make(1.0f, 2.0f)));
    AddParameter(*light, u"aim", CAttribute(CSharedVector3::Make(0.0f, 0.0f, 0.0f)));
    AddParameter(*light, u"turn", CAttribute(CSharedRotation::Make(0.0f, 0.0f, 0.0f)));
    AddParameter(*light, u"tint", CAttribute(CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f)));
    AddParameter(*light, u"label", CAttribute(u"text"));
    return light;
}

TEST(TrackAccessor, BindsByTheKindOfTheTargetsCurrentValue)
{
    struct Row {
        const char16_t* text;
        const std::type_info* kind;  // null: no accessor
    };
    const Row rows[] = {
        {u"Position.x", &typeid(CVector3PropertyAccessor)},
        {u"position.z", &typeid(CVector3PropertyAccessor)},  // property names ignore case
        {u"Position.q", &typeid(CVector3PropertyAccessor)},  // a channel it lacks still binds
        {u"Rotation.y", &typeid(CRotationPropertyAccessor)},
        {u"Diffuse.r", &typeid(CColorPropertyAccessor)},
        {u"Opacity", &typeid(CFloatPropertyAccessor)},
        {u"Opacity.x", &typeid(CFloatPropertyAccessor)},  // a scalar ignores the channel
        {u"Priority", &typeid(CLongPropertyAccessor)},
        {u"speed", &typeid(CScalarParamAccessor)},
        {u"count", &typeid(CScalarParamAccessor)},
        {u"offset.y", &typeid(CVector2ParamAccessor)},
        {u"aim.x", &typeid(CVector3ParamAccessor)},
        {u"turn.z", &typeid(CRotationParamAccessor)},
        {u"tint.g", &typeid(CColorParamAccessor)},
        {u"Name", nullptr},     // a string property
        {u"label", nullptr},    // a string parameter
        {u"Speed", nullptr},    // parameter names keep their case
        {u"nothing", nullptr},  // neither
        {u"", nullptr},
        {u".x", nullptr},
    };
    const CMementoPtr light = MakeLight();
    for (const Row& row : rows) {
        std::unique_ptr<CTrackAccessor> accessor = CreateTrackAccessor(light, CString(row.text));
        if (!row.kind) {
            EXPECT_EQ(accessor, nullptr) << CString(row.text).ToUtf8();
            continue;
        }
        // Has to stop the test on null, because typeid of a dereferenced null pointer throws.
        ASSERT_NE(accessor, nullptr) << CString(row.text).ToUtf8();
        // For a polymorphic object typeid gives the dynamic class, so the match is exact: a class
        // derived from the expected one would not pass.
        EXPECT_EQ(typeid(*accessor), *row.kind) << CString(row.text).ToUtf8();
    }
    // No memento gives no accessor, rather than an error.
    EXPECT_EQ(CreateTrackAccessor(CMementoPtr(), CString(u"Position.x")), nullptr);
    // A component without parameters binds no parameter name.
    EXPECT_EQ(CreateTrackAccessor(CMemento::Create(kTypeGroup), CString(u"speed")), nullptr);
}

TEST(TrackAccessor, WritesEachKindInItsOwnUnit)
{
    struct Row {
        const char16_t* text;
        float written;
        float readBack;
    };
    // The two long targets differ. The property's results fit adding 0.5 and then truncating
    // toward zero: 2.5 becomes 3.0 and gives 3, -1.7 becomes -1.2 and gives -1. The parameter
    // truncates directly: 2.5 gives 2. Colour channels drop the fraction, stop at 255 and turn NaN
    // into 0.
    const Row rows[] = {
        {u"Opacity", 12.25f, 12.25f},   {u"Priority", 2.5f, 3.0f},  // rounded half up
        {u"Priority", -1.7f, -1.0f},    {u"speed", -0.5f, -0.5f},
        {u"count", 2.5f, 2.0f},                                          // a long parameter truncates
        {u"count", -1.7f, -1.0f},       {u"Diffuse.r", 127.9f, 127.0f},  // integer channels 0..255
        {u"Diffuse.a", 300.0f, 255.0f}, {u"Diffuse.b", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {u"Rotation.x", 90.0f, 90.0f},  // degrees
        {u"Position.y", -4.0f, -4.0f},  {u"offset.y", 7.0f, 7.0f},
        {u"aim.z", 8.0f, 8.0f},         {u"turn.y", 45.0f, 45.0f},
        {u"tint.g", 51.0f, 51.0f},
    };
    for (const Row& row : rows) {
        // A new light for each row, since several rows write to the same target and a value left
        // by an earlier row could hide a write that did nothing.
        const CMementoPtr light = MakeLight();
        std::unique_ptr<CTrackAccessor> accessor = CreateTrackAccessor(light, CString(row.text));
        ASSERT_NE(accessor, nullptr) << CString(row.text).ToUtf8();
        accessor->Set(row.written);
        // The tolerance allows for float rounding in the conversions between degrees and radians
        // and between 0..255 and 0..1.
        EXPECT_NEAR(accessor->Get(), row.readBack, 1e-4) << CString(row.text).ToUtf8();
    }

    // From here the stored values are read from the memento itself. Set and Get could share a
    // wrong conversion and still agree with each other.
    const CMementoPtr light = MakeLight();
    CreateTrackAccessor(light, CString(u"Position.x"))->Set(9.0f);
    EXPECT_EQ(*light->GetSharedVector3(kPropertyPosition), CVector3(9.0f, 2.0f, 3.0f));  // only x moved
    CreateTrackAccessor(light, CString(u"Rotation.y"))->Set(90.0f);
    // Rotations are written in degrees and stored in radians: 90 becomes pi / 2.
    EXPECT_FLOAT_EQ(light->GetSharedRotation(kPropertyRotation)->y, 1.5707964f);
    CreateTrackAccessor(light, CString(u"Diffuse.g"))->Set(127.9f);
    // 127.9 loses its fraction before the division, so the stored channel is 127 / 255 and not
    // 127.9 / 255.
    EXPECT_NEAR(light->GetSharedColor(kPropertyDiffuse)->GetGreen(), 127.0f / 255, 1e-6);
    EXPECT_EQ(light->GetLong(kPropertyAssetPriority), 0);
    CreateTrackAccessor(light, CString(u"count"))->Set(2.5f);
    EXPECT_EQ(ParameterValue(*light, u"count").GetLong(), 2);
}

TEST(TrackAccessor, PropertiesNotifyTheirListenersAndParametersDoNot)
{
    const CMementoPtr light = MakeLight();
    std::vector<int> changes;
    light->GetChangeSignal().connect([&](int id) { changes.push_back(id); });
    for (const char16_t* text : {u"Position.x", u"Opacity", u"speed", u"aim.x"})
        CreateTrackAccessor(light, CString(text))->Set(3.0f);
    // One id for each property write, in call order. The writes to speed and aim.x leave no trace,
    // so code that watches this signal does not learn of parameter changes.
    EXPECT_EQ(changes, (std::vector<int>{kPropertyPosition, kPropertyOpacity}));
}

TEST(TrackAccessor, WhatItCannotReachItLeavesAloneAndReadsAsZero)
{
    const CMementoPtr light = MakeLight();
    // A channel letter the type lacks, or the wrong case of one.
    for (const char16_t* text : {u"Position.q", u"Position.X", u"Diffuse.x", u"aim.w"}) {
        // Binding succeeds for a bad channel, so the failure shows only in Set and Get. Property
        // names ignore case but channel letters do not, which is why "Position.X" is listed.
        std::unique_ptr<CTrackAccessor> accessor = CreateTrackAccessor(light, CString(text));
        accessor->Set(5.0f);
        EXPECT_EQ(accessor->Get(), 0.0f) << CString(text).ToUtf8();
    }
    // Reading zero does not show that the write was dropped; the stored vectors do.
    EXPECT_EQ(*light->GetSharedVector3(kPropertyPosition), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(*ParameterValue(*light, u"aim").RefSharedVector3(), CVector3(0.0f, 0.0f, 0.0f));

    // A property that no longer holds a shared value of its type.
    std::unique_ptr<CTrackAccessor> position = CreateTrackAccessor(light, CString(u"Position.x"));
    // Replaces the shared vector with a plain one after the accessor was bound. The accessor looks
    // at the type again when used, so it neither writes into the new value nor reads from it.
    light->InsertOrAssign(kPropertyPosition, CAttribute(CVector3(1.0f, 1.0f, 1.0f)), true);
    position->Set(5.0f);
    EXPECT_EQ(position->Get(), 0.0f);
    EXPECT_EQ(light->GetVector3(kPropertyPosition), CVector3(1.0f, 1.0f, 1.0f));

    // Parameters looked up again on every call: gone, or of another type.
    std::unique_ptr<CTrackAccessor> speed = CreateTrackAccessor(light, CString(u"speed"));
    std::unique_ptr<CTrackAccessor> aim = CreateTrackAccessor(light, CString(u"aim.y"));
    std::unique_ptr<CTrackAccessor> tint = CreateTrackAccessor(light, CString(u"tint.r"));
    // Afterwards speed and aim are missing, while tint exists again but as a float instead of a
    // colour.
    light->GetDynamicParams().Clear();
    AddParameter(*light, u"tint", CAttribute(2.0f));
    speed->Set(1.0f);
    aim->Set(1.0f);
    tint->Set(1.0f);
    // Set ignores a lost parameter in all three cases, but Get does not behave alike: the scalar
    // and colour accessors throw, whereas the vector accessor returns 0. Code that reads through
    // an accessor whose parameter may disappear has to expect both.
    EXPECT_EQ(ThrownCode([&] { speed->Get(); }), kErrorGeneric);
    EXPECT_EQ(aim->Get(), 0.0f);
    EXPECT_EQ(ThrownCode([&] { tint->Get(); }), kErrorGeneric);
    EXPECT_EQ(ParameterValue(*light, u"tint").GetFloat(), 2.0f);
}

TEST(TrackAccessor, KeepsTheMementoAliveAfterItsOtherHoldersLetGo)
{
    CMementoPtr light = MakeLight();
    std::unique_ptr<CTrackAccessor> accessor = CreateTrackAccessor(light, CString(u"Position.z"));
    // Drops the test's own pointer. The accessor must hold a counted reference of its own, or the
    // next two lines would touch a destroyed memento.
    light = CMementoPtr();
    accessor->Set(6.0f);
    EXPECT_EQ(accessor->Get(), 6.0f);
}

}  // namespace
