// A stand-in for a buffer constructor (ArrayBuffer or a typed array) that
// is the constructor in every way but one: before constructing, it asks
// (adapter-internal). Built without run-time type information, as the
// engine is: its handler derives from one of the engine's classes.
#pragma once

#include <js/CallArgs.h>
#include <js/RootingAPI.h>
#include <js/TypeDecls.h>

// Answers whether the construction may go on (false: an exception is
// pending); it may replace the arguments by what it counted.
using BufferConstructionCheck = bool (*)(JSContext* cx, JS::HandleObject guard, JS::HandleObject constructor,
                                         bool buffer, const JS::CallArgs& args);

// The stand-in for the constructor; buffer tells ArrayBuffer from the typed
// arrays. Null on failure.
JSObject* NewBufferConstructorGuard(JSContext* cx, JS::HandleValue constructor, bool buffer,
                                    BufferConstructionCheck check);
// Whether the object is such a stand-in.
bool IsBufferConstructorGuard(JSObject* object);
