/*
 * Turns an XML node into a document that scripts can fill from text or from an address, and can
 * post. Load asks the origin policy, then reads on the calling thread or through a background
 * loader; both ways end in BuildLoaded. That and Parse go through BuildFrom, whose tree builder
 * reports back to this object as its listener. Load, Post and Parse each clear the error state
 * first, and a failure sets it again for scripts to read.
 */
#include "dom/xml/XMLScriptObject.h"

#include <algorithm>
#include <mutex>

#include "dom/values/ScriptMethodArgs.h"
#include "dom/xml/DOMTreeBuilder.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/net/HTTPUtils.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/net/URL.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptContext.h"
#include "zmfile/behavior/XmlSaxParser.h"

using namespace ScriptMethodArgs;

namespace {

// Guards g_Limits, which all documents share. The limits go in and out as copies, so no reference
// to them is used outside the lock.
std::mutex g_LimitsLock;
CDOMLoadLimits g_Limits;

// Passes a load on this thread to the document, but keeps back the reader's
// completion: the document completes once its tree is built, and not at all
// after a failed read.
class CHereLoadRelay : public IDOMFileLoaderListener {
public:
    explicit CHereLoadRelay(IDOMFileLoaderListener& document) : m_Document(document) {}
    void OnLoadProgress(int32_t bytesRead) override { m_Document.OnLoadProgress(bytesRead); }
    void OnLoadComplete() override { m_Complete = true; }
    void OnLoadError(int32_t code) override { m_Document.OnLoadError(code); }
    bool IsComplete() const { return m_Complete; }

private:
    IDOMFileLoaderListener& m_Document;
    bool m_Complete = false;
};

// Narrower than FromValue of the node class: a plain XMLNode as the object gives null here, and
// the native then does nothing.
CXMLScriptObject* SelfOf(const CScriptCallArgs& args)
{
    return dynamic_cast<CXMLScriptObject*>(CBaseScriptObject::FromScriptValue(args.This()));
}

}  // namespace

CXMLScriptObject::CXMLScriptObject()
{
    // The name until a parsed document's first element replaces it.
    SetName(CString(u"root"));
}

CXMLScriptObject::~CXMLScriptObject()
{
    // The worker ends before anything it reports to goes.
    m_Loader.reset();
}

void CXMLScriptObject::SetLoadLimits(const CDOMLoadLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_LimitsLock);
    g_Limits = limits;
}

CDOMLoadLimits CXMLScriptObject::GetLoadLimits()
{
    std::lock_guard<std::mutex> lock(g_LimitsLock);
    return g_Limits;
}

void CXMLScriptObject::BuildProperties(CScriptPropertyBuilder<CXMLScriptObject>& builder)
{
    // The numbers 21 to 23 are matched again in Handler, so the two places must change together.
    // They also stay clear of the node's own 1 to 8.
    builder.Add(20, CString(u"async"), &CXMLScriptObject::GetAsync, &CXMLScriptObject::SetAsync);
    builder.AddValue(21, CString(u"onLoadProgress"), &CXMLScriptObject::GetHandler, &CXMLScriptObject::SetHandler);
    builder.AddValue(22, CString(u"onLoadComplete"), &CXMLScriptObject::GetHandler, &CXMLScriptObject::SetHandler);
    builder.AddValue(23, CString(u"onLoadError"), &CXMLScriptObject::GetHandler, &CXMLScriptObject::SetHandler);
    builder.Add(24, CString(u"error"), &CXMLScriptObject::GetError);
    builder.Add(25, CString(u"errorString"), &CXMLScriptObject::GetErrorStringProperty);
}

void CXMLScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"load", &LoadNative, 1);
    AddMethod(methods, u"post", &PostNative, 1);
    AddMethod(methods, u"parse", &ParseNative, 1);
}

CXMLScriptObject* CXMLScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* /*args*/)
{
    return new CXMLScriptObject();
}

CBaseScriptObject* CXMLScriptObject::Register(CScriptContext* context, CGlobalScriptObject* global,
                                              CBaseScriptObject* /*parent*/)
{
    // The node prototype becomes the parent of the document's, which gives documents the node
    // methods. XMLNode has to be registered first for it to be found here.
    CBaseScriptObject* nodePrototype = nullptr;
    if (global)
        global->LookupPrototype(CXMLNodeScriptObject::ClassId, &nodePrototype);
    return Init(context, global, nodePrototype);
}

void CXMLScriptObject::OnScriptConstructed(CScriptCallArgs& args)
{
    CString text;
    if (args.Count() > 0 && IsPlainValue(args.Arg(0)))
        text = Text(args, 0);
    // Parsing needs none of the services fetched below. No handler can be set yet, so the outcome
    // shows only in error and errorString. Without an argument the text is empty and the tree
    // stays as it is.
    Parse(text);
    CScriptContext* context = CScriptContext::Current();
    ZV_CHECK(context != nullptr, kErrorScriptObject, "a document made outside script");
    CGlobalScriptObject* global = context->GetGlobalNative();
    ZV_CHECK(global != nullptr, kErrorScriptObject, "a document without its global object");
    CDOMObjectData* data = global->GetDOMObjectData();
    ZV_CHECK(data != nullptr, kErrorScriptObject, "a document outside a presentation");
    m_Services = data->services;
    m_PresentationId = data->presentationId;
    m_LoadPool = data->GetLoadPool();
}

