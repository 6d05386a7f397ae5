/*
 * Writes a node tree as a media file, either to a seekable output or to a path. SaveMediaFile adds
 * only the opening and closing of the file around WriteMediaFile.
 */
#include "zmfile/MediaFileSave.h"

#include <memory>

#include "foundation/DataStream.h"
#include "foundation/ReplacingFileOutputStream.h"
#include "zmfile/CFWriter.h"
#include "zmfile/MediaFileTags.h"
#include "zmfile/TagRegistry.h"
#include "zmfile/ZMWriter.h"

void WriteMediaFile(const CCFNode& root, CSeekableOutputStream& output, EMediaFileIds ids)
{
    CHeapDataOutputStream data;
    const CString magic(kMediaFileMagic);
    std::unique_ptr<ZMFileWriter> writer = ids == EMediaFileIds::kGuids
                                               ? std::make_unique<ZMWriter>(&output, &data, magic)
                                               : std::make_unique<ZMFileWriter>(&output, &data, magic);
    CTagRegistry tags;
    CFWriterVisitor(writer.get(), &tags).Visit(root);
}

void SaveMediaFile(const CCFNode& root, const CString& path, EMediaFileIds ids)
{
    CReplacingFileOutputStream output(path);
    WriteMediaFile(root, output, ids);
    // Reached only once the whole tree is written: an exception from WriteMediaFile skips this
    // call.
    output.Close();
}
