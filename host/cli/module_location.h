#pragma once
// Where a program of this package finds the watermark filter module when it
// is not told: beside the program itself (as it is built, and as a local
// install may leave it), else in the library directory of the installation
// the program belongs to.

#include <string>

// libraryDirFromProgram is the library directory relative to the
// program's own directory ("../lib/x86_64-linux-gnu" for a program in
// /usr/bin); empty looks beside the program only. When the module is in
// neither place, the path beside the program, for the error to name.
std::string DefaultFilterModulePath(const std::string& libraryDirFromProgram);
