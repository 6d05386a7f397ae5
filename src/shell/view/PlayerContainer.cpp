#include "shell/view/PlayerContainer.h"

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/errors/ZVException.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerFactory.h"

namespace {

constexpr const char16_t* kFatalErrorText = u"A Fatal Error Occurred";

// Codes whose own text the screen shows; every other code shows the general text.
bool ShowsOwnText(uint32_t code)
{
    switch (code) {
        case 0x800438bbu:
        case 0x80043a99u:
        case 0x80044294u:
        case 0x80044e2cu:
        case 0x80044e2du:
        case 0x80044e2eu:
        case 0x80044e2fu:
        case 0x80044e3au:
            return true;
        default:
            return false;
    }
}

CString Details(const CString& message, uint32_t code)
{
    return CString::Formatted(u"%s (0x%08X)", message.GetText(), code);
}

}  // namespace

CString LoadErrorText(uint32_t code)
{
    switch (code & 0xffffu) {
        case 14523:
            return CString(u"Failed to load the presentation file.");
        default:
            return CString(kFatalErrorText);
    }
}

CPlayerContainer::CPlayerContainer(CPlayerContainerServices services) : m_Services(std::move(services)) {}

CPlayerContainer::~CPlayerContainer()
{
    Close();
}

void CPlayerContainer::Init(WindowHandle window, int32_t width, int32_t height)
{
    m_Window = window;
    m_Width = width;
    m_Height = height;
}

void CPlayerContainer::SetBaseURL(const CString& url)
{
    m_BaseURL = url;
    if (CPlayer* player = m_Player.load())
        player->SetBaseURL(url);
}

bool CPlayerContainer::HasPlayer() const
{
    return m_Player.load() != nullptr;
}

void CPlayerContainer::ReleasePlayer()
{
    // Host calls that come while it is destroyed find no player.
    m_ActivePresentation = 0;
    if (CPlayer* player = m_Player.exchange(nullptr)) {
        player->Destroy();
        DestroyPlayer(player);
    }
}

void CPlayerContainer::Start()
{
    ReleasePlayer();
    CPlayerServiceBundle bundle = m_Services.bundle;
    bundle.host = this;
    CPlayer* player = CreatePlayer(bundle);
    ZV_CHECK(player != nullptr, kErrorGeneral, "no player could be made");
    m_Player = player;
    player->SetBaseURL(m_BaseURL);
    player->EnableBuiltInPresentation(false, m_LoadBuiltIn);
    player->SetRasterizerPath(m_RasterizerPath);
    if (m_Services.preparePlayer)
        m_Services.preparePlayer(*player);

    // The built-in presentation is read while OnCreate runs; the stream is
    // gone when Start returns.
    CFixedByteBuffer buffer;
    CByteBufferInputStream builtIn(&buffer);
    std::vector<uint8_t>& bytes = m_Services.builtInPresentation;
    if (!bytes.empty())
        builtIn.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    player->OnCreate(0, this, bytes.empty() ? nullptr : &builtIn);
    const CPixelRect rect{0, 0, m_Width, m_Height};
    player->AttachWindow(m_Window, &rect);
    SetRunning(true);
}

bool CPlayerContainer::OpenFile(const CString& name, int32_t flags)
{
    {
        std::lock_guard hold(m_ErrorLock);
        if (m_Error.code == kErrorLoadFailed || m_Error.code == kErrorNoRenderer)
            m_Error = CErrorScreen();
    }
    try {
        Start();
        if (name.IsEmpty()) {
            m_Opened = false;
            return false;
        }
        CPlayer* player = m_Player.load();
        const int32_t result = player ? player->OpenURL(name, flags) : 0;
        m_Opened = result > 0;
        if (!m_Opened) {
            OnLoadFailed();
            ReleasePlayer();
        }
    } catch (const CZVExceptionClass& e) {
        ShowError(e.GetCode(), e.GetCause(), CString(e.GetText()), CString(e.GetFile()), e.GetLine(), e.GetStackText());
    } catch (...) {
        ShowError(kErrorGeneral, 20000, CString(), CString(u"PlayerContainer"), __LINE__, "");
    }
    return m_Opened;
}

void CPlayerContainer::SetRect(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    try {
        if (CPlayer* player = m_Player.load()) {
            const CPixelRect rect{0, 0, width, height};
            player->SetViewRect(rect);
        }
    } catch (...) {
    }
}

void CPlayerContainer::SetRunning(bool running)
{
    m_Running = running;
    if (running && !m_PausedByUser)
        Play();
    else if (!running && !m_Paused)
        Pause(false);
}

void CPlayerContainer::Pause(bool byUser)
{
    CPlayer* player = m_Player.load();
    if (!player)
        return;
    try {
        player->DoPause();
    } catch (...) {
    }
    m_Paused = true;
    m_PausedByUser = byUser;
    if (byUser)
        if (IPlayerObserver* observer = Observer())
            observer->SetStatus(kStatePaused);
}

