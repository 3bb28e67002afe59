// Every parameter as used, with where its value came from, and the filter section's depths in
// the model and in the input.
#include <gtest/gtest.h>

#include <cmath>

#include "report/parameter_table.hpp"
#include "texts/texts.hpp"

namespace {

report::LogEcho echo_of(const std::string& entries) { return report::parse_log_echo(entries); }

std::string origin_of(const std::vector<report::ParameterRow>& rows, const std::string& name) {
    for (const auto& r : rows)
        if (r.name == name) return r.origin;
    return "missing";
}

}  // namespace

TEST(parameter_rows, give_each_value_its_origin) {
    const report::LogEcho e = echo_of(
        "\n2 AUTOSET gw.step\n2 AUTOSET gw.Gdx\n2 AUTOSET gw.maxx_out\n2 Eingabe nc_y >> - Wert korrigiert auf "
        "Maximalwert 11\n3 year   10\n3 step   10\n3 nc_y   11\n4 cv     2436000.000000\n3 lamb_A 0.500000"
        "\n3 lamb_H 2.500000\n3 kf     0.005000\n3 H      3.000000\n3 VBY    0\n3 Gdx    0.000000"
        "\n3 maxx_o 0.000000\n2 Unvollkommener Brunnen");
    permit::ResultFile result;
    result.Gdx = 5.0;
    result.x_last = 245.0;
    const auto rows = report::parameter_rows(e, nullptr, result);
    ASSERT_EQ(rows.size(), 11u);
    const struct {
        const char* name;
        const char* origin;
    } expected[] = {
        {"year", "file"},
        {"step", "automatic"},
        {"nc_y", "file, limited to year + 1"},
        {"cv", "derived"},
        {"lamb_A", "fixed site value"},
        {"lamb_H", "file"},
        {"kf", "file"},  // not the fixed 0.00082: the run took the file's value
        {"H", "the filter length LFB"},
        {"Gdx", "automatic"},
        {"maxx_o", "automatic: the output grid ends at x_last = 245 m"},
    };
    for (const auto& x : expected) EXPECT_EQ(origin_of(rows, x.name), x.origin) << x.name;
    // The automatic spacing shows the value the run filled in, not the echo's 0.
    for (const auto& r : rows) {
        if (r.name == "Gdx") {
            EXPECT_EQ(r.value, "5");
        }
        if (r.name == "lamb_H") {
            EXPECT_EQ(r.value, "2.5");
        }
    }
    const std::string html = report::parameter_table(rows);
    EXPECT_NE(html.find("<tr><th>lamb_H</th><td class=\"num\">2.5</td><td>W/(m&#183;K)</td>"), std::string::npos);
}

TEST(filter_depths, model_layers_beside_the_input_depths) {
    const struct {
        const char* log;
        double Gdz;
        double model_top, model_bottom, input_top, input_bottom;
    } cases[] = {
        // The bundled example: 3.4 m to the water table, 4.2 m of aquifer, 0.9 m layers.
        {"\n3 H      4.200000\n3 A      3.400000\n3 VBY    1\n3 zB     1.000000\n2 nzA    4\n2 nzH    5", 0.9, 4.05,
         8.55, 3.4, 7.6},
        // A partially penetrating well: zB of saturated ground above its 2 m filter.
        {"\n3 H      2.000000\n3 A      3.400000\n3 VBY    0\n3 zB     1.000000\n2 nzA    9\n2 nzH    4", 0.5, 4.75,
         6.75, 4.4, 6.4},
    };
    for (const auto& c : cases) {
        const report::FilterDepths d = report::filter_depths(echo_of(c.log), c.Gdz);
        EXPECT_NEAR(d.model_top, c.model_top, 1e-12) << c.log;
        EXPECT_NEAR(d.model_bottom, c.model_bottom, 1e-12) << c.log;
        EXPECT_NEAR(d.input_top, c.input_top, 1e-12) << c.log;
        EXPECT_NEAR(d.input_bottom, c.input_bottom, 1e-12) << c.log;
    }
    // The consistent form keeps the zones at their input depths.
    const report::FilterDepths kept = report::filter_depths(echo_of(cases[1].log), cases[1].Gdz, true);
    EXPECT_EQ(kept.model_top, 4.4);
    EXPECT_EQ(kept.model_bottom, 6.4);
    const report::FilterDepths none = report::filter_depths(echo_of(""), 0.9);
    EXPECT_TRUE(std::isnan(none.model_top));
    EXPECT_TRUE(std::isnan(none.input_top));
    EXPECT_EQ(report::filter_depth_text(none), "");
}

// Every parameter of the file and every value the run derives has its meaning in English (the
// layout's own words) and in German (from the text table, a text of its own, not the English).
TEST(parameter_meaning, every_parameter_has_an_english_and_a_german_meaning) {
    using texts::Language;
    for (const parameter_layout::Row& r : parameter_layout::kRows) {
        if (r.kind == parameter_layout::Kind::end_marker) continue;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(report::parameter_meaning(r, Language::en), r.meaning);
        EXPECT_EQ(texts::text(Language::en, static_cast<texts::T>(static_cast<int>(texts::T::report_meaning_year) +
                                                                  static_cast<int>(r.param))),
                  std::string(r.meaning))
            << "the English text of the table and the layout's meaning differ";
        const std::string de = report::parameter_meaning(r, Language::de);
        EXPECT_FALSE(de.empty());
        EXPECT_NE(de, r.meaning);
    }
    for (const parameter_layout::DerivedRow& d : parameter_layout::kDerivedRows) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(report::derived_meaning(d, Language::en), d.meaning);
        EXPECT_EQ(texts::text(Language::en, static_cast<texts::T>(static_cast<int>(texts::T::report_derived_cv) +
                                                                  static_cast<int>(d.which))),
                  std::string(d.meaning));
        const std::string de = report::derived_meaning(d, Language::de);
        EXPECT_FALSE(de.empty());
        EXPECT_NE(de, d.meaning);
    }
    // Spot checks of the German words, as the page shows them (ASCII HTML).
    const auto& kf = parameter_layout::row(parameter_layout::Param::kf);
    EXPECT_EQ(report::parameter_meaning(kf, Language::de), "Durchl&#228;ssigkeitsbeiwert des Grundwasserleiters");
    EXPECT_EQ(report::parameter_meaning(parameter_layout::row(parameter_layout::Param::A), Language::de),
              "Flurabstand des Grundwasserspiegels");
}

// The table's heads and the origins in German.
TEST(parameter_rows, german_origins_and_heads) {
    const report::LogEcho e = report::parse_log_echo("\n2 AUTOSET gw.maxx_out\n3 year   10\n3 maxx_o 0.000000");
    permit::ResultFile result;
    result.x_last = 245.0;
    const auto rows = report::parameter_rows(e, nullptr, result, texts::Language::de);
    EXPECT_EQ(origin_of(rows, "year"), "Datei");
    EXPECT_EQ(origin_of(rows, "maxx_o"), "automatisch: das Ausgabegitter endet bei x_last = 245 m");
    const std::string html = report::parameter_table(rows, texts::Language::de);
    EXPECT_NE(html.find("<th>Verwendeter Wert</th><th>Einheit</th><th>Herkunft</th><th>Bedeutung</th>"),
              std::string::npos);
    EXPECT_NE(html.find("simulierte Jahre vor dem ausgewerteten"), std::string::npos);
}
