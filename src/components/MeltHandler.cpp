/*
 * Runs after a component's walk and either ends its melt or, when it is marked, starts it together
 * with the marked components reached through it.
 */
#include "components/MeltHandler.h"

#include <vector>

#include "components/Asset.h"

void CMeltHandler::AfterTraverse()
{
    if (!m_Owner->NeedsMelt()) {
        m_Owner->SetMelting(false);
        return;
    }
    // Marked children melt with their parent, whatever their depth.
    std::vector<CAsset*> pending{m_Owner};
    while (!pending.empty()) {
        CAsset* component = pending.back();
        pending.pop_back();
        component->SetMelting(true);
        // The mark is spent here, so the owner's next run ends its melt unless it is marked again.
        component->SetNeedsMelt(false);
        for (const auto& [kind, children] : component->GetChildMap())
            for (CAsset* child : children)
                if (child->NeedsMelt())
                    pending.push_back(child);
    }
}
