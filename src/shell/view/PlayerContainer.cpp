/*
 * Owns one player at a time for a view, opens presentations in it and stands as its host between
 * it and the view's observer. OpenFile and OpenStream go through StartAndOpen, which makes a
 * player or takes over the one StartPlayer made ahead, gives it the window, then opens and plays.
 * The player's calls come back as host operations and go on to the observer, while errors and
 * renderer choices are also kept here. m_ErrorLock guards the error screen, the source name and
 * the renderer state, and is let go before the player or the observer is called.
 */
#include "shell/view/PlayerContainer.h"

#include <sys/stat.h>

#include <utility>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/ByteBuffer.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/net/HTTPUtils.h"
#include "foundation/net/SourceName.h"
#include "foundation/settings/RegistrySettings.h"
#include "foundation/threads/Cancellation.h"
#include "media/fonts/FontCatalogue.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerFactory.h"
#include "playback/presentation/Presentation.h"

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

// Why no renderer could be chosen, for the log: the renderers that the
// switches and the presentation's mode leave run on none of this machine's
// devices.
CString NoRendererReason(const RendererSwitches& off, int32_t requestedMode)
{
    // Software mode rules out both hardware kinds and hardware mode rules out software; with
    // another mode the switches alone decide.
    const bool hardware = requestedMode != CRendererInfo::kSoftware;
    const std::pair<bool, const char16_t*> kinds[] = {
        {hardware && !off.openGLOff, u"OpenGL"},
        {hardware && !off.direct3D7Off, u"DirectX7"},
        {requestedMode != CRendererProbe::kHardware && !off.softwareOff, u"Software"}};
    CString allowed;
    int32_t count = 0;
    for (const auto& [left, name] : kinds)
        if (left) {
            // The count is tested before it goes up, so the first name gets no comma: OpenGL and
            // Software give "OpenGL, Software".
            allowed = count++ == 0 ? CString(name) : allowed + CString(u", ") + CString(name);
        }
    if (count == 0)
        return CString(u"the switches and the presentation's mode leave no renderer");
    if (count == 1)
        return CString::Formatted(u"the renderer chosen, %s, is not available on this machine", allowed.GetText());
    return CString::Formatted(u"none of the renderers allowed (%s) is available on this machine", allowed.GetText());
}

// The background colour the splash picture gives the screen: its corner pixel.
COLORREF SplashCornerColour()
{
    const uint32_t rgb = GetSplashImage().RgbAt(0, 0);
    // COLORREF keeps red in the low byte, so the outer bytes change places and green stays:
    // 0x112233 becomes 0x332211.
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// A report from a thread whose work has ended (its player was replaced, or
// its frame closes): it no longer speaks for what the frame shows, which may
// be another presentation's by now.
bool FromEndedWork()
{
    // A caller with no cancellation of its own counts as live.
    const std::shared_ptr<CCancellation> caller = CCancellation::Current();
    return caller && caller->IsCancelled();
}

}  // namespace

CString LoadErrorText(uint32_t code)
{
    // Only the low 16 bits choose the text: 14523 is 0x38BB, so 0x800438BB matches whatever its
    // high half holds.
    switch (code & 0xffffu) {
        case 14523:
            return CString(u"Failed to load the presentation file.");
        default:
            return CString(kFatalErrorText);
    }
}

CPlayerContainer::CPlayerContainer(CPlayerContainerServices services)
    : m_Services(std::move(services)), m_Probe(std::make_unique<CRendererProbe>())
{
    m_RendererInfo.kind = CRendererInfo::kAutomatic;
    CRegistrySettings::SetRootPath(CString(u"Software\\Zevro\\Client\\3.0"));
    // Text components look their faces up here; loading it now keeps the
    // first presentation from paying for the scan.
    try {
        GetFontCatalogue().Load();
    } catch (const CZVExceptionClass&) {
        // No font library: texts draw nothing, the rest plays.
    }
}

CPlayerContainer::~CPlayerContainer()
{
    // The player has this object as its host, so it is released first, while the members its calls
    // use still exist.
    Close();
}

void CPlayerContainer::Init(WindowHandle window, int32_t width, int32_t height)
{
    m_Window = window;
    m_Width = width;
    m_Height = height;
    m_Initialised = true;
    // A colour set before Init wins over the splash's.
    if (!m_BackgroundOverride)
        m_BackgroundColor = SplashCornerColour();
}

void CPlayerContainer::SetBackgroundColor(COLORREF colour)
{
    // Once Init has settled the colour, later calls change nothing.
    if (m_Initialised)
        return;
    m_BackgroundColor = colour;
    m_BackgroundOverride = true;
}

