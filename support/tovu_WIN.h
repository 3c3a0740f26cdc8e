#pragma once

#include <QString>

// Sends the file or folder Path to the desktop's trash without asking, so the
// user can restore it. A failure is told in an error box naming Path and the
// reason; the item then stays where it was. Never deletes.
bool SendToRecycleBin(const QString& Path);
