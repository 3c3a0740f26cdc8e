#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class QAction;
class QFileDialog;

// A read-only, one-line folder field with a drop-down button at its right
// end that opens the desktop's folder dialog on the field's folder; the
// folder chosen with OK becomes the field's text. The button works although
// the text cannot be typed into; from the keyboard, Alt+Down and F4 press it,
// as they open a drop-down field's list. Other keys (Enter among them) are
// the line edit's, and go on to the window.
//
// The field's folder is its text. change is emitted only when the text
// changes (exact comparison, letter case counts). Files and folders dropped
// onto the field are taken by the field itself: the first item, or the
// folder holding it when it is a file, becomes its text.
class DirectoryEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dialogText READ dialogText WRITE setDialogText)
    Q_PROPERTY(QString initialDir READ initialDir WRITE setInitialDir)
public:
    // Answers the folder dialog in place of the user (tests): given the
    // dialog's title and starting folder, returns the folder chosen, or
    // nothing for Cancel.
    using DialogResponder =
        std::function<std::optional<QString>(const QString& title, const QString& startDir)>;

    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString directory() const { return text(); }

    // Sets the text; returns whether it changed (and so whether change ran).
    bool setDirectory(const QString& folder);

    // Title of the folder dialog.
    QString dialogText() const { return dialogText_; }
    void setDialogText(const QString& text) { dialogText_ = text; }

    // Where the dialog starts while the field is empty.
    QString initialDir() const { return initialDir_; }
    void setInitialDir(const QString& folder) { initialDir_ = folder; }

    // The drop-down button's action.
    QAction* buttonAction() const { return button_; }

    // What the button does: the folder dialog, and its choice as the text.
    void browse();

    // Sets `dialog` up as the folder dialog that the button opens: Qt's own
    // dialog rather than the desktop's, so that its texts are the program's
    // French ones whatever the desktop's language; its columns fit their
    // French headers.
    static void setUpFolderDialog(QFileDialog& dialog, const QString& title,
                                  const QString& startDir);

    // The field's text after a drop of `paths` (the first one counts).
    static QString folderForDrop(const QStringList& paths);

    // Installs the dialog responder (nullptr restores the real dialog);
    // returns the previous one.
    static DialogResponder setDialogResponder(DialogResponder responder);

Q_SIGNALS:
    void change();
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* button_ = nullptr;
    QString dialogText_;
    QString initialDir_;
};
