// varn-report's permit checks as a real process on a real run of the bundled example: the
// checks file read back as JSON, the exit status for scripts, and the refusals of the options.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kPlace = "--well=500000,5400000 --flow-azimuth=120";

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The bundled example run once (without the fields file), copied into each test's folder.
class PermitChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new ScratchDir;
        write_file(*run_ / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
        ASSERT_EQ(run_in(run_->path(), VARN_EXE).exit_status, 0);
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override {
        for (const char* name : {"varn_input.txt", "log.txt", "varn_output.txt"})
            write_file(dir_ / name, read_file(*run_ / name));
    }
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_.path())) n.insert(e.path().filename().string());
        return n;
    }
    static ScratchDir* run_;
    ScratchDir dir_;
};

ScratchDir* PermitChecks::run_ = nullptr;

}  // namespace

// The example's heating well: largest change 4 K, 1 K extent about 222 m.
TEST_F(PermitChecks, fail_on_limits_ends_with_4_only_when_a_limit_fails_and_writes_everything_first) {
    write_file(dir_ / "pass.txt", "max_change_K = 6\nmax_extent_m = 300\n");
    write_file(dir_ / "fail.txt", "max_change_K = 6\nmax_extent_m = 100\n");
    const struct {
        const char* args;
        int status;
    } cases[] = {
        {"--limits=pass.txt --fail-on-limits", 0},
        {"--limits=fail.txt --fail-on-limits", 4},
        {"--limits=fail.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(dir_ / "varn_checks.json");
        fs::remove(dir_ / "varn_report.html");
        const auto r = run_in(dir_.path(), VARN_REPORT_EXE, c.args);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_TRUE(fs::exists(dir_ / "varn_report.html"));
        EXPECT_TRUE(fs::exists(dir_ / "varn_checks.json"));
        EXPECT_EQ(r.err.find("a limit fails") != std::string::npos, c.status == 4) << r.err;
    }
    const std::string html = read_file(dir_ / "varn_report.html");
    EXPECT_NE(html.find("<h2>Limits</h2>"), std::string::npos);
    EXPECT_NE(
        html.find(
            "Length of the 1 K plume downstream (m) <code class=\"key\" style=\"font-size:80%\">max_extent_m</code>"
            "</td><td>100.00</td><td>221.98</td><td><b>FAIL</b></td>"),
        std::string::npos);
}

// The checks file parsed back: only the parts asked for, values of the run, names escaped.
TEST_F(PermitChecks, checks_file_is_json_with_only_the_parts_asked_for) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    write_file(dir_ / "limits.txt", "max_change_K = 3.5\nmin_receptor_distance_m = 5\n");
    // Far beside the flow, and on the flow line 30 m downstream: inside the cold plume all year.
    const auto r = run_in(dir_.path(), VARN_REPORT_EXE,
                          kPlace +
                              " --limits=limits.txt --receptor='far \"away\" \\,500000,5400200' "
                              "--receptor=on\\ the\\ line,500025.98,5399985");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    write_file(dir_ / "read.py", R"(import json
c = json.load(open('varn_checks.json'))
print(sorted(c.keys()))
for x in c['receptors']:
    print(x['name'], x['verdict'], x['months_inside_1K'], '%.1f %.1f' % (round(x['x_m'], 1) + 0.0, round(x['y_m'], 1) + 0.0), x['distance_to_1K_m'] > 100,
          x['centreline_change_K'])
for x in c['limits']:
    print(x['name'], x['limit'], x['value'], x['pass'], x['worst_month'])
)");
    const auto py = run_in(dir_.path(), "python3", "read.py");
    ASSERT_EQ(py.exit_status, 0) << py.err << read_file(dir_ / "varn_checks.json");
    EXPECT_EQ(py.out,
              "['limits', 'receptors']\n"
              "far \"away\" \\ outside 1 K [] -100.0 173.2 True None\n"
              "on the line inside 1 K [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] 30.0 0.0 False None\n"
              "max_change_K 3.5 4 False 1\n"
              "min_receptor_distance_m 5 0 False 1\n");
}

