// The report opened in a real headless browser: it must render, offline, into a picture that is
// clearly more than an empty page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <filesystem>

#include "report/report_page.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;

const char* const kChromium = "/usr/bin/chromium";
const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

// Screenshot of a local page, 1200 × 2000 px, in a fresh profile with no network services.
std::string screenshot(const ScratchDir& dir, const std::string& page, const std::string& png) {
    const fs::path profile = dir / ("profile-" + png);
    const std::string args =
        "--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        profile.string() + "' --screenshot='" + (dir / png).string() + "' --window-size=1200,2000 'file://" +
        (dir / page).string() + "'";
    testsupport::run_in(dir.path(), "timeout", "120 " + std::string(kChromium) + " " + args);
    return read_file(dir / png);
}

// Runs the page's script in the browser and returns the document as it stands afterwards.
std::string dom_after_scripts(const ScratchDir& dir, const std::string& page) {
    const std::string args =
        "--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        (dir / "profile-dom").string() + "' --dump-dom 'file://" + (dir / page).string() + "'";
    return testsupport::run_in(dir.path(), "timeout", "120 " + std::string(kChromium) + " " + args).out;
}

std::uint32_t big_endian(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

}  // namespace

TEST(varn_report_in_a_browser, renders_to_far_more_than_an_empty_page) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    ScratchDir dir;
    testsupport::write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    testsupport::write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    testsupport::write_file(dir / "empty.html",
                            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                            "<body></body></html>");
    ASSERT_EQ(testsupport::run_in(dir.path(), VARN_REPORT_EXE).exit_status, 0);

    const std::string report = screenshot(dir, "varn_report.html", "report.png");
    const std::string empty = screenshot(dir, "empty.html", "empty.png");
    ASSERT_GT(empty.size(), 33u) << "no screenshot of the empty page";
    ASSERT_GT(report.size(), 33u) << "no screenshot of the report";
    // A PNG: signature, then the IHDR chunk with width and height.
    EXPECT_EQ(report.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(report.substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(report, 16), 1200u);
    EXPECT_EQ(big_endian(report, 20), 2000u);
    // An empty page compresses to almost nothing; text, heat maps and lines do not. The report's
    // picture measures about seventeen times the empty one.
    EXPECT_GT(report.size(), 8 * empty.size()) << "report " << report.size() << " bytes, empty " << empty.size();
}

TEST(varn_report_in_a_browser, no_text_of_a_figure_overlaps_another_or_leaves_the_figure) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    // The small run and a long grid with a short, narrow anomaly, whose plan view once shrank to
    // a strip with the rotated axis title running into the figure title.
    permit::LogFigures log;
    permit::ReadError err;
    ASSERT_TRUE(permit::read_log_file(kCases + "log.txt", log, err)) << permit::error_text(err);
    std::string figures;
    // The change view of the small run, when ncgen can make its fields file.
    if (std::system("command -v ncgen >/dev/null 2>&1") == 0) {
        ScratchDir nc;
        testsupport::run_in(nc.path(), "ncgen", "-o f.nc '" + kCases + "fields/varn_fields.cdl'");
        permit::ResultFile result;
        fields_read::FieldsFile fields;
        ASSERT_TRUE(permit::read_result_file(kCases + "varn_output.txt", result, err)) << permit::error_text(err);
        ASSERT_TRUE(fields_read::read_fields_file((nc / "f.nc").string(), fields, err)) << permit::error_text(err);
        for (const auto& f : report::build_report(result, log, "change", &fields))
            if (f.name.ends_with(".svg")) figures += f.content.substr(f.content.find("<svg"));
    }
    for (const char* run : {"varn_output.txt", "long_grid/varn_output.txt"}) {
        permit::ResultFile result;
        ASSERT_TRUE(permit::read_result_file(kCases + run, result, err)) << permit::error_text(err);
        const permit::MapOrientation map{500000.0, 5400000.0, 120.0};
        for (const auto& f : report::build_report(result, log, run, nullptr, &map))
            if (f.name.ends_with(".svg")) figures += f.content.substr(f.content.find("<svg"));
    }
    // The browser measures every text as laid out and lists the pairs that overlap and the texts
    // that reach outside their figure.
    const std::string script = R"(<script>
