// Projector mode as the frame sees it: a presentation appended to the
// running program, with the program's name, author and description. The
// reader of the appended data installs itself here; without it no frame is
// ever in projector mode.
#pragma once

#include <functional>
#include <memory>

#include "foundation/text/CString.h"
#include "shell/projector/ProjectorInfo.h"

class CPlayerContainer;

class IProjectorPresentation {
public:
    virtual ~IProjectorPresentation() = default;
    virtual const CProjectorInfo& GetInfo() const = 0;
    // Opens the appended presentation in the container under the source
    // name (the running program's path); whether it opened.
    virtual bool Open(CPlayerContainer& container, const CString& sourceName, int32_t flags) = 0;
    // The presentation has loaded: what was kept for reading it may go.
    virtual void ReleaseConnection() = 0;
};

// What the reader answers for the running program.
struct CProjectorRead {
    // The program could not be read: the frame says so and ends.
    bool failed = false;
    // Null when nothing is appended: the frame is an ordinary one.
    std::unique_ptr<IProjectorPresentation> presentation;
};
using ProjectorReader = std::function<CProjectorRead()>;

// Installed once by the process entry before the first frame starts.
void SetProjectorReader(ProjectorReader reader);
const ProjectorReader& GetProjectorReader();