void CPlayerContainer::SetBorderColor(COLORREF colour)
{
    // Kept as well as handed on, because MakePlayer gives it to the next player.
    m_BorderColor = colour;
    m_BorderColorSet = true;
    if (CPlayer* player = m_Player.load()) {
        try {
            // The player takes red in the low byte too.
            player->SetBorderColor(static_cast<int32_t>(colour & 0x00FFFFFFu));
        } catch (...) {
        }
    }
}

void CPlayerContainer::SetShowDetails(bool show)
{
    m_ShowDetails = show;
}

int32_t CPlayerContainer::GetFixedTime()
{
    CPlayer* player = m_Player.load();
    return player ? player->GetPresentationTime() : 0;
}

void CPlayerContainer::Restart()
{
    if (CPlayer* player = m_Player.load()) {
        try {
            player->RestartPresentation();
        } catch (...) {
        }
    }
}

void CPlayerContainer::SetBaseURL(const CString& url)
{
    // Stored even without a player; MakePlayer passes it to the one it makes.
    m_BaseURL = url;
    if (CPlayer* player = m_Player.load())
        player->SetBaseURL(url);
}

void CPlayerContainer::SetOriginPolicy(std::shared_ptr<COriginPolicy> policy)
{
    // Copied before the call below moves the parameter away.
    m_OriginPolicy = policy;
    if (CPlayer* player = m_Player.load())
        player->SetOriginPolicy(std::move(policy));
}

bool CPlayerContainer::HasPlayer() const
{
    return GetPlayer() != nullptr;
}

bool CPlayerContainer::PlayerOption(int32_t option, void* value)
{
    CPlayer* player = m_Player.load();
    return player != nullptr && player->DoOption(option, value);
}

void CPlayerContainer::ReleasePlayer()
{
    // Host calls that come while it is destroyed find no player.
    m_ActivePresentation = 0;
    m_StartedAhead = false;
    // An opening made ahead belongs to the player that is going away, so its id must not reach the
    // next one.
    m_OpenedAhead = COpenedAhead{};
    // The exchange hands the pointer to one caller alone, so two releases cannot destroy the same
    // player twice.
    if (CPlayer* player = m_Player.exchange(nullptr)) {
        player->Destroy();
        DestroyPlayer(player);
    }
}

// A debugger that is already on stays on without a look at the registry. Otherwise a stored value
// other than 0 turns it on, and a failed read leaves it off.
void CPlayerContainer::ReadScriptDebuggerPreference()
{
    uint32_t value = 0;
    if (!m_ScriptDebugger &&
        RegistryReadDWORD(CString(kRendererPreferencesKey), CString("EnableScriptDebugger"), value))
        m_ScriptDebugger = value != 0;
}

// Makes the player before the open is asked for, without giving it the window or letting it play.
// A small local file is opened here too, and OpenFile takes over the result if the name and flags
// are the same.
void CPlayerContainer::StartPlayer(const CString& name, int32_t flags)
{
    // What fails from here on (the splash shown meanwhile included) is told
    // as the opening's, as when the open starts the player itself.
    SetSourceName(name);
    try {
        MakePlayer();
        // Set after MakePlayer, whose ReleasePlayer clears it.
        m_StartedAhead = true;
        if (!name.IsEmpty() && LoadsBeforePlaying(name, flags)) {
            CPlayer* player = m_Player.load();
            // A result of 0 or less is kept as well: OpenFile passes it to StartAndOpen, which
            // then shows the failed load.
            m_OpenedAhead = COpenedAhead{true, name, flags, player->OpenURL(SourceNameURL(name).GetURL(), flags)};
        }
    } catch (...) {
        // The open starts one again and shows why it failed.
        ReleasePlayer();
    }
}

void CPlayerContainer::Start(bool play)
{
    // The exchange uses up the player made ahead, so a second Start finds false and makes a new
    // player instead of attaching the old one again.
    if (!m_StartedAhead.exchange(false) || m_Player.load() == nullptr)
        MakePlayer();
    CPlayer* player = m_Player.load();
    // Without the software rasteriser to stand in for OpenGL, the player
    // needs the GL window before it draws.
    bool standIn;
    {
        std::lock_guard hold(m_ErrorLock);
        standIn = CanStandIn();
    }
    // When software can stand in, the window is left for OnFirstFrameShown to make, and the first
    // frame does not wait for it.
    if (!standIn)
        MakeGLWindow();
    const CPixelRect rect{0, 0, m_Width, m_Height};
    player->AttachWindow(m_Window, &rect);
    // OnCreate leaves the player paused.
    m_Paused = true;
    // play is false when the presentation has to load first; StartAndOpen then plays once the open
    // has succeeded.
    if (play)
        PlayUnlessPaused();
}

