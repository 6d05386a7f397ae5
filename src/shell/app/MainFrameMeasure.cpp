// What the frame's measuring tools reach of the frame.
#include "shell/app/MainFrame.h"
#include "shell/view/PlayerView.h"

CPlayerContainer* CMainFrame::GetMeteredContainer()
{
    // Also on the control thread, while the view (and so the container) lives.
    return m_MeteredContainer.load();
}

void CMainFrame::SetFrameRateTimer(bool on)
{
    CMessageLoop* loop = m_Loop.load();
    if (!loop)
        return;
    if (on)
        loop->SetTimer(this, kFrameRateTimer, 250);
    else
        loop->KillTimer(this, kFrameRateTimer);
}
