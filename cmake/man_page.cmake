# Writes a program's manual page from its --help: the help text as the page's description, so the page
# and the program cannot say different things. Run with cmake -P at build time:
#   cmake -DPROGRAM=<path> -DNAME=<name> -DSUMMARY=<one line> -DHELP_OPTION=--help -DVERSION=<v>
#         -DSEE_ALSO=<name,name> -DOUTPUT=<dir/name.1.gz> [-DGZIP=<gzip>] -P man_page.cmake
# The page is written gzipped, as man(1) finds it under share/man/man1/. A program whose --help fails
# fails the build.
foreach(variable PROGRAM NAME SUMMARY HELP_OPTION VERSION OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake: ${variable} is not set")
  endif()
endforeach()

# No display and no user settings are touched: --help is answered before either.
set(ENV{QT_QPA_PLATFORM} offscreen)
# In a build with AddressSanitizer, what a library keeps until exit is the tests' business, not the
# page's: the leak check would fail the build.
if(DEFINED ENV{ASAN_OPTIONS} AND NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
execute_process(COMMAND ${PROGRAM} ${HELP_OPTION}
  OUTPUT_VARIABLE help ERROR_VARIABLE help_error RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${NAME} ${HELP_OPTION} failed (${status}): ${help_error}")
endif()

# roff reads a backslash as an escape and a line that begins with "." or "'" as a request; a "-" in
# an option name is a minus, so that a copied option works.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
string(REPLACE "-" "\\-" option_roff "${HELP_OPTION}")
set(page ".TH ${title} 1 \"\" \"velmora ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\nWhat \\fB${name_roff} ${option_roff}\\fR prints:\n")
string(APPEND page ".PP\n.nf\n${help}\n.fi\n")
set(others "")
string(REPLACE "," ";" see_also "${SEE_ALSO}")
foreach(other IN LISTS see_also)
  if(NOT other STREQUAL NAME)
    string(REPLACE "-" "\\-" other_roff "${other}")
    list(APPEND others "\\fB${other_roff}\\fR(1)")
  endif()
endforeach()
if(others)
  list(JOIN others ",\n" others)
  string(APPEND page ".SH SEE ALSO\n${others}\n")
endif()

get_filename_component(directory "${OUTPUT}" DIRECTORY)
get_filename_component(page_name "${OUTPUT}" NAME_WLE)
file(MAKE_DIRECTORY "${directory}")
# The page before compression goes beside the output only for a moment, so that man finds one page.
file(WRITE "${directory}/${page_name}" "${page}")
if(GZIP)
  # -n: no name and no time stamp inside, so the same page is the same file in every build.
  execute_process(COMMAND ${GZIP} -n -9 -c "${directory}/${page_name}" OUTPUT_FILE "${OUTPUT}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} failed on ${directory}/${page_name}")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${directory}/${page_name}" FORMAT raw COMPRESSION GZip
    COMPRESSION_LEVEL 9)
endif()
file(REMOVE "${directory}/${page_name}")
