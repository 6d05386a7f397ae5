// The frame's fixed texts: its title, its settings keys and the captions of
// the boxes it shows for scripts.
#pragma once

#include <cstdint>

inline constexpr const char16_t* kPlayerTitle = u"Zevro Player 3";
// The player's key in the settings store (current user), with its trailing separator.
inline constexpr const char16_t* kPlayerSettingsKey = u"Software\\Zevro\\ZMPlayer\\";
inline constexpr const char16_t* kScriptPreferencesKey = u"Software\\Zevro\\Client\\3.0\\Preferences";
inline constexpr const char16_t* kMainFramePrefix = u"MainFrame";

inline constexpr const char16_t* kAlertCaption = u"Zevro Script Alert";
inline constexpr const char16_t* kConfirmCaption = u"Zevro Script Confirm";
inline constexpr const char16_t* kScriptErrorCaption = u"Zevro Script Error";
inline constexpr const char16_t* kScriptErrorFormat =
    u"Script Error: %s(%ld)\r\n\r\n%s\r\nPress Retry to continue or Cancel to suppress additional error messages.";
inline constexpr const char16_t* kOpenFilter = u"Zevro Media Files (*.zm)";
inline constexpr const char16_t* kProjectorErrorText = u"Error with file";
inline constexpr const char16_t* kProjectorErrorCaption = u"Application Error";
// The About item, with the program's version.
inline constexpr const char16_t* kAboutMenuFormat = u"About Zevro Player %s ...";
// The warning for a presentation made by an older authoring version, and
// the preference that silences it.
inline constexpr const char16_t* kDeprecatedCaption = u"Warning";
inline constexpr const char16_t* kDeprecatedText =
    u"This presentation was created in an older version of Zevro Studio. Some aspects of this presentation may "
    u"not display correctly. Please have the author of this content update their work with the latest version of "
    u"Zevro Studio.";
inline constexpr const char16_t* kDeprecatedPreference = u"DeprecatedPresentationWarning";
// Under the player's key: where the plug-ins' windows were docked.
inline constexpr const char16_t* kPluginDockKey = u"Plugins";
// The about page, opened in the web browser.
inline constexpr const char16_t* kAboutPageAddress = u"http://www.zevro.com/player/about.html";
// The program's own question before a presentation starts a program or
// uses the camera: a caption and buttons no script box has.
inline constexpr const char16_t* kPermissionCaption = u"Zevro Player 3 - Security Warning";
inline constexpr const char16_t* kPermissionSourceLabel = u"Presentation:";
inline constexpr const char16_t* kLaunchExplanation =
    u"A presentation wants to start a program on this computer. The program would run with your rights and can "
    u"read, change or delete your files.\n\nStart it only if you trust this presentation and know this command. "
    u"Characters that would not show are written as \u27E8U+XXXX\u27E9, blanks at either end or in a row as "
    u"\u2423.";
inline constexpr const char16_t* kLaunchDetailLabel = u"Command:";
inline constexpr const char16_t* kLaunchAllowButton = u"Start the Program";
inline constexpr const char16_t* kCaptureExplanation =
    u"A presentation wants to use your camera (the first video capture device). It would see and could send away "
    u"what the camera shows.\n\nAllow it only if you trust this presentation.";
inline constexpr const char16_t* kCaptureDetailLabel = u"Device:";
inline constexpr const char16_t* kCaptureAllowButton = u"Use the Camera";
// The prompt returns at most this many characters, as its field holds.
inline constexpr int32_t kPromptTextLimit = 255;
