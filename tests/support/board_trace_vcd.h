#pragma once
// The golden text every board trace file begins with after its $version
// line: the signals, and their values when the run begins (all lamps off,
// the DAC at 0). Shared by the workbench's and the runner's trace tests.
namespace orvale::testing {

inline constexpr char kBoardTraceDefinitions[] = "$timescale 1 us $end\n"
                                                 "$scope module board $end\n"
                                                 "$var wire 1 ! lamp1 $end\n"
                                                 "$var wire 1 \" lamp2 $end\n"
                                                 "$var wire 1 # lamp3 $end\n"
                                                 "$var wire 1 $ lamp4 $end\n"
                                                 "$var wire 16 % dac [15:0] $end\n"
                                                 "$upscope $end\n"
                                                 "$enddefinitions $end\n"
                                                 "#0\n"
                                                 "$dumpvars\n"
                                                 "0!\n0\"\n0#\n0$\nb0000000000000000 %\n"
                                                 "$end\n";

} // namespace orvale::testing
