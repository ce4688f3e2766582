# Runs one fuzz target briefly on a copy of its seeds (CTest), or only gathers the seeds (scripts/fuzz).
#   cmake -DFUZZER=PROGRAM -DWORK=FOLDER -DMODE=libfuzzer|driver [-DRUNS=N] [-DSECONDS=S]
#         [-DCAMPAIGN=ON] [-DPREPARE_ONLY=ON] -P RunFuzzTarget.cmake
# WORK holds seeds.list (and campaign-seeds.list), written when the build was configured. Everything
# this writes stays inside WORK: the seed copies, libFuzzer's output corpus and its crash files.
# libFuzzer takes its first folder as the output corpus and refuses a plain file among folders, so
# the seeds are copied into one folder of their own and given after the output corpus.
cmake_minimum_required(VERSION 3.25)

set(seed_dir ${WORK}/seeds)
file(REMOVE_RECURSE ${seed_dir})
file(MAKE_DIRECTORY ${seed_dir})

file(STRINGS ${WORK}/seeds.list inputs)
if(CAMPAIGN)
  file(STRINGS ${WORK}/campaign-seeds.list campaign_inputs)
  list(APPEND inputs ${campaign_inputs})
endif()
set(files)
foreach(input IN LISTS inputs)
  if(IS_DIRECTORY "${input}")
    file(GLOB found LIST_DIRECTORIES false "${input}/*")
    list(APPEND files ${found})
  elseif(EXISTS "${input}")
    list(APPEND files "${input}")
  endif()
endforeach()
# Files of the same name in different folders (one drawing per release) are all kept.
set(n 0)
foreach(file IN LISTS files)
  math(EXPR n "${n} + 1")
  get_filename_component(base "${file}" NAME)
  file(COPY_FILE "${file}" "${seed_dir}/${n}-${base}")
endforeach()

if(PREPARE_ONLY)
  return()
endif()

if(MODE STREQUAL "libfuzzer")
  set(corpus ${WORK}/corpus)
  file(REMOVE_RECURSE ${corpus})
  file(MAKE_DIRECTORY ${corpus})
  execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${WORK}/ ${corpus} ${seed_dir}
    RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${FUZZER} -runs=${RUNS} ${seed_dir} RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${rc} (crash inputs, if any, in ${WORK})")
endif()
