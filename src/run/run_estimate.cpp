#include "run/run_estimate.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A run whose estimated length is below this many seconds is over before an estimate helps.
constexpr double kShowAbove = 10.0;
// Erases from the cursor to the end of the line (ANSI terminals).
constexpr char kEraseToEnd[] = "\033[K";

}  // namespace

std::string remaining_text(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char buf[48];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "%ld s", s);
    else if (s < 3600)
        std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
    return buf;
}

RunEstimate::RunEstimate(int years, bool terminal, bool after_stars)
    : years_(years), terminal_(terminal), after_stars_(after_stars) {}

std::string RunEstimate::after_year(int done, double elapsed) { return after_month(done, 1, 1, elapsed); }

std::string RunEstimate::after_month(int year, int month, int months, double elapsed) {
    if (!terminal_ || year < 1 || months < 1 || month < 1 || month > months) return {};
    // Years done, with the months of the year under way as its share.
    const double done = (year - 1) + static_cast<double>(month) / months;
    if (done >= years_) return {};
    const double per_year = elapsed / done;
    if (!shown_ && per_year * years_ <= kShowAbove) return {};
    shown_ = true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%syear %d of %d, about %s left", after_stars_ ? " " : "", year, years_,
                  remaining_text(per_year * (years_ - done)).c_str());
    const std::string text = buf;
    // The cursor goes back to where the text began: a star written there overwrites only its
    // first letter, and the next estimate the rest.
    return text + kEraseToEnd + std::string(text.size(), '\b');
}

std::string RunEstimate::clear() {
    if (!shown_) return {};
    shown_ = false;
    return kEraseToEnd;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

void write_estimate(const std::string& text) {
    if (text.empty()) return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}
