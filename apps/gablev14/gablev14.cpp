#include "apps/gablev14/gablev14.h"

namespace prx {

int run_gablev14(std::string_view, const Dir&, Console&, DateSource) { return 0; }

}  // namespace prx
