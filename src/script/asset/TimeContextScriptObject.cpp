/*
 * Lets scripts read and steer a component's timeline. Property reads and writes land in the
 * accessors, and method calls in static natives that share one wrapper for the argument count, the
 * receiver and the lookup. Both ways end in FindTimeContext, which is asked afresh on each access
 * and not cached, so a change of the bound asset counts from the next access on. Times pass
 * through the two converters at the top; rate, slide name and context type go through unconverted.
 */
#include "script/asset/TimeContextScriptObject.h"

#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr float kMillisecondsToSeconds = 0.001f;

float ToSeconds(int32_t milliseconds)
{
    // The count becomes a float before it is scaled, so the fraction survives: 1500 gives 1.5,
    // where an integer division would give 1.
    return static_cast<float>(milliseconds) * kMillisecondsToSeconds;
}

// Truncated toward zero, as the clock keeps whole milliseconds.
int32_t ToMilliseconds(float seconds)
{
    // The product is formed in double and then cut: 1.5 gives 1500, 0.0019 gives 1 and -0.0019
    // gives -1.
    return static_cast<int32_t>(static_cast<double>(seconds) * 1000.0);
}

// The method's time context (nothing is done without one), after the
// argument count is checked.
template <class Body>
bool WithTimeContext(CScriptCallArgs& args, uint32_t required, Body body)
{
    // The count must match exactly, and it is tested before the receiver, so a wrong count throws
    // even when the method is called on another object.
    if (args.Count() != required)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    // A script can call the method on any value, so the class id is what makes the downcast valid.
    auto* self = static_cast<CTimeContextScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(args.This(), CTimeContextScriptObject::ClassId));
    if (!self)
        return true;  // called on another object: nothing happens
    if (CVAssetTimeContext* context = self->FindTimeContext())
        body(*context);
    return true;
}

}  // namespace

void CTimeContextScriptObject::BuildProperties(CScriptPropertyBuilder<CTimeContextScriptObject>& b)
{
    using T = CTimeContextScriptObject;
    // The accessors ignore the id they are handed, which is why two properties can share one pair
    // of them.
    b.Add<float>(1, CString(u"maxTime"), &T::GetMaxTime, &T::SetMaxTime);
    b.Add<float>(2, CString(u"minTime"), &T::GetMinTime, &T::SetMinTime);
    b.Add<float>(3, CString(u"contextTime"), &T::GetContextTime, &T::SetContextTime);
    // Other names for the range's two ends, not settings of their own.
    b.Add<float>(4, CString(u"jumpTime"), &T::GetMaxTime, &T::SetMaxTime);
    b.Add<float>(5, CString(u"jumpTo"), &T::GetMinTime, &T::SetMinTime);
    // No setter is given here, so scripts change the state through play and pause; currentSlide
    // likewise changes through the slide methods.
    b.Add<bool>(6, CString(u"paused"), &T::GetPaused);
    b.Add<float>(7, CString(u"rate"), &T::GetRate, &T::SetRate);
    b.Add<CString>(8, CString(u"currentSlide"), &T::GetCurrentSlide);
    b.Add<int32_t>(9, CString(u"contextType"), &T::GetContextType, &T::SetContextType);
}

void CTimeContextScriptObject::BuildMethods(ScriptMethodList& methods)
{
    // The last number matches the count the native demands through WithTimeContext; change both
    // together.
    AddMethod(methods, u"play", &Play, 0);
    AddMethod(methods, u"pause", &Pause, 0);
    AddMethod(methods, u"activateSlide", &ActivateSlide, 1);
    AddMethod(methods, u"nextSlide", &NextSlide, 0);
    AddMethod(methods, u"previousSlide", &PreviousSlide, 0);
    AddMethod(methods, u"precedingSlide", &PrecedingSlide, 0);
}

CTimeContextScriptObject* CTimeContextScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    // Neither argument matters: the new object has no asset, and so no time context, until
    // SetVAsset is called.
    return new CTimeContextScriptObject();
}

