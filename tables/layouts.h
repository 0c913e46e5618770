// Every table layout and temporary index key the programs know, declared once as constant data.
// The layouts are fixed at build time: a user's file must hold each declared field with its
// declared width (letter case of names ignored, order free, extra fields kept as they are).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace prx {

enum class FieldType : char {
  kChar = 'C',
  kNumeric = 'N',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
};

struct FieldDef {
  std::string_view name;  // lower case, as stored names are matched without regard to case
  FieldType type;
  uint8_t width;
  uint8_t decimals;
};

struct Layout {
  std::string_view name;
  std::span<const FieldDef> fields;
  bool has_memo() const;
  int record_length() const;  // including the deletion flag
};

extern const Layout kMembersLayout;   // members, p_mem, pros_m, comb_m
extern const Layout kFamilyLayout;    // family, p_fam, pros_f, comb_f (memo)
extern const Layout kLabelsLayout;    // labels
extern const Layout kPeopleLayout;    // people
extern const Layout kPeople1Layout;   // people1 = people + familyid
extern const Layout kAccountsLayout;  // accounts, tempacc
extern const Layout kAccount1Layout;  // account1 = accounts + familyid
extern const Layout kAccNumLayout;    // acc_num
extern const Layout kDupenvLayout;    // dupenv

// A table of the catalogue: the name the code uses, the file it is opened under (matched without
// regard to letter case) and its layout.
struct TableDef {
  std::string_view name;
  std::string_view file;
  const Layout* layout;
};

extern const TableDef kMembers, kPMem, kProsM, kFamily, kPFam, kProsF, kLabels, kPeople, kAccounts,
    kAccNum, kCombM, kCombF, kPeople1, kAccount1, kDupenv;

// One part of an index key: a field, optionally a substring of it (1-based start, count),
// optionally upper-cased. A date field contributes its eight-character form YYYYMMDD (blanks when
// empty).
struct KeyPart {
  std::string_view field;
  uint8_t start = 1;   // first character, counted from 1
  uint8_t count = 0;   // 0 = to the end of the field
  bool upper = false;  // shared code page 437 case mapping

  // What this part takes from the text `value` of a character field: the key bytes a search
  // must give to find that value.
  std::string key_of(std::string_view value) const;
};

// A temporary index: its file name, the table it orders and its key. The key length is the sum
// of the parts' lengths.
struct IndexDef {
  std::string_view file;
  const TableDef* table;  // build_index() refuses a table of another layout; null: any
  std::span<const KeyPart> parts;
  uint8_t length;
};

// The orders the phases read in, named after what they give (the file name is the one an index
// file of the order would have).
extern const IndexDef kGiversByLastName;           // people1 by upper-cased last name
extern const IndexDef kGiversByEnvelope;           // people1 by envelope text
extern const IndexDef kMembersByFamily;            // members by family identifier
extern const IndexDef kFamiliesById;               // family by identifier
extern const IndexDef kPriorMembersByFamily;       // p_mem by family identifier
extern const IndexDef kPriorFamiliesById;          // p_fam by identifier
extern const IndexDef kProspectsByFamily;          // pros_m by family identifier
extern const IndexDef kProspectFamiliesById;       // pros_f by identifier
extern const IndexDef kCombinedPersonsByFamily;    // comb_m by family, sequence, envelope
extern const IndexDef kCombinedPersonsByLastName;  // comb_m by upper-cased last name
extern const IndexDef kCombinedFamiliesById;       // comb_f by identifier
extern const IndexDef kCombinedFamiliesByAddress;  // comb_f by the address's first ten, upper
extern const IndexDef kCombinedFamiliesByPhone;    // comb_f by home phone characters 5-12
extern const IndexDef kContributionsByEnvelope;    // accounts by envelope text
extern const IndexDef kContributionsByFamilyEnvelopeDate;  // account1 as Gables.SDF lists it

}  // namespace prx
