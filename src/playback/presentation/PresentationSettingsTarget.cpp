/*
 * Passes the settings of a loaded or saved node straight to and from one presentation. Each call
 * goes to the presentation's own setter or getter, with no value stored or checked on the way, so
 * a read gives what the presentation holds at that moment.
 */
#include "playback/presentation/PresentationSettingsTarget.h"

#include "playback/presentation/Presentation.h"

void CPresentationSettingsTarget::SetFrameRect(const CPixelRect& rect)
{
    m_Presentation.SetFrameRect(rect);
}

void CPresentationSettingsTarget::SetScaleMode(int32_t mode)
{
    m_Presentation.SetScaleMode(mode);
}

void CPresentationSettingsTarget::SetName(const CString& name)
{
    m_Presentation.SetName(name);
}

void CPresentationSettingsTarget::SetBorderColor(uint32_t color)
{
    m_Presentation.SetBorderColor(color);
}

void CPresentationSettingsTarget::SetPreferredRenderer(int32_t renderer)
{
    // The presentation's setter takes a pointer. It points at this function's own parameter and is
    // good only until the call returns, so it must not be kept.
    m_Presentation.SetPreferredRenderer(&renderer);
}

void CPresentationSettingsTarget::SetFSAAMode(int32_t mode)
{
    m_Presentation.SetFSAAMode(mode);
}

void CPresentationSettingsTarget::SetVersion(int32_t version)
{
    m_Presentation.SetVersion(version);
}

CString CPresentationSettingsTarget::GetName() const
{
    return m_Presentation.GetName();
}

CPixelRect CPresentationSettingsTarget::GetFrameRect() const
{
    return m_Presentation.GetFrameRect();
}

int32_t CPresentationSettingsTarget::GetScaleMode() const
{
    return m_Presentation.GetScaleMode();
}

uint32_t CPresentationSettingsTarget::GetBorderColor() const
{
    return m_Presentation.GetBorderColor();
}

int32_t CPresentationSettingsTarget::GetPreferredRenderer() const
{
    return m_Presentation.GetPreferredRenderer();
}

int32_t CPresentationSettingsTarget::GetFSAAMode() const
{
    return m_Presentation.GetFSAAMode();
}
