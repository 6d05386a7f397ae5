// An interpreter turns a media source or a behaviour stream into the content
// of an existing component and, where it can write, a component back into a
// stream. Users never make one directly: a registry's creator makes and
// destroys it, and the interpreter cache keeps idle ones for reuse.
//
// Every operation answers 0 on success or a failure code; an out operation
// given a null out pointer raises with the interpreter's own code.
#pragma once

#include <cstdint>
#include <new>

class CDataInputStream;
class CDataOutputStream;
class CPropertyAccessorBase;

class IInterpreter {
public:
    // Option 1 hands over the cache's CInterpreterServices.
    static constexpr int32_t kOptionServices = 1;

    virtual ~IInterpreter() = default;
    // Other ids than kOptionServices are ignored.
    virtual int32_t SetOption(int32_t id, void* value) = 0;
    // Drops per-use working objects; called whenever the interpreter goes idle.
    virtual int32_t ReleaseResources() = 0;
    virtual int32_t CanRead(uint8_t* flag) = 0;
    virtual int32_t CanWrite(uint8_t* flag) = 0;
    // Fills the component behind the wrapper (the one the component factory
    // makes for its kind) from the source. extra is passed through untouched.
    virtual int32_t Interpret(CDataInputStream* source, const char16_t* mimeType, const char16_t* localPath,
                              CPropertyAccessorBase* target, void* extra) = 0;
    virtual int32_t Write(CDataOutputStream* target, const char16_t* mimeType, CPropertyAccessorBase* source,
                          void* extra) = 0;
    // The component type code this interpreter fills.
    virtual int32_t GetAssetType(int32_t* type) = 0;
    virtual int32_t GetExtensionCount(int32_t* count) = 0;
    // At most capacity characters of the extension at the index.
    virtual int32_t GetExtension(int32_t index, char16_t* buffer, int32_t capacity) = 0;
};

// Makes and destroys the interpreters of one kind; stateless.
class IInterpreterCreator {
public:
    virtual ~IInterpreterCreator() = default;
    // Null when memory ran out.
    virtual IInterpreter* Create() = 0;
    // A null interpreter is ignored.
    virtual void Destroy(IInterpreter* interpreter) = 0;
};

// The creator of one interpreter class.
template <class Interpreter>
class CInterpreterCreator : public IInterpreterCreator {
public:
    IInterpreter* Create() override { return new (std::nothrow) Interpreter(); }
    void Destroy(IInterpreter* interpreter) override { delete interpreter; }
};
