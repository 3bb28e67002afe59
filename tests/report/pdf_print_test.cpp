// The report as a PDF: the print copy of the page, the worked example printed by headless
// Chromium and counted by poppler's pdfinfo, and --pdf without a renderer.
#include "report/pdf_print.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(pdf_print, the_print_copy_numbers_the_pages_and_repeats_each_tables_header_row) {
    const std::string page =
        "<html><head><style>body{}</style>\n</head>\n<body>\n"
        "<table class=\"data\">\n<tr><th>Limit</th><th>Allowed</th></tr>\n<tr><td>a</td><td>1</td></tr>\n</table>\n"
        "<table class=\"key\">\n<tr class=\"permit\"><th>Permit</th><td>133.8 m</td></tr>\n</table>\n"
        "</body></html>\n";
    const std::string copy = report::print_copy(page);
    EXPECT_NE(copy.find("counter(page)"), std::string::npos);
    EXPECT_NE(copy.find("size:A4"), std::string::npos);
    // The print rules follow the page's own, inside its head.
    EXPECT_LT(copy.find("body{}"), copy.find("counter(page)"));
    EXPECT_LT(copy.find("counter(page)"), copy.find("</head>"));
    // A header row goes into a thead; a row that starts with a label of its own does not.
    EXPECT_NE(copy.find("<table class=\"data\">\n<thead><tr><th>Limit</th><th>Allowed</th></tr></thead>\n<tr><td>a"),
              std::string::npos)
        << copy;
    EXPECT_NE(copy.find("<table class=\"key\">\n<tr class=\"permit\">"), std::string::npos) << copy;
    EXPECT_EQ(testsupport::count_of(copy, "<thead>"), 1);
    // Everything else stays as it was.
    std::string back = copy;
    for (const std::string& part : {std::string("<thead>"), std::string("</thead>")})
        for (std::size_t at = back.find(part); at != std::string::npos; at = back.find(part))
            back.erase(at, part.size());
    const std::size_t style = back.find("<style>\n@page");
    back.erase(style, back.find("</style>\n", style) + 9 - style);
    EXPECT_EQ(back, page);
}

// A German page is numbered in German.
TEST(pdf_print, a_german_page_is_numbered_in_german) {
    const std::string de = report::print_copy("<!DOCTYPE html>\n<html lang=\"de\">\n<head></head><body></body></html>");
    EXPECT_NE(de.find("content:\"Seite \" counter(page) \" von \" counter(pages) \"\""), std::string::npos) << de;
    const std::string en = report::print_copy("<!DOCTYPE html>\n<html lang=\"en\">\n<head></head><body></body></html>");
    EXPECT_NE(en.find("content:\"Page \" counter(page) \" of \" counter(pages) \"\""), std::string::npos) << en;
}

// The worked example (the bundled parameter file, varn --netcdf) prints on at most six A4 pages.
TEST(pdf_print, the_worked_example_prints_on_at_most_six_a4_pages) {
    if (report::find_renderer().empty()) GTEST_SKIP() << "chromium is not installed";
    if (!have("pdfinfo")) GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--pdf");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto info = run_in(dir.path(), "pdfinfo", "varn_report.pdf");
    ASSERT_EQ(info.exit_status, 0) << info.err;
    const std::size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.out;
    const int pages = std::atoi(info.out.c_str() + at + 6);
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 6) << info.out;
    EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
    // The page numbers are in the text of the last page.
    if (have("pdftotext")) {
        const auto text = run_in(dir.path(), "pdftotext", "varn_report.pdf -");
        EXPECT_NE(text.out.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos);
    }
}

// Without a renderer --pdf ends with status 1, says what is missing, and writes nothing.
TEST(pdf_print, without_chromium_the_pdf_fails_and_nothing_is_written) {
    ScratchDir dir;
    const std::string cases = std::string(VARN_TEST_CASES) + "/report/";
    write_file(dir / "varn_output.txt", read_file(cases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(cases + "log.txt"));
    const auto r = run_in(dir.path(), "env", std::string("PATH=/nonexistent ") + VARN_REPORT_EXE + " --pdf");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("--pdf prints the report with headless Chromium"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    EXPECT_FALSE(fs::exists(dir / "varn_report.pdf"));
}