void CPlayerContainer::Play()
{
    CPlayer* player = m_Player.load();
    if (!player)
        return;
    if (m_PausedByUser)
        if (IPlayerObserver* observer = Observer())
            observer->SetStatus(kStateResumed);
    try {
        player->Play();
    } catch (...) {
    }
    m_Paused = false;
    m_PausedByUser = false;
}

void CPlayerContainer::Close()
{
    ReleasePlayer();
    m_Opened = false;
}

int32_t CPlayerContainer::GetPlayState() const
{
    CPlayer* player = m_Player.load();
    return player ? player->GetPlayState() : CPlayer::kNotPlaying;
}

void CPlayerContainer::Restart()
{
    CPlayer* player = m_Player.load();
    if (!player)
        return;
    try {
        player->RestartPresentation();
    } catch (...) {
    }
}

void CPlayerContainer::ApplyPresentationSettings(const int32_t* scaleMode, int32_t width, int32_t height,
                                                 const uint32_t* borderColor)
{
    CPlayer* player = m_Player.load();
    if (!player)
        return;
    try {
        if (scaleMode)
            player->SetScaleMode(*scaleMode);
        if (width >= 0 && height >= 0) {
            const CPixelRect rect{0, 0, width, height};
            player->SetPresentationSize(&rect);
        }
        if (borderColor)
            player->SetBorderColor(static_cast<int32_t>(*borderColor));
    } catch (...) {
    }
}

bool CPlayerContainer::HandleInput(const IInputMessage& message)
{
    CPlayer* player = m_Player.load();
    if (!player)
        return false;
    try {
        return player->FilterInput(&message);
    } catch (...) {
        return false;
    }
}

void CPlayerContainer::DisableRenderer(int32_t kind)
{
    std::lock_guard hold(m_ErrorLock);
    if (kind == CRendererInfo::kOpenGL)
        m_OpenGLOff = true;
    else if (kind == CRendererInfo::kDirect3D7)
        m_Direct3DOff = true;
    else if (kind == CRendererInfo::kSoftware)
        m_SoftwareOff = true;
}

bool CPlayerContainer::IsRendererAvailable(int32_t kind) const
{
    std::lock_guard hold(m_ErrorLock);
    return kind == CRendererInfo::kOpenGL && !m_OpenGLOff;
}

int32_t CPlayerContainer::GetRendererKind() const
{
    std::lock_guard hold(m_ErrorLock);
    return m_RendererInfo.kind;
}

void CPlayerContainer::SetRendererKind(int32_t kind)
{
    CRendererInfo info;
    {
        std::lock_guard hold(m_ErrorLock);
        if (m_RendererInfo.kind == kind)
            return;
        m_RendererInfo.kind = kind;
        info = m_RendererInfo;
    }
    if (CPlayer* player = m_Player.load())
        player->SetRendererInfo(info);
}

void CPlayerContainer::ApplyRendererInfo()
{
    CRendererInfo info;
    {
        std::lock_guard hold(m_ErrorLock);
        info = m_RendererInfo;
    }
    if (info.kind == CRendererInfo::kNone)
        return;
    if (CPlayer* player = m_Player.load())
        player->SetRendererInfo(info);
}

bool CPlayerContainer::HasError() const
{
    std::lock_guard hold(m_ErrorLock);
    return static_cast<int32_t>(m_Error.code) < 0;
}

CErrorScreen CPlayerContainer::GetErrorScreen() const
{
    std::lock_guard hold(m_ErrorLock);
    return m_Error;
}

void CPlayerContainer::SetError(uint32_t code)
{
    {
        std::lock_guard hold(m_ErrorLock);
        m_Error.code = code;
    }
    if (IPlayerObserver* observer = Observer())
        observer->SetStatus(kStateError);
}

void CPlayerContainer::ShowLoadFailure(uint32_t code)
{
    {
        std::lock_guard hold(m_ErrorLock);
        if (m_Error.code != 0)
            return;
    }
    SetError(code);
    std::lock_guard hold(m_ErrorLock);
    m_Error.message = LoadErrorText(code);
    m_Error.details = Details(m_Error.message, code);
}

void CPlayerContainer::OnLoadFailed()
{
    ShowLoadFailure(kErrorLoadFailed);
}

void CPlayerContainer::OnNoRenderer()
{
    ShowLoadFailure(kErrorNoRenderer);
}

