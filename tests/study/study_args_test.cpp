/*
 * Checks how parse_study_args turns a varn-study command line into a StudyArgs, and which words it
 * refuses. Lines that should be accepted go through parsed(), which puts the program's name in
 * front and hands back the filled struct for comparison. Lines that should be refused stand in
 * tables, whose loops call the parser directly and compare its message word for word. The tests
 * share no state, so their order does not matter, and they create none of the files or folders
 * they name.
 */
#include "study/study_args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses the words after the program's name; fails the test with the parser's message when it
// refuses them.
study::StudyArgs parsed(std::vector<const char*> words) {
    // The list is a copy, so the caller's words stay as they were. The name takes the place of
    // argv[0]; unlike the argv of main, no null pointer follows the last word, so the parser has
    // to go by the count.
    words.insert(words.begin(), "varn-study");
    study::StudyArgs a;
    std::string error;
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and so cannot stand
    // in a function that returns one. After a refusal the caller therefore goes on with whatever
    // the parser had filled in.
    EXPECT_TRUE(study::parse_study_args(static_cast<int>(words.size()), words.data(), a, error)) << error;
    return a;
}

using Words = std::vector<std::string>;

}  // namespace

TEST(parse_study_args, a_sweep_keeps_its_lists_in_order_and_takes_values_after_a_blank_or_an_equals_sign) {
    // The four options mix both spellings on purpose. In --vary=year=3,5 the first equals sign
    // ends the option and the second ends the name, which leaves year with the values 3 and 5.
    const study::StudyArgs a = parsed({"sweep", "base.txt", "--vary", "kf=0.001,2e-4", "--vary=year=3,5", "--jobs=3",
                                       "--out", "runs", "--conduction", "consistent"});
    EXPECT_EQ(a.command, study::Command::sweep);
    EXPECT_EQ(a.base, "base.txt");
    // ASSERT stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(a.vary.size(), 2u);
    EXPECT_EQ(a.vary[0].name, "kf");
    // The values are compared as text: 2e-4 has to come back as typed, not as 0.0002.
    EXPECT_EQ(a.vary[0].values, (Words{"0.001", "2e-4"}));
    EXPECT_EQ(a.vary[1].name, "year");
    EXPECT_EQ(a.vary[1].values, (Words{"3", "5"}));
    EXPECT_EQ(a.jobs, 3);
    EXPECT_EQ(a.out, "runs");
    EXPECT_FALSE(a.emit);
    // The site values of the file unless told otherwise, then the conduction form.
    EXPECT_EQ(a.varn_choices, (Words{"--site-values=input", "--conduction=consistent"}));
}

TEST(parse_study_args, defaults_fill_what_is_not_given) {
    const struct {
        std::vector<const char*> words;
        const char* out;
        int jobs;
    } table[] = {
        {{"sweep", "b.txt", "--vary", "kf=1"}, "study", 0},
        {{"sample", "b.txt", "--dist", "kf=uniform:1,2", "--n", "4"}, "study", 0},
        {{"design", "b.txt", "--target-length", "80"}, "design", 0},
    };
    // The first word of a row is its command, so it serves as the label of a failure.
    for (const auto& t : table) {
        const study::StudyArgs a = parsed(t.words);
        EXPECT_EQ(a.out, t.out) << t.words[0];
        // 0 means that no number of jobs was given; it lies outside the 1 to 1024 that the refusal
        // of a bad --jobs names, so it cannot be mistaken for a choice.
        EXPECT_EQ(a.jobs, t.jobs) << t.words[0];
        // Comparing the whole list also shows that no conduction entry is added when the option is
        // absent.
        EXPECT_EQ(a.varn_choices, (Words{"--site-values=input"})) << t.words[0];
    }
    const study::StudyArgs sample = parsed({"sample", "b.txt", "--dist", "kf=uniform:1,2", "--n", "4"});
    EXPECT_EQ(sample.seed, 1u);
    EXPECT_FALSE(sample.monte_carlo);
    const study::StudyArgs design = parsed({"design", "b.txt", "--target-length", "80"});
    EXPECT_EQ(design.measure, study::Measure::lmax);
    EXPECT_EQ(design.threshold, 1.0);
    EXPECT_FALSE(design.scale_temperature);
    EXPECT_FALSE(design.target_width.has_value());
}

