/*
 * Keeps counts of the cases of a run and turns them into a status line with a bar and an estimate
 * of the time left. started() and finished() change the counters and set changed_, while show()
 * does the writing, so a caller has to keep calling show() for the line to move. The clock runs
 * from construction, and close() comes last.
 */
#include "study/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace study {

namespace {

constexpr int kBarWidth = 30;           // characters between the brackets
constexpr double kRedrawSeconds = 0.5;  // a terminal's bar is redrawn at most this often

// Rounds to whole seconds before choosing the units, so 59.6 becomes "1m00s" and not "60s"; 3725
// gives "1h02m".
std::string duration(double s) {
    const long t = std::lround(s);
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%ldh%02ldm", t / 3600, t / 60 % 60);
    else if (t >= 60)
        std::snprintf(buf, sizeof buf, "%ldm%02lds", t / 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%lds", t);
    return buf;
}

}  // namespace

Progress::Progress(int total, std::FILE* out)
    : total_(total),
      out_(out),
      terminal_(::isatty(::fileno(out)) == 1),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

void Progress::started() {
    ++running_;
    changed_ = true;
}

void Progress::finished(bool failed) {
    --running_;
    ++done_;
    if (failed) ++failed_;
    changed_ = true;
}

std::string Progress::text(int total, int done, int running, int failed, double seconds_left) {
    // Integer division rounds the bar down: 3 of 8 fills 90 / 8 = 11 characters. A total of 0
    // would divide by zero and gets a full bar instead.
    const int filled = total > 0 ? std::clamp(done * kBarWidth / total, 0, kBarWidth) : kBarWidth;
    std::string s(static_cast<std::size_t>(kBarWidth + 3), '-');
    s.front() = '[';
    s.replace(1, static_cast<std::size_t>(filled), static_cast<std::size_t>(filled), '#');
    s[static_cast<std::size_t>(kBarWidth) + 1] = ']';
    s.back() = ' ';
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d/%d done, %d running, %d failed", done, total, running, failed);
    s += buf;
    if (done < total && seconds_left < 0.0) {
        s += ", time left unknown yet";
    } else if (done < total) {
        s += ", about ";
        s += duration(seconds_left);
        s += " left";
    }
    return s;
}

void Progress::show() {
    const auto now = std::chrono::steady_clock::now();
    const double since_draw = std::chrono::duration<double>(now - last_draw_).count();
    if (!changed_ && !(terminal_ && since_draw >= kRedrawSeconds)) return;
    // The time left at the pace so far: cases finished per second of the study.
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // With 4 of 10 cases done after 60 s this gives 15 * 6 = 90 s. Failed cases count as done; -1
    // tells text() that no pace is known.
    const double left = done_ > 0 ? elapsed / done_ * (total_ - done_) : -1.0;
    const std::string t = text(total_, done_, running_, failed_, left);
    if (terminal_)
        std::fprintf(out_, "\r%-100s", t.c_str());
    else if (done_ > printed_done_)
        std::fprintf(out_, "%s\n", t.c_str());
    printed_done_ = done_;
    std::fflush(out_);
    changed_ = false;
    last_draw_ = now;
}

void Progress::close() {
    if (total_ == 0) return;
    // Forces a last draw, so the final counts stand before the newline.
    changed_ = true;
    if (terminal_) {
        show();
        std::fputc('\n', out_);
    }
    std::fflush(out_);
}

}  // namespace study