void CPlayerContainer::ShowError(uint32_t code, int32_t cause, const CString& text, const CString& file, int32_t line,
                                 const char* data)
{
    bool first = false;
    {
        std::lock_guard hold(m_ErrorLock);
        first = m_Error.code == 0;
    }
    if (first) {
        SetError(code);
        CString message = text.IsEmpty() ? LoadErrorText(code) : text;
        CString details = CString::Formatted(u"%s (0x%08X)\n%s (%d)", message.GetText(), code, file.GetText(), line);
        if (!ShowsOwnText(code))
            message = LoadErrorText(kErrorGeneral);
        std::lock_guard hold(m_ErrorLock);
        m_Error.message = message;
        m_Error.details = details;
    }
    if (IPlayerObserver* observer = Observer())
        observer->OnError(code, cause, text.IsEmpty() ? nullptr : text.GetText(),
                          file.IsEmpty() ? nullptr : file.GetText(), line, data);
}

bool CPlayerContainer::ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    CPlayer* player = m_Player.load();
    if (!player)
        return false;
    try {
        player->ReadPixels(destination, x, y, width, height);
        return true;
    } catch (...) {
        return false;
    }
}

bool CPlayerContainer::HasActivePresentation() const
{
    return m_Player.load() != nullptr && m_ActivePresentation.load() != 0;
}

// The forwarded host operations.

void CPlayerContainer::Alert(const CString& text)
{
    if (IPlayerObserver* observer = Observer())
        observer->Alert(text);
}

void CPlayerContainer::Output(const CString& text)
{
    if (IPlayerObserver* observer = Observer())
        observer->Output(text);
}

void CPlayerContainer::Beep()
{
    if (IPlayerObserver* observer = Observer())
        observer->Beep();
}

uint8_t CPlayerContainer::Confirm(const CString& text)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->Confirm(text) : 0;
}

void CPlayerContainer::Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer)
{
    if (IPlayerObserver* observer = Observer())
        observer->Prompt(text, defaultText, capacity, buffer);
}

uint8_t CPlayerContainer::Request(int32_t value)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->Request(value) : 0;
}

void CPlayerContainer::ExternalCommand(const CString& command, const CString& parameter)
{
    if (IPlayerObserver* observer = Observer())
        observer->ExternalCommand(command, parameter);
}

uint8_t CPlayerContainer::Navigate(const CNavigateRequest& request)
{
    if (IPlayerObserver* observer = Observer())
        observer->Navigate(request);
    return 1;
}

void CPlayerContainer::ReportScriptError(const CScriptErrorReport& report)
{
    if (IPlayerObserver* observer = Observer())
        observer->ReportScriptError(report);
}

void CPlayerContainer::Notify(int32_t code, int32_t value)
{
    if (code == kNotifyPresentationActivated)
        m_ActivePresentation = value;
    if (IPlayerObserver* observer = Observer())
        observer->Notify(code, value);
}

bool CPlayerContainer::GetContainerInfo(IPlayerContainerInfo** info)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->GetContainerInfo(info) : false;
}

void CPlayerContainer::GetMousePosition(int32_t& x, int32_t& y)
{
    if (IPlayerObserver* observer = Observer())
        observer->GetMousePosition(x, y);
}

void CPlayerContainer::SetCursor(int32_t cursor)
{
    if (IPlayerObserver* observer = Observer())
        observer->SetCursor(cursor);
}

void CPlayerContainer::OnLoadStatus(int32_t kind, const CString& text, int32_t value)
{
    // The error screen is built on the frame thread, not the control thread.
    if (kind == kLoadFailed && m_PostLoadFailed)
        m_PostLoadFailed();
    if (IPlayerObserver* observer = Observer())
        observer->OnLoadStatus(kind, text, value);
}

void CPlayerContainer::SetStatus(int32_t status)
{
    if (IPlayerObserver* observer = Observer())
        observer->SetStatus(status);
}

void CPlayerContainer::OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                               const char* detail)
{
    ShowError(code, cause, text ? CString(text) : CString(), file ? CString(file) : CString(), line,
              detail ? detail : "");
}

void CPlayerContainer::NegotiateRenderer(const CRendererInfo& info)
{
    CRendererInfo chosen = info;
    {
        std::lock_guard hold(m_ErrorLock);
        // Only OpenGL draws here; a presentation asking for software only gets none.
        const bool usable = !m_OpenGLOff && info.kind != CRendererInfo::kSoftware;
        chosen.kind = usable ? CRendererInfo::kOpenGL : CRendererInfo::kNone;
    }
    if (chosen.kind == CRendererInfo::kNone) {
        OnNoRenderer();
        return;
    }
    {
        std::lock_guard hold(m_ErrorLock);
        m_RendererInfo = chosen;
    }
    if (CPlayer* player = m_Player.load())
        player->SetRendererInfo(chosen);
    if (IPlayerObserver* observer = Observer())
        observer->NegotiateRenderer(chosen);
}

void CPlayerContainer::SetRenderer(const CRendererInfo& info)
{
    if (info.kind == CRendererInfo::kNone) {
        OnNoRenderer();
        return;
    }
    {
        std::lock_guard hold(m_ErrorLock);
        m_RendererInfo = info;
    }
    if (IPlayerObserver* observer = Observer())
        observer->SetRenderer(info);
}
