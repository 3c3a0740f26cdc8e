#pragma once

// Permission checks do not apply to root. A test that needs a folder to refuse
// writes runs the operation inside an Unprivileged block: as root, the folders
// it names are handed to the user "nobody", who becomes the effective user for
// the block's lifetime; as an ordinary user nothing changes. The block also
// gives "nobody" a private runtime folder of its own, in place of the test
// home that is root's, so that the passes it runs keep their lock records
// there rather than in a folder of the machine.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class Unprivileged {
public:
    static constexpr uid_t kNobody = 65534;

    explicit Unprivileged(const QList<QByteArray>& roots) {
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        for (const QByteArray& root : roots)
            handOver(root);
        runtime_ = std::make_unique<QTemporaryDir>();
        if (runtime_->isValid() &&
            ::chown(QFile::encodeName(runtime_->path()).constData(), kNobody, kNobody) == 0) {
            hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
            runtimeBefore_ = qgetenv("XDG_RUNTIME_DIR");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
        }
        ok_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        switched_ = ok_;
    }
    ~Unprivileged() { restore(); }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when the permissions could not be dropped (the test should skip).
    bool ok() const { return ok_; }

    void restore() {
        if (switched_) {
            ::seteuid(0);
            ::setegid(0);
            switched_ = false;
        }
        if (runtime_) {
            if (hadRuntime_)
                qputenv("XDG_RUNTIME_DIR", runtimeBefore_);
            else
                qunsetenv("XDG_RUNTIME_DIR");
            runtime_.reset();
        }
    }

private:
    static void handOver(const QByteArray& path) {
        ::lchown(path.constData(), kNobody, kNobody);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if (DIR* dir = ::opendir(path.constData())) {
            while (const dirent* e = ::readdir(dir)) {
                const QByteArray name(e->d_name);
                if (name != "." && name != "..")
                    handOver(path + '/' + name);
            }
            ::closedir(dir);
        }
    }

    bool ok_ = false;
    bool switched_ = false;
    std::unique_ptr<QTemporaryDir> runtime_;
    bool hadRuntime_ = false;
    QByteArray runtimeBefore_;
};
