/*
 * Picks window-manager close requests out of the native X11 event stream and offers each to a
 * callback. The factory resolves two atoms once and gives them to the filter, which compares every
 * native event with them and lets through whatever does not match. The caller owns the returned
 * filter.
 */
#include "platform/window/QtBlockedCloseFilter.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace {

// The atom of the name, or none (0) when the server does not know it.
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name)
{
    // The 1 asks for an existing atom only, so a missing name is not created and comes back as
    // none.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb allocates the reply with malloc and leaves it to the caller to free.
    std::free(reply);
    return atom;
}

class CX11CloseFilter : public QAbstractNativeEventFilter {
public:
    CX11CloseFilter(xcb_atom_t protocols, xcb_atom_t deleteWindow, BlockedCloseTaker take)
        : m_Protocols(protocols), m_DeleteWindow(deleteWindow), m_Take(std::move(take))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != QByteArrayLiteral("xcb_generic_event_t") || message == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent: 0xA1 without it is 0x21 (33), a client
        // message.
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // WM_PROTOCOLS also carries other messages, such as pings; the first data word tells them
        // apart.
        if (client->format != 32 || client->type != m_Protocols || client->data.data32[0] != m_DeleteWindow)
            return false;
        return m_Take(client->window);
    }

private:
    xcb_atom_t m_Protocols;
    xcb_atom_t m_DeleteWindow;
    BlockedCloseTaker m_Take;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> MakeBlockedCloseFilter(QGuiApplication& application, BlockedCloseTaker take)
{
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t protocols = AtomOf(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = AtomOf(connection, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE)
        return nullptr;
    return std::make_unique<CX11CloseFilter>(protocols, deleteWindow, std::move(take));
}
