// The presentation's member sizes as its tracked-object record reports them.
#include <algorithm>
#include <cstdint>

#include "foundation/objects/TrackedObject.h"
#include "playback/presentation/Presentation.h"

void CPresentation::ReportMemoryTo(CTrackedObject& record)
{
    ReportMemory([&record](const char* name, int64_t bytes) {
        record.AddMemberSize(name, static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX)));
    });
}
