#include "standardstreams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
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

    // Caught rather than ignored: the write then fails with EPIPE all the
    // same, but a caught signal goes back to its default in every program
    // started from here, while an ignored one would stay ignored there.
    // Not every child goes through QProcess, which resets it: Qt starts
    // dbus-launch itself when there is no session bus, and that leaves a
    // bus daemon running after the tool.
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
