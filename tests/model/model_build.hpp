#pragma once
// Builds a hand-made record's counts, arrays and conduction coefficients, the part of the
// set-up that the later model steps start from.
#include <gtest/gtest.h>

#include "model/conduction_form.hpp"
#include "model/model_grid.hpp"
#include "model_fixture.hpp"

namespace modeltest {

inline void build_grid(ModelRecord& r) {
    r.gw.conduction = &conduction_form(r.gw.opt.conduction);
    ASSERT_TRUE(grid_counts(r.gw, r.gw).ok());
    ASSERT_TRUE(layer_counts(r.gw, r.gw).ok());
    ASSERT_TRUE(allocate_model(r.gw, r.gw, r.gw, 0.0).ok());
    fill_coefficients(r.gw, r.gw);
}

}  // namespace modeltest
