/*
 * Holds the changes that systems cause at each other's wells in flat arrays ordered by causer,
 * receiver and month. empty_interference sizes them with zeros and marks the intakes that do not
 * exist with NaN. The totals add over the causers for one receiver, so that mark carries through
 * total_extraction and ends as an empty field in the CSV.
 */
#include "area/interference.hpp"

#include <cmath>
#include <limits>

#include "study/csv.hpp"

namespace area {

Interference empty_interference(const std::vector<System>& systems, std::size_t months) {
    Interference in;
    for (const System& s : systems) {
        in.names.push_back(s.name);
        in.has_extraction.push_back(s.has_extraction());
    }
    // The names and months must be set before the marking below, because at() computes its index
    // from both.
    in.months = months;
    const std::size_t n = systems.size() * systems.size() * months;
    in.at_extraction.assign(n, 0.0);
    in.at_return.assign(n, 0.0);
    // The mark depends on the receiver alone. With two systems, one month and no extraction well
    // at the second, entries 1 and 3 become NaN.
    for (std::size_t from = 0; from < systems.size(); ++from)
        for (std::size_t to = 0; to < systems.size(); ++to)
            if (!systems[to].has_extraction())
                for (std::size_t m = 0; m < months; ++m)
                    in.at_extraction[in.at(from, to, m)] = std::numeric_limits<double>::quiet_NaN();
    return in;
}

double Interference::total_extraction(std::size_t to, std::size_t m) const {
    double sum = 0.0;
    // A single NaN makes the sum NaN, so a missing well does not read as a change of 0.
    for (std::size_t from = 0; from < size(); ++from) sum += at_extraction[at(from, to, m)];
    return sum;
}

double Interference::total_return(std::size_t to, std::size_t m) const {
    double sum = 0.0;
    for (std::size_t from = 0; from < size(); ++from) sum += at_return[at(from, to, m)];
    return sum;
}

std::string interference_csv(const Interference& in) {
    const auto value = [](double v) { return std::isnan(v) ? std::string() : study::number_text(v); };
    std::string csv = study::csv_row({"from", "to", "month", "change_at_extraction_K", "change_at_return_K"});
    for (std::size_t from = 0; from < in.size(); ++from)
        for (std::size_t to = 0; to < in.size(); ++to)
            for (std::size_t m = 0; m < in.months; ++m)
                csv += study::csv_row({in.names[from], in.names[to], std::to_string(m + 1),
                                       value(in.at_extraction[in.at(from, to, m)]),
                                       value(in.at_return[in.at(from, to, m)])});
    // The sums follow after all the pairs: three systems over 12 months give 108 pair rows, then
    // 36 sum rows.
    for (std::size_t to = 0; to < in.size(); ++to)
        for (std::size_t m = 0; m < in.months; ++m)
            csv += study::csv_row({"all", in.names[to], std::to_string(m + 1), value(in.total_extraction(to, m)),
                                   value(in.total_return(to, m))});
    return csv;
}

}  // namespace area