const faults = [];
for (const svg of document.querySelectorAll('svg')) {
  const frame = svg.getBoundingClientRect();
  const texts = [...svg.querySelectorAll('text')].filter(t => t.textContent.trim() !== '');
  const boxes = texts.map(t => t.getBoundingClientRect());
  const name = (t) => svg.getAttribute('class') + ' "' + t.textContent + '"';
  boxes.forEach((a, i) => {
    if (a.left < frame.left || a.right > frame.right || a.top < frame.top || a.bottom > frame.bottom)
      faults.push(name(texts[i]) + ' outside');
    boxes.forEach((b, j) => {
      if (j > i && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        faults.push(name(texts[i]) + ' over ' + name(texts[j]));
    });
  });
}
document.body.setAttribute('data-checked', String(document.querySelectorAll('svg text').length));
document.body.setAttribute('data-faults', faults.join('; '));
</script>)";
    ScratchDir dir;
    testsupport::write_file(dir / "figures.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                                                      figures + script + "</body></html>");
    const std::string dom = dom_after_scripts(dir, "figures.html");
    const std::size_t checked = dom.find("data-checked=\"");
    ASSERT_NE(checked, std::string::npos) << "the script did not run";
    EXPECT_GT(std::atoi(dom.c_str() + checked + 14), 100);
    const std::size_t at = dom.find("data-faults=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(dom.substr(at + 13, dom.find('"', at + 13) - at - 13), "");
}

TEST(varn_report_in_a_browser, change_view_draws_an_isotherm_in_every_month_and_the_plan_envelope) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    if (std::system("command -v ncgen >/dev/null 2>&1") != 0) GTEST_SKIP() << "ncgen is not installed";
    ScratchDir dir;
    testsupport::write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    testsupport::write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    ASSERT_EQ(testsupport::run_in(dir.path(), "ncgen", "-o varn_fields.nc '" + kCases + "fields/varn_fields.cdl'")
                  .exit_status,
              0);
    const auto run = testsupport::run_in(dir.path(), VARN_REPORT_EXE, "--well=500000,5400000 --flow-azimuth=120");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The browser lays out the page; the script lists per section figure the isotherms it drew
    // with a length, and measures the plan view's envelope.
    std::string page = read_file(dir / "varn_report.html");
    page.insert(page.rfind("</body>"), R"(<script>
const months = [...document.querySelectorAll('figure.section svg')].map(svg => {
  const drawn = [...svg.querySelectorAll('path.isotherm')].filter(p => p.getTotalLength() > 1);
  return drawn.map(p => p.dataset.side + p.dataset.threshold).sort().join(' ');
});
const env = [...document.querySelectorAll('figure.plan path.envelope-warm, figure.plan path.envelope-cold')];
const box = env.map(p => p.getBoundingClientRect()).map(b => Math.round(b.width) + 'x' + Math.round(b.height));
document.body.setAttribute('data-isotherms', months.join(';'));
document.body.setAttribute('data-envelope', box.join(' '));
document.body.setAttribute('data-north', String(document.querySelectorAll('figure.plan .north-arrow').length));
</script>)");
    testsupport::write_file(dir / "checked.html", page);
    const std::string dom = dom_after_scripts(dir, "checked.html");
    auto attr = [&dom](const std::string& name) {
        const std::size_t at = dom.find(name + "=\"");
        if (at == std::string::npos) return std::string("(missing)");
        const std::size_t from = at + name.size() + 2;
        return dom.substr(from, dom.find('"', from) - from);
    };
    EXPECT_EQ(attr("data-isotherms"), "warm0.5 warm1 warm2;cold0.5 cold1 cold2");
    const std::string envelope = attr("data-envelope");
    EXPECT_EQ(std::count(envelope.begin(), envelope.end(), 'x'), 2) << envelope;  // warm and cold
    EXPECT_FALSE(envelope.starts_with("0x") || envelope.find(" 0x") != std::string::npos ||
                 envelope.find("x0 ") != std::string::npos || envelope.ends_with("x0"))
        << envelope;
    EXPECT_EQ(attr("data-north"), "1");
}

