/*
 * Turns return addresses into text through libdwfl, either for the running process or for a
 * process whose memory map was saved. FormatStackText borrows the one shared symbol session and
 * holds its lock for the whole walk; FormatStackTextFromMaps builds a session of its own and ends
 * it afterwards. Both hand the addresses to FormatFrames, which asks a callback for each address's
 * module and writes one entry per frame. Capturing touches neither session nor lock, so it can be
 * done long before the text is wanted.
 */
#include "foundation/errors/StackCapture.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A deeper stack loses its outermost frames, since backtrace fills from the innermost.
constexpr int kMaxFrames = 512;

// The innermost frames belong to the capture and the throw machinery itself;
// the text starts at the code that raised the failure.
bool IsMachineryFrame(const char* symbol)
{
    static const char* const kNames[] = {"CaptureStackText",  "CaptureStackFrames", "CLazyStackText",
                                         "CZVExceptionClass", "ThrowZVException",   "ThrowIfFailed",
                                         "backtrace"};
    if (!symbol)
        return false;
    // A substring match works on demangled names with their parameters and on raw mangled ones, as
    // both contain the plain identifier.
    for (const char* name : kNames)
        if (std::strstr(symbol, name))
            return true;
    return false;
}

// One symbol session for the process, refreshed when a frame lies in a module
// it has not seen (a library loaded later).
class CSymbolizer {
public:
    ~CSymbolizer()
    {
        if (m_Dwfl)
            dwfl_end(m_Dwfl);
    }

    // A module pointer belongs to the current session and dies with it at the next refresh, so
    // callers hold Lock() from this call until they are done with the module and the names read
    // from it.
    Dwfl_Module* Module(uintptr_t address)
    {
        // An address that lies in no module at all rebuilds the session and still gives null.
        if (!m_Dwfl || !dwfl_addrmodule(m_Dwfl, address))
            Refresh();
        return m_Dwfl ? dwfl_addrmodule(m_Dwfl, address) : nullptr;
    }

    std::mutex& Lock() { return m_Lock; }

private:
    void Refresh()
    {
        if (m_Dwfl)
            dwfl_end(m_Dwfl);
        m_Dwfl = dwfl_begin(&m_Callbacks);
        if (!m_Dwfl)
            return;
        dwfl_report_begin(m_Dwfl);
        // On failure the half-made session is dropped, so Module gives null now and the next
        // lookup tries again.
        if (dwfl_linux_proc_report(m_Dwfl, getpid()) != 0) {
            dwfl_end(m_Dwfl);
            m_Dwfl = nullptr;
            return;
        }
        dwfl_report_end(m_Dwfl, nullptr, nullptr);
    }

    char* m_DebugPath = nullptr;
    // libdwfl keeps the pointer to these callbacks instead of copying them, so they must live as
    // long as the session. A null debug path selects the library's default search places.
    Dwfl_Callbacks m_Callbacks{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &m_DebugPath};
    Dwfl* m_Dwfl = nullptr;
    std::mutex m_Lock;
};

