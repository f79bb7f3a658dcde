// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

namespace brelk {

// What the main window runs: one command at a time, Idle between them. A command starts only
// from Idle and the window is Idle again once it has returned, however it ended ("Отмена" resets
// the controls at once, but the command runs until it has unwound).
enum class Activity { Idle, Searching, Sorting, Undoing };

class WindowActivity {
public:
    // `changed` is called after every change.
    explicit WindowActivity(std::function<void()> changed) : changed_(std::move(changed)) {}

    Activity now() const { return now_; }

    // The window runs `activity` from the scope's start to its end; refused (active() false)
    // unless the window was Idle.
    class Scope {
    public:
        Scope(WindowActivity& state, Activity activity)
            : state_(state), active_(state.now_ == Activity::Idle) {
            if (active_) {
                state_.set(activity);
            }
        }
        ~Scope() {
            if (active_) {
                state_.set(Activity::Idle);
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool active() const { return active_; }

    private:
        WindowActivity& state_;
        bool active_;
    };

private:
    void set(Activity activity) {
        now_ = activity;
        changed_();
    }

    Activity now_ = Activity::Idle;
    std::function<void()> changed_;
};

} // namespace brelk
