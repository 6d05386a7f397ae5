/*
 * Fills components from streams or URLs and writes them back, lending each job to an interpreter
 * borrowed from a cache. An operation finds its interpreter by MIME type or by the upper-cased
 * file extension, checks that it can read or write and handles the component's kind, wraps the
 * component, makes the call and then returns the interpreter. The cache is the only state kept
 * between calls; everything else lives on the operation's stack. Failures inside an operation are
 * mostly folded into one read or write code, and the position of each check, inside or outside the
 * try block, decides which code the caller sees.
 */
#include "loading/ICECoordinator.h"

#include <memory>

#include "components/asset/Asset.h"
#include "components/asset/ComponentFactory.h"
#include "components/media/Music.h"
#include "components/wrappers/PropertyAccessorBase.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/Interpreter.h"
#include "loading/InterpreterRegistry.h"
#include "zmfile/behavior/XmlException.h"

namespace {

constexpr int32_t kTextChars = 256;

// The coordinator's own codes keep themselves as the cause, so a caller can
// tell them from a code passed up from below.
[[noreturn]] void Raise(uint32_t code, const char* reason)
{
    throw CZVExceptionClass(__FILE__, __LINE__, code, static_cast<int32_t>(code), reason);
}

void Require(bool condition, uint32_t code, const char* reason)
{
    if (!condition)
        Raise(code, reason);
}

// The wrapper an interpreter works through, deleted when the call is over.
std::unique_ptr<CPropertyAccessorBase> MakeWrapper(CAsset* component)
{
    CPropertyAccessorBase* wrapper = nullptr;
    CComponentFactory::Instance().CreateInterface(component, &wrapper);
    return std::unique_ptr<CPropertyAccessorBase>(wrapper);
}

// An interpreter taken from the cache, handed back exactly once.
class CTakenInterpreter {
public:
    // Destruction hands nothing back; the operation calls GiveBack itself. The holder is declared
    // outside the try block so that the handlers can still reach it.
    explicit CTakenInterpreter(CICEInterpreterCache& cache) : m_Cache(cache) {}
    CTakenInterpreter(const CTakenInterpreter&) = delete;
    CTakenInterpreter& operator=(const CTakenInterpreter&) = delete;

    IInterpreter* Get() const { return m_Interpreter; }
    IInterpreter** Out() { return &m_Interpreter; }
    void SetMimeType(const CString& mimeType) { m_MimeType = mimeType; }
    // Holds what the cache gave for a URL's extension; raises when it gave nothing.
    IInterpreter& HoldForExtension(IInterpreter* interpreter, const CString& mimeType)
    {
        // Stored before the check, so the holder and its MIME type already match when GiveBack
        // runs after a failure.
        m_Interpreter = interpreter;
        m_MimeType = mimeType;
        Require(interpreter != nullptr, kErrorGeneric, "no interpreter for the URL's extension");
        return *interpreter;
    }
    // Called on every path out, failures included; never raises.
    void GiveBack() noexcept
    {
        // The member is emptied first, so a repeated call has no interpreter left to return a
        // second time.
        IInterpreter* interpreter = m_Interpreter;
        m_Interpreter = nullptr;
        try {
            m_Cache.ReturnInterpreter(m_MimeType, interpreter);
        } catch (...) {
        }
    }

private:
    CICEInterpreterCache& m_Cache;
    CString m_MimeType;
    IInterpreter* m_Interpreter = nullptr;
};

void RequireReadable(IInterpreter& interpreter)
{
    // Starts at 0, so an interpreter that reports success without writing an answer counts as
    // unable to read. Only exactly 1 is accepted.
    uint8_t readable = 0;
    ZV_THROW_IF_FAILED(interpreter.CanRead(&readable), kErrorCoordinatorRead, "the interpreter cannot read");
    Require(readable == 1, kErrorCoordinatorRead, "the interpreter cannot read");
}

void RequireWritable(IInterpreter& interpreter)
{
    uint8_t writable = 0;
    ZV_THROW_IF_FAILED(interpreter.CanWrite(&writable), kErrorCoordinatorWrite, "the interpreter cannot write");
    Require(writable == 1, kErrorCoordinatorWrite, "the interpreter cannot write");
}

// Two different failures: an interpreter that cannot tell its kind raises the code the caller
// passed in, while a known but different kind raises kErrorCoordinatorAssetType. Only
// WriteComponent lets that second code through; the other operations replace it with their own
// read or write code.
void RequireAssetType(IInterpreter& interpreter, const CAsset& component, uint32_t failure)
{
    int32_t type = 0;
    ZV_THROW_IF_FAILED(interpreter.GetAssetType(&type), failure, "the interpreter's kind is unknown");
    Require(type == component.GetTypeCode(), kErrorCoordinatorAssetType, "the interpreter fills another kind");
}

// Music learns its duration from its whole source before it is pointed at it.
void MeasureMusic(CAsset& component, const CString& address)
{
    if (component.GetTypeCode() != kTypeMusic)
        return;
    // The type code alone does not prove the class, so the cast is checked before the object is
    // used as CMusic.
    auto* music = dynamic_cast<CMusic*>(&component);
    Require(music != nullptr, kErrorCoordinatorAssetType, "a music type code on another kind");
    music->LoadAndMeasure(address);
}

std::unique_ptr<CConnection> OpenConnection(const CURL& url)
{
    std::unique_ptr<CConnection> connection;
    // Only the system's own exceptions are turned into a missing connection; others pass through.
    // Both callers run this inside their try block, so kErrorCoordinatorConnection is replaced
    // there by the read or write code.
    try {
        connection = CConnection::CreateForURL(url);
    } catch (const CZevroException&) {
        // A scheme nobody serves: no connection.
    }
    Require(connection != nullptr, kErrorCoordinatorConnection, "no connection opens for the URL");
    return connection;
}

}  // namespace

