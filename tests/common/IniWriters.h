#pragma once

// Other programs at work on one INI file at the same moment as the test: each
// a process of its own (the ini_writer helper), started together once
// start() is called, so that their writes interleave with each other's and
// with the test's own.
#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class IniWriters {
public:
    IniWriters() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            start_ = fds[1];
            gate_ = fds[0];
        }
    }
    ~IniWriters() {
        release();
        for (const Child& child : children_) {
            if (child.pid > 0) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
            }
            if (child.out >= 0)
                ::close(child.out);
        }
        if (gate_ >= 0)
            ::close(gate_);
    }
    IniWriters(const IniWriters&) = delete;
    IniWriters& operator=(const IniWriters&) = delete;

    // A writer of `count` keys prefix0..prefixN into `section`, as a sort log
    // is written (`log`) or as the settings are.
    void addWriter(const QString& path, const QString& section, const QString& prefix, int count,
                   bool log) {
        spawn({"write", path.toLocal8Bit(), section.toLocal8Bit(), prefix.toLocal8Bit(),
               QByteArray::number(count), log ? "log" : "settings"});
    }

    // A process that holds a lock on the file (`read` or write) until it is
    // killed; true once it holds it.
    bool addHolder(const QString& path, bool read) {
        spawn({"hold", path.toLocal8Bit(), read ? "read" : "write"});
        char held = 0;
        return ::read(children_.last().out, &held, 1) == 1 && held == 'h';
    }

    // Lets every writer begin.
    void release() {
        if (start_ >= 0) {
            ::close(start_);
            start_ = -1;
        }
    }

    // Waits for every writer to end; true when each ended with status 0.
    bool awaitWriters() {
        release();
        bool ok = true;
        for (Child& child : children_) {
            if (child.pid <= 0 || child.holder)
                continue;
            int status = 0;
            ok = ::waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0 && ok;
            child.pid = -1;
        }
        return ok;
    }

    // True while some writer has not ended.
    bool writing() {
        for (Child& child : children_) {
            if (child.pid <= 0 || child.holder)
                continue;
            int status = 0;
            if (::waitpid(child.pid, &status, WNOHANG) == 0)
                return true;
            finished_ok_ = finished_ok_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            child.pid = -1;
        }
        return false;
    }
    bool writersSucceeded() const { return finished_ok_; }

private:
    struct Child {
        pid_t pid = -1;
        int out = -1;
        bool holder = false;
    };

    void spawn(const QList<QByteArray>& arguments) {
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate_, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        QList<QByteArray> all{QByteArrayLiteral(INI_WRITER)};
        all += arguments;
        std::vector<char*> argv;
        for (QByteArray& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        Child child;
        child.holder = arguments.first() == "hold";
        const int spawned =
            ::posix_spawn(&child.pid, INI_WRITER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        child.out = out[0];
        ASSERT_EQ(spawned, 0) << "cannot start " << INI_WRITER;
        children_.append(child);
    }

    int start_ = -1;
    int gate_ = -1;
    bool finished_ok_ = true;
    QList<Child> children_;
};