void CXMLScriptObject::Mark(CScriptTracer& tracer)
{
    // The base call keeps the children alive; the three handlers are held by this class and must
    // be traced here.
    CXMLNodeScriptObject::Mark(tracer);
    tracer.Trace(m_OnLoadProgress);
    tracer.Trace(m_OnLoadComplete);
    tracer.Trace(m_OnLoadError);
}

CScriptTracedValue& CXMLScriptObject::Handler(int32_t tinyId)
{
    switch (tinyId) {
        case 21:
            return m_OnLoadProgress;
        case 22:
            return m_OnLoadComplete;
        // Stands for 23, but takes any other number too, so a further handler property needs its
        // own case.
        default:
            return m_OnLoadError;
    }
}

void CXMLScriptObject::GetHandler(int32_t tinyId, CScriptValueRef out)
{
    const CScriptTracedValue& handler = Handler(tinyId);
    // A handler that was never set is stored as undefined but reads as null in script.
    if (handler.IsUndefined())
        out.SetNull();
    else
        handler.Get(out);
}

// Null and undefined never arrive here, so a handler once set can only be
// replaced.
void CXMLScriptObject::SetHandler(CScriptValueRef function, int32_t tinyId)
{
    if (!function.IsFunction())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    Handler(tinyId).Set(function);
}

void CXMLScriptObject::CallHandler(const CScriptTracedValue& handler, std::span<const int32_t> arguments)
{
    if (!handler.IsUndefined())
        CallFunctionValue(handler, arguments);
}

void CXMLScriptObject::ClearError()
{
    m_Error = false;
    m_ErrorString = CString();
}

void CXMLScriptObject::BuildFrom(CInputStream& stream, const char* encoding)
{
    // Lives for this one build only, so the listener need not be removed. This object is both the
    // document being filled and the one told of the outcome.
    CDOMTreeBuilder builder;
    builder.AddListener(this);
    builder.SetDocument(this);
    builder.Build(stream, encoding);
}

void CXMLScriptObject::Parse(const CString& text)
{
    ClearError();
    // Empty text calls no handler and leaves the present tree alone.
    if (text.IsEmpty())
        return;
    // A lone surrogate would be read with the unit after it as one character.
    CXmlParseError unpaired;
    if (!CheckSurrogatesPaired(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())), unpaired)) {
        OnDocumentError(CString::FromAnsi(unpaired.text.c_str()), unpaired.line);
        return;
    }
    // The characters as UTF-16: one byte per character would garble every
    // character past Latin-1, and expat judges a few name characters (U+00AA,
    // U+00B5, U+00BA) differently in UTF-8 than in the UTF-16 and Latin-1 a
    // load may read, so a tree loaded from those would not parse again.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text.GetText()[i];
        // Low byte first, as the encoding named below demands: U+20AC is stored as AC 20.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    CMemoryIOStream memory(static_cast<int32_t>(bytes.size()));
    COutputStream* output = memory.GetOutputStream();
    // Write may take fewer bytes than it is offered, so the rest is offered again until all are
    // in.
    for (size_t written = 0; written < bytes.size();)
        written +=
            static_cast<size_t>(output->Write(bytes.data() + written, static_cast<int32_t>(bytes.size() - written)));
    // The named encoding overrides the text's own declaration. A text that declares UTF-8 is thus
    // still read as the UTF-16 made above.
    BuildFrom(*memory.GetInputStream(), "UTF-16LE");
}

void CXMLScriptObject::Load(const CString& address)
{
    ClearError();
    // Happens before the address is judged, so a refused load leaves the document without children
    // too.
    RemoveAllNodes();
    const CString base = m_Services ? m_Services->GetBaseURL() : CString();
    // One combination, so one decoding: the base is the presentation's own
    // URL, already in the form its opening made (combining it with an empty
    // reference first would decode it once more).
    const CURL resolved = CURL::CreateRelative(CURL(base).GetURL(), address);
    const char* refusal = nullptr;
    std::optional<CAllowedAddress> allowed = OriginPolicy()->AllowDocumentRead(resolved, &refusal);
    if (!allowed) {
        LogMediaFailure(LOG_LOADER, u"CXMLScriptObject::Load", resolved.GetURL(),
                        CString::FromAnsi(refusal ? refusal : "refused"));
        OnLoadError(kErrorProtocol);
        return;
    }
    // Kept for the log entry in BuildLoaded, and copied before the address is moved away below.
    m_URL = allowed->url;
    if (m_Async) {
        Loader().Load(std::move(*allowed));
        m_LoadedBytes = 0;  // the last load's bytes went with its reader
        CountHeldBytes();
    } else
        LoadHere(std::move(*allowed));
}