void CPlayerContainer::PlayUnlessPaused()
{
    // Unless the user paused the last one, or the program is inactive and
    // pauses while it is.
    if (!m_PausedByUser && (m_Running || m_PauseWhenInactive != 1))
        Play();
}

// Tells whether the file is small and near enough to be opened before play begins, so that the
// built-in presentation need not be played in the meantime.
bool CPlayerContainer::LoadsBeforePlaying(const CString& name, int32_t flags) const
{
    // A megabyte loads in about what the built-in presentation's first frame
    // and the wait for the control thread's next frame period cost here.
    constexpr off_t kMostBytes = 1536 * 1024;
    // Bit 0 of the flags is required: flags of 2 are refused here, flags of 3 go on to the size
    // test.
    if ((flags & 1) == 0)
        return false;
    struct stat file {};
    const std::string path = SourceLocalPath(name);
    // The limit is 1536 * 1024 = 1572864 bytes, and a file of just that size still counts. A name
    // without a local path, a missing file or a directory gives false, and play then starts before
    // the open.
    return !path.empty() && stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size <= kMostBytes;
}

// Replaces the current player with a new one that has the settings kept here. The order matters:
// the player is stored first, then set up, and OnCreate comes last, when the settings are in
// place.
void CPlayerContainer::MakePlayer()
{
    {
        std::lock_guard hold(m_ErrorLock);
        // Only the errors of a failed opening are cleared, so that the next opening can show its
        // own. Any other error stays, and while it does ShowLoadFailure shows nothing new.
        if (m_Error.code == kErrorLoadFailed || m_Error.code == kErrorNoRenderer)
            m_Error = CErrorScreen();
    }
    ReleasePlayer();
    CPlayerServiceBundle bundle = m_Services.bundle;
    // The bundle is a copy, so naming this container as the host leaves the one in m_Services as
    // it was.
    bundle.host = this;
    CPlayer* player = CreatePlayer(bundle);
    ZV_CHECK(player != nullptr, kErrorGeneral, "no player could be made");
    // Stored before OnCreate, so that a host call made from there, such as NegotiateRenderer,
    // finds the player in m_Player.
    m_Player = player;
    player->SetBaseURL(m_BaseURL);
    player->SetOriginPolicy(m_OriginPolicy);
    ReadScriptDebuggerPreference();
    player->SetClientMode(m_ScriptDebugger ? kClientModeScriptDebugger : 0);
    player->EnableBuiltInPresentation(false, m_LoadBuiltIn);
    if (m_BorderColorSet)
        player->SetBorderColor(static_cast<int32_t>(m_BorderColor.load() & 0x00FFFFFFu));
    player->SetRasterizerPath(m_RasterizerPath);
    // The hook runs after the container's own settings, so it can replace them, and before
    // OnCreate.
    if (m_Services.preparePlayer)
        m_Services.preparePlayer(*player);

    // The built-in presentation is read while OnCreate runs; the stream is
    // gone when Start returns.
    CFixedByteBuffer buffer;
    CByteBufferInputStream builtIn(&buffer);
    // Taken by reference: the bytes belong to m_Services and outlast the stream, which lives on
    // this stack.
    std::vector<uint8_t>& bytes = m_Services.builtInPresentation;
    if (!bytes.empty())
        builtIn.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Without bytes the player gets null, not an empty stream.
    player->OnCreate(0, this, bytes.empty() ? nullptr : &builtIn);
}

void CPlayerContainer::SetSourceName(const CString& name)
{
    // The player's threads may report an error, and so read the name through ForSource, while it
    // is being changed.
    std::lock_guard hold(m_ErrorLock);
    m_SourceName = name;
}

CString CPlayerContainer::ForSource() const
{
    std::lock_guard hold(m_ErrorLock);
    // Made to follow the code in a log line: a source named intro gives "0x800438BB for intro",
    // and an empty name adds nothing.
    return m_SourceName.IsEmpty() ? CString() : CString(u" for ") + m_SourceName;
}

bool CPlayerContainer::OpenFile(const CString& name, int32_t flags)
{
    SetSourceName(name);
    // An empty name only starts the player; the answer is false although nothing has failed.
    if (name.IsEmpty())
        return StartAndOpen(nullptr);
    // Taken out of the member before it is compared, so an opening made ahead serves one call at
    // most, and one for another name or other flags is dropped.
    const COpenedAhead ahead = std::exchange(m_OpenedAhead, COpenedAhead{});
    // m_StartedAhead must still be set, as the id means something only in the player that made it.
    // The last argument is true because StartPlayer opened the file only after LoadsBeforePlaying
    // agreed.
    if (ahead.made && m_StartedAhead && ahead.name == name && ahead.flags == flags)
        return StartAndOpen([id = ahead.id](CPlayer&) { return id; }, true);
    // After a mismatch the player started ahead is still used; only the opening is made anew.
    return StartAndOpen([&](CPlayer& player) { return player.OpenURL(SourceNameURL(name).GetURL(), flags); },
                        LoadsBeforePlaying(name, flags));
}

