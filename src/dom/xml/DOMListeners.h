// What the XML loading machinery tells its users: a file loader reports the
// bytes read so far, completion or an error code; a tree builder reports that
// the document is complete or the parser's error.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class IDOMFileLoaderListener {
public:
    virtual ~IDOMFileLoaderListener() = default;
    virtual void OnLoadProgress(int32_t bytesRead) = 0;
    virtual void OnLoadComplete() = 0;
    virtual void OnLoadError(int32_t code) = 0;
};

class IDOMDocumentListener {
public:
    virtual ~IDOMDocumentListener() = default;
    virtual void OnDocumentComplete() = 0;
    virtual void OnDocumentError(const CString& message, int32_t line) = 0;
};
