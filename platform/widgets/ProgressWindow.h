#pragma once

#include "ProgressReport.h"

#include <memory>

class QProgressDialog;

// The real progress window: an application-modal QProgressDialog with the
// report's title and a cancel button, its bar counting thousandths.
class ProgressWindow : public ProgressReport {
public:
    ProgressWindow(const QString& title, const QString& cancelCaption);
    ~ProgressWindow() override;

    void show(const QString& label, int permille) override;
    bool cancelled() const override;

    // Makes this window the one every long operation shows.
    static void install();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};
