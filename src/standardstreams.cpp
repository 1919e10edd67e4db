#include "standardstreams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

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
    // Children start with SIGPIPE back at its default: QProcess resets it.
    std::signal(SIGPIPE, SIG_IGN);
}
