/*
 * Wrappers over MessageDialog::messageDlg; only AskOkCancel reads its result, and any close other
 * than mrOk counts as cancel.
 */
#include "tovu_Dialogs.h"

void ShowInformation(const QString& Msg, TMsgDlgType) {
    MessageDialog::messageDlg(Msg, mtInformation, mbOK);
}

bool ShowTypedMessage(const QString& Msg, TMsgDlgType DlgType) {
    MessageDialog::messageDlg(Msg, DlgType, mbOK);
    return true;
}

bool AskOkCancel(const QString& Msg, TMsgDlgType DlgType) {
    return MessageDialog::messageDlg(Msg, DlgType, mbOK | mbCancel, mbOK) == mrOk;
}
