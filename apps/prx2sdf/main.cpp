/*
 * Runs the converter run_prx2sdf as a process through the shared program_main.
 */
#include "apps/prx2sdf/prx2sdf.h"
#include "apps/shared/program.h"

int main(int argc, char** argv) { return prx::program_main(argc, argv, prx::run_prx2sdf); }
