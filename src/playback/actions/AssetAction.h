// The fallback command handler of a virtual asset: it carries out the
// numbered commands that neither the asset's clock nor its component took.
// Owned by its asset.
#pragma once

#include <cstdint>

#include "foundation/memory/SmallObjectPool.h"

class CAttribute;
class CVAsset;
class IVAssetResolver;

// Command numbers shared by the asset actions, the media actions and their senders.
enum EAssetCommand : int32_t {
    kCommandSetPropertyByReference = 1,  // name, value or property reference
    kCommandSetProperty = 2,             // name, value
    kCommandLoadSource = 3,              // source text, optional flag
    kCommandDetach = 5,
    kCommandFireEvent = 6,  // event name
    kCommandPlay = 10003,
    kCommandPause = 10004,
    kCommandStop = 10005,
    kCommandSeek = 10006,  // position in seconds (EFLOAT)
    // The time commands of an asset's own clock.
    kCommandTimeSeek = 20007,  // seconds, pause flag
    kCommandTimePlay = 20008,
    kCommandTimePause = 20009,
    kCommandTimeReverse = 20010,      // arguments are not looked at
    kCommandTimeJumpToLabel = 20011,  // label name, pause flag
    kCommandTimeGoToSlide = 20012,    // slide name
    kCommandTimeNextSlide = 20013,
    kCommandTimePreviousSlide = 20014,
    kCommandTimeBackSlide = 20015,  // to the slide shown before
    // The presentation's own commands.
    kCommandPresentationFirst = 30001,
    kCommandPresentationLast = 39998,
};

// One per asset: a pool cell.
class CAssetAction : public CPooledAllocation<CAssetAction> {
public:
    explicit CAssetAction(CVAsset* asset) : m_Asset(asset) {}
    CAssetAction(const CAssetAction&) = delete;
    CAssetAction& operator=(const CAssetAction&) = delete;
    virtual ~CAssetAction() = default;

    // Carries out the command with count arguments; extra is ignored and the
    // resolver only finds the target of a property reference (command 1).
    // Setting a property reports true, everything else false, whether done
    // or not. An argument count the command does not take raises the generic
    // failure before anything changes; an argument of the wrong kind raises
    // the attribute's typed-access failure.
    //
    // 1: (name, value) sets the asset's property of that name; a value that
    //    is a list [target, property name, component] is a reference whose
    //    current value is set instead, when it has one.
    // 2: (name, value) sets the property to the value as given.
    // 3: (source [, flag]) asks the presentation to load the source into the
    //    asset, with a load flag that is true unless the second argument is.
    // 5: takes the asset out of its parent; arguments are not looked at.
    // 6: (event name) fires the named event at the asset at once.
    virtual bool Execute(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                         IVAssetResolver* resolver);

    CVAsset* GetAsset() const { return m_Asset; }

private:
    bool SetPropertyByReference(const CAttribute* arguments, int32_t count, IVAssetResolver* resolver);
    void LoadSource(const CAttribute* arguments, int32_t count);
    void FireEvent(const CAttribute* arguments, int32_t count);

    CVAsset* m_Asset;
};
