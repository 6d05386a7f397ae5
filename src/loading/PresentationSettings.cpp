#include "loading/PresentationSettings.h"

#include "properties/attributes/Attribute.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/SettingsPropertySet.h"
#include "properties/ids/PropertyAccessors.h"
#include "properties/ids/PropertyTable.h"

void ApplyPresentationSettings(const CCFNode& node, IPresentationSettingsTarget& target)
{
    CSettingsPropertySet settings;
    CFNodeToPropertyContainer(node, settings);
    const CPropertyAccessors read(&settings);

    target.SetFrameRect(CPixelRect{0, 0, read.GetPropertyWidth(), read.GetPropertyHeight()});
    target.SetScaleMode(read.GetPropertyScaleMode());
    target.SetName(read.GetPropertyName());
    const CAttribute* border = nullptr;
    uint32_t packed = 0;
    if (settings.GetProperty(kPropertyBorderColor, border) && border)
        packed = static_cast<uint32_t>(border->AsLong());
    target.SetBorderColor(packed);
    target.SetPreferredRenderer(read.GetPropertyPreferredRenderer());
    target.SetFSAAMode(read.GetPropertyFSAAMode());
    target.SetVersion(read.GetPropertyVersion());
}
