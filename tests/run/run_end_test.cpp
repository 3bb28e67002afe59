/*
 * Gives reason_of_entry log entries as they stand in the log and compares the whole text it
 * builds: a meaning chosen by the kind of entry, the log's name, then the entry in quotes.
 */
#include "run/run_end.hpp"

#include <gtest/gtest.h>

#include <string>

// The quote loses the line breaks and the leading 0, and the log's single byte \xDF becomes the
// two bytes \xC3\x9F. An entry without a closing line break is quoted alike.
TEST(reason_of_entry, says_what_the_entry_means_and_quotes_it_in_utf8) {
    const struct {
        const char* entry;
        const char* reason;
    } cases[] = {
        {"\n0 ERROR Eingabefehler in varn_input.txt - Zeile 6: mon = 0 muss mindestens 1 sein\n",
         "the parameter file was refused - log.txt: \"ERROR Eingabefehler in varn_input.txt - Zeile 6: mon = 0 muss "
         "mindestens 1 sein\""},
        {"\n0 Fehler Speicherbedarf zu gro\xDF = 70000 MB\n",
         "the model needs more memory than this machine has - log.txt: \"Fehler Speicherbedarf zu gro\xC3\x9F = "
         "70000 MB\""},
        {"\n0 Fehler bei Berechnung Interpolation Polynomial in pppint != 3 sondern 2",
         "the run stopped on an internal interpolation error - log.txt: \"Fehler bei Berechnung Interpolation "
         "Polynomial in pppint != 3 sondern 2\""},
        // An entry of a kind this table does not know still reaches the terminal.
        {"\n0 something new\n", "the run ended with an error - log.txt: \"something new\""},
    };
    for (const auto& c : cases) EXPECT_EQ(reason_of_entry(c.entry, "log.txt"), c.reason) << c.entry;
}