TEST(parse_study_args, a_sample_and_its_slurm_choices) {
    const study::StudyArgs a =
        parsed({"sample", "b.txt", "--dist", "kf=lognormal:0.001,2", "--dist", "ne=uniform:0.1,0.3", "--n", "250",
                "--seed", "18446744073709551615", "--method", "mc", "--emit", "e", "--sbatch-option=--time=01:00:00",
                "--preamble", "pre.sh", "--site-values=fixed"});
    EXPECT_EQ(a.command, study::Command::sample);
    // The distributions are kept twice: here as the words that were typed, and in dists in parsed
    // form, both in the order given.
    EXPECT_EQ(a.dist_args, (Words{"kf=lognormal:0.001,2", "ne=uniform:0.1,0.3"}));
    ASSERT_EQ(a.dists.size(), 2u);
    EXPECT_EQ(a.dists[1].name, "ne");
    EXPECT_EQ(a.n, 250u);
    // This is 2^64 - 1, the largest 64-bit unsigned value; a detour through a signed integer or a
    // double would not preserve it.
    EXPECT_EQ(a.seed, 18446744073709551615u);
    EXPECT_TRUE(a.monte_carlo);
    // One --emit sets two fields, the flag here and the study folder in out.
    EXPECT_TRUE(a.emit);
    EXPECT_EQ(a.out, "e");
    // The value itself starts with dashes and holds an equals sign, so the option must be split at
    // its first equals sign and the rest taken whole.
    EXPECT_EQ(a.sbatch_options, (Words{"--time=01:00:00"}));
    EXPECT_EQ(a.preamble, "pre.sh");
    // A given choice replaces the default entry instead of being added after it.
    EXPECT_EQ(a.varn_choices, (Words{"--site-values=fixed"}));
}

TEST(parse_study_args, a_design_takes_its_targets_measure_and_scale) {
    const study::StudyArgs a = parsed({"design", "b.txt", "--target-length", "120.5", "--target-width=40",
                                       "--threshold", "2", "--measure", "lmax_mean", "--scale", "temperature"});
    EXPECT_EQ(a.command, study::Command::design);
    // The target is an optional, and an empty one never equals a number, so this also checks that
    // it was set. 120.5 has an exact binary form, which makes plain equality fitting.
    EXPECT_EQ(a.target, 120.5);
    EXPECT_EQ(a.target_width, 40.0);
    EXPECT_EQ(a.threshold, 2.0);
    EXPECT_EQ(a.measure, study::Measure::lmax_mean);
    EXPECT_TRUE(a.scale_temperature);
    EXPECT_EQ(parsed({"design", "b.txt", "--target-length", "90", "--measure", "ly"}).measure, study::Measure::ly);
}

// --meet-limits stands for a target of its own; --lang goes to every command, collect too.
TEST(parse_study_args, a_design_against_the_limits_file_and_the_pages_language) {
    const study::StudyArgs a =
        parsed({"design", "b.txt", "--meet-limits", "--limits", "permit/limits.txt", "--lang=de"});
    EXPECT_TRUE(a.meet_limits);
    EXPECT_EQ(a.limits, "permit/limits.txt");
    // With --meet-limits the command is accepted although no length is given, and the target stays
    // empty instead of getting a made-up number.
    EXPECT_FALSE(a.target.has_value());
    EXPECT_EQ(a.lang, texts::Language::de);
    // Without --lang the field stays empty, so a caller can tell "not given" from either language.
    EXPECT_FALSE(parsed({"design", "b.txt", "--target-length", "90"}).lang.has_value());
    EXPECT_EQ(parsed({"collect", "st", "--lang", "en"}).lang, texts::Language::en);
    EXPECT_EQ(parsed({"sweep", "b.txt", "--vary", "kf=1", "--lang=de"}).lang, texts::Language::de);
}

TEST(parse_study_args, help_anywhere_wins_and_collect_takes_its_folder) {
    // Help has to win over a sweep without --vary and over the unknown --bogus, both of which
    // would otherwise be refused. The first element spells out its type because the type of the
    // list cannot be deduced from bare inner braces.
    for (const std::vector<const char*>& words :
         {std::vector<const char*>{"help"}, {"--help"}, {"sweep", "b.txt", "-h"}, {"design", "--help", "--bogus"}})
        EXPECT_EQ(parsed(words).command, study::Command::help) << words[0];
    const study::StudyArgs c = parsed({"collect", "my study"});
    EXPECT_EQ(c.command, study::Command::collect);
    // The folder to collect lands in the same field that --out fills for the other commands, with
    // its blank intact.
    EXPECT_EQ(c.out, "my study");
}

