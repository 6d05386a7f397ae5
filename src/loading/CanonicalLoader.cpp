#include "loading/CanonicalLoader.h"

#include <utility>

#include "foundation/bytes/DataStream.h"
#include "foundation/errors/FailureText.h"
#include "foundation/errors/Log.h"
#include "zmfile/cf/CFNodeTree.h"
#include "zmfile/reader/CF223Converter.h"
#include "zmfile/reader/CFBuilder.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/reader/ZVFileParser.h"

namespace {

// Files of revision 4 were read as 5 from the start; older trees keep theirs.
constexpr uint32_t kRevisionReadAsNext = 4;

}  // namespace

bool CCanonicalLoader::Load(CInputStream* stream, CCFLoaderCallback* callback)
{
    // What is read, for the log; a stream of no file or address reads as nothing.
    const CString source = stream ? stream->GetPath() : CString();
    const CString reading = source.IsEmpty() ? CString() : CString(u" reading ") + source;
    try {
        Parse(stream, callback ? callback : this);
    } catch (const CZVExceptionClass& e) {
        m_LastError = e.GetCode();
        m_LastReason = e.GetReason();
        DiscardTree();
        // The system's exceptions carry their reason, not a message text.
        ZV_LOG(LOG_LOADER, u"TRANSM: Parse exception [ %S, 0x%08X ]%s", e.GetReason(), e.GetCode(), reading.GetText());
    } catch (const CIOException& e) {
        m_LastError = kErrorParseUnknown;
        m_LastReason = e.GetReason();
        DiscardTree();
        ZV_LOG(LOG_LOADER, u"TRANSM: Parse exception - Unknown (%s)%s", FailureTextOf(e).GetText(), reading.GetText());
    } catch (...) {
        // Stop requests and canonical-form faults alike.
        m_LastError = kErrorParseUnknown;
        DiscardTree();
        ZV_LOG(LOG_LOADER, u"TRANSM: Parse exception - Unknown (%s)%s", CurrentFailureText().GetText(),
               reading.GetText());
    }
    return m_LastError == 0;
}

void CCanonicalLoader::Parse(CInputStream* stream, CCFLoaderCallback* callback)
{
    ZV_CHECK(stream != nullptr, kErrorGeneric, "no stream to load");
    CHeapDataInputStream input(stream);
    ZVFileParser parser;
    parser.ReadHeader(input);
    CFBuilder builder(CTagRegistry::Shared(), callback);
    builder.SetComponentSink(m_Sink);
    parser.Parse(input, builder);

    m_Root = builder.TakeRoot();
    if (!m_Root)
        ZV_THROW(kErrorEmptyPointer, "the file made no root");
    uint32_t revision = parser.GetRevision();
    if (m_Root->GetType() == kCFNodeOlderRoot) {
        // The sink hears of presentation trees only; told all the same.
        if (m_Sink)
            m_Sink->OnTreeDiscarded();
        CF223Converter converter;
        std::unique_ptr<CCFNode> converted = converter.Convert(*m_Root);
        if (!converted)
            ZV_THROW(kErrorEmptyPointer, "the older tree converted to nothing");
        m_Root = std::move(converted);
    } else if (revision == kRevisionReadAsNext) {
        revision = kRevisionReadAsNext + 1;
    }
    m_Revision = revision;
    StampRevision(*m_Root, revision);
}

void CCanonicalLoader::DiscardTree()
{
    if (m_Sink && m_Root)
        m_Sink->OnTreeDiscarded();
    m_Root.reset();
}

void CCanonicalLoader::StampRevision(CCFNode& root, uint32_t revision)
{
    ::StampRevision(root, static_cast<int32_t>(revision));
}
