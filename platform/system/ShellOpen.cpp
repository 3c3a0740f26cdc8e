/*
 * Opens a folder through an opener installed in one static slot, or through the desktop's URL
 * handler when no opener is set.
 */
#include "ShellOpen.h"

#include "FileSystem.h"

#include <QDesktopServices>

namespace {

ShellOpen::Opener& openerSlot() {
    static ShellOpen::Opener opener;
    return opener;
}

} // namespace

void ShellOpen::openFolder(const QString& folder, QWidget* owner) {
    if (openerSlot()) {
        openerSlot()(folder, owner);
        return;
    }
    QDesktopServices::openUrl(FileSystem::fileUrl(folder));
}

ShellOpen::Opener ShellOpen::setOpener(Opener opener) {
    // Moved out before the new opener is stored, so the caller gets the old one back.
    Opener previous = std::move(openerSlot());
    openerSlot() = std::move(opener);
    return previous;
}
