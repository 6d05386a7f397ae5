/*
 * Sets up the streams and the writer for one save and runs the tree visitor over them; the path
 * form wraps the stream form in a replacing file stream.
 */
#include "zmfile/writer/MediaFileSave.h"

#include <memory>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/ReplacingFileOutputStream.h"
#include "zmfile/reader/MediaFileTags.h"
#include "zmfile/reader/TagRegistry.h"
#include "zmfile/writer/CFWriter.h"
#include "zmfile/writer/ZMWriter.h"

void WriteMediaFile(const CCFNode& root, CSeekableOutputStream& output, EMediaFileIds ids)
{
    CHeapDataOutputStream data;
    const CString magic(kMediaFileMagic);
    // The writer keeps plain pointers to output and data, so both have to outlive it.
    std::unique_ptr<ZMFileWriter> writer = ids == EMediaFileIds::kGuids
                                               ? std::make_unique<ZMWriter>(&output, &data, magic)
                                               : std::make_unique<ZMFileWriter>(&output, &data, magic);
    CFWriterVisitor(writer.get(), &CTagRegistry::Shared()).Visit(root);
}

void SaveMediaFile(const CCFNode& root, const CString& path, EMediaFileIds ids)
{
    CReplacingFileOutputStream output(path);
    WriteMediaFile(root, output, ids);
    // An exception from the writing skips this call, so an incomplete file does not get as far as
    // Close.
    output.Close();
}
