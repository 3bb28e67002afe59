/*
 * Checks how the text of a site file turns into site::SiteOptions or into an error that names the
 * file and the line. Most tests hand text straight to parse_site_text along with a file name,
 * which is used in messages and to place a relative limits file; read_site_file takes the same way
 * from disk. Options set before the call stand for the command line, and the parser must leave
 * them as they are. The tests share no state: each starts from new options.
 */
#include "site/site_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"

TEST(site_file, reads_every_key_and_keeps_what_the_command_line_gave) {
    site::SiteOptions s;
    s.crs = "EPSG:31468";  // from the command line
    // The text mixes what hand-written files contain: a comment, a Windows line end, blank lines,
    // and blanks before, after or missing around the commas.
    const std::string text =
        "# the site\r\n\n well = 512345.5 , 5401234\ncrs = EPSG:25832\nflow_azimuth = -45\n"
        "extraction_well = 512300, 5401200\nreceptor = spring, 512600, 5401300\nreceptor = fence,1,2\n"
        "boundary = plot 7, 512400 5401200; 512450.5 5401250 ;512500 5401200\n"
        "limits = limits.txt\n";
    std::string error;
    ASSERT_TRUE(site::parse_site_text(text, "project/varn_site.txt", s, error)) << error;
    EXPECT_EQ(*s.east, 512345.5);
    EXPECT_EQ(*s.north, 5401234.0);
    // The file says EPSG:25832, but crs was already set before the call, so the earlier value
    // stays and the line is no error.
    EXPECT_EQ(*s.crs, "EPSG:31468");
    EXPECT_EQ(*s.flow_azimuth, -45.0);
    EXPECT_EQ(*s.extraction_east, 512300.0);
    EXPECT_EQ(*s.extraction_north, 5401200.0);
    // receptor may be given several times, unlike well or crs; each line adds an entry, kept in
    // the order of the file.
    ASSERT_EQ(s.receptors.size(), 2u);
    EXPECT_EQ(s.receptors[0].name, "spring");
    EXPECT_EQ(s.receptors[1].north, 2.0);
    ASSERT_EQ(s.boundaries.size(), 1u);
    EXPECT_EQ(s.boundaries[0].name, "plot 7");
    // The name ends at the first comma, so it may contain a blank. After it semicolons part the
    // points and blanks the two numbers of a point; blanks around a semicolon do not matter.
    EXPECT_EQ(s.boundaries[0].points,
              (std::vector<std::pair<double, double>>{{512400, 5401200}, {512450.5, 5401250}, {512500, 5401200}}));
    // A relative limits file counts from the site file's folder.
    EXPECT_EQ(*s.limits_file, "project/limits.txt");
}

TEST(site_file, reads_the_permit_runs_identity_language_and_groundwater_temperature) {
    site::SiteOptions s;
    s.language = texts::Language::en;  // from the command line
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the e of the next word is one.
    const std::string text =
        "project = Heat pump Lindenstra\xC3\x9F"
        "e 4\napplicant = M\xFCller GmbH\nconsultant = Geo & Partner\n"
        "permit_reference = WR-2026/117\nlanguage = de\ngroundwater_temperature = 10.5\n";
    std::string error;
    ASSERT_TRUE(site::parse_site_text(text, "varn_site.txt", s, error)) << error;
    EXPECT_EQ(*s.project,
              "Heat pump Lindenstra\xC3\x9F"
              "e 4");                               // UTF-8 as it stands
    // The encoding is judged value by value: C3 9F in the project is valid UTF-8 and stays, while
    // a lone FC is not, so it is read as ISO-8859-1 and becomes C3 BC. One file may hold both.
    EXPECT_EQ(*s.applicant, "M\xC3\xBCller GmbH");  // ISO-8859-1 read as that
    EXPECT_EQ(*s.consultant, "Geo & Partner");
    EXPECT_EQ(*s.permit_reference, "WR-2026/117");
    EXPECT_EQ(*s.language, texts::Language::en);  // the command line wins
    EXPECT_EQ(*s.groundwater_temperature, 10.5);
    site::SiteOptions none;
    ASSERT_TRUE(site::parse_site_text("well = 1, 2\n", "varn_site.txt", none, error)) << error;
    // Keys that the file does not give stay unset, so a caller can tell a missing value from a
    // given one.
    EXPECT_FALSE(none.project || none.language || none.groundwater_temperature);
}

