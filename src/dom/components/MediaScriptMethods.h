// The playback methods the media classes ("Music", "Sound", "Video") share:
// each checks its argument count, fetches the component from the bound
// virtual asset and calls one operation of it; none answers a value. An
// object bound to nothing, or whose asset yields no component of the kind,
// does nothing.
#pragma once

#include <type_traits>

#include "components/media/Music.h"
#include "components/media/Video.h"
#include "dom/values/ScriptMethodArgs.h"
#include "playback/vasset/VAsset.h"

namespace MediaScriptMethods {

// Whether the asset's media has been buffered: a music's stream or a
// video's media; any other asset is buffered.
inline bool IsBuffered(CVAsset& asset)
{
    CAsset* component = asset.GetRealAsset();
    if (auto* music = dynamic_cast<CMusic*>(component))
        return music->IsBuffered();
    if (auto* video = dynamic_cast<CVideo*>(component))
        return video->IsLoaded();
    return true;
}

// The component of the object the method was called on, after the count check.
template <class Object, class Component>
Component* ComponentOf(CScriptCallArgs& args, uint32_t count)
{
    Object& self = ScriptMethodArgs::Called<Object>(args, count);
    CVAsset* asset = self.GetBoundAsset();
    return asset ? dynamic_cast<Component*>(asset->GetRealAsset()) : nullptr;
}

template <class Object, class Component>
bool Play(CScriptCallArgs& args)
{
    if (Component* component = ComponentOf<Object, Component>(args, 0))
        component->Play();
    return true;
}

template <class Object, class Component>
bool Pause(CScriptCallArgs& args)
{
    if (Component* component = ComponentOf<Object, Component>(args, 0))
        component->Pause();
    return true;
}

template <class Object, class Component>
bool Stop(CScriptCallArgs& args)
{
    if (Component* component = ComponentOf<Object, Component>(args, 0))
        component->Stop();
    return true;
}

// The time in seconds, any value converted to a number.
template <class Object, class Component>
bool Seek(CScriptCallArgs& args)
{
    if (Component* component = ComponentOf<Object, Component>(args, 1))
        component->Seek(ScriptMethodArgs::Number(args, 0));
    return true;
}

// Music: a new download of its source; video: a reload from its source.
template <class Object, class Component>
bool StartBuffering(CScriptCallArgs& args)
{
    if (Component* component = ComponentOf<Object, Component>(args, 0)) {
        if constexpr (std::is_same_v<Component, CVideo>)
            component->Reload();
        else
            component->StartBuffering();
    }
    return true;
}

// "play", "pause", "stop" and "seek", in that order.
template <class Object, class Component>
void AddPlaybackMethods(ScriptMethodList& methods)
{
    ScriptMethodArgs::AddMethod(methods, u"play", &Play<Object, Component>, 0);
    ScriptMethodArgs::AddMethod(methods, u"pause", &Pause<Object, Component>, 0);
    ScriptMethodArgs::AddMethod(methods, u"stop", &Stop<Object, Component>, 0);
    ScriptMethodArgs::AddMethod(methods, u"seek", &Seek<Object, Component>, 1);
}

}  // namespace MediaScriptMethods
