/*
 * Gives scripts the native functions of the global object and answers them through the player
 * host, the profiler and the class records. DefineGlobalFunctions binds each name to a native
 * function, which converts its arguments, does its work and writes one result. The functions that
 * reach the host, and dumpStats, also test whether they were called on the global object. Host and
 * library are found through the current CDOMObjectData, looked up anew at each call. The list of
 * script object records is shared and kept behind a lock.
 */
#include "script/dom/GlobalFunctions.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/errors/ClassInfo.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/threads/Profiler.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "script/dom/DOMObjectData.h"
#include "script/dom/PlayerHostCalls.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptEngine.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptObjectCount.h"
#include "script/engine/ScriptTypeConverter.h"
#include "script/engine/ScriptValue.h"

namespace {

// Navigate reads indexes 0 to 6, so seven arguments are the most it takes; fewer are allowed, and
// the absent ones count as empty text or 0.
constexpr uint32_t kMaxNavigateArguments = 7;

// An exact match, not a minimum: a surplus argument raises the script error just as a missing one
// does. It is called before any conversion, so a wrong count has no other effect.
void RequireCount(const CScriptCallArgs& args, uint32_t count)
{
    if (args.Count() != count)
        throw CScriptErrorException(kScriptErrorArgumentCount);
}

// Null when no object data is current or when that data has no script host. The pointer is not
// kept between calls, so it follows whichever data is current.
IPlayerScriptHost* Host()
{
    CDOMObjectData* data = CDOMObjectData::Current();
    return data ? data->scriptHost : nullptr;
}

// The index must be below args.Count(): callers either require the count first or, like
// NavigateText, test the index.
CString TextArg(const CScriptCallArgs& args, uint32_t index)
{
    CString text;
    CScriptTypeConverter::AssignCString(args.Arg(index), &text);
    return text;
}

// A plain call ("output(x)") comes with no this: the global's own.
bool IsGlobalThis(const CScriptCallArgs& args)
{
    if (args.This().IsUndefined() || args.This().IsNull())
        return true;
    // Class id -1 marks the global object. A this with no script object behind it gives null here
    // and counts as foreign.
    CBaseScriptObject* self = CBaseScriptObject::FromScriptValue(args.This());
    return self && self->GetClassId() == -1;
}

// The host is asked only on behalf of the global object: called on any
// other object the functions do nothing and give their default.
bool Output(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString text = TextArg(args, 0);
    if (IsGlobalThis(args))
        playerhost::Output(Host(), text);
    // True is given whether or not the host was asked, so a script cannot tell from the result
    // that the text went out.
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

bool Alert(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString text = TextArg(args, 0);
    if (IsGlobalThis(args))
        playerhost::Alert(Host(), text);
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

// The && keeps the host from being asked on behalf of another object; the script then gets false,
// the same value as a host that answers no.
bool Confirm(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString text = TextArg(args, 0);
    const bool answer = IsGlobalThis(args) && playerhost::Confirm(Host(), text);
    CScriptTypeConverter::ByteBoolToJsval(answer, args.Result());
    return true;
}

// The default text is required too, so prompt("Name") raises the argument count error. On another
// object the answer is an empty text.
bool Prompt(CScriptCallArgs& args)
{
    RequireCount(args, 2);
    const CString text = TextArg(args, 0);
    const CString defaultText = TextArg(args, 1);
    const CString answer = IsGlobalThis(args) ? playerhost::Prompt(Host(), text, defaultText) : CString();
    CScriptTypeConverter::CStringToJsval(answer, args.Result());
    return true;
}

bool Beep(CScriptCallArgs& args)
{
    RequireCount(args, 0);
    if (IsGlobalThis(args))
        playerhost::Beep(Host());
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

bool ExternalCommand(CScriptCallArgs& args)
{
    RequireCount(args, 2);
    const CString command = TextArg(args, 0);
    const CString parameter = TextArg(args, 1);
    if (IsGlobalThis(args))
        playerhost::ExternalCommand(Host(), command, parameter);
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

// A text argument of "navigate": none when missing or "null" (and, for the
// post data and headers, "0"), as scripts pass null or 0 for none.
CString NavigateText(const CScriptCallArgs& args, uint32_t index, bool zeroIsNone)
{
    // Tested before TextArg, so a script may leave off trailing arguments.
    if (index >= args.Count())
        return CString();
    CString text = TextArg(args, index);
    // The text "0" is kept as a target, which is read with zeroIsNone false, but the same "0" as
    // post data becomes empty text.
    if (text == CString(u"null") || (zeroIsNone && text == CString(u"0")))
        return CString();
    return text;
}

// A missing number and an explicit 0 look the same to the host.
int32_t NavigateNumber(const CScriptCallArgs& args, uint32_t index)
{
    return index < args.Count() ? CScriptTypeConverter::ToInt32(args.Arg(index)) : 0;
}

// navigate(address, unused, target, post data, headers, number, number): the
// request goes to the host, whose frame decides whether and when it opens
// and tells its plug-ins. Anything but a web or mail address is refused here,
// so a presentation cannot start local programs or open local files.
bool Navigate(CScriptCallArgs& args)
{
    if (args.Count() > kMaxNavigateArguments)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    // Argument 1 is accepted but not read. With navigate(a, b, "null", "0") only the address is
    // filled: target, post data and headers are empty and both numbers are 0.
    CNavigateRequest request;
    request.url = NavigateText(args, 0, false);
    request.target = NavigateText(args, 2, false);
    request.extra1 = NavigateText(args, 3, true);
    request.extra2 = NavigateText(args, 4, true);
    request.value1 = NavigateNumber(args, 5);
    request.value2 = NavigateNumber(args, 6);
    bool opened = false;
    // The address check sits inside this test: on another object even a refused address raises
    // nothing and the result is false.
    if (IsGlobalThis(args)) {
        if (!IsNavigableAddress(request.url))
            throw CScriptErrorException(kScriptErrorProtocol);
        opened = playerhost::Navigate(Host(), request);
    }
    CScriptTypeConverter::ByteBoolToJsval(opened, args.Result());
    return true;
}

// The text is the message as it stands, with the running script's place;
// the script goes on.
bool ReportErrorNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    // Without a current context the message is skipped, and the script still gets true.
    if (CScriptContext::Current())
        CScriptContext::ReportMessage(nullptr, TextArg(args, 0));
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

// One record per started scripting, as the "script" section lists them.
std::mutex g_RecordLock;
std::vector<CClassInfo*> g_ScriptObjectRecords;

// Returns a copy taken under the lock, so the caller can walk and format it while another thread
// adds a record. The copy holds pointers, so live counts are read later, outside this lock.
std::vector<CClassInfo*> ScriptObjectRecords()
{
    std::lock_guard hold(g_RecordLock);
    return g_ScriptObjectRecords;
}

// Measures first, then writes. "%s : %ld\r\n" with "A" and 3 needs 7 characters; the second call
// is given 8, and its terminator lands on the one the string already has. A failed measurement
// (negative length) leaves the text empty.
template <class... Args>
std::string Printed(const char* format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// Reads the shared profiler whichever object it is called on. Counters without calls are left out,
// so the text is empty when nothing was counted.
bool PrintProf(CScriptCallArgs& args)
{
    CString text;
    CProfiler& profiler = CProfiler::GetInstance();
    for (int32_t i = 0; i < profiler.GetCounterCount(); ++i) {
        const CProfileCounter& counter = profiler.GetCounter(i);
        if (counter.GetCallCount() != 0)
            text = text + counter.ToString() + CString(u"\n");
    }
    CScriptTypeConverter::CStringToJsval(text, args.Result());
    return true;
}

bool ClearProf(CScriptCallArgs& args)
{
    CProfiler::GetInstance().ResetAll();
    CScriptTypeConverter::BoolToJsval(true, args.Result());
    return true;
}

// The order matters: scripts may pass these numbers, and the whole report runs from kStatsEngine
// (1) to kStatsMemory (7). A section placed outside that range would not be printed.
enum EStatsSection {
    kStatsAll,
    kStatsEngine,
    kStatsHash,
    kStatsArena,
    kStatsScript,
    kStatsLibrary,
    kStatsAsset,
    kStatsMemory
};

// A number is passed on unchecked for DumpStats to range-test; a string is looked up as a keyword.
// "obj" and "script" both give 4, while an unknown word gives 0, the whole report.
int32_t StatsSelector(const CScriptCallArgs& args)
{
    if (args.Count() == 0)
        return kStatsAll;
    if (!args.Arg(0).IsString())
        return CScriptTypeConverter::ToInt32(args.Arg(0));
    struct Keyword {
        const char16_t* word;
        int32_t section;
    };
    static constexpr Keyword kKeywords[] = {
        {u"gc", kStatsEngine},  {u"hash", kStatsHash},    {u"arena", kStatsArena},     {u"script", kStatsScript},
        {u"obj", kStatsScript}, {u"lib", kStatsLibrary},  {u"library", kStatsLibrary}, {u"asset", kStatsAsset},
        {u"mem", kStatsMemory}, {u"memory", kStatsMemory}};
    const CString word = CScriptTypeConverter::ToCString(args.Arg(0));
    for (const Keyword& keyword : kKeywords) {
        if (word == CString(keyword.word))
            return keyword.section;
    }
    return kStatsAll;
}

CString StatsSection(int32_t section)
{
    std::string text;
    switch (section) {
        case kStatsEngine:
            return CString(u"Script Engine Statistics\r\n------------\r\n");
        case kStatsScript:
            text = "Script Object Dump\r\n------------\r\n";
            for (const CClassInfo* record : ScriptObjectRecords())
                text += Printed("%s : %ld\r\n", record->GetName(), static_cast<long>(record->GetLiveCount()));
            break;
        case kStatsLibrary: {
            CDOMObjectData* data = CDOMObjectData::Current();
            // Returned directly, since the services already give a CString; the other listings are
            // built as narrow text and converted at the end.
            return data && data->services ? data->services->DumpLibrary() : CString();
        }
        case kStatsAsset:
            for (const CClassInfo* record : CClassInfo::GetClassList()) {
                // Classes without live objects are skipped here, while the script section lists
                // its records even at 0.
                if (record->GetLiveCount() != 0)
                    text +=
                        Printed("  %s(%ld):\t%lu\r\n", record->GetName(), static_cast<long>(record->GetObjectSize()),
                                static_cast<unsigned long>(record->GetLiveCount()));
            }
            break;
        default:
            break;
    }
    return CString::FromAnsi(text.c_str());
}

// Each section is empty unless the call is the global object's; the whole
// report still lists its seven sections.
bool DumpStats(CScriptCallArgs& args)
{
    const int32_t selector = StatsSelector(args);
    const bool global = IsGlobalThis(args);
    CString text;
    // Only 1 to 7 picks a single section; 0, 9 or -1 falls through to the whole report, where each
    // section is followed by a line end.
    if (selector >= kStatsEngine && selector <= kStatsMemory) {
        text = global ? StatsSection(selector) : CString();
    } else {
        for (int32_t section = kStatsEngine; section <= kStatsMemory; ++section)
            text = text + (global ? StatsSection(section) : CString()) + CString(u"\r\n");
    }
    CScriptTypeConverter::CStringToJsval(text, args.Result());
    return true;
}

}  // namespace

void DefineGlobalFunctions(CScriptEngine& engine)
{
    {
        // The lock covers only the list, not the definitions that follow. The list keeps plain
        // pointers and nothing removes them, so each record must outlive it.
        std::lock_guard hold(g_RecordLock);
        g_ScriptObjectRecords.push_back(&ScriptObjectClassRecord());
    }
    engine.DefineGlobalFunction(CString(u"alert"), Alert, 1);
    engine.DefineGlobalFunction(CString(u"output"), Output, 1);
    engine.DefineGlobalFunction(CString(u"confirm"), Confirm, 1);
    engine.DefineGlobalFunction(CString(u"prompt"), Prompt, 1);
    engine.DefineGlobalFunction(CString(u"beep"), Beep, 0);
    engine.DefineGlobalFunction(CString(u"externalCommand"), ExternalCommand, 1);
    engine.DefineGlobalFunction(CString(u"navigate"), Navigate, 1);
    engine.DefineGlobalFunction(CString(u"reportError"), ReportErrorNative, 1);
    engine.DefineGlobalFunction(CString(u"printProf"), PrintProf, 0);
    engine.DefineGlobalFunction(CString(u"clearProf"), ClearProf, 0);
    engine.DefineGlobalFunction(CString(u"dumpStats"), DumpStats, 1);
}
