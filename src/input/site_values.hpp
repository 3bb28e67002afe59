#pragma once
// The six site values kf, j, H, A, alfa and lamb_A: by default the program's fixed values
// replace the parameter file's; with --site-values=input the file's own values are used.
#include <string>
#include <vector>

#include "core/gw.hpp"

// Physical lines of the parameter file on which the six values stand.
struct SiteValueLines {
    long lamb_A = 0, alfa = 0, H = 0, A = 0, kf = 0, j = 0;
};

// Puts the site values in force once the file has been read; alfa stays in degrees. Fixed
// values: each file value that differs from its fixed value gets a note on standard error.
// File values: each is checked (kf, j and H positive, A and lamb_A not negative, alfa between 0
// and 90 degrees); H is checked only for a fully penetrating well, since a partially penetrating
// one screens its filter length LFB instead. Returns 0, or 1 after a code-0 entry.
int apply_site_values(CheckedInputs& in, RunState& run, const RunOptions& opt, const SiteValueLines& lines);

// A site value whose file value the run does not use, and what it uses instead.
enum class ReplacedBy {
    fixed_value,    // the program's fixed value (--site-values=fixed)
    filter_length,  // H of a partially penetrating well: its filter length LFB
};
struct ReplacedSiteValue {
    const char* name = "";
    long line = 0;          // physical line of the parameter file
    double file_value = 0;  // as the file gives it
    double used = 0;        // what the run puts in its place
    ReplacedBy by = ReplacedBy::fixed_value;
};

// The site values that a run with these options would take from elsewhere than the file, in the
// order of the parameter table: with fixed values each that differs from its fixed value; in
// either mode H of a partially penetrating well when it differs from the filter length LFB.
// Reads the values as the file gave them (before apply_site_values puts them in force).
std::vector<ReplacedSiteValue> replaced_site_values(const CheckedInputs& in, const RunOptions& opt,
                                                    const SiteValueLines& lines);

// The value as a note shows it: decimal text that reads back as v, six digits or more.
std::string shortest_decimal(double v);
