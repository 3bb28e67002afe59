#pragma once
// What varn-serve carries inside itself, put there at build time: the web page (one HTML file
// with its script and style) and the bundled example parameter file, the form's starting values.
#include <string>

namespace serve {

const std::string& page_html();
const std::string& example_input();

}  // namespace serve
