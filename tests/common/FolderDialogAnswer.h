#pragma once

#include "DirectoryEdit.h"

#include <QStringList>

#include <optional>

// Answers the folder field's dialog in place of the user while it lives, with
// `answer` (nothing for Cancel), and records what the dialog was asked.
class FolderDialogAnswer {
public:
    explicit FolderDialogAnswer(std::optional<QString> answer) {
        previous_ = DirectoryEdit::setDialogResponder(
            [this, answer](const QString& title, const QString& startDir) {
                titles.append(title);
                startDirs.append(startDir);
                return answer;
            });
    }
    ~FolderDialogAnswer() { DirectoryEdit::setDialogResponder(std::move(previous_)); }
    FolderDialogAnswer(const FolderDialogAnswer&) = delete;
    FolderDialogAnswer& operator=(const FolderDialogAnswer&) = delete;

    QStringList titles;
    QStringList startDirs;

private:
    DirectoryEdit::DialogResponder previous_;
};
