#pragma once

#include <libical/ical.h>

#include <string>

// The libical functions the import (and the export, for a time zone's rules) calls, loaded from the shared
// library at the first import. Linking the programs against libical would load it and the ICU libraries
// behind it at every start, which costs more than the rest of a non-interactive run; with the library loaded
// on demand only an import pays for it.
namespace pel::ical::detail {

#define PEL_LIBICAL_FUNCTIONS(X)              \
  X(icalerror_set_errors_are_fatal)           \
  X(icalparser_new)                           \
  X(icalparser_set_gen_data)                  \
  X(icalparser_parse)                         \
  X(icalparser_free)                          \
  X(icalcomponent_free)                       \
  X(icalcomponent_isa)                        \
  X(icalcomponent_get_first_component)        \
  X(icalcomponent_get_next_component)         \
  X(icalcomponent_get_first_property)         \
  X(icalcomponent_get_next_property)          \
  X(icalcomponent_get_dtstart)                \
  X(icalcomponent_get_dtend)                  \
  X(icalcomponent_get_uid)                    \
  X(icalcomponent_get_summary)                \
  X(icalcomponent_get_description)            \
  X(icalcomponent_get_location)               \
  X(icalcomponent_kind_to_string)             \
  X(icalcomponent_get_status)                 \
  X(icalcomponent_get_recurrenceid)           \
  X(icalproperty_isa)                         \
  X(icalproperty_get_property_name)           \
  X(icalproperty_get_rrule)                   \
  X(icalproperty_get_rdate)                   \
  X(icalproperty_get_datetime_with_component) \
  X(icalproperty_get_parameter_as_string)     \
  X(icalproperty_get_xlicerror)               \
  X(icalrecur_iterator_new)                   \
  X(icalrecur_iterator_next)                  \
  X(icalrecur_iterator_set_start)             \
  X(icalrecur_iterator_free)                  \
  X(icalrecurrencetype_day_day_of_week)       \
  X(icalrecurrencetype_day_position)          \
  X(icaltime_is_null_time)                    \
  X(icaltime_is_utc)                          \
  X(icaltime_compare)                         \
  X(icaltime_as_timet_with_zone)              \
  X(icaltime_from_timet_with_zone)            \
  X(icaltimezone_get_utc_timezone)            \
  X(icaltimezone_get_builtin_timezone)        \
  X(icaltimezone_get_component)               \
  X(icalcomponent_as_ical_string)             \
  X(icalcomponent_count_errors)               \
  X(icalrestriction_check)

struct LibicalApi {
#define PEL_LIBICAL_POINTER(name) decltype(&::name) name = nullptr;
  PEL_LIBICAL_FUNCTIONS(PEL_LIBICAL_POINTER)
#undef PEL_LIBICAL_POINTER
};

// The loaded library, or nullptr when it cannot be loaded (not installed, a function missing).
// Loaded once, on the first call.
const LibicalApi* libical();
// Why libical() gave nullptr, in the loader's words ("libical.so.3: cannot open shared object
// file: No such file or directory"); empty when it loaded.
const std::string& libicalLoadFailure();

}  // namespace pel::ical::detail
