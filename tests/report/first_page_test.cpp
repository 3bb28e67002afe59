// The first page: the header lines, the permit figure and the warnings.
#include <gtest/gtest.h>

#include "report/first_page.hpp"
#include "site/site_file.hpp"
#include "support/files.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <cstdlib>
#include <vector>

// Line endings, encodings and the end of the header block are checked with one input. Its fifth
// line, "2 year", is not among the four results, so it does not count as a header line.
TEST(header_lines, keeps_utf8_and_converts_latin1) {
    // The first line ends in CRLF and holds ü as the two UTF-8 bytes C3 BC; the second ends in LF
    // and holds it as the single Latin-1 byte FC. Both must come out as the same UTF-8 text with
    // no carriage return left over.
    const auto lines = permit::header_lines("Brunnen M\xC3\xBCller\r\nBrunnen M\xFCller\n\nline 4\n2 year\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Brunnen M\u00FCller");
    EXPECT_EQ(lines[1], "Brunnen M\u00FCller");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "line 4");
}

// The output is plain ASCII: markup characters become named entities, and other characters become
// decimal references to their code point, such as U+00FC as &#252; and U+20AC as &#8364;.
TEST(ascii_html, escapes_markup_and_writes_every_other_character_as_a_reference) {
    EXPECT_EQ(ascii_html("<b>M\u00FCller & S\u00F6hne</b> \u20AC"),
              "&lt;b&gt;M&#252;ller &amp; S&#246;hne&lt;/b&gt; &#8364;");
    // C3 opens a two-byte UTF-8 sequence that never gets its second byte. The broken byte becomes
    // U+FFFD, the replacement character, written &#65533;, and the text before it is kept.
    EXPECT_EQ(ascii_html("bad \xC3"), "bad &#65533;");
}

// The first argument is the period, counted from 1, and the second is the number of periods in the
// year. Only with 12 periods is a period a calendar month; period 3 of 4 keeps its number.
TEST(month_name, names_months_of_a_twelve_period_year_only) {
    EXPECT_EQ(report::month_name(1, 12), "January");
    EXPECT_EQ(report::month_name(12, 12), "December");
    EXPECT_EQ(report::month_name(3, 4), "period 3");
}

