# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DDETKIT_SOURCE=<repository> -DWORK=<folder> -P dependency_check_test.cmake
# Configures the small tree once as it is (it must pass) and once with each
# forbidden link (configuration must stop, naming the library and the link).
cmake_minimum_required(VERSION 3.25)

# Configures CASE; `expected` empty: must pass; otherwise must stop saying it.
function(run_case case expected)
  file(REMOVE_RECURSE ${WORK}/${case})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/dependency_check -B ${WORK}/${case}
                          -DCASE=${case} -DDETKIT_SOURCE=${DETKIT_SOURCE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${case}: the tree was refused: ${err}")
    endif()
    return()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${case}: configuration went on despite the forbidden link")
  endif()
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case}: stopped without saying '${expected}': ${err}")
  endif()
endfunction()

run_case(clean "")
run_case(widgets_two_links_down "detkit_platform must not depend on Qt6::Widgets")
run_case(room_above "detkit_formats may depend only on detkit_state;detkit_platform, yet it reaches detkit_display")
run_case(room_above_by_alias "detkit_state may depend only on detkit_platform, yet it reaches detkit_display")
