#pragma once

// Another program writing a file, in a child process of its own: the system
// treats it as it treats any other program, so that its open for writing is
// refused a lease's holder, or breaks that holder's lease and waits for it.
// The child makes only calls that are safe after a fork in a process with
// threads.

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

class OtherWriter {
public:
    // Opens `path` for appending, creating it, and keeps it open until
    // close(); each write() appends its bytes and returns once they are
    // written.
    explicit OtherWriter(const QByteArray& path) {
        start([path](int commands, int answers) {
            const int fd =
                ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                ::_exit(2);
            answer(answers, 'o');
            char size[8];
            while (readFully(commands, size, sizeof size)) {
                qint64 n = 0;
                memcpy(&n, size, sizeof n);
                char buffer[65536];
                while (n > 0) {
                    const qint64 part = n < qint64(sizeof buffer) ? n : qint64(sizeof buffer);
                    if (!readFully(commands, buffer, part) ||
                        ::write(fd, buffer, size_t(part)) != part)
                        ::_exit(3);
                    n -= part;
                }
                answer(answers, 'w');
            }
            ::close(fd);
            ::_exit(0);
        });
        EXPECT_EQ(awaitAnswer(), 'o') << "the writer could not open " << path.toStdString();
    }

    // Appends `bytes` to `path` once, as another program would: when this
    // process holds a lease on the file, the lease breaks now (an open for
    // writing that does not wait does that, and fails), and the child's own
    // open waits for it to be let go. `openMs` then tells how long it waited.
    static OtherWriter appendOnce(const QByteArray& path, const QByteArray& bytes) {
        OtherWriter writer;
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // Nothing held it.
            EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
            ::close(fd);
            writer.openMs_ = 0;
            return writer;
        }
        EXPECT_EQ(errno, EWOULDBLOCK) << path.toStdString();
        writer.once_ = true;
        writer.start([path, bytes](int, int answers) {
            struct timespec begin {};
            struct timespec end {};
            ::clock_gettime(CLOCK_MONOTONIC, &begin);
            const int out = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ::clock_gettime(CLOCK_MONOTONIC, &end);
            if (out < 0 || ::write(out, bytes.constData(), size_t(bytes.size())) != bytes.size())
                ::_exit(2);
            ::close(out);
            const qint64 ms =
                (end.tv_sec - begin.tv_sec) * 1000 + (end.tv_nsec - begin.tv_nsec) / 1000000;
            char size[8];
            memcpy(size, &ms, sizeof size);
            [[maybe_unused]] const ssize_t sent = ::write(answers, size, sizeof size);
            ::_exit(0);
        });
        writer.awaitWaitingOnALease();
        return writer;
    }

    // Another program that opens `path` (creating it), appends `bytes` and
    // closes it again, every `everyMs` milliseconds, as a logger or a capture
    // does, until close(); returns once its first write is done. Between two
    // writes the file is open nowhere, so a lease is granted at once.
    static OtherWriter appendingEvery(const QByteArray& path, const QByteArray& bytes,
                                      int everyMs) {
        OtherWriter writer;
        writer.start([path, bytes, everyMs](int commands, int answers) {
            bool first = true;
            for (;;) {
                const int fd =
                    ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                    ::_exit(2);
                ::close(fd);
                if (std::exchange(first, false))
                    answer(answers, 'w');
                // The test's close() ends the pause, and the writer with it.
                struct pollfd stop {};
                stop.fd = commands;
                stop.events = POLLIN;
                if (::poll(&stop, 1, everyMs) != 0)
                    ::_exit(0);
            }
        });
        EXPECT_EQ(writer.awaitAnswer(), 'w') << "the writer could not write " << path.toStdString();
        return writer;
    }

    // Another program saves `path` anew, as editors do: it writes `bytes` to a
    // new file beside it and renames that file over the name; with
    // `keepOld`, the old file is first renamed to `path` and "~". Returns
    // once that program has ended.
    static void saveAnew(const QByteArray& path, const QByteArray& bytes, bool keepOld = false) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const QByteArray fresh = path + ".saving";
            const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
                ::close(fd) != 0)
                ::_exit(2);
            if (keepOld && ::rename(path.constData(), (path + '~').constData()) != 0)
                ::_exit(3);
            ::_exit(::rename(fresh.constData(), path.constData()) == 0 ? 0 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saver status " << status;
    }

    // Which of `paths` another program's open for writing would wait for now
    // (someone holds a lease on them): it asks without waiting, which breaks
    // such a lease, as any writer's open does.
    static QList<QByteArray> wouldWait(const QList<QByteArray>& paths) {
        int answers[2];
        EXPECT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            ::close(answers[0]);
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const int fd =
                    ::open(paths[i].constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                const char waits = fd < 0 && errno == EWOULDBLOCK ? '1' : '0';
                if (fd >= 0)
                    ::close(fd);
                if (::write(answers[1], &waits, 1) != 1)
                    ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(answers[1]);
        QList<QByteArray> waiting;
        for (const QByteArray& path : paths) {
            char waits = '0';
            if (readFully(answers[0], &waits, 1) && waits == '1')
                waiting << path;
        }
        ::close(answers[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "opener status " << status;
        return waiting;
    }

    OtherWriter(OtherWriter&& other) noexcept
        : child_(std::exchange(other.child_, -1)), commands_(std::exchange(other.commands_, -1)),
          answers_(std::exchange(other.answers_, -1)), openMs_(other.openMs_), once_(other.once_) {}
    OtherWriter& operator=(OtherWriter&&) = delete;
    OtherWriter(const OtherWriter&) = delete;
    ~OtherWriter() { close(); }

    void write(const QByteArray& bytes) {
        const qint64 n = bytes.size();
        char size[8];
        memcpy(size, &n, sizeof size);
        ASSERT_EQ(::write(commands_, size, sizeof size), qint64(sizeof size));
        ASSERT_EQ(::write(commands_, bytes.constData(), size_t(n)), n);
        EXPECT_EQ(awaitAnswer(), 'w');
    }

    // Closes the file, and waits for the child to end; for appendOnce, until
    // its bytes are written.
    void close() {
        if (child_ < 0)
            return;
        ::close(commands_);
        if (once_) {
            char size[8];
            if (readFully(answers_, size, sizeof size))
                memcpy(&openMs_, size, sizeof size);
        }
        int status = 0;
        ::waitpid(child_, &status, 0);
        ::close(answers_);
        child_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    // How long appendOnce's open waited, in milliseconds, once closed.
    qint64 openMs() const { return openMs_; }

private:
    OtherWriter() = default;

    template <typename Body> void start(Body body) {
        int commands[2];
        int answers[2];
        ASSERT_EQ(::pipe2(commands, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        child_ = ::fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            body(commands[0], answers[1]);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }

    // Returns once the child's open waits on a lease, as the system's list of
    // locks shows it (a breaker of a lease, by its process), so that what the
    // test does next comes after that open, whatever the scheduler does.
    void awaitWaitingOnALease() const {
        const QByteArray breaker = " " + QByteArray::number(child_) + " ";
        for (int tries = 0; tries < 1000; ++tries) {
            const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
            QByteArray locks;
            char buffer[4096];
            ssize_t n = 0;
            while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                locks.append(buffer, n);
            if (fd >= 0)
                ::close(fd);
            for (const QByteArray& line : locks.split('\n')) {
                if (line.contains("-> LEASE") && line.contains(breaker))
                    return;
            }
            ::usleep(5000);
        }
        ADD_FAILURE() << "the writer never waited on the lease";
    }

    static bool readFully(int fd, char* data, qint64 size) {
        while (size > 0) {
            const ssize_t n = ::read(fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    static void answer(int fd, char c) { [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1); }

    char awaitAnswer() const {
        char c = 0;
        return readFully(answers_, &c, 1) ? c : 0;
    }

    pid_t child_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    qint64 openMs_ = -1;
    bool once_ = false;
};
