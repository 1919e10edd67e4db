#include "standardstreams.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
void onBrokenPipe(int) {}
} // namespace

void readyStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull != -1 && devNull != fd) {
            dup2(devNull, fd);
            close(devNull);
        }
    }

    // Caught, not ignored: either way a write to a pipe without reader just
    // fails with EPIPE, but only a caught signal goes back to its default in
    // the programs started from here. QProcess resets it in its own children,
    // but not every child is one of them: without a session bus Qt runs
    // dbus-launch itself, and the bus daemon left behind outlives the tool.
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
