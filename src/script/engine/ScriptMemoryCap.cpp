#include "script/engine/ScriptMemoryCap.h"

#include <js/ArrayBuffer.h>
#include <js/ForOfIterator.h>
#include <js/GCAPI.h>
#include <js/Proxy.h>
#include <js/experimental/TypedData.h>
#include <js/friend/ErrorMessages.h>

#include <chrono>
#include <cmath>

#include "script/engine/BufferConstructorGuard.h"
#include "script/engine/ScriptRuntime.h"

namespace {

// The global's reserved slots past the native's (slot 0).
constexpr uint32_t kMemoryInfoSlot = 1;  // the engine's counters, read in the global's realm
constexpr uint32_t kCapSlot = 2;         // the cap in bytes; undefined: none
constexpr uint32_t kGuardSlot = 3;       // true once the buffer constructors are guarded
// Past the engine's own slots: what the cap knows of the zone's collections.
constexpr uint32_t kBaselineSlot = JSCLASS_GLOBAL_SLOT_COUNT;          // bytes at the first look after one
constexpr uint32_t kBaselineOfSlot = JSCLASS_GLOBAL_SLOT_COUNT + 1;    // the thread's collection count then
constexpr uint32_t kCollectedAtSlot = JSCLASS_GLOBAL_SLOT_COUNT + 2;   // when the cap's last one ended (ms)
constexpr uint32_t kCollectedForSlot = JSCLASS_GLOBAL_SLOT_COUNT + 3;  // how long it took (ms)
static_assert(ScriptMemoryCap::kGlobalSlots == 4);

// A collection at the cap is worth its cost once this share of the cap has
// been allocated since the zone's last one; after one, the zone must be at
// least this share below the cap, or the script is refused.
constexpr double kShare = 1.0 / 8;
// Garbage dropped without allocating shows in no count: a collection for it
// comes at most once in this many times the length of the cap's last one.
constexpr double kPaceFactor = 10;

const char* const kBufferConstructors[] = {
    "ArrayBuffer", "Int8Array",   "Uint8Array",   "Uint8ClampedArray", "Int16Array",    "Uint16Array",
    "Int32Array",  "Uint32Array", "Float32Array", "Float64Array",      "BigInt64Array", "BigUint64Array",
};

// Larger than any length the engine takes: it raises its own range error.
constexpr double kLargestIndex = 9007199254740991.0;

bool IsBufferConstructorName(JSContext* cx, JS::HandleId id)
{
    if (!id.isString())
        return false;
    for (const char* name : kBufferConstructors) {
        bool equal = false;
        if (JS_StringEqualsAscii(cx, id.toString(), name, &equal) && equal)
            return true;
    }
    return false;
}

double ToLengthOrZero(double n)
{
    return std::isfinite(n) && n > 0 && n <= kLargestIndex ? std::floor(n) : 0;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SlotNumber(JSObject* global, uint32_t slot, double otherwise)
{
    const JS::Value& value = JS::GetReservedSlot(global, slot);
    return value.isNumber() ? value.toNumber() : otherwise;
}

// The zone's bytes at the first look after its last collection: the
// thread's collection count tells when another has ended since.
double Baseline(JSObject* global, double now)
{
    const double collections = CScriptRuntime::ForThisThread().GetCollectionStats().count;
    if (SlotNumber(global, kBaselineOfSlot, -1) == collections)
        return SlotNumber(global, kBaselineSlot, now);
    JS::SetReservedSlot(global, kBaselineSlot, JS::DoubleValue(now));
    JS::SetReservedSlot(global, kBaselineOfSlot, JS::DoubleValue(collections));
    return now;
}

// Over the cap a collection is tried when it may free enough to matter: a
// share of the cap allocated since the last, or, for what the script let go
// of without allocating, long enough after the cap's last that collections
// take a small part of the thread's time. A script pressing on at the cap
// is refused without one, instead of waiting for a whole collection of a
// full zone at each step.
bool WorthCollecting(JSObject* global, double now, double bytes, double limit)
{
    if (now + bytes - Baseline(global, now) >= limit * kShare)
        return true;
    const double at = SlotNumber(global, kCollectedAtSlot, -1);
    return at < 0 || NowMs() - at >= kPaceFactor * SlotNumber(global, kCollectedForSlot, 0);
}

bool HasCap(JSObject* global)
{
    return JS::GetReservedSlot(global, kCapSlot).isNumber();
}

// The constructor's own element size: a constant, fixed property.
double ElementBytes(JSContext* cx, JS::HandleObject constructor)
{
    JS::RootedValue size(cx);
    if (!JS_GetProperty(cx, constructor, "BYTES_PER_ELEMENT", &size) || !size.isNumber())
        return 8;  // the widest
    return size.toNumber();
}

// The values an object hands a typed-array constructor, taken once into an
// array of our own: iterated when it can be, else read as an array-like.
// What the constructor reads afterwards cannot differ from what was counted.
bool TakeValues(JSContext* cx, JS::HandleObject global, JS::HandleObject source, JS::MutableHandleObject values)
{
    JS::RootedValue sourceValue(cx, JS::ObjectValue(*source));
    JS::ForOfIterator iterator(cx);
    if (!iterator.init(sourceValue, JS::ForOfIterator::AllowNonIterable))
        return false;
    values.set(JS::NewArrayObject(cx, 0));
    if (!values)
        return false;
    JS::RootedValue item(cx);
    if (iterator.valueIsIterable()) {
        // The array grows in the zone's count; the iterator's own script is
        // checked as any other.
        for (uint32_t index = 0;; ++index) {
            bool done = false;
            if (!iterator.next(&item, &done))
                return false;
            if (done)
                return true;
            if (!JS_DefineElement(cx, values, index, item, JSPROP_ENUMERATE))
                return false;
        }
    }
    JS::RootedValue lengthValue(cx);
    double length = 0;
    if (!JS_GetProperty(cx, source, "length", &lengthValue) || !JS::ToNumber(cx, lengthValue, &length))
        return false;
    length = ToLengthOrZero(length);
    // No array holds more; the index below could not count that far.
    if (length > UINT32_MAX) {
        JS_ReportErrorNumberASCII(cx, js::GetErrorMessage, nullptr, JSMSG_BAD_ARRAY_LENGTH);
        return false;
    }
    // Each value takes a slot of the array first.
    if (!ScriptMemoryCap::Reserve(cx, global, length * sizeof(JS::Value)))
        return false;
    for (uint32_t index = 0; index < length; ++index) {
        if (!JS_GetElement(cx, source, index, &item) || !JS_DefineElement(cx, values, index, item, JSPROP_ENUMERATE))
            return false;
    }
    return true;
}

// The bytes a buffer or typed-array construction asks for; its first
// argument is replaced by what was counted, so that it is read once.
bool CountRequest(JSContext* cx, JS::HandleObject global, JS::HandleObject target, bool buffer,
                  const JS::CallArgs& args, double* bytes)
{
    *bytes = 0;
    if (args.length() == 0)
        return true;
    if (buffer || !args[0].isObject()) {
        double n = 0;
        if (!JS::ToNumber(cx, args[0], &n))
            return false;
        args[0].setNumber(n);
        *bytes = ToLengthOrZero(n) * (buffer ? 1 : ElementBytes(cx, target));
        return true;
    }
    JS::RootedObject source(cx, &args[0].toObject());
    if (JS::IsArrayBufferObject(source))
        return true;  // a view: nothing new
    const double each = ElementBytes(cx, target);
    if (JS_IsTypedArrayObject(source)) {
        *bytes = static_cast<double>(JS_GetTypedArrayLength(source)) * each;
        return true;
    }
    bool isArray = false;
    if (!js::IsProxy(source) && !JS::IsArrayObject(cx, source, &isArray))
        return false;
    if (isArray) {
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, source, &length))
            return false;
        *bytes = length * each;
        return true;
    }
    JS::RootedObject values(cx);
    if (!TakeValues(cx, global, source, &values))
        return false;
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, values, &length))
        return false;
    args[0].setObject(*values);
    *bytes = length * each;
    return true;
}

