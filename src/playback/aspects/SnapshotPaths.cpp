/*
 * Converts object references between GUIDs and dotted paths for snapshots. Absolute paths come
 * from climbing the asset tree; relative ones come from comparing two absolute paths segment by
 * segment. ResolveReferenceForSnapshot picks the direction from the context's flags, while
 * ReferenceToPathValue rewrites a parameter record in place. A reference whose asset cannot be
 * found is left as it was.
 */
#include "playback/aspects/SnapshotPaths.h"

#include <vector>

#include "playback/presentation/Presentation.h"
#include "playback/vasset/PathTokenizer.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/attributes/Attribute.h"
#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFSnapshotContext.h"

namespace {

// Segments splits on the same two characters that EscapePathSegment protects, so they must stay in
// step; otherwise a name holding a dot would fall into two segments.
const char16_t kSeparator = u'.';
const char16_t kEscape = u'\\';
const char16_t* const kSceneToken = u"Scene";
const char16_t* const kParentToken = u"parent";
const char16_t* const kThisToken = u"this";

std::vector<CString> Segments(const CString& path)
{
    std::vector<CString> out;
    CPathTokenizer tokens(path, kSeparator, kEscape);
    while (tokens.HasMore())
        out.push_back(tokens.Consume());
    return out;
}

CVAsset* FindAsset(CPresentation* presentation, const CGUID& id)
{
    // A null id or a missing presentation counts as not found, without a lookup.
    return presentation && !id.IsNull() ? presentation->GetAssetMediator().FindById(id) : nullptr;
}

}  // namespace

CString EscapePathSegment(const CString& name)
{
    std::u16string out;
    // One pass handles both characters, so an escape added here is not escaped again: a.b\c
    // becomes a\.b\\c.
    for (char16_t c : name.ToU16String()) {
        if (c == kEscape || c == kSeparator)
            out.push_back(kEscape);
        out.push_back(c);
    }
    return CString(out);
}

CString GetAbsolutePath(CPresentation* presentation, const CVAsset* asset)
{
    // Collected leaf first with a work list, so a deep tree costs no stack.
    std::vector<CString> names;
    for (const CVAsset* at = asset; at; at = at->GetTreeNode()->GetParent()) {
        // The climb ends at the root scene, which is written as the fixed token whatever its name.
        // Without a presentation this test is skipped and the climb goes on to the topmost asset,
        // using plain names.
        if (presentation && at->GetId() == CPresentation::GetRootAssetId()) {
            names.push_back(CString(kSceneToken));
            break;
        }
        names.push_back(EscapePathSegment(at->GetName()));
    }
    std::u16string path;
    // The names were gathered leaf first, so they are joined in reverse.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty())
            path.push_back(kSeparator);
        path += name->ToU16String();
    }
    return CString(path);
}

CString MakeRelativePath(const CString& targetPath, const CString& fromPath)
{
    const std::vector<CString> target = Segments(targetPath);
    const std::vector<CString> from = Segments(fromPath);
    size_t common = 0;
    // Counts the shared leading segments. For target Scene.A.B and from Scene.A.C, common is 2,
    // one segment of from remains and gives one parent step, and the result is this.parent.B.
    // Equal paths give just this.
    while (common < target.size() && common < from.size() && target[common].EqualsCase(from[common]))
        ++common;
    std::u16string path = kThisToken;
    for (size_t i = common; i < from.size(); ++i) {
        path.push_back(kSeparator);
        path += kParentToken;
    }
    for (size_t i = common; i < target.size(); ++i) {
        path.push_back(kSeparator);
        // The segments are escaped again, since the result must be splittable like its inputs.
        path += EscapePathSegment(target[i]).ToU16String();
    }
    return CString(path);
}

CString GetRelativePath(CPresentation* presentation, const CVAsset* target, const CVAsset* from)
{
    // Both paths must be built with the same presentation, so that they start from the same root
    // token.
    return MakeRelativePath(GetAbsolutePath(presentation, target), GetAbsolutePath(presentation, from));
}

CAttribute ResolveReferenceForSnapshot(const CAttribute& value, const CCFSnapshotContext& context, CVAsset* from)
{
    CPresentation* presentation = context.GetPresentation();
    // A GUID is only turned into a path here. Text values fall through to the second case, which
    // works the other way.
    if (context.GetResolveReferences() && value.GetType() == EGUID) {
        const CVAsset* target = FindAsset(presentation, value.GetGuid());
        if (!target)
            return value;
        // Without a referring asset there is nothing to be relative to, so the absolute path is
        // used even with the option flag.
        if (context.GetOption() && from)
            return CAttribute(GetRelativePath(presentation, target, from));
        return CAttribute(GetAbsolutePath(presentation, target));
    }
    if (context.GetReferencesPending() && value.GetType() == ESTRING && from) {
        if (const CVAsset* target = from->ResolvePath(value.RefString()))
            return CAttribute(target->GetId());
    }
    return value;
}

void ReferenceToPathValue(CPresentation* presentation, CCFParamRecord& record, const CString& guidText, bool absolute,
                          CVAsset* from)
{
    const CVAsset* target = FindAsset(presentation, CGUID::FromString(guidText));
    // Returning early leaves the record's value untouched.
    if (!target)
        return;
    const CString path =
        absolute || !from ? GetAbsolutePath(presentation, target) : GetRelativePath(presentation, target, from);
    CCFWideString text;
    text.AssignText(path.ToU16String());
    record.m_Value.SetString(text);
}
