// The run-time instance of a component in a presentation's tree: its id, its
// current property values (a memento the component shares), its place in the
// tree, its optional own clock, its active flag, its loaded component, its
// event registrations and the action that carries out the commands sent to
// it. Every component kind has a class of its own derived from this one;
// each such class calls Initialize at the end of each of its constructors,
// so that the creation hooks it replaces are the ones that run.
//
// Everything here runs on the presentation's control thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "properties/commands/VAssetCommandTarget.h"
#include "properties/containers/Memento.h"
#include "properties/events/IEventListener.h"

class CAsset;
class CAssetAction;
class CEventSourceManager;
class CPresentationData;
class CVAssetNode;
class CVAssetTimeContext;

class CVAsset : public IEventListener, public IVAssetCommandTarget {
public:
    // The asset's current memento is a copy of the given one (which must
    // not be empty); its id stays null until SetId.
    CVAsset(const CMementoPtr& memento, CPresentationData* host);
    // A new instance of the same state: a fresh id (also written as the
    // memento's Id), a new tree node, a copy of the clock, the same host.
    CVAsset(const CVAsset& other);
    CVAsset& operator=(const CVAsset&) = delete;
    ~CVAsset() override;

    // Makes the event registrations (bound to the presentation's registry)
    // and then the action, through CreateActionHandler.
    virtual void Initialize();
    // A plain CAssetAction; media kinds make their own.
    virtual void CreateActionHandler();
    // A copy of this asset's own kind; registration with the mediator and
    // the copying of children are asked for by the flags.
    virtual CVAsset* CreateCopy(bool copyChildren, bool registerCopy) = 0;
    // True for kinds whose clock follows the slide they belong to.
    virtual bool FollowsSlideClock() const { return false; }
    // Stored by the kinds that play on a clock of their own.
    virtual void SetUnclocked(bool /*unclocked*/) {}
    // Enter and take out the asset's event registrations.
    virtual void Connect();
    virtual void Disconnect();
    // Back to the asset's initial state; kinds redo here what depends on
    // it. The base has nothing of its own to restore yet.
    virtual void ResetState() {}
    // The loaded component's own; nothing before one is loaded.
    virtual void Freeze();
    virtual void Thaw();
    virtual CMemento* GetMemento() const { return m_Memento.Get(); }

    // Sets the active flag and connects; true when the asset is (now) active.
    bool Activate(int32_t offset);
    // Clears the flag and disconnects; false when the asset was not active.
    bool Deactivate();
    bool IsActive() const { return m_Active; }

    const CGUID& GetId() const { return m_Id; }
    // The held component follows: its virtual-asset id, and its event target
    // id while that is still null.
    void SetId(const CGUID& id);
    int32_t GetTypeCode() const;
    // Property 36 of the memento.
    CString GetName() const;
    void SetName(const CString& name);
    // The host of the presentation the asset belongs to.
    CPresentationData* GetDefinition() const { return m_Host; }

    CVAssetNode* GetTreeNode() const { return m_Node.get(); }
    // Null unless the asset has a clock of its own.
    CVAssetTimeContext* GetTimeContext() const { return m_TimeContext.get(); }
    bool HasTimeContext() const { return m_TimeContext != nullptr; }
    // Writes TimeIndependent (39) and makes or drops the asset's own clock.
    void SetHasTimeContext(bool on);

    // The component; null while none is held.
    virtual CAsset* GetRealAsset() { return m_RealAsset.Get(); }
    bool HasRealAsset() const { return !m_RealAsset.IsEmpty(); }
    // Takes the component (the asset then holds it), lets it share the
    // asset's memento and points it back at the asset and its id (its event
    // target id too, the first time); a component given up no longer points
    // here. The change dispatcher hears of a component given up, and, with
    // notify, of the new one.
    void SetRealAssetHandle(const ZVSharedPtr<CAsset>& component, bool notify);
    void SetRealAssetComponent(CAsset* component, bool notify);

    // Writes a property of the asset's class when the current value has the
    // same kind, else a behaviour parameter of that name and kind (a shared
    // parameter value takes a copy of the given one). False when nothing was
    // written; an unknown name is no error.
    bool SetPropertyByName(const CString& name, const CAttribute& value);
    // Takes the asset out of its parent's child list.
    void Detach();
    // From this asset: "this" and "parent" steps, "scene" (the root) as the
    // first step, other steps name a child (case of A-Z ignored). "." parts
    // the steps, "\" makes the next character plain. An asset without
    // children ends the walk; a step that matches no child gives null.
    CVAsset* ResolvePath(const CString& path);

    CAssetAction* GetActionHandler() const { return m_ActionHandler.get(); }
    CEventSourceManager* GetEventSources() const { return m_EventSources.get(); }

    // "onGlobalFreeze" freezes the component, "onGlobalThaw" thaws it; the
    // event is never reported as handled.
    bool OnEvent(const CEvent& event) override;

    // Commands go to the asset's action.
    bool ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                        IVAssetResolver* resolver) override;
    IVAssetCommandTarget* FindByPath(const CString& path) override { return ResolvePath(path); }
    IVAssetCommandTarget* FindById(const CGUID& id) override;
    CMementoPtr GetInstanceMemento() const override { return m_Memento; }
    bool IsRealAssetAttached() override;
    bool GetTimeContextSetting(const CString& name, CAttribute& value) override;

protected:
    void SetActionHandler(CAssetAction* action);
    // Registers the asset for the presentation-wide freeze and thaw events.
    void ListenForGlobalFreezeAndThaw();
    template <class Kind>
    CVAsset* CopyOf(const Kind& self, bool copyChildren, bool registerCopy)
    {
        return FinishCopy(new Kind(self), copyChildren, registerCopy);
    }

private:
    CVAsset* FinishCopy(CVAsset* copy, bool copyChildren, bool registerCopy);
    CVAsset* FindAssetById(const CGUID& id);
    void AnnounceComponent(bool added);
    void ReleaseComponentLink();

    ZVSharedPtr<CAsset> m_RealAsset;
    CGUID m_Id;
    CMementoPtr m_Memento;
    CPresentationData* m_Host;
    std::unique_ptr<CVAssetTimeContext> m_TimeContext;
    std::unique_ptr<CVAssetNode> m_Node;
    bool m_Active = false;
    // Declared before the action, so the action goes first.
    std::unique_ptr<CEventSourceManager> m_EventSources;
    std::unique_ptr<CAssetAction> m_ActionHandler;
};
