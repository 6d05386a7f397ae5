// The script class "XML": a document that is itself the root element of its
// tree (an XMLNode), filled by parsing a text, loading an address (on the
// script thread, or in the background when async is set) or emptied; its
// text posted to an http(s) address; with an error flag and message for the
// last operation and three handlers the document calls with itself as this.
#pragma once

#include <memory>

#include "dom/xml/DOMAsyncFileLoader.h"
#include "dom/xml/DOMListeners.h"
#include "dom/xml/XMLNodeScriptObject.h"

class COriginPolicy;
class IPresentationScriptServices;

class CXMLScriptObject : public BaseScriptObjectImpl<CXMLScriptObject, CXMLNodeScriptObject>,
                         public IDOMFileLoaderListener,
                         public IDOMDocumentListener {
public:
    static constexpr const char* ClassName = "XML";
    static constexpr int32_t ClassId = 22;
    static constexpr bool Constructible = true;
    // The error code of an address the document may not reach.
    static constexpr int32_t kErrorProtocol = 8;

    CXMLScriptObject();
    ~CXMLScriptObject() override;

    static void BuildProperties(CScriptPropertyBuilder<CXMLScriptObject>& builder);
    static void BuildMethods(ScriptMethodList& methods);
    static CXMLScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;
    // Registers the class with XMLNode's prototype behind its own.
    static CBaseScriptObject* Register(CScriptContext* context, CGlobalScriptObject* global, CBaseScriptObject*);

    // The caps of every later load of the process.
    static void SetLoadLimits(const CDOMLoadLimits& limits);
    static CDOMLoadLimits GetLoadLimits();

    void OnScriptConstructed(CScriptCallArgs& args) override;
    void Mark(CScriptTracer& tracer) override;

    // The text is read as the characters it holds, whatever encoding its
    // declaration names.
    void Parse(const CString& text);
    // Fills the tree from a document's bytes, in the encoding it declares
    // (UTF-8 without a declaration or byte-order mark), as a load does.
    void ParseBytes(CInputStream& stream) { BuildFrom(stream, nullptr); }
    void Load(const CString& address);
    void Post(const CString& address);
    bool HasError() const { return m_Error; }
    const CString& GetErrorString() const { return m_ErrorString; }

    void OnLoadProgress(int32_t bytesRead) override;
    void OnLoadComplete() override;
    void OnLoadError(int32_t code) override;
    void OnDocumentComplete() override;
    void OnDocumentError(const CString& message, int32_t line) override;

protected:
    // A loader counts too: loads queued by the thousand must weigh what they hold.
    size_t ExtraHeldBytes() const override
    {
        return m_LoadedBytes + (m_Loader ? sizeof(CDOMAsyncFileLoader) + CDOMAsyncFileLoader::kReaderBytes : 0);
    }

private:
    void ClearError();
    void BuildFrom(CInputStream& stream, const char* encoding);
    // A loaded document's bytes: a document that does not build is logged.
    void BuildLoaded(CInputStream& stream);
    void LoadHere(CAllowedAddress address);
    // What the document's presentation may reach.
    std::shared_ptr<COriginPolicy> OriginPolicy() const;
    CDOMAsyncFileLoader& Loader();
    void CallHandler(const CScriptTracedValue& handler, std::span<const int32_t> arguments = {});

    bool GetAsync(int32_t) { return m_Async; }
    void SetAsync(bool async, int32_t) { m_Async = async; }
    bool GetError(int32_t) { return m_Error; }
    CString GetErrorStringProperty(int32_t) { return m_ErrorString; }
    CScriptTracedValue& Handler(int32_t tinyId);
    void GetHandler(int32_t tinyId, CScriptValueRef out);
    void SetHandler(CScriptValueRef function, int32_t tinyId);

    static bool LoadNative(CScriptCallArgs& args);
    static bool PostNative(CScriptCallArgs& args);
    static bool ParseNative(CScriptCallArgs& args);

    bool m_Async = false;
    bool m_Error = false;
    CString m_ErrorString;
    CScriptTracedValue m_OnLoadProgress;
    CScriptTracedValue m_OnLoadComplete;
    CScriptTracedValue m_OnLoadError;
    CString m_URL;
    IPresentationScriptServices* m_Services = nullptr;
    int32_t m_PresentationId = 0;
    std::shared_ptr<CWorkerPool> m_LoadPool;        // the presentation's
    std::unique_ptr<CDOMAsyncFileLoader> m_Loader;  // made by the first background load
    size_t m_LoadedBytes = 0;                       // what the loader keeps of its finished load
};
