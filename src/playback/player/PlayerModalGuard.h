// Keeps the current presentation's time still while a modal host dialog is
// open: freezes it and pauses the sound streams on entry, thaws it on exit
// (also when the host call throws). A presentation that was frozen already
// stays frozen: the guard thaws only what it froze.
#pragma once

class CPresentation;
class CSoundSystem;

class CPlayerModalGuard {
public:
    CPlayerModalGuard(CPresentation* presentation, CSoundSystem* sound);
    ~CPlayerModalGuard();
    CPlayerModalGuard(const CPlayerModalGuard&) = delete;
    CPlayerModalGuard& operator=(const CPlayerModalGuard&) = delete;

private:
    CPresentation* m_Frozen = nullptr;
};
