// The one place through which the system uses interpreters. It owns the
// interpreter cache, registers the built-in registry when made, and takes
// further registries from its owner (the player). Components with a source
// are filled through CreateComponentFromURL; streams of a known MIME type are
// read into, and written from, existing components.
//
// Every interpreter taken for an operation goes back to the cache when the
// operation ends, whatever the outcome. The interface wrapper handed to an
// interpreter comes from the component factory and is deleted after the call.
//
// Registration happens on the owner's thread while nothing loads; the
// operations may run on several threads at once (the cache serialises taking
// and returning interpreters).
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "loading/InterpreterCache.h"
#include "properties/commands/InterpreterCoordinator.h"

class CAsset;
class CDataInputStream;
class CDataOutputStream;
class CURL;
class IInterpreter;
class IInterpreterRegistry;

constexpr uint32_t kErrorCoordinatorArgument = 0x80042EE0u;    // a required argument is null
constexpr uint32_t kErrorCoordinatorRead = 0x80042EE2u;        // reading failed, whatever the cause
constexpr uint32_t kErrorCoordinatorWrite = 0x80042EE3u;       // the interpreter cannot write, or writing failed
constexpr uint32_t kErrorCoordinatorConnection = 0x80042EE5u;  // no connection opens for the URL
constexpr uint32_t kErrorCoordinatorAssetType = 0x80042EEAu;   // the interpreter fills another kind

class CICECoordinator : public IInterpreterCoordinator {
public:
    // Registers the built-in registry.
    CICECoordinator();
    // Destroys the idle interpreters, then forgets the built-in registry.
    ~CICECoordinator() override;
    CICECoordinator(const CICECoordinator&) = delete;
    CICECoordinator& operator=(const CICECoordinator&) = delete;

    // Reads every entry of the registry into the cache: 0 when all were
    // read, 1 when it has none or reading stopped at an entry that could
    // not be read (the entries before it stay). Texts longer than 255
    // characters arrive cut.
    int32_t RegisterInterpreter(IInterpreterRegistry* registry);
    // Forgets the registry's registrations and destroys its idle
    // interpreters; 0.
    int32_t UnregisterInterpreter(IInterpreterRegistry* registry);
    // An interpreter for the MIME type, owned by the caller until handed back
    // to the cache. 0, or 0x80042EE0 when the registry said it made none; a
    // null out, or no interpreter at all, raises 0x80042EE1.
    int32_t GetInterpreter(const CString& mimeType, IInterpreter** out);

    // Opens the URL, picks the interpreter by the local path's extension
    // (upper-cased) and fills the component; a Music component is first
    // downloaded and measured from the URL. The flags reach the interpreter
    // as its extra value. A null component or empty URL raises 0x80042EE0;
    // an XML reader failure passes unchanged; every other failure raises
    // 0x80042EE2.
    int32_t CreateComponentFromURL(const CURL& url, CAsset* component, int32_t flags) override;
    int32_t GetAssetTypeForPath(const CString& path) override;
    // Reads the stream, of the MIME type, into the component; sourcePath is
    // the stream's origin (a Music component is measured from it). Raises
    // 0x80042EE0 for a null stream or component, else 0x80042EE2 for any
    // failure.
    int32_t InterpretIntoComponent(CDataInputStream* stream, const CString& mimeType, const CString& sourcePath,
                                   CAsset* component, void* extra);
    // Writes the component to the stream in the MIME type, logging each
    // step. Raises 0x80042EE0 for a null stream or component; the system's
    // own failures (no interpreter 0x80042EE1, cannot write 0x80042EE3,
    // another kind 0x80042EEA) reach the caller as raised, any other
    // becomes 0x80042EE3.
    int32_t WriteComponent(CDataOutputStream* stream, const CString& mimeType, CAsset* component, void* extra);
    // Writes the component to the URL, picking the interpreter by its
    // extension as CreateComponentFromURL does; every failure raises
    // 0x80042EE3.
    int32_t WriteComponentToURL(const CURL& url, CAsset* component, void* extra);

    CICEInterpreterCache& GetCache() { return m_Cache; }

private:
    // The interpreter for the local path's extension and its MIME type;
    // null when the path has none or nobody registered it.
    IInterpreter* InterpreterForPath(const CString& localPath, CString& mimeType);

    CICEInterpreterCache m_Cache;
};
