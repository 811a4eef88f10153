/*
 * Hands the arguments to runProgram and returns its exit code.
 */
#include "program/program_entry.h"

int main(int argc, char** argv) {
    return sorvinex::runProgram(argc, argv);
}
