/*
 * Carries a clock's slides to and from a tree of nodes. The build functions write the live clock
 * into nodes; the constructors read such nodes into plain members, with the base class's visit
 * handing children to OnChildNode. ApplyTo then puts the cached data onto a live clock, slide by
 * slide. RemapIds changes the cached actions in place, so it has to run before ApplyTo to have an
 * effect there.
 */
#include "playback/aspects/TimeAspectCache.h"

#include "foundation/errors/ZVException.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"

TimeContextAspectCache::TimeContextAspectCache(const CCFNode& node)
{
    CFNodeToPropertyContainer(node, settings);
    // The visit runs in this constructor's body, not the base's, so the virtual call reaches the
    // override below with its vectors already built.
    VisitChildren(node);
}

void TimeContextAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    if (nodeType == kCFNodeTimeContextEntry) {
        TimeLabel label;
        // An entry lacking either property still becomes a label, with that member left at its
        // default.
        if (child.HasProperty(kAspectLabelName))
            label.name = AspectText(child.GetPropertyRef(kAspectLabelName));
        if (child.HasProperty(kAspectLabelTime))
            label.time = AspectLong(child.GetPropertyRef(kAspectLabelTime));
        labels.push_back(label);
    } else if (nodeType == kCFNodeSlideData) {
        actions.emplace_back(child);
    }
}

void TimeContextAspectCache::ApplyTo(TimeContext& clock) const
{
    // Merged first, because ApplySettings works from the clock's own container.
    clock.GetSettings().MergeFrom(settings);
    clock.ApplySettings();
    for (const TimeLabel& label : labels)
        clock.AddLabel(label);
    for (const ActionAspectCache& action : actions)
        action.ApplyTo(clock);
}

void TimeContextAspectCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    for (ActionAspectCache& action : actions)
        action.RemapIds(ids);
}

int32_t TimeContextAspectCache::GetMemorySize() const
{
    // A flat 24 per label, whatever its name's length: two labels add 48.
    int32_t size = settings.GetMemoryUsage() + 24 * static_cast<int32_t>(labels.size());
    for (const ActionAspectCache& action : actions)
        size += action.GetMemorySize() + 68;
    return size;
}

TimeAspectCache::TimeAspectCache(const CCFNode& node)
{
    Visit(node);
    // Set even when the node held no slides, which tells an empty snapshot from a
    // default-constructed one.
    m_Captured = true;
}

void TimeAspectCache::OnChildNode(const CCFNode& child, int32_t nodeType)
{
    if (nodeType == kCFNodeTimeContext)
        slides.emplace_back(child);
}

void TimeAspectCache::ApplyTo(CVAssetTimeContext& clock) const
{
    for (size_t i = 0; i < slides.size(); ++i) {
        // Three saved slides on a clock with one slide: the first reuses it, the others append,
        // leaving three. An empty clock gets a slide for the first as well.
        if (i > 0 || clock.GetSlideCount() == 0)
            clock.InsertSlide(-1, -1);
        TimeContext* last = clock.GetSlide(clock.GetSlideCount() - 1);
        ZV_CHECK(last != nullptr, kErrorEmptyPointer, "a clock without the slide just added");
        slides[i].ApplyTo(*last);
    }
}

void TimeAspectCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    for (TimeContextAspectCache& slide : slides)
        slide.RemapIds(ids);
}

int32_t TimeAspectCache::GetMemorySize() const
{
    int32_t size = 0;
    for (const TimeContextAspectCache& slide : slides)
        size += slide.GetMemorySize() + 44;
    return size;
}

std::unique_ptr<CCFNode> BuildTimeAspectNode(const CVAssetTimeContext& clock, const CCFSnapshotContext& context)
{
    auto node = std::make_unique<CCFNode>(kCFNodeTimeContexts);
    // With the option set, a one-slide clock yields a node without children.
    for (int32_t i = context.GetOption() ? 1 : 0; i < clock.GetSlideCount(); ++i) {
        if (const TimeContext* slide = clock.GetSlide(i))
            node->AddChild(BuildTimeContextNode(*slide, context));
    }
    return node;
}

std::unique_ptr<CCFNode> BuildTimeContextNode(const TimeContext& clock, const CCFSnapshotContext& context)
{
    auto node = std::make_unique<CCFNode>(kCFNodeTimeContext);
    PropertyContainerToCFNode(clock.GetSettings(), *node, &context, true);
    for (TimeLabelIterator labels = clock.GetLabelIterator(); !labels.IsDone(); labels.Next()) {
        const TimeLabel label = labels.GetLabel();
        auto entry = std::make_unique<CCFNode>(kCFNodeTimeContextEntry);
        CCFWideString name;
        name.AssignText(label.name.ToU16String());
        entry->SetProperty(kAspectLabelName, CCFValueHolder(name));
        entry->SetProperty(kAspectLabelTime, CCFValueHolder(label.time));
        node->AddChild(std::move(entry));
    }
    AddActionNodes(clock, context, *node);
    return node;
}
