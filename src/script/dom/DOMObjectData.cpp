/*
 * Finds the running script's presentation record through the current global object, null when
 * there is none, and creates its load pool on first use.
 */
#include "script/dom/DOMObjectData.h"

#include "foundation/threads/WorkerPool.h"
#include "script/engine/GlobalScriptObject.h"

CDOMObjectData* CDOMObjectData::Current()
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    return global ? global->GetDOMObjectData() : nullptr;
}

std::shared_ptr<CWorkerPool> CDOMObjectData::GetLoadPool()
{
    if (!m_LoadPool)
        m_LoadPool = std::make_shared<CWorkerPool>(kLoadThreads, CString(u"CDOMAsyncFileLoader"));
    return m_LoadPool;
}
