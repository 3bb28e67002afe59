#pragma once
// The estimate of a long run's remaining time, for a person watching the terminal: after each
// simulated year the time the remaining years will take at the pace so far, written on
// standard error right after the row of progress stars and replaced by the next one. Nothing
// is written when standard error is not a terminal or the run will be over in about 10 s; the
// run's files and standard output are the same either way.
#include <string>

// "12 s", "3 min 05 s", "2 h 07 min": a duration in the largest units that matter.
std::string remaining_text(double seconds);

class RunEstimate {
public:
    // A run of `years` simulated years; `terminal` says whether the text is shown at all, and
    // `after_stars` that standard output shares the terminal, so that the text follows the row
    // of stars after a space (the next star overwrites only that space).
    RunEstimate(int years, bool terminal, bool after_stars);

    // The text to write after year `done` of the run, `elapsed` seconds after the transport
    // began: empty while nothing is to be shown. It ends with the cursor where it began.
    std::string after_year(int done, double elapsed);
    // The same after month `month` of `months` of year `year` (counted from 1), so that a run of
    // a long calendar (daily periods) shows its estimate before its first year ends; the text
    // names the year under way.
    std::string after_month(int year, int month, int months, double elapsed);
    // The text that clears the estimate at the end of the run (empty when none was shown).
    std::string clear();

private:
    int years_;
    bool terminal_;
    bool after_stars_;
    bool shown_ = false;
};

// True when the file descriptor is a terminal.
bool is_terminal(int fd);

// Writes text to standard error at once (unbuffered) and ignores a failed write: the estimate
// is a courtesy and never affects the run.
void write_estimate(const std::string& text);
