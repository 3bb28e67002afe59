#pragma once
// The report's section on what a run computed with, from the parameter file read back by
// permit/run_inputs.
#include <string>

#include "permit/run_inputs.hpp"
#include "texts/language.hpp"

namespace report {

// The report's section on the inputs: program version, date, site values and their source,
// and the monthly series. Plain ASCII HTML in the page's language.
std::string run_inputs_section(const permit::RunInputs& inputs, texts::Language lang = texts::Language::en);

}  // namespace report
