#pragma once

#include <QString>

#include <functional>
#include <memory>

// The window that tells how far a long operation has come and lets the user
// cancel it. The window layer supplies the real one (setFactory), and tests a
// recording one; without a factory nothing is shown and nothing is cancelled.
// The report closes when it is destroyed.
class ProgressReport {
public:
    using Factory = std::function<std::unique_ptr<ProgressReport>(const QString& title,
                                                                  const QString& cancelCaption)>;

    virtual ~ProgressReport() = default;

    // Shows `label` and the part done, in thousandths.
    virtual void show(const QString& label, int permille) = 0;
    // The user asked to cancel (seen once the event loop has turned).
    virtual bool cancelled() const = 0;

    static std::unique_ptr<ProgressReport> open(const QString& title, const QString& cancelCaption);

    // Returns the previous factory; nullptr shows nothing.
    static Factory setFactory(Factory factory);
};