CVAssetTimeContext* CTimeContextScriptObject::FindTimeContext() const
{
    if (!m_VAsset)
        return nullptr;
    if (CVAssetTimeContext* own = m_VAsset->GetTimeContext())
        return own;
    // The result can be null, so callers test it before use.
    return m_VAsset->GetTimeParentContext();
}

float CTimeContextScriptObject::GetMaxTime(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? ToSeconds(context->GetMaxTime()) : 0.0f;
}

void CTimeContextScriptObject::SetMaxTime(float seconds, int32_t)
{
    if (CVAssetTimeContext* context = FindTimeContext())
        context->SetMaxTime(ToMilliseconds(seconds));
}

float CTimeContextScriptObject::GetMinTime(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? ToSeconds(context->GetMinTime()) : 0.0f;
}

void CTimeContextScriptObject::SetMinTime(float seconds, int32_t)
{
    if (CVAssetTimeContext* context = FindTimeContext())
        context->SetMinTime(ToMilliseconds(seconds));
}

float CTimeContextScriptObject::GetContextTime(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? ToSeconds(context->GetTime()) : 0.0f;
}

void CTimeContextScriptObject::SetContextTime(float seconds, int32_t)
{
    // The time is cut to whole milliseconds before the seek: 1.2345 seeks to 1234.
    if (CVAssetTimeContext* context = FindTimeContext())
        context->Seek(ToMilliseconds(seconds));
}

bool CTimeContextScriptObject::GetPaused(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    // Without a context the answer is true, in keeping with the rate of 0 that GetRate gives then.
    return context ? context->IsPaused() : true;
}

float CTimeContextScriptObject::GetRate(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? context->GetRate() : 0.0f;
}

void CTimeContextScriptObject::SetRate(float rate, int32_t)
{
    if (CVAssetTimeContext* context = FindTimeContext())
        context->SetRate(rate);
}

CString CTimeContextScriptObject::GetCurrentSlide(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? context->GetActiveSlideName() : CString();
}

int32_t CTimeContextScriptObject::GetContextType(int32_t)
{
    const CVAssetTimeContext* context = FindTimeContext();
    return context ? context->GetContextType() : 0;
}

void CTimeContextScriptObject::SetContextType(int32_t type, int32_t)
{
    if (CVAssetTimeContext* context = FindTimeContext())
        context->SetContextType(type);
}

bool CTimeContextScriptObject::Play(CScriptCallArgs& args)
{
    return WithTimeContext(args, 0, [](CVAssetTimeContext& context) { context.Play(); });
}

bool CTimeContextScriptObject::Pause(CScriptCallArgs& args)
{
    return WithTimeContext(args, 0, [](CVAssetTimeContext& context) { context.Pause(); });
}

bool CTimeContextScriptObject::ActivateSlide(CScriptCallArgs& args)
{
    CString name;
    // Arg(0) is read only when it is the sole argument; with another count the name stays empty
    // and WithTimeContext throws before using it.
    if (args.Count() == 1)
        CScriptTypeConverter::AssignCString(args.Arg(0), &name);
    // Capturing the name by reference is enough, as the wrapper runs the body before it returns.
    return WithTimeContext(args, 1, [&name](CVAssetTimeContext& context) { context.GoToSlideByName(name); });
}

bool CTimeContextScriptObject::NextSlide(CScriptCallArgs& args)
{
    return WithTimeContext(args, 0, [](CVAssetTimeContext& context) { context.NextSlide(true); });
}

bool CTimeContextScriptObject::PreviousSlide(CScriptCallArgs& args)
{
    return WithTimeContext(args, 0, [](CVAssetTimeContext& context) { context.PreviousSlide(); });
}

bool CTimeContextScriptObject::PrecedingSlide(CScriptCallArgs& args)
{
    // Not another name for previousSlide: that one calls PreviousSlide on the context, this one
    // BackSlide.
    return WithTimeContext(args, 0, [](CVAssetTimeContext& context) { context.BackSlide(); });
}
