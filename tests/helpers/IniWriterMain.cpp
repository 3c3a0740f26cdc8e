// Another program at work on one INI file, for the tests that need a second
// process beside the test's own: started by the test, it waits until its
// standard input ends (so that several start at once), then
//   write PATH SECTION PREFIX COUNT RULE  writes COUNT keys PREFIX<i>=<i> into
//                                          SECTION, one write each, as the sort
//                                          logs are written (RULE "log") or as
//                                          the settings are (RULE "settings");
//   hold PATH read|write                   holds a lock of that kind on the file,
//                                          says "h" on standard output, and
//                                          waits to be killed; as root, a read
//                                          lock is held as the user "nobody".
// Exit status 0 when everything was done.
#include "IniProfile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void awaitStart() {
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

int write(char** argv) {
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString section = QString::fromLocal8Bit(argv[3]);
    const QString prefix = QString::fromLocal8Bit(argv[4]);
    const int count = std::atoi(argv[5]);
    const bool log = std::strcmp(argv[6], "log") == 0;
    awaitStart();
    for (int i = 0; i < count; ++i) {
        QString error;
        if (!IniProfile::writeString(path, section, prefix + QString::number(i), QString::number(i),
                                     &error, log ? IniDurability::Written : IniDurability::Flushed,
                                     log ? LinkRule::NotAtFileNorFolder : LinkRule::Follow)) {
            std::fprintf(stderr, "write %d failed: %s\n", i, qPrintable(error));
            return 1;
        }
    }
    return 0;
}

int hold(char** argv) {
    const bool reading = std::strcmp(argv[3], "read") == 0;
    if (reading && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    const int fd = ::open(argv[2], (reading ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0)
        return 4;
    struct flock lock {};
    lock.l_type = reading ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return 5;
    if (::write(STDOUT_FILENO, "h", 1) != 1)
        return 6;
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "write") == 0)
        return write(argv);
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv);
    std::fprintf(stderr, "usage: ini_writer write PATH SECTION PREFIX COUNT log|settings\n"
                         "       ini_writer hold PATH read|write\n");
    return 2;
}
