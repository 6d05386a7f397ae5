/*
 * Takes a projector file apart and puts one together from an executable, a presentation and a
 * trailer. For reading, ReadFromExecutable must succeed before the presentation is handed out as a
 * connection or extracted to a file. For writing, LoadSources fills both blocks, then Write stamps
 * the title into the loaded image and emits the parts in order.
 */
#include "shell/projector/Projector.h"

#include <algorithm>

#include "foundation/bytes/FileStream.h"
#include "shell/projector/ElfSection.h"
#include "shell/projector/ProjectorTitle.h"

CProjector::CProjector() = default;

CProjector::CProjector(const CString& extractionPath) : m_ExtractionPath(extractionPath)
{
    m_Presentation.SetPath(extractionPath);
}

CProjector::CProjector(const CString& executablePath, const CString& outputPath, const CString& presentationPath,
                       const CProjectorInfo& info, int32_t customTitle)
    : m_Info(info), m_OutputPath(outputPath), m_Mode(kModeWrite), m_CustomTitle(customTitle)
{
    m_Executable.SetPath(executablePath);
    m_Presentation.SetPath(presentationPath);
}

bool CProjector::ReadFromExecutable(CInputStream& stream)
{
    CBackwardReader reader(stream);
    // The trailer is last in the file, so it is read first; each later read starts where the
    // previous one stopped, which fixes the order of these calls.
    if (!m_Info.ReadTrailer(reader))
        return false;
    m_Presentation.ReadBackward(reader);
    // The image starts the file, so its size is every byte before it.
    m_Executable.ReadBackward(reader, true);
    m_PresentationSize = m_Presentation.GetSize();
    m_ExecutableSize = m_Executable.GetSize();
    return true;
}

std::unique_ptr<CMemoryConnection> CProjector::CreatePresentationConnection() const
{
    if (m_Mode != kModeRead)
        return nullptr;
    auto connection = std::make_unique<CMemoryConnection>();
    const std::vector<uint8_t>& bytes = m_Presentation.GetData();
    WriteAll(*connection->GetOutputStream(), bytes.data(), bytes.size());
    return connection;
}

bool CProjector::ExtractPresentation()
{
    if (m_Mode != kModeRead)
        return false;
    try {
        CFileOutputStream output(m_Presentation.GetPath(), false);
        const std::vector<uint8_t>& bytes = m_Presentation.GetData();
        WriteAll(output, bytes.data(), bytes.size());
        // Closing inside the try turns a CIOException raised at that point into false as well.
        output.Close();
        return true;
    } catch (const CIOException&) {
        return false;
    }
}

bool CProjector::LoadSources()
{
    m_Executable.LoadFile();
    m_Presentation.LoadFile();
    // An empty source counts as a failure, since a projector needs both parts.
    return m_Executable.GetSize() > 0 && m_Presentation.GetSize() > 0;
}

int32_t CProjector::ReplaceMarker(const CString& title)
{
    std::vector<uint8_t>& image = m_Executable.GetData();
    const auto section = FindElfSection(image.data(), image.size(), kTitleSectionName);
    if (!section)
        return 0;
    const std::string marker = TitleSlotBytes(MakeTitleMarker());
    const std::string replacement = TitleSlotBytes(MakeTitleSlot(title));
    // FindElfSection has checked this range against the image, so both iterators stay within it.
    auto at = image.begin() + static_cast<std::ptrdiff_t>(section->offset);
    const auto end = at + static_cast<std::ptrdiff_t>(section->size);
    int32_t replaced = 0;
    // Replaces at most two markers, and only within the title section, so the same bytes elsewhere
    // in the image are left alone.
    while (replaced < 2) {
        at = std::search(at, end, marker.begin(), marker.end(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
        if (at == end)
            break;
        // Overwrites in place, so the image keeps its length and its section offsets remain valid.
        std::copy(replacement.begin(), replacement.end(), at);
        at += kTitleSlotBytes;
        ++replaced;
    }
    return replaced;
}

void CProjector::Write(COutputStream& output)
{
    // The title must go in before the image is written. Only a customTitle of exactly 1 selects
    // the name from the information; any other value gives the standard title.
    ReplaceMarker(m_CustomTitle == 1 ? m_Info.name : CString(kProjectorTitle));
    m_Executable.Write(output);
    m_Presentation.Write(output);
    m_Info.WriteTrailer(output);
}
