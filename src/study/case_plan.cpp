/*
 * Expands the varied values of a sweep into numbered cases and carries that list through a CSV
 * file and back. make_plan builds the list, plan_csv turns it into text, and read_plan rebuilds
 * the same structure from the study folder. The position of a value links it to its name
 * throughout, so names and each case's values must keep the same length and order.
 */
#include "study/case_plan.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/file_names.hpp"
#include "study/csv.hpp"
#include "study/files.hpp"

namespace study {

std::string case_name(std::size_t index, std::size_t total) {
    // The width follows the total, so names sort in case order: index 11 gives case_0012 of 250
    // but case_00012 of 12000. The min keeps the unsigned subtraction from wrapping when a number
    // is longer than the width.
    const std::size_t width = std::max<std::size_t>(4, std::to_string(total).size());
    const std::string number = std::to_string(index + 1);
    return "case_" + std::string(width - std::min(number.size(), width), '0') + number;
}

CasePlan make_plan(const std::vector<Variation>& vary) {
    CasePlan plan;
    // Starting from 1 means an empty vary gives one case without values; a variation without
    // values makes the total 0 and the plan has no cases.
    std::size_t total = 1;
    for (const Variation& v : vary) {
        plan.names.push_back(v.name);
        total *= v.values.size();
    }
    for (std::size_t n = 0; n < total; ++n) {
        Case c;
        c.name = case_name(n, total);
        // Mixed-radix digits of n, the last name the fastest.
        std::size_t rest = n;
        c.values.resize(vary.size());
        // With 2 and 3 values, n = 4 takes 4 % 3 = 1 for the second name, then 4 / 3 = 1 for the
        // first. The test precedes the decrement, so the unsigned k stops after 0.
        for (std::size_t k = vary.size(); k-- > 0;) {
            c.values[k] = vary[k].values[rest % vary[k].values.size()];
            rest /= vary[k].values.size();
        }
        plan.cases.push_back(std::move(c));
    }
    return plan;
}

std::vector<Setting> settings_of(const CasePlan& plan, const Case& c) {
    std::vector<Setting> s;
    for (std::size_t k = 0; k < plan.names.size(); ++k) s.push_back({plan.names[k], c.values[k]});
    return s;
}

std::string plan_csv(const CasePlan& plan) {
    std::vector<std::string> header{"case"};
    header.insert(header.end(), plan.names.begin(), plan.names.end());
    std::string text = csv_row(header);
    for (const Case& c : plan.cases) {
        std::vector<std::string> row{c.name};
        row.insert(row.end(), c.values.begin(), c.values.end());
        text += csv_row(row);
    }
    return text;
}

bool read_plan(const std::string& dir, CasePlan& plan, std::string& error) {
    // A refusal further down leaves the names and the rows accepted so far in the plan, so use it
    // only after true.
    plan = CasePlan{};
    const std::string path = (std::filesystem::path(dir) / file_names::kCasePlan).string();
    const auto rows = parse_csv(read_text(path));
    if (rows.empty() || rows[0].empty() || rows[0][0] != "case") {
        error = path + " is missing or is not a case list of varn-study";
        return false;
    }
    plan.names.assign(rows[0].begin() + 1, rows[0].end());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // A case name is a plain folder name, never a path that leads out of the study folder.
        if (r.size() != rows[0].size() || r[0].empty() || r[0].find('/') != std::string::npos || r[0] == "." ||
            r[0] == "..") {
            error = path + ", row " + std::to_string(i + 1) + ": not a case of this study";
            return false;
        }
        plan.cases.push_back({r[0], std::vector<std::string>(r.begin() + 1, r.end())});
    }
    return true;
}

}  // namespace study
