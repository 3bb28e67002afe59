#pragma once
// varn-area: several open-loop systems in one aquifer. Each system runs as varn runs it, in a
// case folder of its own; the area adds their plan fields on one map, says what each causes at
// the others' wells and, where a system's return temperature follows its intake, repeats the
// runs until the intakes settle.
namespace area {

// Exit statuses.
inline constexpr int kAllWell = 0;
inline constexpr int kSomeFailed = 1;  // a system's run failed, or cases are missing
inline constexpr int kBadInput = 2;    // the table, the site file or the command line is refused
inline constexpr int kNotFinal = 3;    // the intakes did not settle: the answer is not final

int area_main(int argc, char** argv);

}  // namespace area
