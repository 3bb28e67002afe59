// The log's parameter echo, automatic choices, limits, layer counts and warnings by kind.
#include <gtest/gtest.h>

#include "report/log_echo.hpp"

namespace {

// A log in the program's own form: ISO-8859-1, every entry after its line break.
const std::string kLog =
    "\n_____\n CODE   1: WARNING - PROBLEMS IN NUMERICAL ROUTINE"
    "\n2 AUTOSET gw.step\n2 Eingabe step > 50 - Wert korrigiert auf Maximalwert 50\n2 AUTOSET gw.Gdx"
    "\n1 Warning Gdz Eingabe = 3.500000 musste auf 3.0 m adaptiert werden "
    "\n3 year   10\n3 step   50\n3 Gdz    3.000000\n4 alfa(r)0.017453\n3 DT_INIT0.100000\n4 x0max  11.240814"
    "\n2 Vollkommener Brunnen d.h L\xE4nge Filterror = Grundwasserm\xE4"
    "chtigkeit"
    "\n2 nzA    4\n2 nzH    5\n2 nzpu   0"
    "\n1 PROBLEMS WITH ODE SOLVER - DTMIN zu gro\xDF - L\xF6sung vermutlich falsch"
    "\n1 PROBLEMS WITH ODE SOLVER - DTMIN zu gro\xDF - L\xF6sung vermutlich falsch"
    "\n1 Fehler in Ausgaberoutine xy Ebenen"
    "\n1 Something new = 4.5"
    "\n4 221.984513    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0"
    "C"
    "\n2 SUCESS - PROGRAMM TERMINATES CORRECT";

}  // namespace

// Labels fill a field of seven characters: year is padded with three blanks, while alfa(r) and
// DT_INIT fill it completely and leave no blank before their number. Splitting at blanks would
// therefore lose these two, which is why both are in the table.
TEST(parse_log_echo, reads_every_label_even_those_glued_to_their_number) {
    const report::LogEcho e = report::parse_log_echo(kLog);
    const struct {
        const char* name;
        double value;
        // The digit that starts the entry's line in the log, so "4 x0max" gives 4.
        int code;
    } rows[] = {{"year", 10, 3},          {"step", 50, 3},     {"Gdz", 3.0, 3},
                {"alfa(r)", 0.017453, 4}, {"DT_INIT", 0.1, 3}, {"x0max", 11.240814, 4}};
    // An exact count, so an AUTOSET, limit or layer count line wrongly taken as an echo entry
    // fails here.
    ASSERT_EQ(e.echo.size(), std::size(rows));
    for (const auto& r : rows) {
        const report::EchoEntry* found = e.find(r.name);
        ASSERT_NE(found, nullptr) << r.name;
        EXPECT_DOUBLE_EQ(found->value, r.value) << r.name;
        EXPECT_EQ(found->code, r.code) << r.name;
    }
    // Layer counts look like echo entries but carry code 2; they go to fields of their own and
    // stay out of the echo.
    EXPECT_EQ(e.find("nzA"), nullptr);
    EXPECT_EQ(e.nzA, 4);
    EXPECT_EQ(e.nzH, 5);
    EXPECT_EQ(e.nzpu, 0);
    // The log has no nz line, and -1 marks that; a printed zero, as for nzpu, stays 0.
    EXPECT_EQ(e.nz, -1);
}

TEST(parse_log_echo, tells_automatic_and_limited_values) {
    const report::LogEcho e = report::parse_log_echo(kLog);
    // Asked without the "gw." that the log puts before the name.
    EXPECT_TRUE(e.automatic("step"));
    EXPECT_TRUE(e.automatic("Gdx"));
    EXPECT_FALSE(e.automatic("nc_y"));
    EXPECT_TRUE(e.step_limited);
    EXPECT_FALSE(e.nc_y_limited);
    // The value asked for, 3.5, is kept apart from the 3.0 the echo reports as used.
    ASSERT_TRUE(e.Gdz_asked.has_value());
    EXPECT_DOUBLE_EQ(*e.Gdz_asked, 3.5);
}

TEST(parse_log_echo, counts_warnings_by_kind_with_their_meaning) {
    const report::LogEcho e = report::parse_log_echo(kLog);
    // Five entries with code 1 after the heading: Gdz, the solver problem twice, the output
    // routine and the new one. The heading's "CODE   1: WARNING" is not counted, nor is the
    // limited step, which has code 2.
    EXPECT_EQ(e.warning_total, 5);
    ASSERT_EQ(e.warnings.size(), 4u);
    EXPECT_EQ(e.warnings[0].entry, "Warning Gdz Eingabe");
    EXPECT_EQ(e.warnings[0].count, 1);
    // The log holds these letters as single ISO-8859-1 bytes, so this comparison also checks their
    // conversion.
    EXPECT_EQ(e.warnings[1].entry, "PROBLEMS WITH ODE SOLVER - DTMIN zu gro\u00DF - L\u00F6sung vermutlich falsch");
    EXPECT_EQ(e.warnings[1].count, 2);
    EXPECT_NE(e.warnings[1].meaning.find("DT_MIN"), std::string::npos);
    EXPECT_EQ(e.warnings[2].count, 1);
    EXPECT_NE(e.warnings[2].meaning.find("capture zone"), std::string::npos);
    // A kind the report does not know is still counted, named by its text before the number.
    EXPECT_EQ(e.warnings[3].entry, "Something new =");
    EXPECT_NE(e.warnings[3].meaning.find("does not know"), std::string::npos);
    // The same meanings for a German page, the unknown kind included.
    const struct {
        // Index into e.warnings, so the rows rely on the order checked above.
        std::size_t kind;
        const char* words;
    } german[] = {{0, "auf 3.0 m begrenzt"},
                  {1, "kleinsten Schritt (DT_MIN"},
                  {2, "Einzugsbereichs"},
                  {3, "nicht kennt; siehe Protokoll"}};
    for (const auto& g : german) {
        EXPECT_NE(report::warning_meaning(e.warnings[g.kind], texts::Language::de).find(g.words), std::string::npos)
            << g.words;
        EXPECT_EQ(report::warning_meaning(e.warnings[g.kind], texts::Language::en), e.warnings[g.kind].meaning);
    }
}

TEST(parse_log_echo, a_log_without_echo_gives_nothing_and_no_warning) {
    const report::LogEcho e = report::parse_log_echo("\n2 SUCESS - PROGRAMM TERMINATES CORRECT");
    EXPECT_TRUE(e.echo.empty());
    // The closing success line has code 2 and must not count as a warning.
    EXPECT_EQ(e.warning_total, 0);
    EXPECT_EQ(e.nzA, -1);
}
