#include "playback/player/PlayerModalGuard.h"

#include "media/sound/SoundSystem.h"
#include "playback/presentation/Presentation.h"

CPlayerModalGuard::CPlayerModalGuard(CPresentation* presentation, CSoundSystem* sound)
{
    if (!presentation)
        return;
    const bool wasFrozen = presentation->GetPlayState() == CPresentation::kFrozen;
    presentation->Freeze();
    if (!wasFrozen && presentation->GetPlayState() == CPresentation::kFrozen)
        m_Frozen = presentation;
    // Sound components resume on the thaw event.
    if (sound)
        sound->PauseAll(true);
}

CPlayerModalGuard::~CPlayerModalGuard()
{
    if (!m_Frozen)
        return;
    try {
        m_Frozen->Thaw();
    } catch (...) {
        // A listener's failure must not replace the host call's outcome.
    }
}
