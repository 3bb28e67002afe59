// Program entry of varn-study: sensitivity sweeps, worst cases and design answers, each case
// a separate varn run in its own folder.
#include "study/study_commands.hpp"

int main(int argc, char** argv) { return study::study_main(argc, argv); }
