// Behaviour parameters that name another asset by its GUID are written into
// canonical form as references to that asset. Finding the asset and making
// the reference text is the playback core's business: it installs the
// rewriter at start-up. Until one is installed, records keep their value.
#pragma once

#include "foundation/text/CString.h"

class CCFParamRecord;
class CPresentation;
class CVAsset;

// Makes the record's value a reference to the asset whose GUID the text
// holds, absolute or relative to the target; nothing for the all-zero GUID
// or an asset the presentation does not have.
using ObjectReferenceRewriter = void (*)(CPresentation* presentation, CCFParamRecord& record, const CString& value,
                                         bool absolute, CVAsset* target);

// Returns the rewriter installed before; null uninstalls.
ObjectReferenceRewriter SetObjectReferenceRewriter(ObjectReferenceRewriter rewriter);

// Absolute when asked or when no target is given.
void RewriteObjectReference(CPresentation* presentation, CCFParamRecord& record, const CString& value, bool absolute,
                            CVAsset* target);
