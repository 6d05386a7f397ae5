// A mediator that registers, loads and links nothing; tests override what
// they need of it.
#pragma once

#include <vector>

#include "components/asset/VAssetMediator.h"

// Answers mediator calls inertly: lookups and loads give null, attaching and detaching report
// false, lists and the base URL come back empty, and the void calls drop their arguments. It keeps
// no state, so calls may come in any order, and a derived double need override just the calls its
// test watches.
class CNullVAssetMediator : public IVAssetMediator {
public:
    CVAsset* FindById(const CGUID&) override { return nullptr; }
    void Register(CVAsset*) override {}
    void Unregister(CVAsset*) override {}
    void LinkRealAssets(CVAsset*, CVAsset*) override {}
    void UnlinkRealAssets(CVAsset*, CVAsset*) override {}
    CAsset* LoadRealAsset(CVAsset*) override { return nullptr; }
    bool AttachChild(CVAsset*, CVAsset*) override { return false; }
    bool DetachChild(CVAsset*, CVAsset*) override { return false; }
    void DisposeTree(CVAsset*) override {}
    void QueueDetach(CVAsset*) override {}
    void QueueDispose(CVAsset*) override {}
    void CloneChildren(CVAsset*, CVAsset*) override {}
    CString GetBaseURL() override { return CString(); }
    std::vector<CVAsset*> FindAssets(const CGUID&) override { return {}; }
    CMemento* GetAssetMemento(CVAsset*) override { return nullptr; }
};
