// How property commands, property references and asset actions reach a
// virtual asset without holding it: a resolver finds the asset by path or
// by id and hands out its command-target face. The playback core's virtual
// assets implement both (an asset resolves paths relative to itself);
// nothing here owns them.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/containers/Memento.h"

class CAttribute;
class IVAssetCommandTarget;

class IVAssetResolver {
public:
    virtual ~IVAssetResolver() = default;
    // Null when no virtual asset matches. A single name is a path of one step.
    virtual IVAssetCommandTarget* FindByPath(const CString& path) = 0;
    virtual IVAssetCommandTarget* FindById(const CGUID& id) = 0;
};

class IVAssetCommandTarget : public IVAssetResolver {
public:
    // Carries out a numbered command with count arguments (the array may be
    // null when count is 0). extra is the sender's own value; resolver finds
    // the assets the arguments name. True when the command was handled.
    virtual bool ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                                IVAssetResolver* resolver) = 0;

    // What property references read of the asset.
    // Its current memento (the one its component shares); empty when none.
    virtual CMementoPtr GetInstanceMemento() const = 0;
    // Whether its component (loaded on first use) is attached to a live scene.
    virtual bool IsRealAssetAttached() = 0;
    // The setting of its time context with that name (names compare exactly);
    // false without a time context or such a setting.
    virtual bool GetTimeContextSetting(const CString& name, CAttribute& value) = 0;
};

// The asset a target reference names: by id when it holds a GUID, else by the
// path its text gives (a reference that holds no text raises the attribute's
// typed-access failure). Null without a resolver or a match.
IVAssetCommandTarget* ResolveTargetReference(IVAssetResolver* resolver, const CAttribute& reference);
