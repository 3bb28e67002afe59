// varn-serve's command line: the defaults, the token outside 127.0.0.1, and wrong usage.
#include <gtest/gtest.h>

#include <cstdlib>

#include "serve/serve_options.hpp"

TEST(serve_options, defaults_serve_127_0_0_1_on_8750_without_a_token) {
    serve::ServeOptions o;
    std::string error;
    // Only the folder is given, so the other values checked below are the defaults.
    ASSERT_TRUE(serve::parse_serve_options({"--data", "/srv/runs"}, o, error)) << error;
    EXPECT_EQ(o.listen, "127.0.0.1");
    EXPECT_EQ(o.port, 8750);
    EXPECT_EQ(o.jobs, 1);
    EXPECT_EQ(o.data_dir, "/srv/runs");
    EXPECT_FALSE(serve::needs_token(o));
    // Options are taken both as --name=value and as two arguments. Port 0 is valid and leaves the
    // choice of a free port to the system.
    ASSERT_TRUE(serve::parse_serve_options({"--listen=0.0.0.0", "--port=0", "--jobs", "3"}, o, error)) << error;
    EXPECT_TRUE(serve::needs_token(o));
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.jobs, 3);
}

TEST(serve_options, the_data_folder_defaults_to_xdg_data_home_then_home) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, because changing the environment may invalidate the pointers
    // getenv returned; afterwards xdg and home only tell whether the variable was set.
    const std::string saved = xdg ? xdg : "", saved_home = home ? home : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    // HOME is not consulted while XDG_DATA_HOME is set.
    EXPECT_EQ(serve::default_data_dir(), "/x/data/varn-serve");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(serve::default_data_dir(), "/home/u/.local/share/varn-serve");
    // Put back for the tests that run later in the same process.
    if (xdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    if (home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(serve_options, wrong_usage_is_refused_with_the_reason) {
    const struct {
        std::vector<std::string> args;
        // The part of the message that names the culprit: the option whose value is refused (65536
        // is one above the highest port), or the unknown argument itself.
        const char* said;
    } cases[] = {
        {{"--port", "65536"}, "--port"}, {{"--port=-1"}, "--port"},    {{"--port", "80x"}, "--port"},
        {{"--jobs", "0"}, "--jobs"},     {{"--jobs=100"}, "--jobs"},   {{"--data="}, "--data"},
        {{"--listen="}, "--listen"},     {{"--verbose"}, "--verbose"}, {{"runs"}, "runs"},
    };
    for (const auto& c : cases) {
        serve::ServeOptions o;
        std::string error;
        EXPECT_FALSE(serve::parse_serve_options(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(serve_options, the_help_lists_every_option_of_the_table_in_one_column) {
    const std::string usage = serve::serve_usage();
    // rfind from position 0 can match only at the start, so the usage line must come first.
    EXPECT_EQ(usage.rfind("usage: varn-serve [--port N] [--data DIR] [--jobs N] [--listen ADDR]\n", 0), 0u);
    // Every description starts after 17 characters, as in 2 + 13 + 2 for --listen ADDR, and the
    // continued line is indented by the same 17 blanks.
    for (const char* row : {"\n  --port N       the port (default 8750", "\n  --data DIR     the folder of the runs",
                            "\n                 ~/.local/share/varn-serve)\n", "\n  --jobs N       runs at once",
                            "\n  --listen ADDR  serve another address"})
        EXPECT_NE(usage.find(row), std::string::npos) << row;
}
