/*
 * Both creators turn a presentation into its activation host through one checked helper, then pass
 * the request to the single component factory and return its result code unchanged.
 */
#include "playback/presentation/PresentationComponentFactory.h"

#include "components/asset/ComponentFactory.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"

namespace {

IActivationHost* HostOf(CPresentation* presentation)
{
    // Tested before the dereference, so a null presentation raises here and the factory is never
    // reached.
    ZV_CHECK(presentation, kErrorComponent, "component made for no presentation");
    return presentation->GetActivationHost();
}

}  // namespace

int32_t CreateFromPresentation(CPresentation* presentation, int32_t typeCode, CAsset** out)
{
    return CComponentFactory::Instance().CreateComponent(HostOf(presentation), typeCode, out);
}

int32_t CreateViaInterpreterFromPresentation(CPresentation* presentation, int32_t typeCode, const char16_t* source,
                                             CAsset** out)
{
    return CComponentFactory::Instance().CreateViaInterpreter(HostOf(presentation), typeCode, source, out);
}
