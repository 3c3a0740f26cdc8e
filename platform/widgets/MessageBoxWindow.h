#pragma once

#include "MessageDialog.h"

// The real window behind MessageDialog: a modal QMessageBox with the request's
// caption, icon, text and buttons, centred on the primary screen.
class MessageBoxWindow {
public:
    // Shows the box and returns the modal result of the button chosen; Escape
    // and the close button choose the request's escape button.
    static int run(const DialogRequest& request);

    // Makes run() the box that MessageDialog shows when no test answers it.
    static void install();
};
