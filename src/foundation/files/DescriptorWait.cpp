/*
 * Polls both descriptors without a timeout and looks at stop first, so stop wins when both are
 * ready.
 */
#include "foundation/files/DescriptorWait.h"

#include <poll.h>

#include <cerrno>

int WaitForEventsUnlessStopped(int fd, int stop)
{
    for (;;) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (watched[1].revents != 0)
            return -1;
        return watched[0].revents;
    }
}
