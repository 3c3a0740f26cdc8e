#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// Where a process-wide seam keeps its stand-in. The code that calls the seam
// holds the stand-in while it runs, so one that puts another in its own place
// (or clears it) does not destroy itself mid-call, and a stateful stand-in
// keeps its state from call to call.
template <typename Fn> class SeamSlot {
public:
    // Puts `standIn` in place (an empty one: none) and returns the previous one.
    Fn set(Fn standIn) {
        std::shared_ptr<const Fn> previous =
            std::exchange(current_, standIn ? std::make_shared<const Fn>(std::move(standIn))
                                            : std::shared_ptr<const Fn>());
        return previous ? *previous : Fn();
    }
    // The stand-in in place, or null.
    std::shared_ptr<const Fn> get() const { return current_; }

private:
    std::shared_ptr<const Fn> current_;
};

// Puts a stand-in in place of a process-wide seam (a function that returns the
// one it replaces) for as long as the guard lives, and puts the previous one
// back however the scope ends, a failed test's early return included:
//
//     const SeamGuard kernel(&FileTransfer::setKernelCopy, refusing(EXDEV));
template <typename Seam> class SeamGuard {
public:
    SeamGuard(Seam (*set)(Seam), std::type_identity_t<Seam> standIn)
        : set_(set), previous_(set(std::move(standIn))) {}
    ~SeamGuard() { set_(std::move(previous_)); }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

private:
    Seam (*set_)(Seam);
    Seam previous_;
};
