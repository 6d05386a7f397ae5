// Turns a live presentation, or a part of it, back into a canonical-form
// tree and writes that tree as a ".zm" media file: the reverse of the
// canonical loader and the asset activator.
//
// The whole tree is built before the first byte is written, so a failing
// conversion writes nothing. A stream that cannot seek (which the writer
// needs to patch lengths) receives the file in one piece once it is whole.
#pragma once

#include <memory>

class CCFNode;
class CLibrary;
class COutputStream;
class CPresentation;
struct CSaveRequest;

class CTransmogrifier {
public:
    CTransmogrifier(CLibrary* library, CPresentation* presentation) : m_Library(library), m_Presentation(presentation)
    {
    }
    virtual ~CTransmogrifier() = default;
    CTransmogrifier(const CTransmogrifier&) = delete;
    CTransmogrifier& operator=(const CTransmogrifier&) = delete;

    // Builds the tree and writes it; the stream is closed once the file is
    // complete. A root id naming no live asset raises the generic failure
    // before anything is written; conversion and writer failures pass through
    // and leave the stream open.
    void SavePresentation(COutputStream& output, const CSaveRequest& request);

    // The tree a save writes: settings (unless a part), the asset list, the
    // capture's buffer nodes, the font list last.
    std::unique_ptr<CCFNode> BuildTree(const CSaveRequest& request);

private:
    CLibrary* m_Library;
    CPresentation* m_Presentation;
};
