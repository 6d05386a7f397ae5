/*
 * Answers an interpreter's questions from values fixed at construction, and reads a file by
 * passing its path to the derived class's SetSource. Out pointers are checked through AnswerInto,
 * which raises the class's own argument code on null.
 */
#include "loading/interpreters/MediaFileInterpreter.h"

#include "foundation/errors/ZVException.h"
#include "loading/interpreters/InterpreterAnswer.h"

namespace {
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);
}  // namespace

// The member object registers this instance with the list, so the entries stay filled for as long
// as the interpreter lives.
CMediaFileInterpreter::CMediaFileInterpreter(CSharedExtensionList& extensions, int32_t assetType,
                                             uint32_t argumentError)
    : m_Extensions(extensions), m_Member(extensions), m_AssetType(assetType), m_ArgumentError(argumentError)
{
}

int32_t CMediaFileInterpreter::SetOption(int32_t id, void* value)
{
    if (id == kOptionServices)
        m_Services = static_cast<CInterpreterServices*>(value);
    return 0;
}

int32_t CMediaFileInterpreter::CanRead(uint8_t* flag)
{
    return AnswerInto(flag, 1, m_ArgumentError);
}

int32_t CMediaFileInterpreter::CanWrite(uint8_t* flag)
{
    return AnswerInto(flag, 0, m_ArgumentError);
}

int32_t CMediaFileInterpreter::Interpret(CDataInputStream*, const char16_t*, const char16_t* localPath,
                                         CPropertyAccessorBase* target, void*)
{
    // Must come first, since the next check dereferences the target and builds a text from the
    // path.
    ZV_CHECK(localPath && target, m_ArgumentError, "a media file read without its path or component");
    ZV_CHECK(SetSource(*target, CString(localPath)), m_ArgumentError, "a media file read into another kind");
    return 0;
}

int32_t CMediaFileInterpreter::Write(CDataOutputStream*, const char16_t*, CPropertyAccessorBase*, void*)
{
    return kNotImplemented;
}

int32_t CMediaFileInterpreter::GetAssetType(int32_t* type)
{
    return AnswerInto(type, m_AssetType, m_ArgumentError);
}

int32_t CMediaFileInterpreter::GetExtensionCount(int32_t* count)
{
    return AnswerInto(count, m_Extensions.GetCount(), m_ArgumentError);
}

int32_t CMediaFileInterpreter::GetExtension(int32_t index, char16_t* buffer, int32_t capacity)
{
    ZV_CHECK(buffer, m_ArgumentError, "no place for the extension");
    // An index outside the list leaves the buffer as it was, and the answer is still 0.
    m_Extensions.CopyEntry(index, buffer, capacity);
    return 0;
}
