/*
 * Keeps the final year's monthly values in flat, month-major blocks, filled through row pointers
 * and setters. Each of these calls allocate() first, which sizes the blocks from x and z, so both
 * must be set before. A month, layer or point index out of range throws std::out_of_range.
 */
#include "fields/fields_recorder.hpp"

#include <algorithm>
#include <stdexcept>

namespace {

// The extents start where the record's Lmax starts each year: below every result of a scan.
constexpr double kNoExtentYet = -10.0;

}  // namespace

FieldsRecorder::FieldsRecorder(int mon, const std::vector<double>& thresholds) : mon_(mon), thresholds_(thresholds) {
    // A coordinate runs one way without repeats.
    std::sort(thresholds_.begin(), thresholds_.end());
    // unique drops only adjacent repeats, hence the sort first: {2, 1, 2} becomes {1, 2}, and each
    // extent vector gets two entries.
    thresholds_.erase(std::unique(thresholds_.begin(), thresholds_.end()), thresholds_.end());
    extent.assign(thresholds_.size(), kNoExtentYet);
    extent_mean.assign(thresholds_.size(), kNoExtentYet);
}

// Sizes the blocks once, while offsets use the current sizes of x and z, so these must not change
// afterwards.
void FieldsRecorder::allocate() {
    if (allocated_) return;
    allocated_ = true;
    const std::size_t months = static_cast<std::size_t>(mon_);
    temperature_.assign(months * z.size() * x.size(), 0.0);
    undisturbed_.assign(months * z.size(), 0.0);
    outside_.assign(months * x.size(), 0);
    aquifer_mean_.assign(months * x.size(), 0.0);
    warm_.assign(months * x.size(), 0.0);
    cold_.assign(months * x.size(), 0.0);
}

std::size_t FieldsRecorder::month_row(int m) const {
    if (m < 1 || m > mon_) throw std::out_of_range("month outside the final year");
    return static_cast<std::size_t>(m - 1);
}

double* FieldsRecorder::section_row(int m, int k) {
    allocate();
    if (k < 0 || static_cast<std::size_t>(k) >= z.size()) throw std::out_of_range("layer outside the section");
    // With 3 layers and 5 points, month 2 and layer 1 start at (1 * 3 + 1) * 5 = 20.
    return temperature_.data() + (month_row(m) * z.size() + static_cast<std::size_t>(k)) * x.size();
}

double* FieldsRecorder::aquifer_mean_row(int m) {
    allocate();
    return aquifer_mean_.data() + month_row(m) * x.size();
}

double* FieldsRecorder::warm_half_width_row(int m) {
    allocate();
    return warm_.data() + month_row(m) * x.size();
}

double* FieldsRecorder::cold_half_width_row(int m) {
    allocate();
    return cold_.data() + month_row(m) * x.size();
}

void FieldsRecorder::set_undisturbed(int m, int k, double value) {
    allocate();
    if (k < 0 || static_cast<std::size_t>(k) >= z.size()) throw std::out_of_range("layer outside the section");
    undisturbed_[month_row(m) * z.size() + static_cast<std::size_t>(k)] = value;
}

// Points never marked keep the 0 from allocate(), meaning inside the model.
void FieldsRecorder::set_outside(int m, int i, bool outside) {
    allocate();
    if (i < 0 || static_cast<std::size_t>(i) >= x.size()) throw std::out_of_range("point outside the grid");
    outside_[month_row(m) * x.size() + static_cast<std::size_t>(i)] = outside ? 1 : 0;
}