// The bundled example's report, printed to PDF by the browser as a reviewer would for a permit
// file: at most six A4 pages, and no text wider than the printed page or squeezed into a column
// too narrow to read.
TEST(varn_report_in_a_browser, bundled_example_prints_to_at_most_six_a4_pages_with_nothing_cut) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    ScratchDir dir;
    testsupport::write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    ASSERT_EQ(testsupport::run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    const auto report = testsupport::run_in(dir.path(), VARN_REPORT_EXE);
    ASSERT_EQ(report.exit_status, 0) << report.err;

    const std::string args =
        "--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        (dir / "profile-pdf").string() +
        "' --no-pdf-header-footer "
        "--print-to-pdf='" +
        (dir / "report.pdf").string() + "' 'file://" + (dir / "varn_report.html").string() + "'";
    testsupport::run_in(dir.path(), "timeout", "120 " + std::string(kChromium) + " " + args);
    ASSERT_TRUE(fs::exists(dir / "report.pdf")) << "the browser printed no PDF";
    const std::string info = testsupport::run_in(dir.path(), "pdfinfo", "report.pdf").out;
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    const int pages = std::atoi(info.c_str() + at + 6);
    EXPECT_GE(pages, 2) << info;
    EXPECT_LE(pages, 6) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

    // The print layout laid out on screen at the printable width of A4 (210 mm less the margins,
    // 188 mm = 710 px): every element that clips or spills text, and every text squeezed into a
    // column of less than 70 px, is listed.
    std::string page = read_file(dir / "varn_report.html");
    const std::string print = "@media print{";
    ASSERT_NE(page.find(print), std::string::npos) << "the page has no print style sheet";
    page.replace(page.find(print), print.size(), "@media all{");
    page.insert(page.rfind("</body>"), R"(<script>
const faults = [];
const right = document.body.getBoundingClientRect().right + 1;
for (const el of document.body.querySelectorAll('*')) {
  if (el.closest('svg') && el.tagName !== 'svg') continue;
  const box = el.getBoundingClientRect();
  const name = el.tagName + (el.className && el.className.baseVal === undefined ? '.' + el.className : '');
  if (box.right > right) faults.push(name + ' ends at ' + Math.round(box.right) + ' px');
  if (el.tagName !== 'svg' && el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0)
    faults.push(name + ' clips its text');
  const own = [...el.childNodes].filter(n => n.nodeType === 3).map(n => n.textContent.trim()).join(' ');
  if (own.length > 24 && box.width > 0 && box.width < 70) faults.push(name + ' squeezed to ' + Math.round(box.width) + ' px');
}
document.body.setAttribute('data-faults', faults.join('; '));
</script>)");
    testsupport::write_file(dir / "print.html", page);
    const std::string dom_args =
        "--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        (dir / "profile-print").string() + "' --window-size=710,1000 --dump-dom 'file://" +
        (dir / "print.html").string() + "'";
    const std::string dom =
        testsupport::run_in(dir.path(), "timeout", "120 " + std::string(kChromium) + " " + dom_args).out;
    const std::size_t f = dom.find("data-faults=\"");
    ASSERT_NE(f, std::string::npos) << "the script did not run";
    EXPECT_EQ(dom.substr(f + 13, dom.find('"', f + 13) - f - 13), "");
}
