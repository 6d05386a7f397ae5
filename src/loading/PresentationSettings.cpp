/*
 * Carries presentation settings and the font list between node form and live objects. Both
 * directions of the settings pass through a temporary CSettingsPropertySet, reached by typed
 * accessors: loading fills it from the node and calls the target's setters, saving fills it from
 * the target's getters and writes it to a new node.
 */
#include "loading/PresentationSettings.h"

#include "media/fonts/FontCache.h"
#include "properties/attributes/Attribute.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/SettingsPropertySet.h"
#include "properties/ids/PropertyAccessors.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/reader/CF223Converter.h"

void ApplyPresentationSettings(const CCFNode& node, IPresentationSettingsTarget& target)
{
    CSettingsPropertySet settings;
    CFNodeToPropertyContainer(node, settings);
    const CPropertyAccessors read(&settings);

    // Only a size is stored, so the frame starts at 0, 0 and its right and bottom edges equal the
    // width and height.
    target.SetFrameRect(CPixelRect{0, 0, read.GetPropertyWidth(), read.GetPropertyHeight()});
    target.SetScaleMode(read.GetPropertyScaleMode());
    target.SetName(read.GetPropertyName());
    const CAttribute* border = nullptr;
    uint32_t packed = 0;
    // The raw attribute is read to get the packed number. Without one the colour stays 0, which is
    // black; 0xFF332211 becomes 0x00332211.
    if (settings.GetProperty(kPropertyBorderColor, border) && border)
        packed = static_cast<uint32_t>(border->AsLong()) & 0x00FFFFFFu;  // the window colour has no alpha
    target.SetBorderColor(packed);
    target.SetPreferredRenderer(read.GetPropertyPreferredRenderer());
    target.SetFSAAMode(read.GetPropertyFSAAMode());
    target.SetVersion(read.GetPropertyVersion());
}

std::unique_ptr<CCFNode> PresentationSettingsToCF(const IPresentationSettingsTarget& source)
{
    auto node = std::make_unique<CCFNode>(kCFNodePresentationSettings);
    CSettingsPropertySet settings;
    const CPropertyAccessors write(&settings);

    write.SetPropertyVersion(1);
    write.SetPropertyName(source.GetName());
    const CPixelRect frame = source.GetFrameRect();
    // A frame from 10 to 650 is saved as width 640, and its position is lost.
    write.SetPropertyWidth(frame.right - frame.left);
    write.SetPropertyHeight(frame.bottom - frame.top);
    write.SetPropertyBorderColor(CSharedColor(new CColor(source.GetBorderColor())));
    write.SetPropertyScaleMode(source.GetScaleMode());
    write.SetPropertyPreferredRenderer(source.GetPreferredRenderer());
    write.SetPropertyFSAAMode(source.GetFSAAMode());

    // Every listed setting, so defaults are written too.
    PropertyContainerToCFNode(settings, *node, nullptr, false);
    return node;
}

std::unique_ptr<CCFNode> FontListToCF(const CFontCache* cache, int32_t include)
{
    if (include == 0 || !cache)
        return nullptr;
    // A cache without fonts still gives a list node, just one without children.
    auto list = std::make_unique<CCFNode>(kCFNodeList);
    for (const CFontFileData* font : cache->GetEntries())
        list->AddChild(CF223Converter::ObjectToNode(*font));
    return list;
}