TEST(title_block, shows_the_header_lines_escaped) {
    permit::RunInputs in;
    in.shown = true;
    // The third entry is empty on purpose, and the first and second carry characters that need
    // escaping.
    in.header = {"Project <Nord>", "Site M\u00FCller", "", "x"};
    in.run_date = "2026-01-02 03:04 UTC";
    const std::string html = report::title_block(&in, "/runs/a");
    // The three lines are matched as one string, so their order and separators count too. The
    // empty entry leaves neither a span nor a second mark: four entries give three spans with two
    // marks between them.
    EXPECT_NE(html.find("<span class=\"line\">Project &lt;Nord&gt;</span> <span class=\"mark\">&#183;</span> "
                        "<span class=\"line\">Site M&#252;ller</span> <span class=\"mark\">&#183;</span> "
                        "<span class=\"line\">x</span>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("2026-01-02 03:04 UTC"), std::string::npos);
    // The header stays filled while shown is turned off, so it is the flag and not an empty list
    // that keeps the lines off the page.
    in.shown = false;
    EXPECT_EQ(report::title_block(&in, "/runs/a").find("Nord"), std::string::npos);
}

// The site file's four texts: each shown, escaped, or "not given" with the key that gives it;
// none of them at all is one row that names the four keys.
TEST(title_block, names_project_applicant_consultant_and_permit_reference_or_says_they_are_not_given) {
    // The consultant is left unset while the other three texts are given, so one page shows both
    // kinds of row.
    site::SiteOptions site;
    site.project = "W\u00E4rmepumpe <Nord>";
    site.applicant = "M\u00FCller GmbH";
    site.permit_reference = "AZ 12/34";
    report::FrontFacts facts;
    // FrontFacts holds a pointer to the site options, so site has to live as long as facts is
    // used.
    facts.site = &site;
    facts.report_date = "2026-12-18 11:00 UTC";
    // A null first argument means there are no run inputs to show; the identity rows come from
    // facts alone.
    std::string html = report::title_block(nullptr, "/runs/a", facts);
    EXPECT_NE(html.find("<th>Project</th><td><strong>W&#228;rmepumpe &lt;Nord&gt;</strong>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("<th>Applicant</th><td><strong>M&#252;ller GmbH</strong>"), std::string::npos);
    EXPECT_NE(html.find("<th>Consultant</th><td>not given <span class=\"note\">(<code>consultant =</code>"),
              std::string::npos);
    EXPECT_NE(html.find("<th>Permit reference</th><td><strong>AZ 12/34</strong>"), std::string::npos);
    EXPECT_NE(html.find("report made 2026-12-18 11:00 UTC"), std::string::npos);
    // Only the language changes between the two pages. The labels and the "not given" text are
    // translated, while the applicant's own texts, such as AZ 12/34, and the date stay as they
    // were given.
    facts.lang = texts::Language::de;
    html = report::title_block(nullptr, "/runs/a", facts);
    EXPECT_NE(html.find("<th>Gutachter</th><td>nicht angegeben"), std::string::npos) << html;
    EXPECT_NE(html.find("<th>Aktenzeichen</th><td><strong>AZ 12/34</strong>"), std::string::npos);
    EXPECT_NE(html.find("Bericht erstellt 2026-12-18 11:00 UTC"), std::string::npos);
    const site::SiteOptions none;
    facts.site = &none;
    facts.lang = texts::Language::en;
    html = report::title_block(nullptr, "/runs/a", facts);
    // The count of 1 is what tells the single row from four separate ones; the loop over the keys
    // below would also find them in four rows.
    EXPECT_EQ(testsupport::count_of(html, "not given"), 1) << html;
    for (const char* key : {"project =", "applicant =", "consultant =", "permit_reference ="})
        EXPECT_NE(html.find(key), std::string::npos) << key;
}

namespace {

// Builds one judged limit. An empty value stands for a limit that could not be measured, and month
// 0 for a limit with no single worst month. The pass flag is taken as given, not worked out from
// limit and value.
permit::LimitVerdict verdict(const char* name, double limit, std::optional<double> value, bool pass, int month) {
    permit::LimitVerdict v;
    v.name = name;
    v.limit = limit;
    v.value = value;
    v.pass = pass;
    v.worst_month = month;
    return v;
}

}  // namespace

// Every limit in words, never its key, with pass or fail, the run's value, the limit as at most
// or at least, and the worst month named in the page's language.
TEST(verdict_box, names_each_limit_in_words_with_its_verdict_value_and_worst_month_in_both_languages) {
    // The box lists rows only when limits_asked is set, so it has to be set along with the limits
    // themselves.
    permit::PermitChecks checks;
    checks.limits_asked = true;
    // One case of each kind: an upper limit broken (207.4 over 200), a lower limit kept (7.1 over
    // 5), and one with no value. The helper sets neither a unit nor a direction, so "m", "°C", "at
    // most" and "at least" have to follow from the limit's name.
    checks.limits = {verdict("max_extent_m", 200.0, 207.4, false, 9),
                     verdict("return_temperature_min_C", 5.0, 7.1, true, 3),
                     verdict("min_receptor_distance_m", 10.0, std::nullopt, false, 0)};
    // The 12 is the number of periods in the year, which lets worst months 9 and 3 be printed as
    // September and March.
    const std::string en = report::verdict_box(&checks, 12, texts::Language::en);
    EXPECT_NE(en.find("<tr class=\"fail\"><td>Length of the 1 K plume downstream of the return well</td>"
                      "<td class=\"verdict\"><strong>fail</strong></td><td class=\"num\">207.40 m</td>"
                      "<td class=\"num\">at most 200.00 m</td><td>September</td></tr>"),
              std::string::npos)
        << en;
    EXPECT_NE(en.find("<td class=\"num\">7.10 &#176;C</td><td class=\"num\">at least 5.00 &#176;C</td>"
                      "<td>March</td>"),
              std::string::npos)
        << en;
    // With no value the cell says "not measurable" instead of printing a number, and month 0 gives
    // "no single month". The limit itself is still shown.
    EXPECT_NE(en.find("<td class=\"num\">not measurable</td><td class=\"num\">at least 10.00 m</td>"
                      "<td>no single month</td>"),
              std::string::npos)
        << en;
    // The two are the plume length and the distance that could not be measured: a limit without a
    // value counts as not kept.
    EXPECT_NE(en.find("2 of 3 limits are not kept."), std::string::npos);
    // The keys are what a limits file is written with; a reader of the page should meet only the
    // words.
    for (const char* key : {"max_extent_m", "return_temperature_min_C", "min_receptor_distance_m"})
        EXPECT_EQ(en.find(key), std::string::npos) << key;
    // The same checks in German: labels, verdicts and months are translated and their umlauts
    // written as references, while the number keeps its decimal point, as in 200.00 m.
    const std::string de = report::verdict_box(&checks, 12, texts::Language::de);
    EXPECT_NE(de.find("<td>Fahnenl&#228;nge (1 K) abstromig des Schluckbrunnens</td>"), std::string::npos) << de;
    EXPECT_NE(de.find("<strong>nicht bestanden</strong>"), std::string::npos);
    EXPECT_NE(de.find("<td class=\"num\">h&#246;chstens 200.00 m</td><td>September</td>"), std::string::npos);
    EXPECT_NE(de.find("<td>M&#228;rz</td>"), std::string::npos);
    // Without limits: one line that says none was judged.
    checks.limits_asked = false;
    // The three limits are still in checks here, so the flag alone decides whether the box shows
    // them.
    EXPECT_NE(report::verdict_box(&checks, 12, texts::Language::en).find("none judged"), std::string::npos);
    // Null checks are treated like checks with no limits asked for.
    EXPECT_NE(report::verdict_box(nullptr, 12, texts::Language::de).find("keine gepr&#252;ft"), std::string::npos);
}

TEST(crs_name, is_the_name_proj_gives_the_system) {
    EXPECT_EQ(report::crs_name("EPSG:25832"), "ETRS89 / UTM zone 32N");
    // A code without a known system gives an empty name and not an error.
    EXPECT_EQ(report::crs_name("EPSG:999999"), "");
}

// The coordinate system, every point with its coordinates (each point of a property line), the
// groundwater temperature from the fields file before the site file's, and the form and why.
TEST(location_box, lists_every_point_the_groundwater_temperature_and_the_form) {
    site::SiteOptions site;
    site.crs = "EPSG:25832";
    site.east = 512345.0;
    site.north = 5401234.5;
    site.flow_azimuth = 120.0;
    site.extraction_east = 512327.7;
    site.extraction_north = 5401244.5;
    site.receptors = {{"well <7>", 512377.0, 5401169.9}};
    // Three points, so that the rows have to count along the line ("point 2 of 3") and not show
    // just its two ends.
    site.boundaries = {{"Flurst\u00FCck 12", {{512360.0, 5401150.0}, {512390.0, 5401170.0}, {512420.0, 5401200.0}}}};
    // The site file's 10.5 differs from the 11.0 in the fields file below, so the printed number
    // shows which source was used.
    site.groundwater_temperature = 10.5;
    report::FrontFacts facts;
    facts.site = &site;
    fields_read::FieldsFile fields;
    fields.conduction = "consistent";
    fields.groundwater_temperature = 11.0;
    std::string html = report::location_box(facts, &fields);
    EXPECT_NE(html.find("<strong>EPSG:25832</strong> ETRS89 / UTM zone 32N"), std::string::npos) << html;
    // Coordinates are printed with two decimals, so 5401234.5 reads 5401234.50. Receptor and
    // property line names go into the cell escaped, after the word for their kind.
    const char* rows[] = {
        "<td>Return well</td><td class=\"num\">512345.00</td><td class=\"num\">5401234.50</td>",
        "<td>Extraction well</td><td class=\"num\">512327.70</td><td class=\"num\">5401244.50</td>",
        "<td>Receptor well &lt;7&gt;</td><td class=\"num\">512377.00</td><td class=\"num\">5401169.90</td>",
        "<td>Property line Flurst&#252;ck 12, point 1 of 3</td><td class=\"num\">512360.00</td>",
        "<td>Property line Flurst&#252;ck 12, point 2 of 3</td><td class=\"num\">512390.00</td>",
        "<td>Property line Flurst&#252;ck 12, point 3 of 3</td><td class=\"num\">512420.00</td>",
    };
    for (const char* row : rows) EXPECT_NE(html.find(row), std::string::npos) << row << "\n" << html;
    // Both sources hold a temperature here, and the one from the fields file is printed, with a
    // note that it was given to the run.
    EXPECT_NE(html.find("11.00 &#176;C <span class=\"note\">(measured; given to the run"), std::string::npos);
    EXPECT_NE(html.find("<strong>consistent</strong>"), std::string::npos);
    // Without the fields file's temperature, the site file's, said to be unchecked; the established form.
    fields.groundwater_temperature.reset();
    // The fields file's word "specified" appears on the page as "established", so the two words
    // are not interchangeable when searching the output.
    fields.conduction = "specified";
    html = report::location_box(facts, &fields);
    EXPECT_NE(html.find("10.50 &#176;C <span class=\"note\">(measured, from varn_site.txt"), std::string::npos);
    EXPECT_NE(html.find("<strong>established</strong>"), std::string::npos);
    // Neither: not measured. In German, with the numbers' decimal point said once.
    site.groundwater_temperature.reset();
    facts.lang = texts::Language::de;
    // With the site file's value reset and no fields file, neither source has a temperature left.
    // A null fields pointer is allowed, and the points are still listed from the site options.
    html = report::location_box(facts, nullptr);
    EXPECT_NE(html.find("nicht gemessen"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Flurst&#252;cksgrenze Flurst&#252;ck 12, Punkt 2 von 3</td>"), std::string::npos);
    EXPECT_NE(html.find("<th>Rechtswert (m)</th><th>Hochwert (m)</th>"), std::string::npos);
    EXPECT_NE(html.find("Dezimalpunkt"), std::string::npos);
}

namespace {

// A result and log of a run whose ellipse is 225 m long and 64.11 m wide, and an echo with the
// year's mean change of the returned water.
struct KeyRun {
    // The three parts key_figure_box takes, kept together so that tests differ only in the mean
    // change.
    permit::ResultFile result;
    permit::LogFigures log;
    report::LogEcho echo;
    explicit KeyRun(const char* mean_change) {
        // Lmax and Bmax differ from LX and LY, so a page that printed the wrong pair would show
        // 221.98 or 70.63 in place of 225.00 or 64.11.
        result.Lmax = 221.98;
        result.Bmax = 70.63;
        log.LX = 225.0;
        log.LY = 64.11;
        // These two make up the heat balance estimate, which the page prints as "1 m × 62.57 m"
        // where it applies.
        log.L_Ingerle = 1.0;
        log.B_Ingerle = 62.57;
        // The mean change goes in as log text and through the parser, as it would from a real log.
        // The leading newline puts the entry at the start of a line.
        echo = report::parse_log_echo(std::string("\n4 TEBm   ") + mean_change);
    }
};

}  // namespace

// The width across the flow LY comes first, as the label names it.
TEST(key_figure_box, gives_the_width_ly_before_the_length_lx_as_its_label_says) {
    const KeyRun run("-2.458333");
    const std::string html = report::key_figure_box(run.result, run.log, run.echo, nullptr);
    EXPECT_NE(html.find("<th>Width across the flow LY &#215; length LX</th><td class=\"value\">64.11 m &#215; "
                        "225.00 m</td>"),
              std::string::npos)
        << html;
    // The swapped order must not turn up anywhere in the box, not only in the row checked above.
    EXPECT_EQ(html.find("225.00 m &#215; 64.11 m"), std::string::npos);
}

// A system that heats and cools in balance: the estimate of one mean plume does not apply, and
// the page says so and why instead of "1 m x 62.57 m".
TEST(key_figure_box, says_the_heat_balance_estimate_does_not_apply_where_heating_and_cooling_cancel) {
    // A mean change of 0.25 K is below the 1 K from which the estimate is used.
    const KeyRun balanced("0.250000");
    std::string html = report::key_figure_box(balanced.result, balanced.log, balanced.echo, nullptr);
    EXPECT_NE(html.find("<td class=\"value\">does not apply</td>"), std::string::npos) << html;
    // The reason carries the run's own figure, rounded to two decimals, next to the 1 K it is
    // compared with.
    EXPECT_NE(html.find("here 0.25 K: less than 1 K"), std::string::npos) << html;
    EXPECT_EQ(html.find("1 m &#215; 62.57 m"), std::string::npos);
    html = report::key_figure_box(balanced.result, balanced.log, balanced.echo, nullptr, texts::Language::de);
    EXPECT_NE(html.find("nicht anwendbar"), std::string::npos);
    // A heating well whose mean change is 2.46 K keeps its estimate.
    const KeyRun heating("-2.458333");
    // The size of the change counts, not its sign: -2.458333 is below 1 as a signed number, yet
    // its 2.46 K is enough to keep the estimate.
    html = report::key_figure_box(heating.result, heating.log, heating.echo, nullptr);
    EXPECT_NE(html.find("1 m &#215; 62.57 m"), std::string::npos) << html;
    EXPECT_EQ(html.find("does not apply"), std::string::npos);
}

// Equal warnings are gathered into one row with their count: the same message twice gives a total
// of 2 and one row with 2. The number in front of each message in the log is not part of the
// printed text.
TEST(warnings_box, counts_by_kind_or_says_there_is_none) {
    EXPECT_NE(report::warnings_box(report::parse_log_echo("\n3 year   1")).find("holds no warning"), std::string::npos);
    const std::string html = report::warnings_box(
        report::parse_log_echo("\n1 Fehler in Ausgaberoutine xy Ebenen\n1 Fehler in Ausgaberoutine xy Ebenen"));
    EXPECT_NE(html.find("The log holds 2 warnings"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"num\">2</td><td><code>Fehler in Ausgaberoutine xy Ebenen</code>"),
              std::string::npos);
}

namespace {

// Asks the shell whether it can find the tool. "command -v" exits with 0 if it can, and its output
// is thrown away so that only the exit status speaks.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The bundled permit example as a permit run: the site file with its identity, a property line
// and the measured groundwater temperature, the limits, the consistent form.
void permit_run(const testsupport::ScratchDir& dir) {
    // VARN_EXAMPLES, like VARN_EXE and VARN_REPORT_EXE below, is a macro that has to be defined
    // when the test is compiled.
    const std::string examples = std::string(VARN_EXAMPLES);
    testsupport::write_file(dir / "varn_input.txt", testsupport::read_file(examples + "/varn_input.txt"));
    testsupport::write_file(dir / "varn_limits.txt", testsupport::read_file(examples + "/permit/varn_limits.txt"));
    // The example's own identity lines give way to this test's, which carry umlauts.
    std::string example_site;
    std::istringstream example_lines(testsupport::read_file(examples + "/permit/varn_site.txt"));
    // Lines are dropped by how they start, so the keys replaced below do not appear twice in the
    // new file. Everything else is kept, the wells and receptors included; getline removes the
    // newline, so it is put back.
    for (std::string line; std::getline(example_lines, line);)
        if (!line.starts_with("project") && !line.starts_with("applicant") && !line.starts_with("consultant") &&
            !line.starts_with("permit_reference") && !line.starts_with("groundwater_temperature"))
            example_site += line + "\n";
    // The identity lines carry ä, ß and ü, so the whole path from the site file to the page is
    // tested with them. The property line has two points, which the tests below look for by their
    // coordinates.
    testsupport::write_file(dir / "varn_site.txt",
                            example_site +
                                "project = W\u00E4rmepumpe Nordstra\u00DFe\n"
                                "applicant = M\u00FCller GmbH\n"
                                "consultant = B\u00FCro Grundwasser\n"
                                "permit_reference = AZ 66-12/2026\n"
                                "groundwater_temperature = 11\n"
                                "boundary = Flurst\u00FCck 12, 512360 5401150; 512420 5401200\n");
    // The temperature option repeats the 11 written into the site file, so both sources agree in
    // this run.
    const auto run =
        testsupport::run_in(dir.path(), VARN_EXE, "--netcdf --conduction=consistent --groundwater-temperature=11");
    // ASSERT_EQ leaves only this function, which therefore has to return void; the calling test
    // goes on with its next statement.
    ASSERT_EQ(run.exit_status, 0) << run.err;
}

}  // namespace

// Everything an authority files is on the first page, before the first page break, in English and
// in German: the verdicts with worst months named, identity, dates, coordinate system, every
// point's coordinates, groundwater temperature and form.
TEST(first_page, holds_every_field_an_authority_files_in_both_languages) {
    testsupport::ScratchDir dir;
    permit_run(dir);
    // What one language's page has to hold: the report option, the opening html tag, the texts
    // expected before the page break, and the month names. Texts and months are written as they
    // stand in the HTML, so März is M&#228;rz.
    struct Language {
        const char* option;
        const char* html_lang;
        std::vector<std::string> fields;
        std::vector<std::string> months;
    };
    // The names from the site file are the same in both lists, because only the labels around them
    // are translated. The apostrophe in "neighbour's well" is escaped as well, to &#39;.
    const Language languages[] = {
        {"--lang=en",
         "<html lang=\"en\">",
         {"Verdict on the authority's limits", "Length of the 1 K plume downstream of the return well",
          "<th>Project</th><td><strong>W&#228;rmepumpe Nordstra&#223;e</strong>",
          "<th>Applicant</th><td><strong>M&#252;ller GmbH</strong>",
          "<th>Consultant</th><td><strong>B&#252;ro Grundwasser</strong>",
          "<th>Permit reference</th><td><strong>AZ 66-12/2026</strong>", "<th>Date of the run</th>", "report made ",
          "<strong>EPSG:25832</strong> ETRS89 / UTM zone 32N",
          "<td>Return well</td><td class=\"num\">512345.00</td><td class=\"num\">5401234.50</td>",
          "<td>Extraction well</td><td class=\"num\">512327.70</td><td class=\"num\">5401244.50</td>",
          "<td>Receptor neighbour&#39;s well</td><td class=\"num\">512377.00</td><td class=\"num\">5401169.90</td>",
          "<td>Property line Flurst&#252;ck 12, point 1 of 2</td><td class=\"num\">512360.00</td>",
          "<td>Property line Flurst&#252;ck 12, point 2 of 2</td><td class=\"num\">512420.00</td>",
          "<th>Groundwater temperature</th><td>11.00 &#176;C", "<strong>consistent</strong>"},
         {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
          "December"}},
        {"--lang=de",
         "<html lang=\"de\">",
         {"Pr&#252;fung der beh&#246;rdlichen Grenzwerte", "Fahnenl&#228;nge (1 K) abstromig des Schluckbrunnens",
          "<th>Vorhaben</th><td><strong>W&#228;rmepumpe Nordstra&#223;e</strong>",
          "<th>Antragsteller</th><td><strong>M&#252;ller GmbH</strong>",
          "<th>Gutachter</th><td><strong>B&#252;ro Grundwasser</strong>",
          "<th>Aktenzeichen</th><td><strong>AZ 66-12/2026</strong>", "<th>Datum der Berechnung</th>",
          "Bericht erstellt ", "<strong>EPSG:25832</strong> ETRS89 / UTM zone 32N",
          "<td>Schluckbrunnen</td><td class=\"num\">512345.00</td><td class=\"num\">5401234.50</td>",
          "<td>Entnahmebrunnen</td><td class=\"num\">512327.70</td><td class=\"num\">5401244.50</td>",
          "<td>Schutzobjekt neighbour&#39;s well</td><td class=\"num\">512377.00</td>",
          "<td>Flurst&#252;cksgrenze Flurst&#252;ck 12, Punkt 1 von 2</td><td class=\"num\">512360.00</td>",
          "<td>Flurst&#252;cksgrenze Flurst&#252;ck 12, Punkt 2 von 2</td><td class=\"num\">512420.00</td>",
          "<th>Grundwassertemperatur</th><td>11.00 &#176;C", "<strong>konsistent</strong>"},
         {"Januar", "Februar", "M&#228;rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
          "November", "Dezember"}},
    };
    // One run serves both reports. Each report is written to the same varn_report.html, so the
    // page has to be read before the next pass replaces it.
    for (const Language& l : languages) {
        const auto report = testsupport::run_in(dir.path(), VARN_REPORT_EXE, l.option);
        ASSERT_EQ(report.exit_status, 0) << report.err;
        const std::string page = testsupport::read_file(dir / "varn_report.html");
        EXPECT_NE(page.find(l.html_lang), std::string::npos) << l.option;
        const std::size_t page_break = page.find("class=\"new-page\"");
        // This has to stop the test: without a page break, substr would take the whole document as
        // the first page and a field on a later page would pass.
        ASSERT_NE(page_break, std::string::npos);
        const std::string first = page.substr(0, page_break);
        for (const std::string& field : l.fields) EXPECT_NE(first.find(field), std::string::npos) << field;
        // The verdicts come before anything else on the page.
        const std::size_t verdicts = first.find("<table class=\"verdicts\">");
        // Also a hard stop, since substr below throws when its start position is npos.
        ASSERT_NE(verdicts, std::string::npos) << l.option;
        EXPECT_LT(verdicts, first.find("<section class=\"identity\">"));
        EXPECT_LT(verdicts, first.find("<section class=\"key-box\">"));
        // Every limit of the limits file has its row, and each row's worst month is a month's name.
        const std::string table = first.substr(verdicts, first.find("</table>", verdicts) - verdicts);
        // Only rows with a class attribute are counted, that is the rows that carry a verdict. The
        // 6 follows from the example's limits file and changes with it.
        EXPECT_EQ(testsupport::count_of(table, "<tr class="), 6) << table;
        // Searching on from row + 1 moves past the row just handled; from row itself the same one
        // would be found forever.
        for (std::size_t row = table.find("<tr class="); row != std::string::npos;
             row = table.find("<tr class=", row + 1)) {
            const std::size_t end = table.find("</tr>", row);
            // The month is the last cell of its row, so the search runs backwards from the row's
            // end, and the 4 skips the length of "<td>". From "<td>September</td></tr>" this
            // leaves "September".
            const std::size_t cell = table.rfind("<td>", end) + 4;
            const std::string month = table.substr(cell, table.find("</td>", cell) - cell);
            // A row reading "no single month" would fail here, so every limit in the example needs
            // a worst month.
            EXPECT_NE(std::find(l.months.begin(), l.months.end(), month), l.months.end()) << month;
        }
        for (const char* key : {"max_change_K", "max_extent_m", "min_receptor_distance_m"})
            EXPECT_EQ(table.find(key), std::string::npos) << key;
    }
}

// The property line is a line, not a point: a LineString in the GeoJSON and in the GeoPackage at
// the site file's coordinates, and a polyline on the plan view.
TEST(first_page, property_lines_are_drawn_as_lines_on_the_map_and_the_plan_view) {
    testsupport::ScratchDir dir;
    permit_run(dir);
    const auto report = testsupport::run_in(dir.path(), VARN_REPORT_EXE, "--geojson");
    ASSERT_EQ(report.exit_status, 0) << report.err;
    const std::string lines = testsupport::read_file(dir / "varn_map_lines.geojson");
    // GeoJSON keeps the name as UTF-8 text, with a plain ü and not the numeric reference used in
    // the HTML.
    EXPECT_NE(lines.find("\"kind\":\"property_line\",\"name\":\"Flurst\u00FCck 12\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("{\"type\":\"LineString\",\"coordinates\":[["), std::string::npos) << lines;
    EXPECT_NE(testsupport::read_file(dir / "varn_report_plan_view.svg").find("<polyline class=\"property-line\""),
              std::string::npos);
    // The skip comes after the checks that only read files, so those run on every machine; only
    // what needs ogrinfo is left out.
    if (!have("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    // Reads the GeoPackage back with a separate program: -al lists all features, -q shortens the
    // output, and the last argument picks the layer with the lines.
    const auto info = testsupport::run_in(dir.path(), "ogrinfo", "-al -q varn_map.gpkg varn_map_lines");
    ASSERT_EQ(info.exit_status, 0) << info.err;
    // These are the two points of the site file's boundary line, unchanged and in the same order,
    // east before north.
    EXPECT_NE(info.out.find("LINESTRING (512360 5401150,512420 5401200)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("kind (String) = property_line"), std::string::npos) << info.out;
    // For the GeoJSON only the geometry type is compared, not the coordinates.
    const auto back = testsupport::run_in(dir.path(), "ogrinfo", "-al -q varn_map_lines.geojson");
    EXPECT_NE(back.out.find("LINESTRING ("), std::string::npos) << back.out;
    const auto cad = testsupport::run_in(dir.path(), "ogrinfo", "-al -q varn_map.dxf");
    // In the DXF file the kind of line is told by its layer, where the GeoPackage has a "kind"
    // column.
    EXPECT_NE(cad.out.find("Layer (String) = property_line"), std::string::npos);
    EXPECT_NE(cad.out.find("LINESTRING (512360 5401150,512420 5401200)"), std::string::npos) << cad.out;
}