TEST_F(PermitChecks, checks_only_writes_the_checks_file_alone_with_the_site_files_limits) {
    // A site file elsewhere naming its limits file beside it.
    fs::create_directory(dir_ / "project");
    write_file(dir_ / "project" / "site.txt", "well = 500000, 5400000\nflow_azimuth = 120\nlimits = limits.txt\n");
    write_file(dir_ / "project" / "limits.txt", "max_extent_m = 100\n");
    const auto before = names();
    const auto r = run_in(dir_.path(), VARN_REPORT_EXE, "--site=project/site.txt --checks-only --fail-on-limits");
    EXPECT_EQ(r.exit_status, 4) << r.err;
    auto expected = before;
    expected.insert("varn_checks.json");
    EXPECT_EQ(names(), expected);
    EXPECT_NE(
        read_file(dir_ / "varn_checks.json").find("\"name\": \"max_extent_m\", \"limit\": 100, \"value\": 221.98"),
        std::string::npos);
    // The command line's limits win over the site file's.
    write_file(dir_ / "loose.txt", "max_extent_m = 1000\n");
    EXPECT_EQ(run_in(dir_.path(), VARN_REPORT_EXE,
                     "--site=project/site.txt --checks-only --fail-on-limits --limits=loose.txt")
                  .exit_status,
              0);
}

TEST_F(PermitChecks, refuses_what_it_cannot_check_and_writes_nothing) {
    write_file(dir_ / "unknown.txt", "max_change_K = 6\nmax_temperature = 20\n");
    write_file(dir_ / "pair.txt", "max_extraction_change_K = 1\n");
    write_file(dir_ / "temperature.txt", "return_temperature_min_C = 5\n");
    write_file(dir_ / "twice.txt", "extraction_well = 1, 2\nextraction_well = 3, 4\n");
    write_file(dir_ / "empty.txt", "# no limit yet\n");
    // A limits file that would hang the report (a FIFO) or never end (/dev/zero).
    ASSERT_EQ(::mkfifo((dir_ / "fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.txt");
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--extraction-well=499982,5400010", 2, "needs the return well and the flow direction"},
        {"--receptor=spring,500010,5400010 --well=500000,5400000", 2, "needs the return well and the flow direction"},
        {kPlace + " --receptor=spring", 2, "a receptor needs NAME,E,N"},
        {kPlace + " --receptor=,500010,5400010", 2, "a receptor needs NAME,E,N"},
        {kPlace + " --extraction-well=499982", 2, "the extraction well needs E,N"},
        {kPlace + " --extraction-well=500000.000001,5400000", 1,
         "m from the return well; the well pair needs them at least 1 m apart"},
        {kPlace + " --limits=", 2, "--limits= needs a file name"},
        {"--site=", 2, "--site= needs a file name"},
        {"--checks-only", 2, "--checks-only needs a check"},
        {kPlace + " --checks-only --geojson --receptor=a,1,2", 2, "--checks-only writes no map"},
        {kPlace + " --limits=missing.txt", 1, "cannot read the limits file missing.txt"},
        {kPlace + " --limits=fifo.txt", 1, "the limits file fifo.txt: a FIFO, not a regular file"},
        {kPlace + " --limits=zero.txt", 1, "the limits file zero.txt: a device, not a regular file"},
        {kPlace + " --limits=unknown.txt", 1, "unknown.txt, line 2: unknown limit \"max_temperature\""},
        {kPlace + " --limits=empty.txt --fail-on-limits", 1, "empty.txt holds no limit"},
        {kPlace + " --limits=/etc/passwd", 1,
         "/etc/passwd, line 1: expected key = value; this is no line of a limits file"},
        {kPlace + " --limits=pair.txt", 1, "needs the extraction well"},
        {kPlace + " --limits=temperature.txt", 1, "run varn --netcdf"},
        {"--site=twice.txt", 1, "twice.txt, line 2: extraction_well is given twice (first on line 1)"},
        {"--site=nowhere.txt", 1, "the site file nowhere.txt does not exist"},
    };
    const auto before = names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // A report that waited on a FIFO or read /dev/zero to its end is stopped with status 124.
        const auto r =
            run_in(dir_.path(), "timeout", "60 " + testsupport::shell_quoted(VARN_REPORT_EXE) + " " + c.args);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(names(), before);
    }
    // The well pair and the limits need the run's own parameter file beside the outputs.
    fs::remove(dir_ / "varn_input.txt");
    write_file(dir_ / "ok.txt", "max_change_K = 6\n");
    const auto r = run_in(dir_.path(), VARN_REPORT_EXE, kPlace + " --limits=ok.txt");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("need the run's monthly rates"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "varn_checks.json"));
}

