// What the music and video interpreters share: neither decodes anything. Each
// hands the source's local path to its component, which plays the file
// itself, so the source stream is never read and nothing can be written.
// Each class keeps one extension list shared by its live instances.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "loading/Interpreter.h"
#include "loading/interpreters/SharedExtensionList.h"

class CInterpreterServices;

class CMediaFileInterpreter : public IInterpreter {
public:
    ~CMediaFileInterpreter() override = default;
    CMediaFileInterpreter(const CMediaFileInterpreter&) = delete;
    CMediaFileInterpreter& operator=(const CMediaFileInterpreter&) = delete;

    // Keeps the services (option 1); other options are ignored.
    int32_t SetOption(int32_t id, void* value) override;
    int32_t ReleaseResources() override { return 0; }
    // 1: reads.
    int32_t CanRead(uint8_t* flag) override;
    // 0: writes nothing.
    int32_t CanWrite(uint8_t* flag) override;
    // The local path becomes the component's source; the stream is left
    // unread. A null path or wrapper, or a wrapper of another kind, raises
    // the argument code.
    int32_t Interpret(CDataInputStream* source, const char16_t* mimeType, const char16_t* localPath,
                      CPropertyAccessorBase* target, void* extra) override;
    // 0x80004001: not implemented.
    int32_t Write(CDataOutputStream* target, const char16_t* mimeType, CPropertyAccessorBase* source,
                  void* extra) override;
    int32_t GetAssetType(int32_t* type) override;
    int32_t GetExtensionCount(int32_t* count) override;
    int32_t GetExtension(int32_t index, char16_t* buffer, int32_t capacity) override;

    CInterpreterServices* GetServices() const { return m_Services; }

protected:
    CMediaFileInterpreter(CSharedExtensionList& extensions, int32_t assetType, uint32_t argumentError);
    // False when the wrapper is not of the interpreter's kind.
    virtual bool SetSource(CPropertyAccessorBase& target, const CString& localPath) = 0;

private:
    CSharedExtensionList& m_Extensions;
    CSharedExtensionListMember m_Member;
    const int32_t m_AssetType;
    const uint32_t m_ArgumentError;
    CInterpreterServices* m_Services = nullptr;  // kept, not used
};
