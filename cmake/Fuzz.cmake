# Fuzz targets. With Clang and FEROLIN_FUZZ=ON each is a libFuzzer program and every library of the
# build carries libFuzzer's coverage instrumentation (-fsanitize=fuzzer-no-link), so the fuzzer sees
# inside the readers it drives; otherwise a target is linked with support/fuzz/FuzzDriver.cpp, which
# runs the given files and mutates them for a bounded number of runs. CTest runs every target
# briefly either way, on a copy of its seed files inside the build folder.
#   ferolin_add_fuzz_target(NAME SOURCES ... LIBS ... [RUNS N] [SECONDS S]
#                           [INPUTS file-or-folder ...] [CAMPAIGN_INPUTS file-or-folder ...])
# INPUTS are the seed files of the target's format (CTest and scripts/fuzz); CAMPAIGN_INPUTS are
# further seeds too slow for a CTest run, used by scripts/fuzz only.
option(FEROLIN_FUZZ "Build the fuzz targets with libFuzzer (Clang only)" OFF)

set(FEROLIN_LIBFUZZER OFF)
if(FEROLIN_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(FEROLIN_LIBFUZZER ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
  else()
    message(WARNING "FEROLIN_FUZZ needs Clang; the fuzz targets use the stand-in driver")
  endif()
endif()

# scripts/fuzz reads the targets of a build and their seeds from here.
set(FEROLIN_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${FEROLIN_FUZZ_DIR})
file(WRITE ${FEROLIN_FUZZ_DIR}/targets.list "")

function(ferolin_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "RUNS;SECONDS" "SOURCES;LIBS;INPUTS;CAMPAIGN_INPUTS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 2000)
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ferolin_support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  ferolin_target_defaults(${name})
  if(FEROLIN_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(mode libfuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/support/fuzz/FuzzDriver.cpp)
    set(mode driver)
  endif()

  set(work ${FEROLIN_FUZZ_DIR}/${name})
  file(MAKE_DIRECTORY ${work})
  list(JOIN ARG_INPUTS "\n" seeds)
  file(WRITE ${work}/seeds.list "${seeds}\n")
  list(JOIN ARG_CAMPAIGN_INPUTS "\n" campaign_seeds)
  file(WRITE ${work}/campaign-seeds.list "${campaign_seeds}\n")
  file(APPEND ${FEROLIN_FUZZ_DIR}/targets.list "${name}\n")

  if(FEROLIN_BUILD_TESTS)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DWORK=${work} -DMODE=${mode}
              -DRUNS=${ARG_RUNS} -DSECONDS=${ARG_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzTarget.cmake)
  endif()
endfunction()