namespace {

// The README's worked example run in `dir`: the bundled example with a measured groundwater
// temperature, beside the example's site and limits files.
void worked_example_run(const ScratchDir& dir) {
    const std::string examples = VARN_EXAMPLES;
    write_file(dir / "varn_input.txt", read_file(examples + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf --groundwater-temperature=11").exit_status, 0);
    for (const char* name : {"varn_site.txt", "varn_limits.txt"})
        write_file(dir / name, read_file(examples + "/permit/" + name));
}

}  // namespace

// The README's worked example: the bundled example with a measured groundwater temperature and
// the example's site and limits files. The documented figures and the exit status must hold.
TEST(permit_checks_example, the_documented_commands_give_the_documented_answers) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    ScratchDir dir;
    worked_example_run(dir);
    if (HasFatalFailure()) return;
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, ". --geojson --fail-on-limits");
    ASSERT_EQ(r.exit_status, 4) << r.err;
    EXPECT_NE(r.err.find("varn-report: a limit fails"), std::string::npos) << r.err;

    // The report's sections, the plan view's marks and the map's receptor.
    const std::string html = read_file(dir / "varn_report.html");
    for (const char* h :
         {"<h2>Well pair: return water reaching the extraction well</h2>", "<h2>Receptors</h2>", "<h2>Limits</h2>"})
        EXPECT_NE(html.find(h), std::string::npos) << h;
    const std::string plan = read_file(dir / "varn_report_plan_view.svg");
    EXPECT_NE(plan.find("extraction well"), std::string::npos);
    EXPECT_NE(plan.find("neighbour&#39;s well"), std::string::npos);
    const std::string points = read_file(dir / "varn_map_points.geojson");
    EXPECT_NE(points.find("\"kind\":\"receptor\",\"name\":\"neighbour's well\",\"verdict\":\"outside 1 K\""),
              std::string::npos);
    EXPECT_NE(points.find("\"kind\":\"extraction_well\",\"name\":\"extraction well\",\"verdict\":\"breakthrough\""),
              std::string::npos)
        << points;