CSymbolizer& Symbolizer()
{
    static CSymbolizer* s = new CSymbolizer;  // never destroyed: throws may happen at exit
    return *s;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

int CaptureStackFrames(void** frames, int maxFrames)
{
    if (!frames || maxFrames <= 0)
        return 0;
    int count = backtrace(frames, maxFrames);
    return count > 0 ? count : 0;
}

void CaptureStackText(char* buffer, size_t bufferSize)
{
    void* frames[kMaxFrames];
    int count = CaptureStackFrames(frames, kMaxFrames);
    FormatStackText(frames, count, buffer, bufferSize);
}

namespace {

// The walk shared by the live process and a saved crash: moduleAt finds the
// module of an address in whichever session the caller holds.
template <class ModuleAt>
void FormatFrames(void* const* frames, int count, char* buffer, size_t bufferSize, ModuleAt moduleAt)
{
    size_t used = 0;
    bool leading = true;
    for (int i = 0; i < count; ++i) {
        // Return addresses point after the call; look up the call itself.
        uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // When a call is the last instruction of a function, its return address already belongs to
        // the next one. With a function at 0x1000 and a return address of 0x1005, 0x1004 is looked
        // up: the entry prints 0x1005 but "+ 4 bytes". Frame 0 is looked up unchanged.
        uintptr_t lookup = i > 0 ? address - 1 : address;

        const char* moduleName = "<unknown module>";
        const char* symbol = nullptr;
        long offset = 0;
        const char* sourceFile = nullptr;
        int sourceLine = 0;
        if (Dwfl_Module* module = moduleAt(lookup)) {
            const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (name)
                moduleName = BaseName(name);
            GElf_Off symbolOffset = 0;
            GElf_Sym sym;
            symbol = dwfl_module_addrinfo(module, lookup, &symbolOffset, &sym, nullptr, nullptr, nullptr);
            offset = static_cast<long>(symbolOffset);
            if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup))
                sourceFile = dwfl_lineinfo(line, nullptr, &sourceLine, nullptr, nullptr, nullptr);
        }
        char* demangled = nullptr;
        if (symbol) {
            int status = 0;
            // Names that are not mangled C++, such as main, give a non-zero status, and the raw
            // symbol is printed instead. A demangled name is allocated with malloc, so each way
            // out of this round frees it.
            demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
            if (status != 0)
                demangled = nullptr;
        }
        // Only the unbroken run at the start is skipped: once one frame is written, later ones
        // with such names stay in the text. A frame without a symbol also ends the run.
        if (leading && IsMachineryFrame(demangled ? demangled : symbol)) {
            std::free(demangled);
            continue;
        }
        leading = false;
        char entry[1024];
        int n =
            std::snprintf(entry, sizeof entry, "0x%08llX %s: ", static_cast<unsigned long long>(address), moduleName);
        if (symbol && offset > 0)
            n += std::snprintf(entry + n, sizeof entry - n, "%s + %ld bytes", demangled ? demangled : symbol, offset);
        else if (symbol)
            n += std::snprintf(entry + n, sizeof entry - n, "%s", demangled ? demangled : symbol);
        else
            n += std::snprintf(entry + n, sizeof entry - n, "<unknown symbol>");
        // snprintf returns the length it wanted, which can exceed the array; without this test the
        // remaining size would wrap round to a huge number.
        if (n < static_cast<int>(sizeof entry) && sourceFile)
            n += std::snprintf(entry + n, sizeof entry - n, "\n\t\t%s, Line %d", sourceFile, sourceLine);
        if (n < static_cast<int>(sizeof entry))
            n += std::snprintf(entry + n, sizeof entry - n, "\n");
        std::free(demangled);
        // For an entry that was cut, n becomes 1023, the characters the array really holds, so the
        // copy below stays inside it.
        if (n >= static_cast<int>(sizeof entry))
            n = static_cast<int>(sizeof entry) - 1;

        // Entries go in whole or not at all, with one byte kept for the terminator: with 100 bytes
        // and 60 used, an entry of 39 fits and one of 40 ends the text.
        if (used + static_cast<size_t>(n) + 1 > bufferSize)
            break;
        std::memcpy(buffer + used, entry, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
        buffer[used] = 0;
    }
}

}  // namespace

void FormatStackText(void* const* frames, int count, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return;
    buffer[0] = 0;
    if (!frames || count <= 0)
        return;

    CSymbolizer& symbolizer = Symbolizer();
    // Held over the whole walk, because another thread's refresh would free the modules and names
    // this one is reading.
    std::lock_guard<std::mutex> guard(symbolizer.Lock());
    FormatFrames(frames, count, buffer, bufferSize, [&](uintptr_t address) { return symbolizer.Module(address); });
}

void FormatStackTextFromMaps(void* const* frames, int count, const char* mapsText, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return;
    buffer[0] = 0;
    if (!frames || count <= 0 || !mapsText)
        return;
    char* debugPath = nullptr;
    Dwfl_Callbacks callbacks{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debugPath};
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return;
    // The saved map places each file where the crashed process had it.
    FILE* maps = fmemopen(const_cast<char*>(mapsText), std::strlen(mapsText), "r");
    dwfl_report_begin(dwfl);
    const bool reported = maps && dwfl_linux_proc_maps_report(dwfl, maps) == 0;
    dwfl_report_end(dwfl, nullptr, nullptr);
    if (maps)
        std::fclose(maps);
    // If the map could not be read, the buffer keeps the empty text set above.
    if (reported)
        FormatFrames(frames, count, buffer, bufferSize,
                     [&](uintptr_t address) { return dwfl_addrmodule(dwfl, address); });
    dwfl_end(dwfl);
}
