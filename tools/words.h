// The word lists the sample generator draws its content from, as raw code page 437 text (accented
// letters included, e.g. 0x82 for e acute). Some entries are longer than the fields they go into
// on purpose: real folders hold names cut at the field width.
#pragma once

#include <span>
#include <string_view>

namespace prx::gen {

struct GivenName {
  std::string_view name;
  std::string_view nickname;  // empty when the name has no usual short form
};

struct City {
  std::string_view name;
  std::string_view state;
  std::string_view zip3;       // first three digits of the postal codes
  std::string_view area_code;  // three digits
};

std::span<const std::string_view> surnames();
std::span<const GivenName> male_names();
std::span<const GivenName> female_names();
std::span<const std::string_view> streets();
std::span<const std::string_view> street_kinds();  // St, Ave, Rd, ...
std::span<const City> cities();
std::span<const std::string_view> occupations();
std::span<const std::string_view> account_names();
std::span<const std::string_view> talents();  // what a member can do, for job_can_do
std::span<const std::string_view> join_methods();
std::span<const std::string_view> notes();  // sentences of family memo notes

}  // namespace prx::gen