    // The figures the README quotes.
    write_file(dir / "figures.py", R"(import json, math
c = json.load(open('varn_checks.json'))
w = c['extraction_well']
m = w['months']
print('critical %.3f l/s, closed form %.3f l/s' % (1000 * w['critical_rate_m3s'],
      1000 * math.pi * 0.00082 * 0.0037 * 4.2 * w['distance_m'] / 2))
print('breakthrough in', [x['month'] for x in m if x['recirculation']])
print('January %.1f %% after %.1f d, thermal %.1f d, upper bound %.2f K, under feedback %.2f K' % (
      100 * m[0]['recirculated_fraction'], m[0]['travel_time_days'], m[0]['thermal_breakthrough_days'],
      m[0]['extraction_change_upper_K'], m[0]['extraction_change_feedback_K']))
r = c['receptors'][0]
print(r['name'], r['verdict'], '%.1f m, centre line %.1f K' % (r['distance_to_1K_m'], r['centreline_change_K']))
for x in c['limits']:
    print(x['name'], x['limit'], '%.2f' % x['value'], x['pass'], x['worst_month'], x.get('basis', ''))
)");
    const auto py = run_in(dir.path(), "python3", "figures.py");
    ASSERT_EQ(py.exit_status, 0) << py.err;
    EXPECT_EQ(py.out,
              "critical 0.400 l/s, closed form 0.400 l/s\n"
              "breakthrough in [1, 2, 3, 4, 10, 11, 12]\n"
              "January 21.9 % after 7.1 d, thermal 20.8 d, upper bound -0.88 K, under feedback -1.12 K\n"
              "neighbour's well outside 1 K 9.7 m, centre line -2.7 K\n"
              "max_change_K 6 4.00 True 1 \n"
              "return_temperature_min_C 5 7.12 True 2 \n"
              "return_temperature_max_C 20 9.85 True 6 \n"
              "max_extent_m 200 221.98 False 6 \n"
              "max_extraction_change_K 1 1.12 False 1 under heat-pump feedback\n"
              // Measured to the outline of the largest change of any filter layer, the permit
              // figure's measure (the filter-layer mean's outline stays 10.19 m away).
              "min_receptor_distance_m 10 9.73 False 1 \n");
}

// A run without --netcdf after one with it: the earlier run's fields file must not stand for the
// new run's returned water (11 degC there, 25 degC now, which fails the 20 degC limit).
TEST(permit_checks_example, a_later_run_without_the_fields_file_is_not_judged_by_the_earlier_one) {
    ScratchDir dir;
    const std::string examples = VARN_EXAMPLES;
    write_file(dir / "varn_input.txt", read_file(examples + "/varn_input.txt"));
    for (const char* name : {"varn_site.txt", "varn_limits.txt"})
        write_file(dir / name, read_file(examples + "/permit/" + name));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf --groundwater-temperature=11").exit_status, 0);
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--groundwater-temperature=25").exit_status, 0);
    EXPECT_FALSE(fs::exists(dir / "varn_fields.nc"));
    const auto stale = run_in(dir.path(), VARN_REPORT_EXE, ". --checks-only --fail-on-limits");
    EXPECT_NE(stale.exit_status, 0) << stale.err;
    EXPECT_NE(stale.err.find("varn --netcdf"), std::string::npos) << stale.err;
    // The same run with its own fields file fails the limit.
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf --groundwater-temperature=25").exit_status, 0);
    const auto fresh = run_in(dir.path(), VARN_REPORT_EXE, ". --checks-only --fail-on-limits");
    EXPECT_EQ(fresh.exit_status, 4) << fresh.err;
    EXPECT_NE(read_file(dir / "varn_checks.json")
                  .find("{\"name\": \"return_temperature_max_C\", \"limit\": 20, \"value\": 23.848"),
              std::string::npos)
        << read_file(dir / "varn_checks.json");
}

