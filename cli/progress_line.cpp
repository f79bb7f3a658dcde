// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_line.h"

#include "platform/desktop/ui_text_translated.h"
#include "platform/posix/stop_signals.h"

#include <QLocale>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace brelk {

namespace {

// Keeps a one-line status on standard error, overwriting it in place. showPace() and showCount()
// build the text and pass it to draw(), which limits how often the terminal is written to; clear()
// wipes the line, and the destructor calls it too. draw() sets shown_ and clear() resets it, so a
// wipe is written only when a line is there.
constexpr std::chrono::milliseconds kRedrawInterval(100);

} // namespace

// The terminal is asked about once, here; without one nothing is drawn, so clear() writes nothing
// either.
ProgressLine::ProgressLine(std::string timeSeparator)
    : timeSeparator_(std::move(timeSeparator)), enabled_(isTerminal(STDERR_FILENO)) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::showPace(const SortPace& pace) {
    if (!enabled_) {
        return;
    }
    const std::optional<double> rate = megabytesPerSecond(pace);
    const std::optional<std::int64_t> left = secondsLeft(pace);
    const std::string done = std::to_string(pace.done);
    const std::string total = std::to_string(pace.total);
    // Until both the rate and the time left are known, the count stands alone.
    if (!rate || !left) {
        draw(uiText(BRELK_TR("brelk::Cli", "%1 из %2"), {done, total}));
        return;
    }
    draw(uiText(BRELK_TR("brelk::Cli", "%1 из %2, %3 МБ/с, осталось %4"),
                {done, total, QLocale().toString(*rate, 'f', 1).toStdString(),
                 clockText(*left, timeSeparator_)}));
}

void ProgressLine::showCount(int done, int total) {
    if (enabled_) {
        draw(uiText(BRELK_TR("brelk::Cli", "%1 из %2"),
                    {std::to_string(done), std::to_string(total)}));
    }
}

void ProgressLine::draw(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    // A text that comes too soon is dropped, not kept for later. After clear() the next one is
    // drawn at once.
    if (shown_ && now - lastDrawn_ < kRedrawInterval) {
        return;
    }
    lastDrawn_ = now;
    shown_ = true;
    // Back to the line's start, the text, the rest of the old line wiped.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}

void ProgressLine::clear() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace brelk
