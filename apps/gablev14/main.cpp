/*
 * Runs the converter run_gablev14 as a process through the shared program_main.
 */
#include "apps/gablev14/gablev14.h"
#include "apps/shared/program.h"

int main(int argc, char** argv) { return prx::program_main(argc, argv, prx::run_gablev14); }
