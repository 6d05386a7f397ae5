// Writing a whole canonical-form tree as a ".zm" media file, in either
// object-id form: the header, then the tree from its root.
#pragma once

#include "foundation/bytes/Stream.h"
#include "foundation/text/CString.h"
#include "zmfile/cf/CFNode.h"

enum class EMediaFileIds {
    kGuids,    // ids as their 16 bytes (parser kind 1)
    kNumbers,  // ids as numbers local to the file (parser kind 2)
};

// Writes into any stream that tells and seeks, from its current position;
// the stream is left open. Failures raise as the writers do, and the stream
// keeps what was written up to then.
void WriteMediaFile(const CCFNode& root, CSeekableOutputStream& output, EMediaFileIds ids);

// Writes the file at path. The file there is replaced only once the whole
// new file is written and synced; any failure leaves it as it was (and no new
// file behind) and raises.
void SaveMediaFile(const CCFNode& root, const CString& path, EMediaFileIds ids);
