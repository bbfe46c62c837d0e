/*
 * Hands the command line to program_start and returns its result as the exit code.
 */
#include "app/program_start.h"

int main(int argc, char** argv) { return app::program_start(argc, argv); }
