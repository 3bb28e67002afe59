#pragma once
// The words by which the log refuses a value of the parameter file that lies outside its bounds,
// made from the bounds of the value's row so that the check and its text cannot part.
#include <string>

#include "core/parameter_layout.hpp"

// The ISO-8859-1 text after the refused value: " muss positiv sein", " darf nicht negativ sein",
// " muss größer als 0 und höchstens 1 sein"; an angle carries its unit word first (" Grad muss ...").
std::string bound_fault(const parameter_layout::Row& r);
