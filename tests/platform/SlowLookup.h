// Name lookups that take as long as a test needs. A program that links the
// stub (tests/platform/SlowLookup_support.cpp, exporting getaddrinfo) looks
// up every host under "slow.invalid" by waiting until the test releases the
// lookups, or a limit passes, and then finding nothing; every other name is
// looked up as usual. The stub stands in for the C library's getaddrinfo in
// the whole program, libcurl's resolver threads included. Preloaded into
// another program, its lookups wait the limit: ZM_SLOW_LOOKUP_SECONDS, 120
// unless set; with ZM_SLOW_LOOKUP_LOG each lookup that begins adds a line
// "lookup HOST" to that file.
#pragma once

class CSlowLookups {
public:
    static constexpr const char* kHost = "lookup.slow.invalid";

    CSlowLookups();
    // Releases every lookup still waiting.
    ~CSlowLookups();
    CSlowLookups(const CSlowLookups&) = delete;
    CSlowLookups& operator=(const CSlowLookups&) = delete;

    // How many lookups of a slow name began since this was made.
    int Started() const;
    // How many are waiting now.
    static int Waiting();
    // Lets every lookup waiting now go on (finding nothing).
    static void Release();

private:
    int m_StartedBefore;
};
