// The action of the sound, music and video assets: the asset commands, then
// play, pause, stop and seek on the asset's component of the given class.
#pragma once

#include "foundation/errors/ZVException.h"
#include "playback/actions/AssetAction.h"
#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"

template <class Component>
class CMediaAction : public CAssetAction {
public:
    using CAssetAction::CAssetAction;

    // A command the asset action reports as done (setting a property) is
    // reported false here; the asset action's other commands run and then
    // find no media command. 10003 to 10005 ignore their arguments; 10006
    // takes exactly one EFLOAT (else the generic failure, or the attribute's
    // typed-access failure, with the component untouched). The media
    // commands report true; without a component of the class they do nothing.
    bool Execute(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                 IVAssetResolver* resolver) override
    {
        if (CAssetAction::Execute(command, arguments, count, extra, resolver))
            return false;
        switch (command) {
            case kCommandPlay:
                if (Component* component = GetComponent())
                    component->Play();
                return true;
            case kCommandPause:
                if (Component* component = GetComponent())
                    component->Pause();
                return true;
            case kCommandStop:
                if (Component* component = GetComponent())
                    component->Stop();
                return true;
            case kCommandSeek: {
                ZV_CHECK(count == 1, kErrorGeneric);
                const float position = arguments[0].GetFloat();
                if (Component* component = GetComponent())
                    component->Seek(position);
                return true;
            }
            default:
                return false;
        }
    }

private:
    Component* GetComponent() const { return dynamic_cast<Component*>(GetAsset()->GetRealAsset()); }
};
