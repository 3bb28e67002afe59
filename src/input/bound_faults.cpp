/*
 * Turns a row's bounds into the German end of a refusal, with a shorter wording for a zero lower
 * bound without an upper one.
 */
#include "input/bound_faults.hpp"

#include "core/text.hpp"

std::string bound_fault(const parameter_layout::Row& r) {
    const parameter_layout::Bounds& b = r.bounds;
    std::string s = r.unit == &parameter_layout::kDegree ? " Grad" : "";
    if (!b.bounded_above() && b.low == 0.0) return s + (b.low_open ? " muss positiv sein" : " darf nicht negativ sein");
    // The split literals keep the following letter out of the hex escape.
    append(s, " muss %s %g und %s %g sein",
           b.low_open ? "gr\xF6\xDF"
                        "er als"
                      : "mindestens",
           b.low,
           b.high_open ? "kleiner als"
                       : "h\xF6"
                         "chstens",
           b.high);
    return s;
}
