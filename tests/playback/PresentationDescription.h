// A text of a live presentation's virtual-asset tree, for comparing a
// presentation with one rebuilt from what it saved: every asset below the
// root in tree order with its links, slide states and actions (conditions
// optional: the file reader skips them), and its own clock with slides and
// labels.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "playback/presentation/Presentation.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/commands/PropertyIdentifier.h"

namespace playtest {

inline std::string Text(const CString& text)
{
    return text.ToUtf8();
}

inline std::string Id(const CVAsset* asset)
{
    return asset ? Text(asset->GetId().ToString()) : "-";
}

inline void DescribeCondition(const CPropertyCondition& condition, std::ostream& out)
{
    out << "(" << condition.IsEnabled() << condition.GetAllMustHold() << " op" << condition.GetOperatorIndex() << " "
        << condition.GetOperands().GetCount() << " " << Text(condition.GetWatchedProperty().GetPropertyName());
    for (const CPropertyCondition& sub : condition.GetChildren())
        DescribeCondition(sub, out);
    out << ")";
}

inline void DescribeActions(const CActionHolder& holder, std::ostream& out, bool withConditions)
{
    for (int32_t i = 0; i < holder.GetActionCount(); ++i) {
        CPropertyIdentifier& action = *holder.GetAction(i);
        out << " action " << action.GetPropertyId() << " " << Text(action.GetSourceName()) << " "
            << Text(action.GetValue().ToString()) << " -> " << Text(action.GetTargetReference().ToString()) << " "
            << action.GetFlag() << " args" << action.GetArguments().GetCount();
        for (int32_t group = 0; withConditions && group < action.GetConditionGroupCount(); ++group)
            DescribeCondition(action.GetConditionGroup(group), out);
    }
}

// Every asset below the root in tree order: its identity, links, slide
// states with their actions, and its own clock with slides and labels.
inline std::string Describe(CPresentation& presentation, bool withConditions = true)
{
    std::ostringstream out;
    std::vector<CVAsset*> work{presentation.GetAssetMediator().FindById(CPresentation::GetRootAssetId())};
    while (!work.empty()) {
        CVAsset* asset = work.back();
        work.pop_back();
        const CVAssetNode& node = *asset->GetTreeNode();
        out << Id(asset) << " type " << asset->GetTypeCode() << " '" << Text(asset->GetName()) << "' parent "
            << Id(node.GetParent()) << " time " << Id(node.GetTimeParent()) << "\n";
        for (int32_t i = 0; i < node.GetSlideCount(); ++i) {
            const CVAssetSlideState* state = node.GetSlide(i);
            out << "  slide " << i;
            if (state) {
                out << " " << state->IsPresent() << state->GetKeepWhenAbsent() << " " << state->GetStart() << "+"
                    << state->GetDuration();
                DescribeActions(*state, out, withConditions);
            }
            out << "\n";
        }
        if (const CVAssetTimeContext* clock = asset->GetTimeContext()) {
            for (int32_t i = 0; i < clock->GetSlideCount(); ++i) {
                const TimeContext& slide = *clock->GetSlide(i);
                out << "  clock " << i << " '" << Text(slide.GetName()) << "'";
                for (TimeLabelIterator label = slide.GetLabelIterator(); !label.IsDone(); label.Next())
                    out << " label " << Text(label.GetLabel().name) << "@" << label.GetLabel().time;
                DescribeActions(slide, out, withConditions);
                out << "\n";
            }
        }
        for (int32_t i = node.GetChildCount() - 1; i >= 0; --i)
            work.push_back(node.GetChild(i));
    }
    return out.str();
}

}  // namespace playtest
