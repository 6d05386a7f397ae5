#include "script/dom/GlobalFunctions.h"

#include "foundation/files/DesktopLauncher.h"
#include "script/dom/DOMObjectData.h"
#include "script/dom/PlayerHostCalls.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptEngine.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"
#include "script/engine/ScriptValue.h"

namespace {

constexpr uint32_t kMaxNavigateArguments = 7;

void RequireCount(const CScriptCallArgs& args, uint32_t count)
{
    if (args.Count() != count)
        throw CScriptErrorException(kScriptErrorArgumentCount);
}

IPlayerScriptHost* Host()
{
    CDOMObjectData* data = CDOMObjectData::Current();
    return data ? data->scriptHost : nullptr;
}

CString TextArg(const CScriptCallArgs& args, uint32_t index)
{
    CString text;
    CScriptTypeConverter::AssignCString(args.Arg(index), &text);
    return text;
}

bool Output(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    playerhost::Output(Host(), TextArg(args, 0));
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

bool Alert(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    playerhost::Alert(Host(), TextArg(args, 0));
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

bool Confirm(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    CScriptTypeConverter::ByteBoolToJsval(playerhost::Confirm(Host(), TextArg(args, 0)), args.Result());
    return true;
}

bool Prompt(CScriptCallArgs& args)
{
    RequireCount(args, 2);
    CScriptTypeConverter::CStringToJsval(playerhost::Prompt(Host(), TextArg(args, 0), TextArg(args, 1)), args.Result());
    return true;
}

bool Beep(CScriptCallArgs& args)
{
    RequireCount(args, 0);
    playerhost::Beep(Host());
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

bool ExternalCommand(CScriptCallArgs& args)
{
    RequireCount(args, 2);
    playerhost::ExternalCommand(Host(), TextArg(args, 0), TextArg(args, 1));
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

// Only the address is used: the desktop decides where it opens. Anything but
// a web or mail address is refused, so a presentation cannot start local
// programs or open local files.
bool Navigate(CScriptCallArgs& args)
{
    if (args.Count() > kMaxNavigateArguments)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CString address = args.Count() > 0 ? TextArg(args, 0) : CString();
    if (address == CString(u"null"))
        address = CString();
    if (!IsNavigableAddress(address))
        throw CScriptErrorException(kScriptErrorProtocol);
    CScriptTypeConverter::ByteBoolToJsval(OpenInDesktop(address), args.Result());
    return true;
}

// The text is the message as it stands, with the running script's place.
bool ReportErrorNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    CScriptContext* context = CScriptContext::Current();
    if (context) {
        CScriptErrorRecord report;
        report.message = TextArg(args, 0);
        context->ReportError(report);
    }
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

}  // namespace

void DefineGlobalFunctions(CScriptEngine& engine)
{
    engine.DefineGlobalFunction(CString(u"alert"), Alert, 1);
    engine.DefineGlobalFunction(CString(u"output"), Output, 1);
    engine.DefineGlobalFunction(CString(u"confirm"), Confirm, 1);
    engine.DefineGlobalFunction(CString(u"prompt"), Prompt, 1);
    engine.DefineGlobalFunction(CString(u"beep"), Beep, 0);
    engine.DefineGlobalFunction(CString(u"externalCommand"), ExternalCommand, 1);
    engine.DefineGlobalFunction(CString(u"navigate"), Navigate, 1);
    engine.DefineGlobalFunction(CString(u"reportError"), ReportErrorNative, 1);
}
