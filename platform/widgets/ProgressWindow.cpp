/*
 * Wraps a QProgressDialog as a ProgressReport; install registers a factory so that each report
 * made afterwards is one of these windows.
 */
#include "ProgressWindow.h"

#include <QProgressDialog>

ProgressWindow::ProgressWindow(const QString& title, const QString& cancelCaption)
    : dialog_(std::make_unique<QProgressDialog>()) {
    dialog_->setWindowTitle(title);
    dialog_->setCancelButtonText(cancelCaption);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // With autoClose and autoReset off, the dialog shows at once and stays up at 1000; only its
    // destruction closes it.
    dialog_->setMinimumDuration(0);
    dialog_->setRange(0, 1000);
    dialog_->show();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::show(const QString& label, int permille) {
    dialog_->setLabelText(label);
    dialog_->setValue(permille);
}

bool ProgressWindow::cancelled() const {
    return dialog_->wasCanceled();
}

void ProgressWindow::install() {
    ProgressReport::setFactory([](const QString& title, const QString& cancelCaption) {
        return std::make_unique<ProgressWindow>(title, cancelCaption);
    });
}
