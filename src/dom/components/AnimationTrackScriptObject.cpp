/*
 * Builds the script tables of an animation track: two properties and a list of editing methods.
 * The animated property's name goes through the container's string accessors, while the key count
 * is a constant. All the methods share one callback, which returns true without reading its
 * arguments.
 */
#include "dom/components/AnimationTrackScriptObject.h"

#include "properties/ids/PropertyTable.h"

namespace {

constexpr int32_t kTinyIdNumKeys = 213;

// The editing methods accept any arguments and change nothing.
bool IgnoredEdit(CScriptCallArgs&)
{
    return true;
}

}  // namespace

void CAnimationTrackScriptObject::AddOwnProperties(CScriptPropertyBuilder<CAnimationTrackScriptObject>& builder)
{
    using T = CAnimationTrackScriptObject;
    // Only a getter is given, so scripts cannot set the count.
    builder.Add<int32_t>(kTinyIdNumKeys, CString(u"numKeys"), &T::GetNumKeys);
    builder.Add<CString>(kPropertyProperty, CString(u"property"), &T::GetStringFromContainer, &T::SetStringInContainer);
}

void CAnimationTrackScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    // "setLooing" is the name old scripts call.
    static constexpr struct {
        const char16_t* name;
        int32_t args;
    } kEdits[] = {{u"scale", 1},     {u"stepTo", 2},    {u"add", 1},       {u"insert", 1}, {u"remove", 2},
                  {u"timeRange", 2}, {u"shiftTime", 1}, {u"setLooing", 1}, {u"get", 2}};
    // Each row becomes one method spec with its own argument count, for example 2 for "stepTo".
    for (const auto& edit : kEdits)
        methods.push_back(
            std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(edit.name), &IgnoredEdit, edit.args}));
}

int32_t CAnimationTrackScriptObject::GetNumKeys(int32_t)
{
    return 1;
}
