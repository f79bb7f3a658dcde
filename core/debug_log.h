// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Debug lines for a developer chasing a user's report, from rooms that may not link Qt. The
// front end sets the sink (platform/desktop/debug_categories.* routes each area to a Qt logging
// category, off unless QT_LOGGING_RULES turns it on); with no sink set every area is off. A line
// that is off costs a load and a call and formats nothing:
//
//     BRELK_DEBUG(Transfer) << "group committed: " << files << " files";
#include <chrono>
#include <ostream>
#include <sstream>
#include <string_view>

namespace brelk {

enum class DebugArea { Transfer, Search, Dates, Journal };

class DebugSink {
public:
    virtual ~DebugSink() = default;
    // Whether lines of `area` are wanted now; asked before each line is formatted.
    virtual bool enabled(DebugArea area) const = 0;
    // One line of `area`; may be called from any thread.
    virtual void write(DebugArea area, std::string_view line) = 0;
};

// Sets the process's sink (nullptr: none). The sink must outlive every thread that may write a
// line while it is set.
void setDebugSink(DebugSink* sink);

bool debugEnabled(DebugArea area);

// One line, written to the sink when it ends.
class DebugLine {
public:
    explicit DebugLine(DebugArea area) : area_(area) {}
    ~DebugLine();
    DebugLine(const DebugLine&) = delete;
    DebugLine& operator=(const DebugLine&) = delete;

    template <typename T> DebugLine& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

private:
    DebugArea area_;
    std::ostringstream text_;
};

// The time since `began`, written as "12 ms".
struct DebugSince {
    std::chrono::steady_clock::time_point began;
};

std::ostream& operator<<(std::ostream& out, DebugSince since);

} // namespace brelk

// The if/else form keeps the macro one statement, safe inside an unbraced if.
#define BRELK_DEBUG(area)                                                                          \
    if (!::brelk::debugEnabled(::brelk::DebugArea::area)) {                                        \
    } else                                                                                         \
        ::brelk::DebugLine(::brelk::DebugArea::area)