bool CPlayerContainer::OpenStream(CInputStream* stream, const CString& name, int32_t flags)
{
    // Without a stream the name is cleared too, so the log does not name a source that was not
    // opened.
    SetSourceName(stream ? name : CString());
    if (stream == nullptr)
        return StartAndOpen(nullptr);
    // Capturing by reference holds here because StartAndOpen calls the function before it returns
    // and does not keep it.
    return StartAndOpen([&](CPlayer& player) { return player.OpenStream(stream, name, flags); });
}

// Starts the player, runs open on it and lets it play, either before the open or after it, as
// loadBeforePlaying says. An empty open starts the player and nothing more. An exception from any
// of these steps ends up on the error screen instead of reaching the caller.
bool CPlayerContainer::StartAndOpen(const std::function<int32_t(CPlayer&)>& open, bool loadBeforePlaying)
{
    try {
        Start(!open || !loadBeforePlaying);
        if (!open) {
            m_Opened = false;
            return false;
        }
        CPlayer* player = m_Player.load();
        // A player that is gone by now counts as a failed load; results above 0 are successes.
        const int32_t result = player ? open(*player) : 0;
        m_Opened = result > 0;
        if (!m_Opened) {
            // The error goes up before the player is released, so that SetStatus can hold back the
            // play states which the ending player still reports.
            OnLoadFailed();
            ReleasePlayer();
        } else if (loadBeforePlaying) {
            // Start left the player paused, so play begins here, after the open.
            PlayUnlessPaused();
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
    // Stored even without a player, because Start attaches the window with this size and
    // PaintBackground draws to it.
    m_Width = width;
    m_Height = height;
    try {
        // A player started ahead takes the size with its window.
        if (CPlayer* player = GetPlayer()) {
            const CPixelRect rect{0, 0, width, height};
            player->SetViewRect(rect);
        }
    } catch (...) {
    }
}

// Going inactive pauses only when m_PauseWhenInactive is 1 and play is under way, and marks the
// pause as not the user's. That mark lets the next activation resume it, while a pause by the user
// holds.
void CPlayerContainer::SetRunning(bool running)
{
    m_Running = running;
    if (running && !m_PausedByUser)
        Play();
    else if (!running && !m_Paused && m_PauseWhenInactive == 1)
        Pause(false);
}

void CPlayerContainer::Pause(bool byUser)
{
    CPlayer* player = GetPlayer();
    if (!player)
        return;
    try {
        // The flags below are set even if the player throws, so they follow what was asked for.
        player->DoPause();
    } catch (...) {
    }
    m_Paused = true;
    // While this is true, SetRunning and PlayUnlessPaused do not start play again; Play clears it.
    m_PausedByUser = byUser;
    if (byUser)
        if (IPlayerObserver* observer = Observer())
            observer->SetStatus(kStatePaused);
}

void CPlayerContainer::Play()
{
    // Not before a player started ahead has its window.
    CPlayer* player = GetPlayer();
    if (!player)
        return;
    // Tested before it is cleared below. The observer hears of a resume only after a pause by the
    // user, just as Pause reports only those.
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

// A null pointer or a negative width or height leaves that setting alone, while a size of 0 by 0
// is passed on. If one call throws, the settings after it are skipped.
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
        // Goes to the player alone. m_BorderColor keeps the colour given to SetBorderColor, and
        // the next player starts with that one.
        if (borderColor)
            player->SetBorderColor(static_cast<int32_t>(*borderColor));
    } catch (...) {
    }
}

// False covers a missing player and one that threw, as well as a message the player did not take.
bool CPlayerContainer::HandleInput(const IInputMessage& message)
{
    CPlayer* player = GetPlayer();
    if (!player)
        return false;
    try {
        return player->FilterInput(&message);
    } catch (...) {
        return false;
    }
}

// Adds to the switches already set, where KeepOnlyRenderer sets all three anew. The choice of
// renderer follows them at the next NegotiateRenderer; a kind that is none of the three changes
// nothing.
void CPlayerContainer::DisableRenderer(int32_t kind)
{
    std::lock_guard hold(m_ErrorLock);
    if (kind == CRendererInfo::kOpenGL)
        m_Switches.openGLOff = true;
    else if (kind == CRendererInfo::kDirect3D7)
        m_Switches.direct3D7Off = true;
    else if (kind == CRendererInfo::kSoftware)
        m_Switches.softwareOff = true;
}

void CPlayerContainer::KeepOnlyRenderer(int32_t kind)
{
    // Any other kind, automatic included, would turn all three renderers off below.
    if (kind != CRendererInfo::kOpenGL && kind != CRendererInfo::kDirect3D7 && kind != CRendererInfo::kSoftware)
        return;
    std::lock_guard hold(m_ErrorLock);
    m_Switches.openGLOff = kind != CRendererInfo::kOpenGL;
    m_Switches.direct3D7Off = kind != CRendererInfo::kDirect3D7;
    m_Switches.softwareOff = kind != CRendererInfo::kSoftware;
}

RendererSwitches CPlayerContainer::GetRendererSwitches() const
{
    std::lock_guard hold(m_ErrorLock);
    return m_Switches;
}

bool CPlayerContainer::IsRendererAvailable(int32_t kind) const
{
    std::lock_guard hold(m_ErrorLock);
    // NegotiateRenderer replaces the probe under the same lock, so it cannot go away during the
    // question.
    return m_Probe->IsAvailable(kind);
}

int32_t CPlayerContainer::GetRendererKind() const
{
    std::lock_guard hold(m_ErrorLock);
    // This is the chosen kind, which can differ from the one drawing: it stays OpenGL while
    // software stands in.
    return m_RendererInfo.kind;
}

void CPlayerContainer::SetRendererKind(int32_t kind)
{
    {
        std::lock_guard hold(m_ErrorLock);
        if (m_RendererInfo.kind == kind)
            return;
        m_RendererInfo.kind = kind;
    }
    // Called after the block has ended, because ApplyRendererInfo takes the lock itself.
    ApplyRendererInfo();
}

void CPlayerContainer::ApplyRendererInfo()
{
    CRendererInfo info;
    {
        std::lock_guard hold(m_ErrorLock);
        // This also decides anew whether software stands in, so m_StandingIn changes along with
        // what the player is given.
        info = DrawnRenderer(m_RendererInfo);
    }
    if (info.kind == CRendererInfo::kNone)
        return;
    if (CPlayer* player = m_Player.load()) {
        try {
            player->SetRendererInfo(info);
        } catch (...) {
        }
    }
}

bool CPlayerContainer::HasError() const
{
    std::lock_guard hold(m_ErrorLock);
    // Error codes have the top bit set and so are negative as signed numbers: 0x800438BB is an
    // error, 0 is none.
    return static_cast<int32_t>(m_Error.code) < 0;
}

CErrorScreen CPlayerContainer::GetErrorScreen() const
{
    std::lock_guard hold(m_ErrorLock);
    return m_Error;
}

// Sets the code alone; ShowLoadFailure and ShowError add the texts afterwards.
void CPlayerContainer::SetError(uint32_t code)
{
    {
        std::lock_guard hold(m_ErrorLock);
        m_Error.code = code;
    }
    // Told to the observer directly, since the container's own SetStatus drops every state once an
    // error is set.
    if (IPlayerObserver* observer = Observer())
        observer->SetStatus(kStateError);
    // A failed load and a missing renderer are load results the frame hears
    // of like the player's own (the view's repost finds the error already set).
    if (code == kErrorLoadFailed)
        OnLoadStatus(kLoadFailed, CString(), 0);
    else if (code == kErrorNoRenderer && m_Player.load() != nullptr)
        OnLoadStatus(kLoadFailed, CString(), 100);
}

void CPlayerContainer::ShowLoadFailure(uint32_t code, const CString& reason)
{
    {
        std::lock_guard hold(m_ErrorLock);
        // The first error keeps the screen, so a load failure that follows another error is
        // neither logged nor shown.
        if (m_Error.code != 0)
            return;
    }
    SetError(code);
    const CString message = LoadErrorText(code);
    const CString because = reason.IsEmpty() ? CString() : CString(u"; ") + reason;
    ZV_LOG(LOG_PLAYER, u"PLAYER: Error shown 0x%08X%s: %s%s", code, ForSource().GetText(), message.GetText(),
           because.GetText());
    bool offered = false;
    const CString shown = WithHelp(message, offered);
    std::lock_guard hold(m_ErrorLock);
    m_Error.message = shown;
    // The details are built from the message without the help text, with the code added.
    m_Error.details = Details(message, code);
    m_Error.helpOffered = offered;
}

bool CPlayerContainer::IsOnline() const
{
    if (m_Services.isOnline)
        return m_Services.isOnline();
    // Starts as false, so a query that sets nothing counts as offline.
    bool connected = false;
    IsInternetConnected(connected);
    return connected;
}

// The help text is added only when online, because OpenHelpPage does nothing offline. The caller
// stores offered with the error screen.
CString CPlayerContainer::WithHelp(const CString& message, bool& offered) const
{
    const bool connected = IsOnline();
    offered = connected;
    return connected ? message + CString(kHelpText) : message;
}

CString CPlayerContainer::FormatHelpURL() const
{
    uint32_t code = 0;
    {
        std::lock_guard hold(m_ErrorLock);
        code = m_Error.code;
    }
    if (code == 0)
        return CString();
    CString version;
    RegistryReadString(CString(u"Software\\Zevro\\Client\\3.0\\CurrentVersion"), CString(), version,
                       CRegistryKey::LocalMachine());
    return CString::Formatted(kHelpAddress, version.GetText(), code);
}

// Can come twice for one failure, from StartAndOpen and by the view's repost; ShowLoadFailure lets
// only the first through.
void CPlayerContainer::OnLoadFailed()
{
    ShowLoadFailure(kErrorLoadFailed);
}

// Ends the time in which software stands in for OpenGL. The GL window that Start put off is made
// now, and the player then changes to the chosen renderer; if the window cannot be made, software
// becomes the chosen one.
void CPlayerContainer::OnFirstFrameShown()
{
    // A changed answer serves the next start and the menus; the renderer
    // drawing now stays.
    if (CRendererProbe::ConfirmRememberedAnswer())
        ZV_LOG(LOG_PLAYER, u"PLAYER: The renderers found differ from the last start's; the next start takes them.");
    bool standingIn;
    {
        std::lock_guard hold(m_ErrorLock);
        standingIn = m_StandingIn;
    }
    if (MakeGLWindow()) {
        // MakeGLWindow has used up the maker, so DrawnRenderer no longer finds a reason to stand
        // in and gives the player the OpenGL that was chosen.
        if (standingIn)
            ApplyRendererInfo();
        return;
    }
    // Without a GL window the software rasteriser goes on drawing, as the
    // renderer in use.
    ZV_LOG(LOG_PLAYER, u"PLAYER: The view's GL window could not be made; the software renderer goes on drawing.");
    CRendererInfo drawn;
    {
        std::lock_guard hold(m_ErrorLock);
        // Tested again under the lock, as the renderer may have changed while the window was being
        // made.
        if (!m_StandingIn)
            return;
        m_StandingIn = false;
        // The player already draws with software, so only the record and the observer have to
        // catch up.
        m_RendererInfo.kind = CRendererInfo::kSoftware;
        drawn = m_RendererInfo;
    }
    if (IPlayerObserver* observer = Observer())
        observer->SetRenderer(drawn);
}

void CPlayerContainer::SetGLWindowMaker(std::function<bool()> maker)
{
    std::lock_guard hold(m_ErrorLock);
    m_MakeGLWindow = std::move(maker);
}

// Takes the maker out under the lock and runs it outside, so each maker runs once at most, even
// with calls from two threads. With no maker waiting the answer is true.
bool CPlayerContainer::MakeGLWindow()
{
    std::function<bool()> maker;
    {
        std::lock_guard hold(m_ErrorLock);
        maker = std::move(m_MakeGLWindow);
        // A moved-from std::function may still hold something, and DrawnRenderer takes a maker
        // found here as a window yet to be made.
        m_MakeGLWindow = nullptr;
    }
    return !maker || maker();
}

// Callers hold m_ErrorLock, which guards the switches and the probe.
bool CPlayerContainer::CanStandIn() const
{
    return !m_Switches.softwareOff && m_Probe->IsAvailable(CRendererInfo::kSoftware);
}

// Gives the renderer the player is to draw with for the one chosen. OpenGL becomes software while
// the GL window's maker is still waiting and software can run; other choices pass unchanged.
// Callers hold m_ErrorLock, and m_StandingIn keeps the outcome for OnFirstFrameShown and
// SetRenderer.
CRendererInfo CPlayerContainer::DrawnRenderer(const CRendererInfo& chosen)
{
    m_StandingIn = chosen.kind == CRendererInfo::kOpenGL && m_MakeGLWindow && CanStandIn();
    if (!m_StandingIn)
        return chosen;
    CRendererInfo drawn = chosen;
    drawn.kind = CRendererInfo::kSoftware;
    return drawn;
}

void CPlayerContainer::OnNoRenderer()
{
    CPlayer* player = m_Player.load();
    if (const int32_t active = m_ActivePresentation.load(); player && active != 0) {
        try {
            // A failure here must not keep the error below from being shown.
            player->DestroyPresentation(active);
        } catch (...) {
        }
    }
    CString reason;
    {
        std::lock_guard hold(m_ErrorLock);
        // Only the text is made under the lock, since ShowLoadFailure takes the lock itself.
        reason = NoRendererReason(m_Switches, m_RequestedMode);
    }
    ShowLoadFailure(kErrorNoRenderer, reason);
}

bool CPlayerContainer::HasFailedOpen() const
{
    std::lock_guard hold(m_ErrorLock);
    // These are the two codes that MakePlayer clears for a new opening.
    return m_Error.code == kErrorLoadFailed || m_Error.code == kErrorNoRenderer;
}

// Logs each error and tells the observer of it, but only the first one fills the error screen. The
// message there is the general text unless ShowsOwnText lists the code; the details keep the
// error's own text, code, file and line.
void CPlayerContainer::ShowError(uint32_t code, int32_t cause, const CString& text, const CString& file, int32_t line,
                                 const char* data)
{
    bool first = false;
    {
        std::lock_guard hold(m_ErrorLock);
        first = m_Error.code == 0;
    }
    ZV_LOG(LOG_PLAYER, u"PLAYER: Error 0x%08X%s: %s (%s, %ld)", code, ForSource().GetText(), text.GetText(),
           file.GetText(), line);
    if (first) {
        SetError(code);
        CString message = text.IsEmpty() ? LoadErrorText(code) : text;
        // Built before the message can be replaced by the general text, so the details keep the
        // error's own words.
        CString details = CString::Formatted(u"%s (0x%08X)\n%s (%d)", message.GetText(), code, file.GetText(), line);
        if (!ShowsOwnText(code))
            message = LoadErrorText(kErrorGeneral);
        bool offered = false;
        message = WithHelp(message, offered);
        std::lock_guard hold(m_ErrorLock);
        m_Error.message = message;
        m_Error.details = details;
        m_Error.helpOffered = offered;
    }
    // Empty texts go to the observer as null.
    if (IPlayerObserver* observer = Observer())
        observer->OnError(code, cause, text.IsEmpty() ? nullptr : text.GetText(),
                          file.IsEmpty() ? nullptr : file.GetText(), line, data);
    // Every error shown, not only the first, is offered as a report.
    if (m_Services.offerCrashReport)
        m_Services.offerCrashReport(text, data ? CString(data) : CString());
}

bool CPlayerContainer::OpenHelpPage()
{
    // The connection is asked about again, as it may have changed since the help was offered.
    if (!HasError() || !IsOnline())
        return false;
    CNavigateRequest request;
    request.url = FormatHelpURL();
    request.target = CString(kHelpTarget);
    if (IPlayerObserver* observer = Observer())
        observer->Navigate(request);
    else
        OpenInDesktop(request.url);
    // True means that the page was asked for, not that it opened.
    return true;
}

// Returns false and leaves the image alone while an active presentation fills the view. An error
// comes first: its screen is painted even over an active presentation.
bool CPlayerContainer::PaintBackground(CViewImage& image) const
{
    CViewBackground background;
    {
        std::lock_guard hold(m_ErrorLock);
        const bool error = static_cast<int32_t>(m_Error.code) < 0;
        if (!error && m_Player.load() != nullptr && m_ActivePresentation.load() != 0)
            return false;
        background.error = error;
        // This reference points into m_Error, so the text is chosen and stored before the lock
        // ends. Without details the message serves instead.
        const CString& details = m_Error.details.IsEmpty() ? m_Error.message : m_Error.details;
        background.text = m_ShowDetails ? details : m_Error.message;
    }
    background.width = m_Width;
    background.height = m_Height;
    background.borderColorSet = m_BorderColorSet;
    background.borderColor = m_BorderColor;
    background.backgroundColor = m_BackgroundColor;
    background.splash = &GetSplashImage();
    image = PaintViewBackground(background);
    return true;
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
    // With no observer to ask, the answer is 0.
    return observer ? observer->Confirm(text) : 0;
}

// Without an observer the buffer stays as the caller gave it.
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
    // The answer is 1 even when no observer was there to take the request.
    return 1;
}

