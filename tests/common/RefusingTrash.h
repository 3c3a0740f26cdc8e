#pragma once

// The private trash ($XDG_DATA_HOME/Trash) made to refuse every item for a
// reason of its own while this lives, then put back as it was:
// - FilesNotAFolder: its "files" folder is a plain file;
// - FilesNotWritable: its "files" folder may not be written. Permissions do
//   not stop root: run as root, the test acts as "nobody" through an
//   Unprivileged block given handOver(), and the folders above the trash are
//   opened to be passed through meanwhile.

#include "TreeFixture.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

class RefusingTrash {
public:
    enum class Way { FilesNotAFolder, FilesNotWritable };

    explicit RefusingTrash(Way way) : way_(way) {
        const QByteArray home = qgetenv("HOME");
        trash_ = qgetenv("XDG_DATA_HOME") + "/Trash";
        for (const QByteArray& folder : {home + "/.local", home + "/.local/share", trash_,
                                         trash_ + "/files", trash_ + "/info"})
            ::mkdir(folder.constData(), 0755);
        struct stat st {};
        ::stat(trash_.constData(), &st);
        owner_ = st.st_uid;
        group_ = st.st_gid;
        if (way_ == Way::FilesNotAFolder) {
            ::rename((trash_ + "/files").constData(), (trash_ + "/files.aside").constData());
            tree::writeFile(trash_ + "/files", "not a folder");
            return;
        }
        ::chmod((trash_ + "/files").constData(), 0555);
        for (const QByteArray& folder : {home, home + "/.local", home + "/.local/share"}) {
            struct stat was {};
            if (::stat(folder.constData(), &was) == 0) {
                opened_.append({folder, was.st_mode & 07777});
                ::chmod(folder.constData(), (was.st_mode & 07777) | 0111);
            }
        }
    }

    ~RefusingTrash() {
        if (way_ == Way::FilesNotAFolder) {
            ::unlink((trash_ + "/files").constData());
            ::rename((trash_ + "/files.aside").constData(), (trash_ + "/files").constData());
            return;
        }
        ::chmod((trash_ + "/files").constData(), 0755);
        for (const auto& [folder, mode] : opened_)
            ::chmod(folder.constData(), mode);
        giveBack(trash_);
    }
    RefusingTrash(const RefusingTrash&) = delete;
    RefusingTrash& operator=(const RefusingTrash&) = delete;

    // What an Unprivileged block hands over to act on the trash.
    QByteArray handOver() const { return trash_; }

private:
    void giveBack(const QByteArray& path) const {
        ::lchown(path.constData(), owner_, group_);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        for (const QByteArray& name : tree::names(path))
            giveBack(path + '/' + name);
    }

    Way way_;
    QByteArray trash_;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    QList<std::pair<QByteArray, mode_t>> opened_;
};
