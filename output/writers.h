// The import-file writers. Each line layout has one builder, a pure function from the record to
// its line; the writer loops over the table and writes the file.
#pragma once

#include "run/run.h"

namespace prx {

void write_labels_sdf(Run& r);      // Labels.SDF, 226 characters per comb_f family
void write_person_sdf(Run& r);      // Person.SDF, 403 characters per comb_m person
void write_gables_sdf(Run& r);      // Gables.SDF, 41 characters per contribution
void write_gable_accounts(Run& r);  // GableAcc.SDF, 20 characters per account name

// Gablev14's variants.
void write_gable_labels_sdf(Run& r);        // Labels.SDF, 136 characters per giver
void write_gables_sdf_no_envelope(Run& r);  // Gables.SDF with columns 7-12 blank

}  // namespace prx
