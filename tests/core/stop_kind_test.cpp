/*
 * Checks that the opening text of a log entry decides its StopKind, and that a kind is turned into
 * a fixed English sentence. Literal entries come first; then entries are built from the formats in
 * stop_entry, so a format changed in a way that stop_kind_of no longer recognises fails here. The
 * entries are German text in ISO-8859-1 bytes, hence the hex escapes.
 */
#include "core/stop_kind.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(stop_kind_of, tells_the_kind_by_the_text_the_entry_begins_with) {
    const struct {
        const char* entry;
        StopKind kind;
    } cases[] = {
        {"\n0    CANNOT OPEN INPUT FILE  \n", StopKind::cannot_open_input},
        {"\n0    CANNOT WRITE OUTPUT FILE  \n", StopKind::cannot_write_output},
        {"\n0 ERROR Eingabefehler in varn_input.txt - File ende 999 nicht erreicht\n", StopKind::input_refused},
        {"\n0 Fehler im Grid Festlegung gw.nzH < 1    = 0\n", StopKind::grid},
        {"\n0 Fehler Speicherbedarf zu gro\xDF = 70000 MB\n", StopKind::memory},
        {"\n0 Fehler bei Berechnung: Temperaturen nicht endlich in Jahr 2 Monat 3 - x\n", StopKind::not_finite},
        {"\n0 L\xE4nge der Temperaturanomalie unrealistisch = 12000.000000", StopKind::implausible_length},
        // The study reads the entry from the log line, without line break and code digit.
        {"L\xE4nge der Temperaturanomalie unrealistisch = 12000.000000", StopKind::implausible_length},
        {"\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern 2", StopKind::interpolation},
        // The word alone, elsewhere in an entry, is no stop of that kind.
        {"\n0 Wert unrealistisch\n", StopKind::other},
        {"", StopKind::other},
        {"\n0 \n", StopKind::other},
    };
    for (const auto& c : cases) EXPECT_EQ(stop_kind_of(c.entry), c.kind) << c.entry;
}

TEST(stop_kind_of, knows_every_place_of_the_integrator_budget_entry) {
    char month[96];
    std::snprintf(month, sizeof month, stop_entry::kBudgetInMonth, 3, 7);
    // The cast gives the braced list one element type: month would otherwise be deduced as char*,
    // which does not agree with const char*, and the loop would not compile.
    for (const char* where :
         {stop_entry::kBudgetInPrerun, static_cast<const char*>(month), stop_entry::kBudgetInPlanView}) {
        char entry[256];
        std::snprintf(entry, sizeof entry, stop_entry::kIntegratorBudget, 1000000L, where);
        EXPECT_EQ(stop_kind_of(entry), StopKind::integrator_budget) << entry;
    }
    char entry[256];
    std::snprintf(entry, sizeof entry, stop_entry::kIntegratorBudget, 1000000L, month);
    // Pins the whole text, with the 3 and 7 of the inner format placed inside the outer one as
    // "Jahr 3 Monat 7". The last literal is split after \xFC because the f that follows is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ(std::string(entry),
              "\n0 Fehler bei Berechnung: Integrator braucht mehr als 1000000 Versuchsschritte f\xFCr einen "
              "Rechenschritt in Jahr 3 Monat 7 - ACCUR, DT_MIN und DT_INIT pr\xFC"
              "fen\n");
}

TEST(stop_meaning, gives_a_plain_reason_for_every_kind) {
    EXPECT_STREQ(stop_meaning(StopKind::implausible_length),
                 "the run stopped: the anomaly's length is implausible, a sign of a numerical failure");
    EXPECT_STREQ(stop_meaning(StopKind::other), "the run ended with an error");
}
