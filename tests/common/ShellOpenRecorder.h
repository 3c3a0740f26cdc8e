#pragma once

#include "ShellOpen.h"

#include <QStringList>

class QWidget;

// Records every folder the program asks the file manager to open while it lives.
class ShellOpenRecorder {
public:
    ShellOpenRecorder() {
        previous_ = ShellOpen::setOpener([this](const QString& folder, QWidget* owner) {
            opened << folder;
            owners << owner;
        });
    }
    ~ShellOpenRecorder() { ShellOpen::setOpener(std::move(previous_)); }
    ShellOpenRecorder(const ShellOpenRecorder&) = delete;
    ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

    QStringList opened;
    QList<QWidget*> owners;

private:
    ShellOpen::Opener previous_;
};
