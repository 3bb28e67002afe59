/*
 * Checks how a model is set up from a parameter file and which entries the log then holds. Two
 * tests send a file through setup_model and read the log back after log_close; the rest start from
 * a ModelRecord, and the model tests among them go through log_build, which runs build_model and
 * passes its result to log_model_build. An entry opens with a line end and a digit, so a search
 * for "\n0 " finds a fault entry and cannot match in the middle of a line. The expected texts fix
 * the order of the entries as well as their wording.
 */
#include "run/setup_model.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/log.hpp"
#include "model/model_fixture.hpp"
#include "support/files.hpp"
#include "support/log_banner.hpp"

TEST(setup_model, missing_parameter_file_returns_the_readers_code_after_the_banner) {
    testsupport::ScratchDir dir;
    Gw gw;
    gw.log = std::fopen((dir / "log.txt").c_str(), "w");
    // No input file was written to the new folder, so the open fails and setup_model has to turn
    // that into its return code 1.
    EXPECT_EQ(setup_model(gw, open_parameter_file((dir / "varn_input.txt").c_str())), 1);
    // The log is closed before it is read, because stdio may still hold the last entries in its
    // buffer.
    EXPECT_TRUE(log_close(gw));
    EXPECT_TRUE(gw.temp_xz.empty());
    EXPECT_EQ(testsupport::read_file(dir / "log.txt"),
              std::string(testsupport::kLogBanner) + "\n0    CANNOT OPEN INPUT FILE  \n");
}

TEST(setup_model, example_input_builds_the_model_with_its_counts) {
    testsupport::ScratchDir dir;
    Gw gw;
    gw.log = std::fopen((dir / "log.txt").c_str(), "w");
    ASSERT_EQ(setup_model(gw, open_parameter_file(VARN_EXAMPLES "/varn_input.txt")), 0);
    EXPECT_TRUE(log_close(gw));
    const std::string log = testsupport::read_file(dir / "log.txt");
    EXPECT_EQ(log.rfind(std::string(testsupport::kLogBanner), 0), 0u);
    // Counts follow the parameter echo, the grid sizes follow the counts, and the set-up ends there.
    const auto counts = log.find("\n2 nzA    ");
    const auto sizes = log.find("\n2 Elemente in Richtung x =");
    ASSERT_NE(counts, std::string::npos);
    ASSERT_NE(sizes, std::string::npos);
    // A missing entry fails here too: find then gives npos, the largest size_t, which is not below
    // counts.
    EXPECT_LT(log.find("\n4 Berechnung Ingerle:"), counts);
    EXPECT_LT(counts, sizes);
    EXPECT_EQ(log.find("\n0 ", sizes), std::string::npos);
    EXPECT_EQ(gw.ncol, gw.mon * gw.nc_y * gw.step);
    EXPECT_EQ(gw.nz, gw.nzA + gw.nzH + gw.nzS);
    EXPECT_EQ(gw.x_step.width, gw.ncol);
}

namespace {

// The log of a hand-made record's set-up, as the driver writes it from what the model found.
struct LoggedBuild {
    int code = 0;
    std::string log;
};

LoggedBuild log_build(modeltest::ModelRecord& r) {
    LoggedBuild out;
    out.code = log_model_build(r.gw, build_model(r.gw, r.gw, r.gw, r.gw.opt));
    out.log = r.log_text();
    return out;
}

}  // namespace

TEST(log_model_build, writes_the_counts_then_the_grid_sizes_of_a_ready_model) {
    modeltest::ModelRecord r;  // mon 4, nc_y 2, step 3, 19 layers
    const LoggedBuild b = log_build(r);
    EXPECT_EQ(b.code, 0);
    // The numbers follow from the record: nz = 7 + 8 + 4 = 19, x = 4 * 2 * 3 = 24, the logged step
    // = 4 * 3 = 12, then 24 * 19 = 456 and 24 * 12 = 288.
    EXPECT_EQ(b.log,
              "\n2 nzA    7\n2 nzH    8\n2 nzS    4\n2 nzpu   0\n2 nz     19"
              "\n2 Elemente in Richtung x =24  z = 19  Anzahl Berechnungsschritte step = 12"
              "\n2 Elemente in Matrix x-z =456  x-step=288");
}