// The guard's question: the bytes asked for, against the cap of the
// guard's presentation.
bool AskTheCap(JSContext* cx, JS::HandleObject guard, JS::HandleObject constructor, bool buffer,
               const JS::CallArgs& args)
{
    JS::RootedObject global(cx, JS::GetNonCCWObjectGlobal(guard));
    double bytes = 0;
    return CountRequest(cx, global, constructor, buffer, args, &bytes) &&
           (bytes <= 0 || ScriptMemoryCap::Reserve(cx, global, bytes));
}

// Puts the guard in front of every buffer constructor at once, where scripts
// find them: on the global and as their prototypes' "constructor" (which the
// engine's species lookups follow). The marker goes first: resolving the
// others comes back through the resolve hook.
bool GuardBufferConstructors(JSContext* cx, JS::HandleObject global)
{
    JS::SetReservedSlot(global, kGuardSlot, JS::TrueValue());
    JS::RootedValue constructor(cx);
    JS::RootedValue prototype(cx);
    JS::RootedObject target(cx);
    JS::RootedObject prototypeObject(cx);
    JS::RootedValue guarded(cx);
    for (const char* name : kBufferConstructors) {
        if (!JS_GetProperty(cx, global, name, &constructor))
            return false;
        if (!constructor.isObject() || IsBufferConstructorGuard(&constructor.toObject()))
            continue;
        target = &constructor.toObject();
        JSObject* proxy = NewBufferConstructorGuard(cx, constructor, name == kBufferConstructors[0], &AskTheCap);
        if (!proxy)
            return false;
        guarded.setObject(*proxy);
        if (!JS_GetProperty(cx, target, "prototype", &prototype) || !prototype.isObject())
            return false;
        prototypeObject = &prototype.toObject();
        if (!JS_DefineProperty(cx, prototypeObject, "constructor", guarded, 0) ||
            !JS_DefineProperty(cx, global, name, guarded, 0))
            return false;
    }
    return true;
}

