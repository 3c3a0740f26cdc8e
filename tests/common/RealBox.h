#pragma once

#include "MessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs `routine`, which opens a real message box, and does `act` to that box
// as soon as it is the modal window. The recorder of the test entry is set
// aside meanwhile. A box that does not come up within a few seconds fails
// the test and is rejected, so that no test waits on it.
template <typename Routine>
auto onRealBox(const std::function<void(QMessageBox*)>& act, Routine routine) {
    auto previous = MessageDialog::setResponder(nullptr);
    QTimer poll;
    poll.setInterval(10);
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(top); shown && shown->isVisible())
                box = shown;
        }
        if (box && box == QApplication::activeModalWidget()) {
            poll.stop();
            act(box);
        } else if (++waited > 500) {
            poll.stop();
            ADD_FAILURE() << "the message box did not come up as the modal window";
            if (box)
                box->reject();
        }
    });
    poll.start();
    const auto result = routine();
    MessageDialog::setResponder(std::move(previous));
    return result;
}
