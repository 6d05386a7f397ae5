// The interpreter of behaviour streams ("application/x-zv-behavior"): reads a
// stream into a Behavior component and writes one out. Its codec objects
// exist only between option 1 and going idle; without them Interpret and
// Write refuse.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "loading/Interpreter.h"
#include "loading/interpreters/BVSCodec.h"

class CInterpreterServices;

class ZVBInterpreter : public IInterpreter {
public:
    ZVBInterpreter();
    ~ZVBInterpreter() override;
    ZVBInterpreter(const ZVBInterpreter&) = delete;
    ZVBInterpreter& operator=(const ZVBInterpreter&) = delete;

    int32_t SetOption(int32_t id, void* value) override;
    int32_t ReleaseResources() override;
    int32_t CanRead(uint8_t* flag) override;
    int32_t CanWrite(uint8_t* flag) override;
    // 0, also for a document that is not well formed (its reader's fallback
    // script stands); raises 0x80044845 with 0x80044847 as cause when the
    // stream or its description cannot be decoded.
    int32_t Interpret(CDataInputStream* source, const char16_t* mimeType, const char16_t* localPath,
                      CPropertyAccessorBase* target, void* extra) override;
    // Header, compressed body and end record; raises 0x80044848 when any of
    // it fails.
    int32_t Write(CDataOutputStream* target, const char16_t* mimeType, CPropertyAccessorBase* source,
                  void* extra) override;
    int32_t GetAssetType(int32_t* type) override;
    int32_t GetExtensionCount(int32_t* count) override;
    // No extensions: writes nothing and answers 1.
    int32_t GetExtension(int32_t index, char16_t* buffer, int32_t capacity) override;

    // Behaviour interpreters alive in the process.
    static int32_t GetLiveCount() { return s_Live.load(); }

private:
    int32_t Read(CDataInputStream& source, CPropertyAccessorBase* target);
    void WriteStream(CDataOutputStream& target, CPropertyAccessorBase& source);

    std::unique_ptr<BVSEncoder> m_Encoder;
    std::unique_ptr<BVSDecoder> m_Decoder;
    CInterpreterServices* m_Services = nullptr;  // kept, not used

    static std::atomic<int32_t> s_Live;
};

// The creator the built-in registry lists for behaviour streams.
IInterpreterCreator& GetZVBInterpreterCreator();