void CPlayerContainer::ReportScriptError(const CScriptErrorReport& report)
{
    if (IPlayerObserver* observer = Observer())
        observer->ReportScriptError(report);
}

void CPlayerContainer::Notify(int32_t code, int32_t value)
{
    if (FromEndedWork())
        return;
    // The value is kept as the active presentation's id; PaintBackground and OnNoRenderer take 0
    // as none.
    if (code == kNotifyPresentationActivated)
        m_ActivePresentation = value;
    // Frames are notified on the control thread, which alone reads its
    // presentation; the first one drawn is posted once.
    if (code == kNotifyFrame && m_PostFirstFrame && !m_FirstFramePosted.load(std::memory_order_relaxed)) {
        CPlayer* player = m_Player.load();
        const CPresentation* shown = player ? player->GetCurrentPresentation() : nullptr;
        // The relaxed load above spares later frames the look at the presentation; this exchange
        // is what decides that the post is made once.
        if (shown && !shown->IsFirstFrame() && !m_FirstFramePosted.exchange(true))
            m_PostFirstFrame();
    }
    if (IPlayerObserver* observer = Observer())
        observer->Notify(code, value);
}

bool CPlayerContainer::GetContainerInfo(IPlayerContainerInfo** info)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->GetContainerInfo(info) : false;
}

