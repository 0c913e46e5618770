// People1.DBF, the givers of the contribution module with a family identifier each: shared by the
// contributor screening of both programs.
#pragma once

#include "run/run.h"

namespace prx {

// Shows its console line, makes People1.DBF fresh from every people record in record order
// (familyid blank), closes people and leaves people1 open in kGiversByLastName order on its first
// record.
Table& make_people1(Run& r);

}  // namespace prx
