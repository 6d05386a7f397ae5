// Waiting on a descriptor that a second one can interrupt: a thread that
// serves a socket or a signal descriptor is told to end through the other.
#pragma once

// Waits until fd has an event or stop is readable; fd's events (poll's
// revents), or -1 once stop is readable or the wait fails. Interrupted
// waits go on.
int WaitForEventsUnlessStopped(int fd, int stop);