bool CPlayerContainer::GetHostObject(INativeObject** object)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->GetHostObject(object) : false;
}

// Without an observer x and y keep the values they came with.
void CPlayerContainer::GetMousePosition(int32_t& x, int32_t& y)
{
    if (IPlayerObserver* observer = Observer())
        observer->GetMousePosition(x, y);
}

bool CPlayerContainer::IsKeyDown(int32_t keyCode)
{
    IPlayerObserver* observer = Observer();
    return observer ? observer->IsKeyDown(keyCode) : false;
}

void CPlayerContainer::SetCursor(int32_t cursor)
{
    if (IPlayerObserver* observer = Observer())
        observer->SetCursor(cursor);
}

// Both the player and SetError call this. A failed load is posted for the error screen and also
// told to the observer at once.
void CPlayerContainer::OnLoadStatus(int32_t kind, const CString& text, int32_t value)
{
    if (FromEndedWork())
        return;
    // The error screen is built on the frame thread, not the control thread.
    if (kind == kLoadFailed && m_PostLoadFailed)
        m_PostLoadFailed();
    if (IPlayerObserver* observer = Observer())
        observer->OnLoadStatus(kind, text, value);
}

void CPlayerContainer::SetStatus(int32_t status)
{
    // A player's play state that its control thread reports after the error
    // screen went up (a player that failed its open and is being released)
    // would hide the error from the frame.
    if (HasError() || FromEndedWork())
        return;
    if (IPlayerObserver* observer = Observer())
        observer->SetStatus(status);
}

