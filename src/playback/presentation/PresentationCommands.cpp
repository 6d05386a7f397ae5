// The commands assets send the presentation (30001-39998): the host's
// dialogs, output, navigation and commands, and scriptlets.
#include "foundation/errors/ZVException.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/Presentation.h"
#include "properties/attributes/Attribute.h"

namespace {

constexpr int32_t kCommandAlert = 30001;
constexpr int32_t kCommandOutput = 30002;
constexpr int32_t kCommandBeep = 30003;
constexpr int32_t kCommandExternal = 30004;
constexpr int32_t kCommandNavigate = 30005;
constexpr int32_t kCommandScriptlet = 30006;

// Each command's wrong count is told apart by its own line number.
void CheckCount(bool countOk, int32_t line)
{
    if (!countOk)
        throw CZVExceptionClass("Presentation", line, kErrorGeneric, 1, "a command with the wrong argument count");
}

}  // namespace

bool CPresentation::HandleCommand(int32_t command, CVAsset* asset, const CAttribute* arguments, int32_t count)
{
    if (count > 0)
        ZV_CHECK(arguments != nullptr, kErrorGeneric, "a command without its arguments");
    // The texts go to the host as data: what it does with them is its own.
    switch (command) {
        case kCommandAlert:
            CheckCount(count == 1, 2412);
            if (m_ScriptHost)
                m_ScriptHost->Alert(arguments[0].RefString());
            return true;
        case kCommandOutput:
            CheckCount(count == 1, 2421);
            if (m_ScriptHost)
                m_ScriptHost->Output(arguments[0].RefString());
            return true;
        case kCommandBeep:
            CheckCount(count == 0, 2430);
            if (m_ScriptHost)
                m_ScriptHost->Beep();
            return true;
        case kCommandExternal:
            CheckCount(count == 2, 2438);
            if (m_ScriptHost)
                m_ScriptHost->ExternalCommand(arguments[0].RefString(), arguments[1].RefString());
            return true;
        case kCommandNavigate: {
            CheckCount(count == 4 || count == 6, 2449);
            CNavigateRequest request;
            request.url = arguments[0].RefString();
            request.target = arguments[1].RefString();
            request.extra1 = arguments[2].RefString();
            request.extra2 = arguments[3].RefString();
            request.value1 = count == 6 ? arguments[4].AsLong() : -1;
            request.value2 = count == 6 ? arguments[5].AsLong() : -1;
            if (m_ScriptHost)
                m_ScriptHost->Navigate(request);
            return true;
        }
        case kCommandScriptlet:
            CheckCount(count == 1, 2470);
            // The issuing asset's script object is the scriptlet's scope.
            m_DOMManager->EvaluateScriptlet(arguments[0].RefString(), nullptr, asset);
            return false;
        default:
            return false;
    }
}