bool AnyBufferConstructorResolved(JSContext* cx, JS::HandleObject global)
{
    for (const char* name : kBufferConstructors) {
        bool found = false;
        if (JS_AlreadyHasOwnProperty(cx, global, name, &found) && found)
            return true;
    }
    return false;
}

}  // namespace

namespace ScriptMemoryCap {

bool SetCap(JSContext* cx, JS::HandleObject global, uint64_t bytes)
{
    JSAutoRealm realm(cx, global);
    if (bytes == 0) {
        JS::SetReservedSlot(global, kCapSlot, JS::UndefinedValue());
        return true;
    }
    if (!JS::GetReservedSlot(global, kMemoryInfoSlot).isObject()) {
        JSObject* info = js::gc::NewMemoryInfoObject(cx);
        if (!info) {
            JS_ClearPendingException(cx);
            return false;
        }
        JS::SetReservedSlot(global, kMemoryInfoSlot, JS::ObjectValue(*info));
    }
    JS::SetReservedSlot(global, kCapSlot, JS::DoubleValue(static_cast<double>(bytes)));
    // Constructors resolved before the cap came are guarded now.
    if (!JS::GetReservedSlot(global, kGuardSlot).isTrue() && AnyBufferConstructorResolved(cx, global) &&
        !GuardBufferConstructors(cx, global)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
}

double MeasureBytes(JSContext* cx, JS::HandleObject global)
{
    const JS::Value& slot = JS::GetReservedSlot(global, kMemoryInfoSlot);
    if (!slot.isObject())
        return 0;
    // The counters read the zone of the realm they are read in.
    JSAutoRealm realm(cx, global);
    JS::RootedObject info(cx, &slot.toObject());
    JS::RootedValue zone(cx);
    if (!JS_GetProperty(cx, info, "zone", &zone) || !zone.isObject())
        return 0;
    JS::RootedObject zoneInfo(cx, &zone.toObject());
    double total = 0;
    JS::RootedValue value(cx);
    for (const char* name : {"gcBytes", "mallocBytes"}) {
        if (JS_GetProperty(cx, zoneInfo, name, &value) && value.isNumber())
            total += value.toNumber();
    }
    return total;
}

bool Reserve(JSContext* cx, JS::HandleObject global, double bytes)
{
    const JS::Value& cap = JS::GetReservedSlot(global, kCapSlot);
    if (!cap.isNumber())
        return true;
    const double limit = cap.toNumber();
    double now = MeasureBytes(cx, global);
    if (now + bytes <= limit) {
        Baseline(global, now);
        return true;
    }
    // Garbage counts until it is collected.
    if (bytes <= limit && WorthCollecting(global, now, bytes, limit)) {
        const double start = NowMs();
        CScriptRuntime::ForThisThread().CollectZoneOf(global);
        const double end = NowMs();
        JS::SetReservedSlot(global, kCollectedAtSlot, JS::DoubleValue(end));
        JS::SetReservedSlot(global, kCollectedForSlot, JS::DoubleValue(end - start));
        now = MeasureBytes(cx, global);
        Baseline(global, now);
        // Within a share of the cap the script is at it: were it let on, it
        // would be back in a few steps, each costing a collection.
        if (now + bytes <= limit && now <= limit * (1 - kShare))
            return true;
    }
    JS_ReportOutOfMemory(cx);
    return false;
}

bool ResolveGlobal(JSContext* cx, JS::HandleObject global, JS::HandleId id, bool* resolved)
{
    if (!JS_ResolveStandardClass(cx, global, id, resolved))
        return false;
    if (*resolved && HasCap(global) && !JS::GetReservedSlot(global, kGuardSlot).isTrue() &&
        IsBufferConstructorName(cx, id))
        return GuardBufferConstructors(cx, global);
    return true;
}

}  // namespace ScriptMemoryCap
