// Why a media load failed, and the one log line that says so. Every loader
// of outside media (video, music, sound, image, XML document, a load into an
// asset) reports its failure once, where it gives up, through LogMediaFailure;
// the reason comes from what failed through the functions here, so the same
// cause reads the same whatever the kind of media. A cancel is no failure:
// loaders ask IsCancelledFailure before they log or tell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/text/CString.h"

// An open's or read's errno: "No such file or directory", "Is a directory".
CString MediaReasonOfError(int error);
// What the server answered: "HTTP status 404".
CString MediaReasonOfHttpStatus(int32_t status);
// Bytes in a form the loader does not read: "a format it does not read: WebM".
CString MediaReasonOfFormat(const CString& format);
// A file's first bytes that its reader did not take: "an empty file", "a
// format it does not read: text", or the format unnamed.
CString MediaReasonOfHead(const uint8_t* bytes, size_t count);
// More than the media memory left: the bytes asked for, those held and the total.
CString MediaReasonOfBound(int64_t needed, int64_t held, int64_t capacity);
// A load that has not read its media's header within the limit: "no media
// header within 15 s".
CString MediaReasonOfHeaderTime(int32_t limitMs);
// The failure being handled, without the boilerplate of its class; call only
// inside a catch block.
CString MediaReasonOfCurrentFailure();
// Whether what is being handled is a cancel, not a failure; call only inside
// a catch block. It is when it was raised as one (kCancelled: a transfer
// whose run ended, as a CIOException's reason or a CZVExceptionClass's
// detail), or when the calling thread's cancellation has been cancelled:
// whatever failed there belongs to a run that has ended. A cancelled load is
// neither logged as a failure nor told to anyone.
bool IsCancelledFailure();

// "<who> ( <source> ): <reason>", in the category given, as logged from the
// caller's own file and line.
void LogMediaFailure(uint32_t category, const char16_t* who, const CString& source, const CString& reason,
                     const char* file = __builtin_FILE(), int32_t line = __builtin_LINE());