// The worked example in English and in German: the 1 K extent's limit names the key figures'
// worst month (both the month of the permit figure's measure, the largest change of any filter
// layer); the German checks file is valid JSON with the English one's keys, numbers and truth
// values, and only its words are German; the page's permit tables come out in German.
TEST(permit_checks_example, german_checks_keep_keys_and_numbers_and_the_limit_names_the_key_figures_month) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    ScratchDir dir;
    worked_example_run(dir);
    if (HasFatalFailure()) return;
    ASSERT_EQ(run_in(dir.path(), VARN_REPORT_EXE, ".").exit_status, 0);
    fs::rename(dir / "varn_checks.json", dir / "checks_en.json");
    const std::string english = read_file(dir / "varn_report.html");
    ASSERT_EQ(run_in(dir.path(), VARN_REPORT_EXE, ". --lang=de").exit_status, 0);
    write_file(dir / "compare.py", R"(import csv, json
en = json.load(open('checks_en.json'))
de = json.load(open('varn_checks.json', encoding='utf-8'))
words = {'verdict', 'basis', 'reason'}
def same(a, b, key, path):
    if isinstance(a, dict):
        assert isinstance(b, dict) and sorted(a) == sorted(b), path
        for k in a: same(a[k], b[k], k, path + '.' + k)
    elif isinstance(a, list):
        assert isinstance(b, list) and len(a) == len(b), path
        for i, (x, y) in enumerate(zip(a, b)): same(x, y, key, '%s[%d]' % (path, i))
    elif isinstance(a, str) and key in words:
        assert isinstance(b, str) and b, path
    else:
        assert type(a) == type(b) and a == b, (path, a, b)
same(en, de, '', '')
rows = {r[0]: r[1] for r in csv.reader(open('varn_key_figures.csv'))}
extent = [x for x in de['limits'] if x['name'] == 'max_extent_m'][0]
print(rows['worst_month_1K'], extent['worst_month'])
print(de['receptors'][0]['verdict'])
print([x.get('basis') for x in de['limits'] if x['name'] == 'max_extraction_change_K'][0])
)");
    const auto py = run_in(dir.path(), "python3", "compare.py");
    ASSERT_EQ(py.exit_status, 0) << py.err << read_file(dir / "varn_checks.json");
    EXPECT_EQ(py.out,
              "6 6\n"
              "au\xC3\x9F"
              "erhalb 1 K\n"
              "bei R\xC3\xBC"
              "ckkopplung \xC3\xBC"
              "ber die W\xC3\xA4"
              "rmepumpe\n");
    // The page's permit tables in German, the worst month and the well pair's months by name.
    const std::string html = read_file(dir / "varn_report.html");
    for (const char* words :
         {"<h2>Grenzwerte</h2>", "<h2>Schutzobjekte</h2>", "<th>Ung&#252;nstigster Monat</th>",
          "Fahnenl&#228;nge der 1-K-Isolinie im Abstrom (m)", "<b>&#220;BERSCHRITTEN</b></td><td>Juni</td>",
          "<tr><td>Januar</td>", "Entnahmebrunnen", "au&#223;erhalb 1 K",
          // a lower limit is fallen short of, not exceeded
          "min_receptor_distance_m</code></td><td>10.00</td><td>9.73</td><td><b>UNTERSCHRITTEN</b>"})
        EXPECT_NE(html.find(words), std::string::npos) << words;
    // The plan view names the same month for the outline that reaches furthest: June, the month
    // of the key figures, not a month whose outline ends at the same grid point.
    const std::string plan = read_file(dir / "varn_report_plan_view.svg");
    EXPECT_NE(plan.find("gr&#246;&#223;ter Umriss Juni"), std::string::npos) << plan;
    for (const char* words : {"<h2>Limits</h2>", "<b>FAIL</b></td><td>June</td>", "<tr><td>January</td>"})
        EXPECT_NE(english.find(words), std::string::npos) << words;
    EXPECT_EQ(html.find("<h2>Limits</h2>"), std::string::npos);
    EXPECT_EQ(html.find("max_extent_m</td>"), std::string::npos);  // the key only beside its words
    // The report's other sections and its figures in German too.
    for (const char* words : {"<h3>Standortwerte und Monatsreihen</h3>", "<th>Verwendeter Wert</th>", "<th>Mittel</th>",
                              "<th>M&#228;r</th>", "Durchl&#228;ssigkeitsbeiwert"})
        EXPECT_NE(html.find(words), std::string::npos) << words;
    const std::string section = read_file(dir / "varn_report_section_01.svg");
    for (const char* words : {"<title>Januar: &#196;nderung gegen&#252;ber ungest&#246;rt</title>", ">Tiefe (m)<",
                              ">x in Flie&#223;richtung (m)<", ">Brunnen<", ">Filter: Modell "})
        EXPECT_NE(section.find(words), std::string::npos) << words;
    const std::string means = read_file(dir / "varn_report_monthly_means.svg");
    EXPECT_NE(means.find("<title>Monatsmittel der Grundwassertemperatur entlang des Flie&#223;wegs</title>"),
              std::string::npos);
    EXPECT_NE(means.find(">Dezember<"), std::string::npos);
}