CICECoordinator::CICECoordinator()
{
    // The result is ignored: a built-in registry without entries leaves the coordinator usable for
    // registries added later.
    RegisterInterpreter(&GetInterpreterRegistry());
}

CICECoordinator::~CICECoordinator()
{
    // A destructor that lets an exception out ends the program, so failures of the cache stop
    // here.
    try {
        m_Cache.Clear();
        m_Cache.RemoveRegistration(&GetInterpreterRegistry());
    } catch (...) {
    }
}

int32_t CICECoordinator::RegisterInterpreter(IInterpreterRegistry* registry)
{
    if (!registry || registry->GetCount() < 1)
        return 1;
    const int32_t count = registry->GetCount();
    // Entries are added one by one and not rolled back. With 5 entries and a failure at index 3,
    // entries 0 to 2 stay registered and the answer is 1.
    for (int32_t index = 0; index < count; ++index) {
        // Fresh zeroed buffers for each entry, so no text of the previous entry can show through.
        char16_t mimeType[kTextChars] = {};
        char16_t extension[kTextChars] = {};
        int32_t typeCode = 0;
        if (!registry->GetEntry(index, kTextChars, mimeType, kTextChars, extension, &typeCode))
            return 1;
        // Whatever the registry wrote, the texts end inside the buffers.
        mimeType[kTextChars - 1] = 0;
        extension[kTextChars - 1] = 0;
        // The registry's pointer is stored with each entry; UnregisterInterpreter later passes the
        // same pointer to have them removed.
        m_Cache.AddRegistration(mimeType, extension, registry);
    }
    return 0;
}

int32_t CICECoordinator::UnregisterInterpreter(IInterpreterRegistry* registry)
{
    m_Cache.RemoveRegistration(registry);
    return 0;
}

int32_t CICECoordinator::GetInterpreter(const CString& mimeType, IInterpreter** out)
{
    Require(out != nullptr, kErrorNoInterpreter, "interpreter asked for without a place to put it");
    *out = nullptr;
    // Cast to a signed value the code is negative, so a caller testing for less than 0 sees a
    // failure. No holder is used here: the caller must return the interpreter through GetCache,
    // under the same MIME type.
    return m_Cache.GetInterpreter(mimeType, out) ? 0 : static_cast<int32_t>(kErrorCoordinatorArgument);
}

// The interpreter found is already taken from the cache, so the caller must give it back under the
// MIME type set here. On a null answer mimeType is left as it was.
IInterpreter* CICECoordinator::InterpreterForPath(const CString& localPath, CString& mimeType)
{
    // A leading dot starts a hidden name, not an extension.
    const int32_t dot = localPath.ReverseFindChar('.');
    // Covers both no dot (-1) and a dot at index 0. For "intro.wav" the dot is at 5, Mid(6) gives
    // "wav", and the lookup key becomes "WAV".
    if (dot <= 0)
        return nullptr;
    CString extension = localPath.Mid(dot + 1);
    extension.MakeUpper();
    IInterpreter* interpreter = nullptr;
    if (!m_Cache.GetInterpreterByExtension(extension, &interpreter) || !interpreter)
        return nullptr;
    mimeType = m_Cache.GetMimeType(extension);
    return interpreter;
}

