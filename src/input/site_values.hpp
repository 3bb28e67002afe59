#pragma once
// The six site values kf, j, H, A, alfa and lamb_A: by default the program's fixed values
// replace the parameter file's; with --site-values=input the file's own values are used.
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