TEST(parse_study_args, an_option_of_another_command_is_refused) {
    // The options of one command mean nothing to another; each is refused by name.
    const struct {
        std::vector<const char*> words;
        const char* says;
    } table[] = {
        {{"collect", "d", "--jobs", "2"}, "unknown option '--jobs' for collect"},
        {{"design", "b.txt", "--target-length", "9", "--emit", "e"}, "unknown option '--emit' for design"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--n", "3"}, "unknown option '--n' for sweep"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--jobs"}, "--jobs needs a value"},
        {{"sweep", "b.txt", "c.txt", "--vary", "kf=1"}, "unexpected argument 'c.txt'"},
    };
    for (const auto& t : table) {
        // The table is const, so the program's name goes into a copy.
        std::vector<const char*> words = t.words;
        words.insert(words.begin(), "varn-study");
        study::StudyArgs a;
        std::string error;
        EXPECT_FALSE(study::parse_study_args(static_cast<int>(words.size()), words.data(), a, error)) << t.says;
        // The full text is compared, so a changed wording in the parser needs the same change in
        // the table.
        EXPECT_EQ(error, t.says);
    }
}

TEST(parse_study_args, a_repeated_or_bad_value_is_refused_with_the_options_own_words) {
    // For a repeated option the message quotes the second value even when that value is fine by
    // itself: --n 3 followed by --n 4 gives "got '4'". Repeating the same value is refused too, as
    // with --scale rate twice, and the two spellings count as one option.
    const struct {
        std::vector<const char*> words;
        const char* says;
    } table[] = {
        {{"frob", "b.txt"}, "unknown command 'frob'"},
        {{"sweep", "", "--vary", "kf=1"}, "an empty file or folder name"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--strict=1"}, "unknown option '--strict=1' for sweep"},
        {{"sweep", "b.txt", "--vary=kf=1", "--vary", "kf=2"},
         "--vary kf is given twice; list all its values in one --vary"},
        {{"sample", "b.txt", "--dist", "kf=uniform:1,2", "--n", "3", "--n", "4"},
         "--n needs one whole number of cases from 1 to 100000, got '4'"},
        {{"sample", "b.txt", "--dist", "kf=uniform:1,2", "--n=3", "--seed=x"},
         "--seed needs one whole number from 0 to 18446744073709551615, got 'x'"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--out", "a", "--emit", "b"},
         "give the study folder once (--out or --emit)"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--out="}, "--out needs a folder name"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--emit", "e", "--preamble=p", "--preamble=q"},
         "--preamble is given twice"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--preamble="}, "--preamble needs a file name"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--jobs=2", "--jobs=3"},
         "--jobs needs one whole number from 1 to 1024, got '3'"},
        {{"sweep", "b.txt", "--vary", "kf=1", "--site-values=input", "--site-values=fixed"},
         "--site-values takes input or fixed, once; got 'fixed'"},
        {{"design", "b.txt", "--target-length=-1"}, "--target-length needs one distance in metres above 0, got '-1'"},
        {{"design", "b.txt", "--target-length", "9", "--scale", "rate", "--scale=rate"},
         "--scale takes rate or temperature, got 'rate'"},
        {{"design", "b.txt", "--target-length", "9", "--limits", "l.txt"},
         "--limits names the limits file that --meet-limits designs against; give --meet-limits"},
        {{"design", "b.txt", "--meet-limits", "--lang", "fr"}, "--lang takes de or en, once; got 'fr'"},
        {{"collect", "st", "--lang=de", "--lang=en"}, "--lang takes de or en, once; got 'en'"},
        {{"design", "b.txt", "--threshold", "2"},
         "design needs --target-length D or --target-width W (metres), or --meet-limits, or a combination"},
    };
    for (const auto& t : table) {
        std::vector<const char*> words = t.words;
        words.insert(words.begin(), "varn-study");
        // Both are new for each row, so neither a field nor a message left by one row can affect
        // the next.
        study::StudyArgs a;
        std::string error;
        EXPECT_FALSE(study::parse_study_args(static_cast<int>(words.size()), words.data(), a, error)) << t.says;
        EXPECT_EQ(error, t.says);
    }
}
