#pragma once
// The banner and code legend that open every log, as the bytes the tests expect.
namespace testsupport {

inline constexpr const char* kLogBanner =
    "\n_______________________________________________"
    "\n_____________  LOGFILE VARN ___________________"
    "\n_____________  TORVEK  2009 ___________________"
    "\n_______________________________________________"
    "\n CODE   O: ERROR   - PROGRAMM TERMINATION"
    "\n CODE   1: WARNING - PROBLEMS IN NUMERICAL ROUTINE"
    "\n CODE   2: MESSAGE - STATUS"
    "\n CODE   3: INPUT   - DATA"
    "\n CODE   4: OUTPUT  - DATA"
    "\n_______________________________________________";

}  // namespace testsupport
