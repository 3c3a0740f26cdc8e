#pragma once

#include "MessageDialog.h"

#include <QString>

// An information box with the one button "OK"; returns once it is closed.
// The box is always of the information type, whatever DlgType says.
void ShowInformation(const QString& Msg, TMsgDlgType DlgType);

// A box of type DlgType with the one button "OK". True once it is closed,
// however it was closed.
bool ShowTypedMessage(const QString& Msg, TMsgDlgType DlgType);

// A box of type DlgType with "OK" (the default) and "Annuler". True only
// when the user chose OK.
bool AskOkCancel(const QString& Msg, TMsgDlgType DlgType);