TEST(site_file, refuses_a_bad_line_naming_the_file_and_the_line) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"well = 1, 2\n# again\nwell = 3, 4\n", "s.txt, line 3: well is given twice (first on line 1); keep one"},
        {"crs = EPSG:25832\ncrs = EPSG:25833\n", "s.txt, line 2: crs is given twice (first on line 1); keep one"},
        {"\nwell 1, 2\n", "s.txt, line 2: expected key = value"},
        {"wel = 1, 2\n",
         "s.txt, line 1: unknown key \"wel\" (well, crs, flow_azimuth, extraction_well, receptor, boundary, limits, "
         "project, applicant, consultant, permit_reference, language, groundwater_temperature)"},
        {"language = fr\n", "s.txt, line 1: the language must be de or en, found \" fr\""},
        {"project = a\nproject = b\n", "s.txt, line 2: project is given twice (first on line 1); keep one"},
        {"applicant =  \n", "s.txt, line 1: applicant needs a text"},
        {"consultant = a\x01b\n", "s.txt, line 1: consultant holds a control character"},
        {"groundwater_temperature = warm\n",
         "s.txt, line 1: groundwater_temperature needs a temperature in degrees Celsius between -10 and 100, found "
         "\" warm\""},
        {"groundwater_temperature = 120\n",
         "s.txt, line 1: groundwater_temperature needs a temperature in degrees Celsius between -10 and 100, found "
         "\" 120\""},
        {"well = 1\n",
         "s.txt, line 1: the well needs E,N: two numbers in metres of the projected system, found \" 1\""},
        {"well = 1, 2e9\n",
         "s.txt, line 1: the well needs E,N: two numbers in metres of the projected system, found \" 1, 2e9\""},
        {"crs = 25832\n", "s.txt, line 1: the coordinate system must be given as EPSG:NNNN, found \" 25832\""},
        {"flow_azimuth = 400\n",
         "s.txt, line 1: the flow azimuth must be a number of degrees from -360 to 360, found \" 400\""},
        {"receptor = 1, 2\n",
         "s.txt, line 1: a receptor needs NAME,E,N: a name and two numbers in metres of the projected system, found "
         "\" 1, 2\""},
        {"limits =\n", "s.txt, line 1: limits needs the name of the limits file"},
        // A property line needs a name and two points at least, each of two numbers.
        {"boundary = 1 2; 3 4\n",
         "s.txt, line 1: a boundary needs NAME, E1 N1; E2 N2; ...: a name and at least two points of two numbers in "
         "metres of the projected system, found \" 1 2; 3 4\""},
        {"boundary = fence, 1 2\n",
         "s.txt, line 1: a boundary needs NAME, E1 N1; E2 N2; ...: a name and at least two points of two numbers in "
         "metres of the projected system, found \" fence, 1 2\""},
        {"boundary = fence, 1 2; 3 4 5\n",
         "s.txt, line 1: a boundary needs NAME, E1 N1; E2 N2; ...: a name and at least two points of two numbers in "
         "metres of the projected system, found \" fence, 1 2; 3 4 5\""},
    };
    for (const auto& c : cases) {
        // Options and error are new for each case, since a value left over from an earlier one
        // would look like a value from the command line.
        site::SiteOptions s;
        std::string error;
        EXPECT_FALSE(site::parse_site_text(c.text, "s.txt", s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(site_file, a_missing_file_gives_nothing_and_a_folder_is_refused) {
    testsupport::ScratchDir dir;
    site::SiteOptions s;
    std::string error;
    // The site file is optional, so a missing one counts as success and leaves the options
    // untouched.
    EXPECT_TRUE(site::read_site_file((dir / "varn_site.txt").string(), s, error)) << error;
    EXPECT_FALSE(s.east);
    std::filesystem::create_directory(dir / "folder");
    // Something does exist at this path but cannot be read as a file, so it is an error and not
    // treated like a missing file.
    EXPECT_FALSE(site::read_site_file((dir / "folder").string(), s, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    // A file is read through the same parser.
    testsupport::write_file(dir / "varn_site.txt", "well = 1, 2\nwell = 1, 2\n");
    // Both lines give the same values and are still refused: a repeated key is an error whatever
    // it says. The message starts with the whole path as it was passed in.
    EXPECT_FALSE(site::read_site_file((dir / "varn_site.txt").string(), s, error));
    EXPECT_EQ(error, (dir / "varn_site.txt").string() + ", line 2: well is given twice (first on line 1); keep one");
}

// Windows editors often start a UTF-8 file with a byte-order mark: it is not part of the first key.
TEST(site_file, a_byte_order_mark_before_the_first_key_is_read_past) {
    site::SiteOptions s;
    std::string error;
    // The three bytes EF BB BF are dropped at the very start of the text, so the first key reads
    // as well. No split is needed in this literal because w is not a hex digit.
    ASSERT_TRUE(site::parse_site_text("\xEF\xBB\xBFwell = 1, 2\nflow_azimuth = 90\n", "varn_site.txt", s, error))
        << error;
    EXPECT_EQ(*s.east, 1.0);
    EXPECT_EQ(*s.flow_azimuth, 90.0);
    // Elsewhere it stays a fault of the line.
    site::SiteOptions t;
    EXPECT_FALSE(
        site::parse_site_text("well = 1, 2\n\xEF\xBB\xBF"
                              "crs = EPSG:25832\n",
                              "varn_site.txt", t, error));
    EXPECT_NE(error.find("varn_site.txt, line 2: unknown key"), std::string::npos) << error;
}