int32_t CICECoordinator::CreateComponentFromURL(const CURL& url, CAsset* component, int32_t flags)
{
    // Checked before the try block, so this failure keeps its own code instead of becoming
    // kErrorCoordinatorRead.
    Require(component && !url.GetURL().IsEmpty(), kErrorCoordinatorArgument, "a read without URL or component");
    CTakenInterpreter taken(m_Cache);
    try {
        std::unique_ptr<CConnection> connection = OpenConnection(url);
        CString mimeType;
        // mimeType is passed by reference, so HoldForExtension sees the value that
        // InterpreterForPath has just filled in.
        IInterpreter* interpreter =
            &taken.HoldForExtension(InterpreterForPath(connection->GetLocalPath(), mimeType), mimeType);
        RequireReadable(*interpreter);
        RequireAssetType(*interpreter, *component, kErrorCoordinatorRead);
        // Measuring loads the whole source, so it waits until the interpreter is known to read
        // this kind.
        MeasureMusic(*component, url.GetURL());

        CInputStream* input = connection->GetInputStream();
        CDataInputStream data(input);
        const CString localPath = connection->GetLocalPath();
        std::unique_ptr<CPropertyAccessorBase> wrapper = MakeWrapper(component);
        // The flags travel as the interpreter's untyped extra value.
        void* extra = reinterpret_cast<void*>(static_cast<intptr_t>(flags));
        const int32_t result =
            interpreter->Interpret(&data, mimeType.GetText(), localPath.GetText(), wrapper.get(), extra);
        ZV_THROW_IF_FAILED(result, kErrorCoordinatorRead, "the interpreter failed");
        // The wrapper goes before the stream is closed and the interpreter returned. On failure,
        // unwinding destroys it before a handler calls GiveBack, so that order holds there too.
        wrapper.reset();
        if (input)
            input->Close();
        taken.GiveBack();
        return result;
    } catch (const CXMLException&) {
        // Caught ahead of the general handler, which would replace the XML failure with
        // kErrorCoordinatorRead.
        taken.GiveBack();
        throw;
    } catch (...) {
        taken.GiveBack();
        // The code is the coordinator's; what failed below travels as the detail.
        CZVExceptionClass failure(__FILE__, __LINE__, kErrorCoordinatorRead,
                                  static_cast<int32_t>(kErrorCoordinatorRead), "reading the URL failed");
        // The reason is taken from the exception being handled, so this must stay inside the
        // handler. GiveBack swallows its own failures and leaves that exception current.
        failure.SetDetail(MediaReasonOfCurrentFailure().ToUtf8().c_str());
        throw failure;
    }
}

int32_t CICECoordinator::GetAssetTypeForPath(const CString& path)
{
    CTakenInterpreter taken(m_Cache);
    CString mimeType;
    IInterpreter* interpreter = InterpreterForPath(path, mimeType);
    // A path without a usable extension or registration is an ordinary answer of 0 here, not a
    // failure.
    if (!interpreter)
        return 0;
    taken.HoldForExtension(interpreter, mimeType);
    int32_t type = 0;
    // Resets whatever a failing call may have written, so the caller gets either a reported kind
    // or 0.
    if (interpreter->GetAssetType(&type) < 0)
        type = 0;
    taken.GiveBack();
    return type;
}

int32_t CICECoordinator::InterpretIntoComponent(CDataInputStream* stream, const CString& mimeType,
                                                const CString& sourcePath, CAsset* component, void* extra)
{
    Require(stream && component, kErrorCoordinatorArgument, "a read without stream or component");
    CTakenInterpreter taken(m_Cache);
    // Set before the lookup, so GiveBack names the right MIME type even if a later step fails.
    taken.SetMimeType(mimeType);
    try {
        // The cache writes straight into the holder, so the interpreter is covered by GiveBack
        // from the moment it is taken. The null check below decides whether one was found.
        m_Cache.GetInterpreter(mimeType, taken.Out());
        IInterpreter* interpreter = taken.Get();
        Require(interpreter != nullptr, kErrorNoInterpreter, "no interpreter for the MIME type");
        RequireReadable(*interpreter);
        RequireAssetType(*interpreter, *component, kErrorCoordinatorRead);
        // Measured from the address alone; the stream is not touched before Interpret receives it.
        MeasureMusic(*component, sourcePath);

        std::unique_ptr<CPropertyAccessorBase> wrapper = MakeWrapper(component);
        const int32_t result =
            interpreter->Interpret(stream, mimeType.GetText(), sourcePath.GetText(), wrapper.get(), extra);
        ZV_THROW_IF_FAILED(result, kErrorCoordinatorRead, "the interpreter failed");
        wrapper.reset();
        taken.GiveBack();
        return result;
    } catch (...) {
        taken.GiveBack();
        // Replaces every failure, XML ones included, and unlike CreateComponentFromURL adds no
        // detail about the cause.
        Raise(kErrorCoordinatorRead, "reading the stream failed");
    }
}

