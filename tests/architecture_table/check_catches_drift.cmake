# The build's check of docs/architecture.md against the modules' CMake declarations: it passes
# on the tree as it is, and each kind of drift, made in a copy of the table, fails it with a
# message that names the difference. Run with -DROOT=<the source tree> -DWORK=<a scratch folder>.
cmake_minimum_required(VERSION 3.25)

set(check ${ROOT}/cmake/architecture_table_holds.cmake)
file(READ ${ROOT}/docs/architecture.md table)
file(MAKE_DIRECTORY ${WORK})

# Runs the check on `text` as the table; `expected` is a regular expression its message must
# match, or "" when the check must pass.
function(expect what text expected)
  file(WRITE ${WORK}/architecture.md "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCORE=${ROOT}/core -DTABLE=${WORK}/architecture.md -P ${check}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${what}: the check failed:\n${out}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed")
  elseif(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "${what}: the check failed without naming the difference (${expected}):\n${out}")
  endif()
endfunction()

expect("the table as it is" "${table}" "")

# A row gone.
string(REGEX REPLACE "\n\\| `grid` \\|[^\n]*" "" changed "${table}")
expect("grid's row gone" "${changed}" "the build has the module `grid`, the table has no row for it")

# A row for a module the build does not have.
string(REPLACE "| `errors` |" "| `weather` | the forecast | errors |\n| `errors` |" changed "${table}")
expect("a module the build lacks" "${changed}" "the table has a row for `weather`, the build has no such module")

# A use the build declares and the table leaves out.
string(REGEX REPLACE "(\n\\| `grid` \\|[^\n]*)\\| console, calendar, text \\|" "\\1| calendar, text |" changed
                     "${table}")
expect("grid's use of the console left out" "${changed}" "`grid` uses `console` in the build, but the table")

# A use the table names and the build does not let.
string(REGEX REPLACE "(\n\\| `grid` \\|[^\n]*)\\| console, calendar, text \\|" "\\1| console, calendar, files, text |"
                     changed "${table}")
expect("a use the build does not declare" "${changed}" "the table says `grid` may use `files`, but the build")

# Two rows out of order: a module listed above one it uses.
string(REGEX MATCH "\n\\| `text` \\|[^\n]*" text_row "${table}")
string(REPLACE "${text_row}" "" changed "${table}")
string(REGEX REPLACE "(\n\\| `reminders` \\|[^\n]*)" "\\1${text_row}" changed "${changed}")
expect("text listed below reminders" "${changed}" "`reminders` uses `text`, which the table lists after it")
