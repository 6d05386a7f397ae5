#include "shell/app/ScriptHostObject.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/errors/Log.h"
#include "foundation/files/ProcessLauncher.h"

namespace {

constexpr char16_t kObjectName[] = u"ZevroMediaPlayer";
constexpr char16_t kExit[] = u"exit";
constexpr char16_t kLaunch[] = u"launch";
constexpr int32_t kLaunchArgumentTypes[] = {kDynamicText};
constexpr char16_t kLaunchQuestion[] =
    u"This presentation was opened from the network and asks to start a program:\n\n%s\n\nStart it?";

}  // namespace

bool IsNetworkSourceName(const CString& name)
{
    const std::string text = name.ToUtf8();
    const size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return false;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme != "file";
}

void CScriptHostObject::SetSourceName(const CString& name)
{
    m_FromNetwork = IsNetworkSourceName(name);
}

void CScriptHostObject::GetName(int32_t capacity, char16_t* buffer)
{
    CopyNativeName(CString(kObjectName), capacity, buffer);
}

bool CScriptHostObject::GetFunctionInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* resultType,
                                        int32_t* argumentCount, const int32_t** argumentTypes)
{
    if (index != 0 && index != 1)
        return false;
    CopyNativeName(CString(index == 0 ? kExit : kLaunch), capacity, name);
    if (resultType)
        *resultType = kDynamicNone;
    if (argumentCount)
        *argumentCount = index;
    if (argumentTypes)
        *argumentTypes = index == 0 ? nullptr : kLaunchArgumentTypes;
    return true;
}

void CScriptHostObject::CallFunction(const char16_t* name, int32_t argumentCount, CDynamicValue* arguments,
                                     IDynamicValue* /*result*/)
{
    if (!name)
        return;
    const CString called(name);
    if (called == CString(kExit)) {
        m_Frame.PostPresentationExit();
    } else if (called == CString(kLaunch) && argumentCount >= 1 && arguments &&
               arguments[0].GetType() == kDynamicText) {
        const CString& text = arguments[0].GetText();
        Launch(CString(text.GetText(), std::min(text.GetLength(), kCommandLimit)));
    }
}

void CScriptHostObject::Launch(const CString& commandLine)
{
    if (m_FromNetwork.load() && !m_Frame.ConfirmLaunch(CString::Formatted(kLaunchQuestion, commandLine.GetText()))) {
        ZV_LOG(0, u"a presentation from the network was not allowed to start \"%s\"", commandLine.GetText());
        return;
    }
    // A program that does not start is the script's silence, not an error.
    if (!StartProgram(SplitCommandLine(commandLine.ToUtf8())))
        ZV_LOG(0, u"the program \"%s\" did not start", commandLine.GetText());
}