void CPlayerContainer::OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                               const char* detail)
{
    if (FromEndedWork())
        return;
    // Null texts become empty strings here, and ShowError turns the empty text and file back into
    // null for the observer.
    ShowError(code, cause, text ? CString(text) : CString(), file ? CString(file) : CString(), line,
              detail ? detail : "");
}

// Answers the player's request for a renderer: a new probe picks a kind that the switches and the
// requested mode allow, and the pick is stored, given to the player and told to the observer.
void CPlayerContainer::NegotiateRenderer(const CRendererInfo& info)
{
    if (FromEndedWork())
        return;
    CRendererInfo chosen = info;
    {
        std::lock_guard hold(m_ErrorLock);
        // Replaced at each negotiation, so that IsRendererAvailable and CanStandIn answer from the
        // same probe as this choice.
        m_Probe = std::make_unique<CRendererProbe>();
        // Kept for OnNoRenderer, which names the renderers this mode left.
        m_RequestedMode = info.kind;
        chosen.kind = m_Probe->Negotiate(m_Switches, info);
    }
    // Leaves before m_RendererInfo is written, so the earlier choice stays.
    if (chosen.kind == CRendererInfo::kNone) {
        OnNoRenderer();
        return;
    }
    CRendererInfo drawn;
    {
        std::lock_guard hold(m_ErrorLock);
        m_RendererInfo = chosen;
        drawn = DrawnRenderer(chosen);
    }
    // The player gets the renderer to draw with and the observer the chosen one: while software
    // stands in, the player is told software and the observer OpenGL.
    if (CPlayer* player = m_Player.load())
        player->SetRendererInfo(drawn);
    if (IPlayerObserver* observer = Observer())
        observer->NegotiateRenderer(chosen);
}

void CPlayerContainer::SetRenderer(const CRendererInfo& info)
{
    if (FromEndedWork())
        return;
    // A renderer of none ends as a failed negotiation does, with the presentation destroyed and
    // the error shown.
    if (info.kind == CRendererInfo::kNone) {
        OnNoRenderer();
        return;
    }
    {
        std::lock_guard hold(m_ErrorLock);
        // The stand-in is no renderer of the user's: the chosen one stays.
        if (m_StandingIn && info.kind == CRendererInfo::kSoftware)
            return;
        // Any other renderer reported becomes the chosen one, which GetRendererKind then returns.
        m_RendererInfo = info;
    }
    if (IPlayerObserver* observer = Observer())
        observer->SetRenderer(info);
}
