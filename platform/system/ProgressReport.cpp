/*
 * open asks the installed factory for a report and falls back to a silent one that shows nothing
 * and never cancels; setFactory swaps the factory and returns the old one so it can be restored.
 */
#include "ProgressReport.h"

namespace {

ProgressReport::Factory& factorySlot() {
    static ProgressReport::Factory factory;
    return factory;
}

class SilentReport : public ProgressReport {
public:
    void show(const QString&, int) override {}
    bool cancelled() const override { return false; }
};

} // namespace

std::unique_ptr<ProgressReport> ProgressReport::open(const QString& title,
                                                     const QString& cancelCaption) {
    if (factorySlot())
        return factorySlot()(title, cancelCaption);
    return std::make_unique<SilentReport>();
}

ProgressReport::Factory ProgressReport::setFactory(Factory factory) {
    Factory previous = std::move(factorySlot());
    factorySlot() = std::move(factory);
    return previous;
}
