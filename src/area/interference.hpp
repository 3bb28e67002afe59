#pragma once
// What each system causes at the wells of every system: the change of its plan field at the
// other's extraction well (the intake) and return well, month by month, and each system's total
// intake change, the sum over all systems (its own recirculation included).
#include <cstddef>
#include <string>
#include <vector>

#include "area/area_table.hpp"

namespace area {

struct Interference {
    std::vector<std::string> names;  // the systems, in the order of the table as sorted by name
    std::vector<bool> has_extraction;
    std::size_t months = 0;
    // [(from * n + to) * months + m], K; NaN at an extraction well that `to` does not have.
    std::vector<double> at_extraction, at_return;

    std::size_t size() const { return names.size(); }
    std::size_t at(std::size_t from, std::size_t to, std::size_t m) const { return (from * size() + to) * months + m; }
    // The sum over every `from`: the change at `to`'s wells in month m.
    double total_extraction(std::size_t to, std::size_t m) const;
    double total_return(std::size_t to, std::size_t m) const;
};

Interference empty_interference(const std::vector<System>& systems, std::size_t months);

// interference.csv: from,to,month,change_at_extraction_K,change_at_return_K for each ordered
// pair (a system and itself included) and month, then a row from = all per system and month with
// the sums; an empty field at an extraction well that `to` does not have.
std::string interference_csv(const Interference& in);

}  // namespace area
