// The virtual assets of the positioned kinds that add nothing of their own.
#pragma once

#include "playback/actions/NodeAction.h"

#define ZM_NODE_KIND_ACTION(Name)                                                                                \
    class Name : public CNodeAction {                                                                            \
    public:                                                                                                      \
        Name(const CMementoPtr& memento, CPresentationData* host) : CNodeAction(memento, host) { Initialize(); } \
        Name(const Name& other) : CNodeAction(other) { Initialize(); }                                           \
        CVAsset* CreateCopy(bool copyChildren, bool registerCopy) override                                       \
        {                                                                                                        \
            return CopyOf(*this, copyChildren, registerCopy);                                                    \
        }                                                                                                        \
    };

ZM_NODE_KIND_ACTION(CCameraAction)
ZM_NODE_KIND_ACTION(CGroupAction)
ZM_NODE_KIND_ACTION(CModelAction)
ZM_NODE_KIND_ACTION(CLightAction)
ZM_NODE_KIND_ACTION(CLayerAction)
// A text copied with its subtree gets a text component of its own.
ZM_NODE_KIND_ACTION(CTextAction)

#undef ZM_NODE_KIND_ACTION
