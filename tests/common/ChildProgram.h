#pragma once

// Another program run to its end, as the tests' mounts need them (mkfs,
// mount, bindfs, fusermount): `arguments` are its path and its arguments.
// Its exit status, or -1 where it could not run or did not exit. With
// `quiet`, what it prints goes nowhere.

#include <QByteArray>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline int runChildProgram(const std::vector<QByteArray>& arguments, bool quiet = false) {
    if (arguments.empty() || arguments.front().isEmpty())
        return -1;
    std::vector<char*> argv;
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (quiet) {
            const int nowhere = ::open("/dev/null", O_WRONLY);
            ::dup2(nowhere, 1);
            ::dup2(nowhere, 2);
        }
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
