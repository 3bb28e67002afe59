// The Slurm job array that --emit writes: its options and preamble, and a run on a real
// single-node Slurm cluster started for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "study_run.hpp"
#include "support/slurm_cluster.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;

using testsupport::have_program;
using Cluster = testsupport::SlurmCluster;

// The arguments the tests share: three cases drawn with a fixed seed. The study folder is left
// out, so each test copies the list and adds --emit or --out itself.
const std::vector<std::string> kSample{
    "sample", kBase,    "--dist", "kf=uniform:0.0006,0.0012", "--dist", "lamb_H=normal:2.5,0.3", "--n",
    "3",      "--seed", "9"};

}  // namespace

TEST(slurm_script, sbatch_options_and_the_preamble_go_before_the_run) {
    ScratchDir dir;
    // The file has no newline at its end, yet the search below expects one after its last line, so
    // the script must add it before its own next line.
    testsupport::write_file(dir / "pre.sh", "module load netcdf\nexport OMP_NUM_THREADS=1");
    auto args = kSample;
    // --sbatch-option is given in both forms, joined to its value by = and with the value as the
    // next word.
    for (const char* a :
         {"--emit", "e", "--sbatch-option=--time=00:10:00", "--sbatch-option", "--mem=500M", "--preamble", "pre.sh"})
        args.push_back(a);
    const auto r = run_study(dir.path(), args);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string s = read_file(dir / "e/slurm_array.sh");
    // The leading newline in the searched text makes a match count only at the start of a line.
    const std::size_t time = s.find("\n#SBATCH --time=00:10:00\n"), mem = s.find("\n#SBATCH --mem=500M\n");
    // The path holds the whole scratch folder although --emit named only e. Slurm replaces %4a by
    // the array index padded to four digits, so task 2 writes into case_0002.
    const std::size_t output =
        s.find("\n#SBATCH --output=\"" + (dir / "e").string() + "/case_%4a/slurm_stdout.txt\"\n");
    const std::size_t error = s.find("/case_%4a/slurm_stderr.txt\"\n");
    const std::size_t body = s.find("\nset -eu\n"), module = s.find("\nmodule load netcdf\nexport OMP_NUM_THREADS=1\n");
    const std::size_t run = s.find("\nexec /bin/sh -c");
    // This has to come before the comparisons: npos is the largest size_t, so a missing body would
    // pass as standing after time and mem.
    for (const std::size_t at : {time, mem, output, error, body, module, run}) ASSERT_NE(at, std::string::npos) << s;
    // sbatch stops reading #SBATCH lines at the first command, so an option below set -eu would be
    // ignored without a word.
    EXPECT_LT(time, body);
    EXPECT_LT(mem, body);
    // exec replaces the shell, so nothing after that line would run.
    EXPECT_LT(module, run);
    // With set -eu already in force, a preamble command that fails ends the task before varn
    // starts.
    EXPECT_LT(body, module);
    // The runs take the study's varn options, the site values of the file by default.
    EXPECT_NE(read_file(dir / "e/jobs.txt").find(" --site-values=input --netcdf --thresholds=1,2,3,6 < /dev/null"),
              std::string::npos);
}

