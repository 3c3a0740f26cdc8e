#pragma once

// A named pipe at a file's name, and a watchdog on it. Whoever opens such a
// pipe waits for its other end, forever were no one to come: once its
// patience has run out, the watchdog comes. It opens the writing end without
// waiting (which succeeds only while a reader waits or reads), then the
// reading end, takes whatever was written and closes both, again and again
// until it ends. A test that froze on the pipe then still ends, and cameIn()
// says that it froze.

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class PipeWatchdog {
public:
    PipeWatchdog(const QByteArray& path, std::chrono::milliseconds patience) : path_(path) {
        made_ = ::mkfifo(path.constData(), 0644) == 0;
        // A writer let go by the watchdog may write after it closed its end.
        previousHandler_ = std::signal(SIGPIPE, SIG_IGN);
        thread_ = std::thread([this, patience] { watch(patience); });
    }
    ~PipeWatchdog() {
        stop_ = true;
        thread_.join();
        std::signal(SIGPIPE, previousHandler_);
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool made() const { return made_; }
    // Someone was waiting on the pipe, or wrote into it, once the patience ran out.
    bool cameIn() const { return cameIn_; }

private:
    void watch(std::chrono::milliseconds patience) {
        using namespace std::chrono;
        const auto until = steady_clock::now() + patience;
        while (!stop_ && steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(10));
        while (!stop_) {
            const int writer = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                cameIn_ = true;
            const int reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            for (int round = 0; round < 5 && reader >= 0; ++round) {
                char buffer[4096];
                while (::read(reader, buffer, sizeof buffer) > 0)
                    cameIn_ = true;
                std::this_thread::sleep_for(milliseconds(10));
            }
            if (writer >= 0)
                ::close(writer);
            if (reader >= 0)
                ::close(reader);
        }
    }

    QByteArray path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cameIn_{false};
    void (*previousHandler_)(int) = nullptr;
    std::thread thread_;
};