void CXMLScriptObject::LoadHere(CAllowedAddress address)
{
    CDOMFileReader reader(std::move(address), GetLoadLimits());
    CHereLoadRelay relay(*this);
    reader.AddListener(&relay);
    reader.Load();
    // The relay is declared after the reader and so destroyed before it; the reader must not keep
    // a pointer to it.
    reader.RemoveListener(&relay);
    // After a failed read the relay has already passed the error on, and there is nothing to
    // build. The stream is used while its reader still exists.
    if (relay.IsComplete())
        BuildLoaded(*reader.GetStream());
}

void CXMLScriptObject::BuildLoaded(CInputStream& stream)
{
    // Loaded bytes carry their own declaration or byte-order mark, so no encoding is forced on
    // them, unlike in Parse.
    BuildFrom(stream, nullptr);
    // Set by OnDocumentError during the build, so the script's error handler has already run when
    // this is logged.
    if (m_Error)
        LogMediaFailure(LOG_LOADER, u"CXMLScriptObject::Load", m_URL,
                        CString::Formatted(u"not a well-formed XML document: %s", m_ErrorString));
}

std::shared_ptr<COriginPolicy> CXMLScriptObject::OriginPolicy() const
{
    std::shared_ptr<COriginPolicy> policy = m_Services ? m_Services->GetOriginPolicy() : nullptr;
    // No presentation: no folder of its own, the web only.
    return policy ? policy : COriginPolicy::ForSource(CString());
}

CDOMAsyncFileLoader& CXMLScriptObject::Loader()
{
    if (!m_Loader) {
        IEventPoster* poster = m_Services ? m_Services->GetLoadEventSink() : nullptr;
        // Made at the first background load and used again for later ones. It is given the limits
        // in force at that moment.
        m_Loader = std::make_unique<CDOMAsyncFileLoader>(poster, m_PresentationId, m_LoadPool, GetLoadLimits());
        m_Loader->AddListener(this);
    }
    return *m_Loader;
}

void CXMLScriptObject::Post(const CString& address)
{
    ClearError();
    // The address is taken as it stands; only Load combines it with the presentation's base.
    std::optional<CAllowedAddress> allowed = OriginPolicy()->AllowPost(CURL(address));
    if (!allowed) {
        OnLoadError(kErrorProtocol);
        return;
    }
    // Sends the tree as ToString writes it. A failure here only sets the error fields, while a
    // refused address above also calls the onLoadError handler.
    if (!HTTPPostXML(allowed->url, ToString(), true, allowed->keepWithinOrigin)) {
        m_Error = true;
        m_ErrorString = CString(u"XML Post Error");
    }
}

void CXMLScriptObject::OnLoadProgress(int32_t bytesRead)
{
    const int32_t arguments[] = {bytesRead};
    CallHandler(m_OnLoadProgress, arguments);
}

void CXMLScriptObject::OnLoadComplete()
{
    // The finished background load's bytes, built once; the loader keeps
    // them until the next load.
    if (CInputStream* stream = m_Loader ? m_Loader->TakeLoadedStream() : nullptr) {
        BuildLoaded(*stream);
        // The stream's position after the build tells how many bytes to count. A negative position
        // is raised to zero first, as it would turn into a huge size_t.
        m_LoadedBytes = static_cast<size_t>(std::max(stream->Tell(), 0));
        CountHeldBytes();
    }
}

void CXMLScriptObject::OnLoadError(int32_t code)
{
    // The error fields are filled before the handler is called, so the script can read them inside
    // it.
    m_Error = true;
    m_ErrorString = CString::Formatted(u"XML Load Error: %ld", code);
    CallHandler(m_OnLoadError);
}

void CXMLScriptObject::OnDocumentComplete()
{
    // Called once the tree is built, not when the bytes have arrived, so the handler finds the
    // finished tree.
    CallHandler(m_OnLoadComplete);
}

void CXMLScriptObject::OnDocumentError(const CString& message, int32_t line)
{
    m_Error = true;
    m_ErrorString = CString::Formatted(u"%s (%ld)", message, line);
    CallHandler(m_OnLoadError);
}

bool CXMLScriptObject::LoadNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString address = Text(args, 0);
    if (CXMLScriptObject* self = SelfOf(args))
        self->Load(address);
    return true;
}

bool CXMLScriptObject::PostNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString address = Text(args, 0);
    if (CXMLScriptObject* self = SelfOf(args))
        self->Post(address);
    return true;
}

bool CXMLScriptObject::ParseNative(CScriptCallArgs& args)
{
    RequireCount(args, 1);
    const CString text = Text(args, 0);
    if (CXMLScriptObject* self = SelfOf(args))
        self->Parse(text);
    // Tells only that the call went through. Whether the text could be parsed shows in error and
    // errorString.
    return true;
}
