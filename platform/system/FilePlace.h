#pragma once

#include "LinkRule.h"

#include <QByteArray>
#include <QString>

// A file's folder, held open, and the file's name in it, reached as a
// LinkRule allows: under Follow, the folder of the file every link at the
// path finally leads to; under the other rules, the folder the path names,
// never through a link at its own name under NotAtFileNorFolder. The folder
// is held by a descriptor that only names it (O_PATH), so a folder the user
// may write to but not list still takes the file.
class FilePlace {
public:
    FilePlace() = default;
    ~FilePlace();
    FilePlace(const FilePlace&) = delete;
    FilePlace& operator=(const FilePlace&) = delete;

    // 0, or the errno value; ELOOP when a link stands at the folder's own
    // name and the rule does not follow it.
    int open(const QString& path, LinkRule links);

    int folder() const { return folder_; }
    const QByteArray& name() const { return name_; }

private:
    int folder_ = -1;
    QByteArray name_;
};
