#include "apps/prx2sdf/prx2sdf.h"
#include "apps/shared/program.h"
#include "platform/clock.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  prx::interrupt::install(prx::write_gathered_screen);
  auto console = prx::make_std_console();
  const int code = prx::run_prx2sdf(prx::command_tail(argc, argv), prx::Dir::current(), *console,
                                    prx::system_date());
  console->finish();  // the shell's prompt on a line of its own
  return code;
}
