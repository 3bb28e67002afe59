// Program entry of varn-area: several open-loop systems in one aquifer, each a varn run in its
// own folder, their fields added on one map.
#include "area/area_commands.hpp"

int main(int argc, char** argv) { return area::area_main(argc, argv); }
