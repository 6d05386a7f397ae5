// Reads a ".zm" byte stream into a canonical-form tree, on the caller's thread
// or on a load thread (CanonicalLoadThread.h).
//
// One loader serves one load: its last error is set on failure and never
// cleared. Every failure of the parse is caught and kept as the last error
// (the exception's own code for CZVExceptionClass, kErrorParseUnknown for
// anything else, a stop request included) and logged; Load then answers false.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/reader/FinishedComponentSink.h"
#include "zmfile/reader/LoadProgress.h"

class CInputStream;

// The last error of a load that failed with anything but CZVExceptionClass.
constexpr uint32_t kErrorParseUnknown = ModuleErrorCode(17000);  // 0x80044268

// Told of the parser's progress: current of total (the parser's scale is 30000).
class CCFLoaderCallback : public ILoadProgress {};

// What a load thread raises from its progress call once a stop was asked for.
class CStopLoadingException : public CZevroException {
public:
    const char16_t* GetText() const override { return u"Stop Loading!"; }
};

class CCanonicalLoader : public CCFLoaderCallback {
public:
    CCanonicalLoader() = default;
    CCanonicalLoader(const CCanonicalLoader&) = delete;
    CCanonicalLoader& operator=(const CCanonicalLoader&) = delete;
    ~CCanonicalLoader() override = default;

    // The loader's own progress does nothing: a synchronous load reports nothing.
    void OnParseProgress(int32_t /*current*/, int32_t /*total*/) override {}

    // Parses the stream into the root tree; true when the last error is 0.
    // A null callback means no progress reports.
    bool Load(CInputStream* stream, CCFLoaderCallback* callback);

    // The tree (owned here), null until a load succeeded.
    CCFNode* GetRoot() const { return m_Root.get(); }
    uint32_t GetLastError() const { return m_LastError; }
    // Why the last error came, as its thrower said (static text); "" when unknown.
    const char* GetLastReason() const { return m_LastReason; }
    uint32_t GetRevision() const { return m_Revision; }

    // Puts the revision into the "Version" property of the tree's first
    // settings node (pre-order); nothing when there is none.
    static void StampRevision(CCFNode& root, uint32_t revision);

    // Not owned; null for none. Hears of the asset list's components as the
    // parse finishes them, and before any of them is freed or replaced by
    // an older tree's conversion.
    void SetComponentSink(IFinishedComponentSink* sink) { m_Sink = sink; }

private:
    void DiscardTree();

    void Parse(CInputStream* stream, CCFLoaderCallback* callback);

    std::unique_ptr<CCFNode> m_Root;
    uint32_t m_LastError = 0;
    const char* m_LastReason = "";
    uint32_t m_Revision = 0;
    IFinishedComponentSink* m_Sink = nullptr;
};
