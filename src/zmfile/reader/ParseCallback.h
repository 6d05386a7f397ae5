// What the media-file body walker reports, record by record, to whoever
// builds something from the file (the canonical-form builder, tests, tools).
//
// The walker owns every argument it passes: a callback that wants to keep a
// value or record copies it, or takes it over (detaches or moves the value
// out of the holder, moves the record); the walker does not look at either
// again. An
// exception thrown from any operation ends the walk and leaves the parse
// unchanged, after OnAbort.
#pragma once

#include <cstdint>

#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFValueHolder.h"

class CDataInputStream;

class IParseCallback {
public:
    // current of total (always 30000); the first report of a walk is 0, and a
    // report comes only when the fraction read has changed. A stop request
    // raises here.
    virtual void Progress(int32_t current, int32_t total) = 0;
    virtual ~IParseCallback() = default;
    // count is the child count of the root; nested containers pass 0.
    virtual void BeginContainer(uint16_t tag, int32_t count) = 0;
    virtual void EndContainer(uint16_t tag) = 0;
    virtual void OnValue(uint16_t tag, CCFValueHolder& value) = 0;
    virtual void OnParamRecord(CCFParamRecord& record) = 0;
    // The stream is bounded to the payload and is the only way to it (the
    // walker reads ahead of the caller's own stream): the reader must consume
    // exactly length bytes from it, or the walk fails.
    virtual void OnBufferPayload(CDataInputStream& stream, int32_t length) = 0;
    virtual void OnFontPayload(CDataInputStream& stream, int32_t length) = 0;
    // After the walk: the parse returns what this returns.
    virtual int32_t OnComplete() = 0;
    // After any failure of the walk or of OnComplete, before the failure
    // leaves the parse.
    virtual void OnAbort() = 0;
};