int32_t CICECoordinator::WriteComponent(CDataOutputStream* stream, const CString& mimeType, CAsset* component,
                                        void* extra)
{
    Require(stream && component, kErrorCoordinatorArgument, "a write without stream or component");
    ZV_LOG(LOG_INTERPRETER, u"\"ICELIB: MIME Type: %s, Asset Type: 0x%08X\"", mimeType,
           static_cast<uint32_t>(component->GetTypeCode()));
    CTakenInterpreter taken(m_Cache);
    taken.SetMimeType(mimeType);
    try {
        m_Cache.GetInterpreter(mimeType, taken.Out());
        IInterpreter* interpreter = taken.Get();
        Require(interpreter != nullptr, kErrorNoInterpreter, "no interpreter for the MIME type");
        ZV_LOG(LOG_INTERPRETER, u"\"ICELIB: Created Interpreter\"");
        RequireWritable(*interpreter);
        RequireAssetType(*interpreter, *component, kErrorCoordinatorWrite);

        std::unique_ptr<CPropertyAccessorBase> wrapper = MakeWrapper(component);
        const int32_t result = interpreter->Write(stream, mimeType.GetText(), wrapper.get(), extra);
        // Logged before the check, so a failing result reaches the log as well.
        ZV_LOG(LOG_INTERPRETER, u"\"ICELIB: Results from IInterpreter::Write(): 0x%08X\"",
               static_cast<uint32_t>(result));
        ZV_THROW_IF_FAILED(result, kErrorCoordinatorWrite, "the interpreter failed to write");
        wrapper.reset();
        taken.GiveBack();
        return result;
    } catch (const CZVExceptionClass& failure) {
        // The system's exceptions keep their code: a missing interpreter arrives as
        // kErrorNoInterpreter, not as kErrorCoordinatorWrite.
        taken.GiveBack();
        ZV_LOG(LOG_INTERPRETER, u"\"ICELIB: Caught Zevro Exception: 0x%08X\"", failure.GetCode());
        throw;
    } catch (...) {
        taken.GiveBack();
        ZV_LOG(LOG_INTERPRETER, u"\"ICELIB: Caught General Exception\"");
        Raise(kErrorCoordinatorWrite, "writing the component failed");
    }
}

int32_t CICECoordinator::WriteComponentToURL(const CURL& url, CAsset* component, void* extra)
{
    CTakenInterpreter taken(m_Cache);
    try {
        // Inside the try block, unlike in CreateComponentFromURL, so a null component or empty URL
        // also ends as kErrorCoordinatorWrite.
        Require(component && !url.GetURL().IsEmpty(), kErrorCoordinatorArgument, "a write without URL or component");
        std::unique_ptr<CConnection> connection = OpenConnection(url);
        CString mimeType;
        IInterpreter* interpreter =
            &taken.HoldForExtension(InterpreterForPath(connection->GetLocalPath(), mimeType), mimeType);
        RequireWritable(*interpreter);
        RequireAssetType(*interpreter, *component, kErrorCoordinatorWrite);

        // Asked for only after the interpreter has accepted the component, so a refused write
        // never requests the output stream.
        COutputStream* output = connection->GetOutputStream();
        Require(output != nullptr, kErrorCoordinatorWrite, "the URL takes no output");
        CHeapDataOutputStream data(output);
        std::unique_ptr<CPropertyAccessorBase> wrapper = MakeWrapper(component);
        const int32_t result = interpreter->Write(&data, mimeType.GetText(), wrapper.get(), extra);
        ZV_THROW_IF_FAILED(result, kErrorCoordinatorWrite, "the interpreter failed to write");
        wrapper.reset();
        // Still inside the try block, so a flush that raises is reported as a failed write.
        output->Flush();
        taken.GiveBack();
        return result;
    } catch (...) {
        taken.GiveBack();
        Raise(kErrorCoordinatorWrite, "writing the component to the URL failed");
    }
}
