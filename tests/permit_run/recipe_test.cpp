// The README's recipe "A permit run in one command" run as written: its shell block, taken from
// README.md between its markers, runs with bash in a scratch copy of the examples beside the
// built varn-permit; the exit status, the files it lists and the verdict it prints are the ones
// the README shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// The text between `begin` and `end` in `text`, from `from` on; empty when either is missing.
std::string between(const std::string& text, const std::string& begin, const std::string& end, std::size_t from = 0) {
    const std::size_t a = text.find(begin, from);
    if (a == std::string::npos) return "";
    const std::size_t b = text.find(end, a + begin.size());
    return b == std::string::npos ? "" : text.substr(a + begin.size(), b - a - begin.size());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

}  // namespace

TEST(permit_recipe, the_readme_recipe_runs_as_written) {
    const std::string readme = read_file(VARN_README);
    const std::string marked = between(readme, "<!-- permit-recipe -->", "<!-- /permit-recipe -->");
    const std::string script = between(marked, "```sh\n", "```");
    ASSERT_FALSE(script.empty()) << "README.md has no shell block between the permit-recipe markers";
    // The verdict the README shows: the first plain block after the recipe.
    const std::size_t after = readme.find("<!-- /permit-recipe -->");
    const std::vector<std::string> shown = lines_of(between(readme, "```\n", "```", after));
    ASSERT_FALSE(shown.empty()) << "README.md shows no verdict after the recipe";

    ScratchDir dir;
    fs::copy(VARN_EXAMPLES, dir / "examples", fs::copy_options::recursive);
    fs::create_directory(dir / "build");
    fs::create_symlink(VARN_PERMIT_EXE, dir / "build" / "varn-permit");
    write_file(dir / "recipe.sh", script);
    const auto got = run_in(dir.path(), "/bin/bash", "recipe.sh");

    // The example fails two of its six limits: status 4, everything written.
    EXPECT_EQ(got.exit_status, 4) << got.err;
    for (const std::string& line : shown) EXPECT_NE(got.err.find(line + "\n"), std::string::npos) << line << got.err;
    const std::vector<std::string> listed = lines_of(got.out);
    for (const std::string& f : listed) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    for (const char* f : {"my_permit/varn_output.txt", "my_permit/log.txt", "my_permit/varn_fields.nc",
                          "my_permit/varn_report.html", "my_permit/varn_checks.json", "my_permit/varn_map.gpkg",
                          "my_permit/varn_map.dxf", "my_permit/varn_plan_dT.tif"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end()) << f << "\n" << got.out;
}
