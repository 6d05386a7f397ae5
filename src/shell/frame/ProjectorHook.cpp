/*
 * Holds the process's one projector reader in a function static, empty until SetProjectorReader
 * replaces it.
 */
#include "shell/frame/ProjectorHook.h"

namespace {

ProjectorReader& Reader()
{
    static ProjectorReader reader;
    return reader;
}

}  // namespace

void SetProjectorReader(ProjectorReader reader)
{
    Reader() = std::move(reader);
}

const ProjectorReader& GetProjectorReader()
{
    return Reader();
}
