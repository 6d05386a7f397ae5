/*
 * Keeps one process-wide callback in an atomic pointer and forwards reference rewrites to it.
 */
#include "properties/cf/ObjectReferenceRewrite.h"

#include <atomic>

namespace {

std::atomic<ObjectReferenceRewriter> g_Rewriter{nullptr};

}  // namespace

ObjectReferenceRewriter SetObjectReferenceRewriter(ObjectReferenceRewriter rewriter)
{
    return g_Rewriter.exchange(rewriter);
}

void RewriteObjectReference(CPresentation* presentation, CCFParamRecord& record, const CString& value, bool absolute,
                            CVAsset* target)
{
    // Loaded once, so uninstalling between the test and the call cannot leave a null to call.
    if (ObjectReferenceRewriter rewriter = g_Rewriter.load())
        rewriter(presentation, record, value, absolute || !target, target);
}
