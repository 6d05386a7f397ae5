/*
 * Describes two functions to the player, "exit" and "launch", and carries out the calls scripts
 * make to them. CallFunction matches the name and checks the arguments; an exit goes to the frame,
 * a launch to Launch, which asks the current origin policy and then starts the program through the
 * frame's gate. Unknown names and unsuitable arguments are ignored without a result.
 */
#include "shell/app/ScriptHostObject.h"

#include <algorithm>

#include "foundation/errors/Log.h"
#include "foundation/files/ProcessLauncher.h"
#include "foundation/net/OriginPolicy.h"
#include "shell/frame/LaunchGate.h"

namespace {

constexpr char16_t kObjectName[] = u"ZevroMediaPlayer";
constexpr char16_t kExit[] = u"exit";
constexpr char16_t kLaunch[] = u"launch";
constexpr int32_t kLaunchArgumentTypes[] = {kDynamicText};

}  // namespace

void CScriptHostObject::SetOriginPolicy(std::shared_ptr<COriginPolicy> policy)
{
    std::lock_guard<std::mutex> lock(m_PolicyLock);
    m_OriginPolicy = std::move(policy);
}

std::shared_ptr<COriginPolicy> CScriptHostObject::GetOriginPolicy() const
{
    std::lock_guard<std::mutex> lock(m_PolicyLock);
    // Returns a shared copy, so the policy lives on for its caller even if SetOriginPolicy
    // replaces it meanwhile.
    return m_OriginPolicy;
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
    // The index doubles as the argument count: "exit" is 0 and takes none, "launch" is 1 and takes
    // one text.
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
        // Cut before the policy is asked, so the text it judges is the text that is split and
        // started; of 300 characters the first 259 remain.
        Launch(CString(text.GetText(), std::min(text.GetLength(), kCommandLimit)));
    }
}

void CScriptHostObject::Launch(const CString& commandLine)
{
    std::shared_ptr<COriginPolicy> policy = GetOriginPolicy();
    if (!policy || !policy->AllowStartProgram(commandLine))
        return;
    const std::vector<std::string> words = SplitCommandLine(commandLine.ToUtf8());
    bool failed = false;
    // The callable tells the gate whether the program started, and failed keeps that answer for
    // the log line below.
    StartThroughGate(m_Frame.GetLaunches(), CString(u"launch of ") + commandLine, [&](std::function<void()> landed) {
        failed = !StartProgram(words, std::move(landed));
        return !failed;
    });
    // A program that does not start is the script's silence, not an error.
    if (failed)
        ZV_LOG(0, u"the program \"%s\" did not start", commandLine.GetText());
}
