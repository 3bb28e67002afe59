#pragma once
// The report as a PDF for the authority: the page printed on A4 by headless Chromium, started as
// a child process with a fixed argument vector (never through a shell), in a private temporary
// folder of its own; the PDF's bytes come back to the caller, which writes them through the
// atomic write with the rest of the report.
#include <string>

namespace report {

// The page as it goes to the printer: page numbers at the foot of every A4 page ("Page n of m",
// or "Seite n von m" for a page whose html element says lang="de"; CSS @page margin boxes), the header row of every table in a thead so that a table continued on the next
// page repeats it, and small tables kept whole. The page itself stays as it is.
std::string print_copy(const std::string& html);

// The renderer: the first of chromium and chromium-browser on PATH; empty when there is none.
std::string find_renderer();

// Prints the page's print copy to PDF with `renderer`. False with `error` when the renderer fails,
// does not finish within its time, or leaves no PDF; its last words are then part of `error`.
bool print_pdf(const std::string& renderer, const std::string& html, std::string& pdf, std::string& error);

}  // namespace report
