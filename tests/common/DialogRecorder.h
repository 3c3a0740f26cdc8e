#pragma once

#include "MessageDialog.h"

#include <QList>

#include <deque>
#include <functional>

// Answers and records every message box shown while it lives.
//
// Queue answers with answer(); a box with no queued answer gets its escape
// button's result (Cancel, or No in a Yes/No box, else its only button).
class DialogRecorder {
public:
    DialogRecorder() {
        previous_ = MessageDialog::setResponder([this](const DialogRequest& request) {
            shown.append(request);
            if (onShown)
                onShown(request);
            if (!answers_.empty()) {
                const int result = answers_.front();
                answers_.pop_front();
                return result;
            }
            if (request.escapeButton == QLatin1String("Annuler"))
                return int(mrCancel);
            if (request.escapeButton == QLatin1String("Fermer"))
                return int(mrClose);
            if (request.escapeButton == QLatin1String("Non"))
                return int(mrNo);
            return int(mrOk);
        });
    }
    ~DialogRecorder() { MessageDialog::setResponder(std::move(previous_)); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void answer(int result) { answers_.push_back(result); }

    QList<DialogRequest> shown;
    // Called with each box as it is shown, before it is answered.
    std::function<void(const DialogRequest&)> onShown;

private:
    std::deque<int> answers_;
    MessageDialog::Responder previous_;
};
