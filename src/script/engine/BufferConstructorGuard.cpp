/*
 * Wraps a buffer constructor in a proxy that forwards to its target, with a check run before a
 * construction goes through. Both handlers hand the same family pointer to their base class, and
 * that pointer is how a guard is recognised later.
 */
#include "script/engine/BufferConstructorGuard.h"

#include <js/Proxy.h>
#include <js/Wrapper.h>

namespace {

// Only the address counts, as an identity mark; the value is not read.
const char kGuardFamily = 0;

// Forwards everything to the constructor, but asks before constructing.
class CBufferConstructorGuard : public js::ForwardingProxyHandler {
public:
    constexpr CBufferConstructorGuard(bool buffer, BufferConstructionCheck check)
        : js::ForwardingProxyHandler(&kGuardFamily), m_Buffer(buffer), m_Check(check)
    {
    }

    bool construct(JSContext* cx, JS::HandleObject proxy, const JS::CallArgs& args) const override
    {
        JS::RootedObject constructor(cx, js::GetProxyTargetObject(proxy));
        // The check runs first: false stops here with its exception pending, and arguments it
        // replaced are what the forwarded call sees.
        return m_Check(cx, proxy, constructor, m_Buffer, args) &&
               js::ForwardingProxyHandler::construct(cx, proxy, args);
    }

private:
    bool m_Buffer;
    BufferConstructionCheck m_Check;
};

}  // namespace

JSObject* NewBufferConstructorGuard(JSContext* cx, JS::HandleValue constructor, bool buffer,
                                    BufferConstructionCheck check)
{
    // One handler per kind, alive as long as the process: there is one check.
    static const CBufferConstructorGuard* const buffers = new CBufferConstructorGuard(true, check);
    // Set up on the first call, so the check passed then serves later calls too.
    static const CBufferConstructorGuard* const typedArrays = new CBufferConstructorGuard(false, check);
    return js::NewProxyObject(cx, buffer ? buffers : typedArrays, constructor, nullptr,
                              js::ProxyOptions().setLazyProto(true));
}

bool IsBufferConstructorGuard(JSObject* object)
{
    // The proxy test must come first, since only a proxy has a handler to ask.
    return js::IsProxy(object) && js::GetProxyHandler(object)->family() == &kGuardFamily;
}
