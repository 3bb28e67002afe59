#pragma once
// The progress bar of a study on standard error: cases done, running and failed, and the time
// left. On a terminal one line is redrawn in place; otherwise a line is written per finished case.
#include <chrono>
#include <cstdio>
#include <string>

namespace study {

class Progress {
public:
    Progress(int total, std::FILE* out);
    void started();
    void finished(bool failed);
    // Redraws when something changed or, on a terminal, when the clock moved on.
    void show();
    // Ends the bar's line.
    void close();

    // The bar's text: "[#####-----] 3/8 done, 2 running, 1 failed, about 1m05s left".
    static std::string text(int total, int done, int running, int failed, double seconds_left);

private:
    int total_, done_ = 0, running_ = 0, failed_ = 0;
    std::FILE* out_;
    bool terminal_;
    bool changed_ = true;
    int printed_done_ = 0;  // cases finished at the last line written (not on a terminal)
    std::chrono::steady_clock::time_point start_, last_draw_;
};

}  // namespace study
