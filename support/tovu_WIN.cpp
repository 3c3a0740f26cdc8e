/*
 * Forwards to RecycleBin::sendToTrash and returns its result unchanged.
 */
#include "tovu_WIN.h"

#include "RecycleBin.h"

bool SendToRecycleBin(const QString& Path) {
    return RecycleBin::sendToTrash(Path);
}
