// Start-up, options and settings save of the main window.
#include "Unit1.h"

#include "AppControl.h"
#include "CommandLine.h"
#include "Exception.h"
#include "FileSystem.h"
#include "FolderRules.h"
#include "MessageDialog.h"
#include "PathText.h"
#include "SortLogs.h"
#include "tovu_DIR.h"
#include "tovu_Dialogs.h"
#include "tovu_ini.h"

#include <QAction>

namespace {

const QString Options = QStringLiteral("OPTIONS");

} // namespace

void TForm1::FormCreate(QObject*) {
    QString folder;
    const QString argument = CommandLine::paramStr(1);
    if (!argument.isEmpty()) {
        if (!IsFolder(argument)) {
            ShowTypedMessage(QStringLiteral("Le dossier passé en paramètre n'existe pas\r\n\r\n") +
                                 argument,
                             mtWarning);
            // The rest stays as designed, but the file list shows the field's
            // folder, as the folder lists already do: a sort acts on what is
            // shown.
            JvFileListBox1->setDirectory(JvDirectoryEdit1->directory());
            return;
        }
        INI_File = SettingsFileInFolder(argument);
        folder = argument;
    } else {
        folder = ReadIniString(Options, QStringLiteral("DOSSIER"), GetExeFolder(), QString());
        INI_File = GetDefaultIniPath();
    }
    // Every read of a refused settings file gives its default: the user is
    // told once why the stored folder, position and options are not used.
    if (const QString refusal = SettingsFileRefusal(INI_File); !refusal.isEmpty())
        ShowTypedMessage(QStringLiteral("Le fichier de réglages ne peut pas être lu\r\n\r\n") +
                             FileSystem::displayName(INI_File) + QStringLiteral("\r\n\r\n") +
                             refusal,
                         mtWarning);

    // The lists must follow the working folder even when the field already
    // shows its text, as it does when the folder is the design one.
    if (!JvDirectoryEdit1->setDirectory(IsFolder(folder) ? folder : GetExeFolder()))
        JvDirectoryEdit1Change(JvDirectoryEdit1);

    RestoreFormPosition(*this, INI_File);
    lbl_derange->setText(FlattenWarning(PathText::lastElement(JvDirectoryListBox2->directory())));
    INI_GET->trigger();
}

void TForm1::FormShow(QObject*) {
    PageControl_Range->setCurrentIndex(0);
    PageControl_Fichiers->setCurrentIndex(0);
}

void TForm1::FormClose(QObject*, TCloseAction& Action) {
    if (SortRunning) {
        Action = caNone;
        Flag_Stop = true;
        return;
    }
    INI_Save->trigger();
    // The flatten pumps events inside this close: the terminate request is
    // what makes its walk end at its next check.
    if (FlattenRunning)
        AppControl::terminate();
}

void TForm1::INI_GETExecute(QObject*) {
    chk_ABC->setChecked(ReadIniBool(Options, QStringLiteral("alpha"), false, INI_File));
    chk_A->setChecked(ReadIniBool(Options, QStringLiteral("A"), true, INI_File));
    chk_M->setChecked(ReadIniBool(Options, QStringLiteral("M"), false, INI_File));
    chk_D->setChecked(ReadIniBool(Options, QStringLiteral("D"), false, INI_File));
    chk_AutoClose->setChecked(
        ReadIniBool(Options, QStringLiteral("AUTOCLOSE"), chk_AutoClose->isChecked(), INI_File));
    chk_Dialogs->setChecked(
        ReadIniBool(Options, QStringLiteral("DIALOGS"), chk_Dialogs->isChecked(), INI_File));
    chk_MOUCHARD->setChecked(
        ReadIniBool(Options, QStringLiteral("MOUCHARD"), chk_MOUCHARD->isChecked(), INI_File));
}

void TForm1::INI_SaveExecute(QObject*) {
    try {
        SaveFormPosition(*this, INI_File);
        WriteIniString(Options, QStringLiteral("DOSSIER"), JvDirectoryEdit1->directory(), INI_File);
        WriteIniInteger(Options, QStringLiteral("PAGE"), PageControl_Range->currentIndex(),
                        INI_File);
        WriteIniBool(Options, QStringLiteral("alpha"), chk_ABC->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("A"), chk_A->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("M"), chk_M->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("D"), chk_D->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("MOUCHARD"), chk_MOUCHARD->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("AUTOCLOSE"), chk_AutoClose->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("DIALOGS"), chk_Dialogs->isChecked(), INI_File);
        WriteIniBool(Options, QStringLiteral("AUTO"), chk_AUTO->isChecked(), INI_File);

        const QString logFolder = LogFolderOf(JvDirectoryEdit1->directory());
        CreateDirNoLink(logFolder);
        TidyLog(logFolder + JournalLogName, false, LogLinks);
        TidyLog(logFolder + TraceLogName, true, LogLinks);
    } catch (const Exception& e) {
        MessageDialog::showMessage(QStringLiteral("ERREUR form1, ini save : 504 \r\n") +
                                   e.message());
    }
}
