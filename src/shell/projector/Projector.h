// A projector: a copy of the player executable with one presentation and the
// program information appended, which plays that presentation by itself.
//
//   image (S bytes, its title slot replaced) | S | presentation (P) | P |
//   Name | N1 | Description | N2 | Author | N3 | 0 | 2 | "ZVRO"
//
// All numbers are little-endian dwords, texts UTF-16 without terminators;
// everything is found from the end of the file backwards. One object does
// one job: read (and perhaps extract), or write.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/Stream.h"
#include "foundation/net/Connection.h"
#include "shell/projector/ProjectorBlock.h"
#include "shell/projector/ProjectorInfo.h"

class CProjector {
public:
    static constexpr int32_t kModeWrite = 1;
    static constexpr int32_t kModeRead = 2;

    // A reader.
    CProjector();
    // A reader that extracts the presentation to the path.
    explicit CProjector(const CString& extractionPath);
    // A writer. With customTitle 1 the program's Name goes into the title
    // slot, else "PROJECTOR" does (and only that makes the copy a projector).
    CProjector(const CString& executablePath, const CString& outputPath, const CString& presentationPath,
               const CProjectorInfo& info, int32_t customTitle);
    virtual ~CProjector() = default;
    CProjector(const CProjector&) = delete;
    CProjector& operator=(const CProjector&) = delete;

    // Reads trailer, presentation and image from the end of the stream. False
    // when there is no trailer or it is of a later version; a trailer whose
    // counts or sizes reach before the start of the stream, or leave bytes
    // before the image, raises CIOException before anything is allocated for
    // them, as do the stream's own failures.
    bool ReadFromExecutable(CInputStream& stream);
    // A memory connection holding a copy of the presentation (read mode); null
    // in write mode.
    std::unique_ptr<CMemoryConnection> CreatePresentationConnection() const;
    CProjectorInfo GetInfo() const { return m_Info; }
    // Writes the presentation as last read to the extraction path; false in
    // write mode or when the file cannot be written.
    bool ExtractPresentation();

    // Reads both source files whole; true when both hold at least one byte.
    bool LoadSources();
    // Writes the projector: the image with its title slot replaced, the
    // presentation and the trailer.
    void Write(COutputStream& output);

    // Where the writer's caller puts the projector.
    const CString& GetOutputPath() const { return m_OutputPath; }
    const CProjectorBlock& GetExecutable() const { return m_Executable; }
    const CProjectorBlock& GetPresentation() const { return m_Presentation; }
    // Overwrites the marker in the image's title section (at most twice)
    // with the title's slot; the number of places replaced.
    int32_t ReplaceMarker(const CString& title);

private:
    CProjectorBlock m_Executable;
    CProjectorBlock m_Presentation;
    CProjectorInfo m_Info;
    CString m_ExtractionPath;
    CString m_OutputPath;
    int32_t m_Mode = kModeRead;
    int32_t m_CustomTitle = 0;
    uint32_t m_ExecutableSize = 0;
    uint32_t m_PresentationSize = 0;
};
