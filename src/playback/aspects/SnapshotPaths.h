// How a snapshot writes object references: "Scene" for the root scene,
// escaped dotted names below it ("Scene.Group1.Model2"), or a path relative
// to the referring asset that starts at "this" and climbs with "parent".
#pragma once

#include "foundation/text/CString.h"

class CAttribute;
class CCFParamRecord;
class CCFSnapshotContext;
class CPresentation;
class CVAsset;

// "\" becomes "\\", then "." becomes "\.".
CString EscapePathSegment(const CString& name);
// "Scene" for the root scene; else the parent's path, "." and the escaped
// name; an asset without parent is its escaped name alone.
CString GetAbsolutePath(CPresentation* presentation, const CVAsset* asset);
// "this", one ".parent" per segment of from that the two do not share, then
// the target's remaining segments.
CString MakeRelativePath(const CString& targetPath, const CString& fromPath);
CString GetRelativePath(CPresentation* presentation, const CVAsset* target, const CVAsset* from);

// A GUID reference becomes a path text when the context writes references as
// paths (relative with the option flag); a path text becomes the GUID of the
// asset it names from the referring asset when references are pending. Else,
// or when no asset answers, the value comes back unchanged.
CAttribute ResolveReferenceForSnapshot(const CAttribute& value, const CCFSnapshotContext& context, CVAsset* from);

// The parameter's value becomes the path of the asset the GUID text names
// (absolute when asked or without a from asset); unchanged for a text that
// is no GUID of an existing asset.
void ReferenceToPathValue(CPresentation* presentation, CCFParamRecord& record, const CString& guidText, bool absolute,
                          CVAsset* from);
