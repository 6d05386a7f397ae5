#include "shell/projector/RunningProjector.h"

#include <utility>

#include "foundation/errors/ZVException.h"
#include "shell/projector/AppendedPresentation.h"
#include "shell/view/PlayerContainer.h"

namespace {

class CAppendedProjectorPresentation : public IProjectorPresentation {
public:
    explicit CAppendedProjectorPresentation(CAppendedPresentation appended) : m_Appended(std::move(appended)) {}

    const CProjectorInfo& GetInfo() const override { return m_Appended.info; }

    bool Open(CPlayerContainer& container, const CString& sourceName, int32_t flags) override
    {
        // No appended data: the splash alone, as a plain player with no file.
        if (!m_Appended.connection)
            return container.OpenFile(CString(), flags);
        return container.OpenStream(m_Appended.connection->GetInputStream(), sourceName, flags);
    }

    // The load is synchronous: the presentation holds its own copy by now.
    void ReleaseConnection() override { m_Appended.connection.reset(); }

private:
    CAppendedPresentation m_Appended;
};

}  // namespace

CProjectorRead ReadRunningProjector()
{
    CProjectorRead read;
    try {
        CAppendedPresentation appended = ReadAppendedPresentation(GetRunningExecutablePath());
        if (appended.projector)
            read.presentation = std::make_unique<CAppendedProjectorPresentation>(std::move(appended));
    } catch (const CZevroException&) {
        read.failed = true;
    }
    return read;
}