TEST(slurm_script, options_that_could_break_the_script_or_its_array_are_refused) {
    ScratchDir dir;
    // The text in says tells which check refused the options, as the exit status is 2 for every
    // row. The percent sign is refused in the folder name because that name becomes part of the
    // --output pattern, where Slurm would expand it.
    const struct {
        std::vector<std::string> extra;
        const char* says;
    } table[] = {
        {{"--emit", "e", "--sbatch-option", "--time=1\n#SBATCH --uid=0"}, "one line"},
        {{"--emit", "e", "--sbatch-option", "--array=1-9"}, "sets the array"},
        {{"--emit", "e", "--sbatch-option", "-o/tmp/x"}, "sets the array"},
        {{"--emit", "e", "--sbatch-option", "time=1"}, "one sbatch option"},
        // sbatch takes unambiguous prefixes of long names, a value as the next word, and more
        // than one option on an #SBATCH line.
        {{"--emit", "e", "--sbatch-option", "--out=/tmp/x"}, "sets the array"},
        {{"--emit", "e", "--sbatch-option", "--arr=1-3"}, "sets the array"},
        {{"--emit", "e", "--sbatch-option", "--array 1-3"}, "sets the array"},
        {{"--emit", "e", "--sbatch-option", "--time=1 --array=1-3"}, "one option a time"},
        {{"--emit", "e", "--sbatch-option", "--time=1\t-o/tmp/x"}, "one line"},
        {{"--emit", "e", "--sbatch-option", "--chdir=/tmp"}, "not among the options the script takes"},
        {{"--emit", "e", "--sbatch-option", "--ti=1"}, "not among the options the script takes"},
        {{"--emit", "e", "--sbatch-option", "-t10"}, "not among the options the script takes"},
        {{"--out", "e", "--sbatch-option", "--time=1"}, "belong to the Slurm script"},
        {{"--emit", "e", "--preamble", "no_such_file"}, "is not a file"},
        {{"--emit", "e%x"}, "percent sign"},
    };
    for (const auto& t : table) {
        // A fresh copy for each row keeps the options of one row out of the next.
        auto args = kSample;
        args.insert(args.end(), t.extra.begin(), t.extra.end());
        const auto r = run_study(dir.path(), args);
        EXPECT_EQ(r.exit_status, 2) << t.says;
        EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
    }
}

TEST(slurm_cluster, the_emitted_array_runs_on_a_real_single_node_slurm_and_collect_finds_every_case) {
    for (const char* tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "timeout"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install slurm-wlm munge)";
    if (::geteuid() != 0) GTEST_SKIP() << "slurmd runs its tasks as their user only when started as root";
    ScratchDir dir;
    // Declared after dir, so the cluster is destroyed before the scratch folder that holds its
    // files.
    Cluster cluster(dir / "slurm");
    const auto started = cluster.start();
    ASSERT_EQ(started.exit_status, 0) << started.err;

    testsupport::write_file(dir / "pre.sh", "echo \"preamble ran on $(hostname)\"\n");
    auto args = kSample;
    for (const char* a : {"--emit", "study", "--sbatch-option=--time=00:05:00", "--preamble", "pre.sh"})
        args.push_back(a);
    ASSERT_EQ(run_study(dir.path(), args).exit_status, 0);
    // These assignments stand before the command, so they hold for that command alone: sbatch
    // finds the test's cluster instead of one configured on the machine, and the sbin folders are
    // searched too.
    const std::string env =
        "SLURM_CONF=" + study::shell_quote((dir / "slurm/slurm.conf").string()) + " PATH=\"$PATH:/usr/sbin:/sbin\" ";
    // The script path is quoted once for the inner command, and the whole command once more to
    // reach sh as the single argument of -c. With --wait, sbatch returns only when the array has
    // ended and fails if a task failed; timeout stops the wait after 300 seconds.
    const auto submitted =
        testsupport::run_in(dir.path(), "/bin/sh",
                            "-c " + study::shell_quote(env + "timeout 300 sbatch --wait " +
                                                       study::shell_quote((dir / "study/slurm_array.sh").string())));
    ASSERT_EQ(submitted.exit_status, 0) << submitted.out << submitted.err << read_file(dir / "slurm/log/slurmctld.log");

    const auto c = run_study(dir.path(), {"collect", "study"});
    EXPECT_EQ(c.exit_status, 0) << c.out << c.err;
    EXPECT_EQ(c.out, "");
    const auto rows = read_csv(dir / "study/summary.csv");
    // The header and the three cases of kSample.
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][column(rows[0], "result")], "0") << rows[k][0];
        EXPECT_FALSE(rows[k][column(rows[0], "Lmax")].empty()) << rows[k][0];
        // The task's own output is in its case folder: the preamble's line, and no errors.
        EXPECT_TRUE(read_file(dir / "study" / rows[k][0] / "slurm_stdout.txt").starts_with("preamble ran on "))
            << rows[k][0];
        EXPECT_EQ(read_file(dir / "study" / rows[k][0] / "slurm_stderr.txt"), "") << rows[k][0];
    }
    // A study made by sample gets its quantiles as well as the summary, also when Slurm ran the
    // cases.
    EXPECT_TRUE(fs::exists(dir / "study/quantiles.csv"));
}