TEST(log_model_build, ends_with_the_entry_of_the_fault_after_what_was_reached) {
    struct Case {
        const char* name;
        void (*set)(Gw&);
        const char* before;  // the entries before the fault's; the fault's entry follows them
        const char* entry;   // the fault's entry; where it gives a size in MB, its beginning
    };
    // nz is the plain sum of the three zones even when one is unusable: 9 + 0 + 4 = 13 in the
    // first case, where nzpu 2 is not added, and 7 + 8 - 4 = 11 in the second.
    const Case cases[] = {
        {"filter section without a layer",
         [](Gw& g) {
             g.VBY = 0;
             g.zB = 1.0;
             g.LFB = 0.2;
             g.nst = 2.0;
         },
         "\n2 nzA    9\n2 nzH    0\n2 nzS    4\n2 nzpu   2\n2 nz     13",
         "\n0 Fehler im Grid Festlegung gw.nzH < 1    = 0\n"},
        {"negative zone below the filter", [](Gw& g) { g.nst = -2.0; },
         "\n2 nzA    7\n2 nzH    8\n2 nzS    -4\n2 nzpu   0\n2 nz     11",
         "\n0 Fehler im Grid Festlegung Schichtanzahl < 0    nzA = 7  nzS = -4\n"},
        {"layer count beyond int", [](Gw& g) { g.Gdz = 1e-12; }, "", "\n0 Fehler Speicherbedarf zu gro\xDF = "},
        {"more upstream columns than columns",
         [](Gw& g) {
             // One value per period of the record (mon 4) in each series. The grid sizes stay as
             // they were, so this fault shows up only after they are logged.
             modeltest::set_series(g, {0.2, 0.2, 0.2, 0.2}, {4, 4, 4, 4}, {10, 10, 10, 10});
         },
         "\n2 Elemente in Matrix x-z =456  x-step=288", "\n0 Fehler im Grid Festlegung gw.ncol_up > gw.ncol    = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::ModelRecord r;
        c.set(r.gw);
        const LoggedBuild b = log_build(r);
        EXPECT_EQ(b.code, 1);
        const std::size_t at = b.log.find("\n0 ");
        ASSERT_NE(at, std::string::npos) << b.log;
        // A second fault entry would mean that the set-up went on after the first.
        EXPECT_EQ(b.log.find("\n0 ", at + 1), std::string::npos) << b.log;
        EXPECT_TRUE(b.log.substr(0, at).ends_with(c.before)) << b.log;
        EXPECT_TRUE(b.log.substr(at).starts_with(c.entry)) << b.log;
        EXPECT_TRUE(b.log.ends_with("\n"));
        // error_entry keeps the fault's text exactly as logged, from its leading line end to its
        // closing one.
        EXPECT_EQ(r.gw.error_entry, b.log.substr(at));
    }
}

TEST(log_notes, writes_one_entry_per_note_in_the_order_found) {
    modeltest::ModelRecord r;
    ModelNotes notes;
    // The second argument of add is a repeat count: 1 when left out, 2 gives two warnings in a
    // row, and 0 in the last call gives no entry, so four calls make four entries.
    notes.add(NoteKind::plan_view_fault);
    notes.add(NoteKind::solver_warning, 2);
    notes.add(NoteKind::plan_view_fault);
    notes.add(NoteKind::plan_view_fault, 0);
    log_notes(r.gw, notes);
    const std::string fault = "\n1 Fehler in Ausgaberoutine xy Ebenen";
    const std::string warning =
        "\n1 PROBLEMS WITH ODE SOLVER - DTMIN zu gro\xDF - L\xF6"
        "sung vermutlich falsch";
    EXPECT_EQ(r.log_text(), fault + warning + warning + fault);
}
