#include "run/result_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fields/fields_recorder.hpp"
#include "support/files.hpp"
#include "support/section_record.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

// Four columns centred at 10, 20, 30 and 40 m over one layer, 10 °C everywhere, the result and
// the log open in a scratch folder; the output grid runs from 0 m in steps of 10 m.
struct Writer {
    ScratchDir dir;
    Gw gw = testsupport::section_record({.ncol = 4, .nz = 1, .field = 10.0, .ground = 10.0, .spacing = 10.0});
    OutputGrid grid;

    explicit Writer(int points) {
        gw.Gdx = 10.0;
        gw.Gdz = 1.5;
        gw.maxx_out = 55.0;
        grid.x_first = 0.0;
        grid.x_count = points;
        grid.x_last = points > 0 ? 10.0 * (points - 1) : 0.0;
        gw.result = std::fopen((dir / "result").c_str(), "w");
        gw.log = std::fopen((dir / "log").c_str(), "w");
    }
    ~Writer() {
        for (std::FILE* f : {gw.result, gw.log})
            if (f != nullptr) std::fclose(f);
    }
    std::string result() {
        std::fflush(gw.result);
        return read_file(dir / "result");
    }
    std::string log() {
        std::fflush(gw.log);
        return read_file(dir / "log");
    }
};

}  // namespace

TEST(write_section, a_measured_groundwater_temperature_shifts_every_point_but_one_beyond_the_last_column) {
    Writer w(6);  // x = 0 .. 50 m; 50 m lies beyond the last column
    w.gw.opt.groundwater_temperature_given = true;
    w.gw.T_offset = 2.5;
    FieldsRecorder fields(1, {1.0});
    write_header(w.gw, w.grid, &fields);
    const std::string header = w.result();
    write_section(w.gw, w.grid, 1, 1, &fields);
    const std::string row = "\n  12.50   12.50   12.50   12.50   12.50    0.00 ";
    EXPECT_EQ(w.result().substr(header.size()), row + row);  // layers 0 and 1
    // The fields file keeps what the result shows.
    for (int k = 0; k <= 1; ++k) {
        const double* kept = fields.section_row(1, k);
        EXPECT_EQ(std::vector<double>(kept, kept + 6), (std::vector<double>{12.5, 12.5, 12.5, 12.5, 12.5, 0.0}));
    }
    EXPECT_EQ(fields.outside(), (std::vector<unsigned char>{0, 0, 0, 0, 0, 1}));
}

// An empty grid (maxx_out upstream of its first point; make_output_grid leaves its last point at
// the first) prints x_first on the last point's line, never the window's end that no point has.
TEST(write_header, gives_the_grid_its_vectors_and_an_empty_grid_its_first_point_as_last_point) {
    for (const int points : {3, 0}) {
        SCOPED_TRACE(points);
        Writer w(points);
        if (points == 0) {
            w.gw.maxx_out = -70.0;
            w.grid.x_first = -60.0;
            w.grid.x_last = -60.0;
        }
        FieldsRecorder fields(1, {1.0});
        write_header(w.gw, w.grid, &fields);
        const std::string text = w.result();
        const std::string last = points > 0 ? "\n 20.000000   Maximal Wert" : "\n -60.000000   Maximal Wert";
        EXPECT_NE(text.find(last), std::string::npos) << text;
        const std::string x_row = points > 0 ? "\n    0.0    10.0    20.0 \n" : "\n\n";
        EXPECT_NE(text.find(x_row), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("\n    0.0     1.5 ")) << text;  // the z vector, layers 0 and 1
        EXPECT_EQ(fields.x.size(), static_cast<std::size_t>(points));
        EXPECT_EQ(fields.z, (std::vector<double>{0.0, 1.5}));
    }
}

TEST(write_extents, an_extent_that_could_not_be_measured_is_written_as_minus_one_in_the_result_and_the_log) {
    const struct {
        double lmax, lmax_mean;
        const char* result_starts;
        const char* log_starts;
    } table[] = {
        {35.25, 12.5, "\n 35.250000    Maximale", "\n4 35.250000    Maximale"},
        {-1.0, 0.0, "\n -1    Max Ausbreitung", "\n4 -1    Max Ausbreitung"},
    };
    for (const auto& t : table) {
        Writer w(1);
        w.gw.Lmax = t.lmax;
        w.gw.Lmax_mean = t.lmax_mean;
        write_extents(w.gw);
        const std::string result = w.result(), log = w.log();
        EXPECT_TRUE(result.starts_with(t.result_starts)) << result;
        EXPECT_TRUE(log.starts_with(t.log_starts)) << log;
        // The mean's line follows, measured or not on its own.
        const std::string mean =
            t.lmax_mean > 0 ? "\n 12.500000    Maximale" : "\n -1    Max Ausbreitung der Temp.anomalie (MW)";
        EXPECT_NE(result.find(mean, 1), std::string::npos) << result;
    }
}
