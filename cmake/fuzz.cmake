# Sanitizer builds of the task with clang (tests/fuzz, an external project in build/sanitizer): the
# libFuzzer targets fuzz_{large,small} and the hosted renderers render_asan_{large,small}, built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Tests: a smoke fuzz run per profile over the seed
# corpus, the replay of the regression inputs, and the end-to-end scripts with the sanitizer
# renderers as one more program of each profile. Skipped when clang++-19 or its libFuzzer is missing.
if(VOSH_INNER)
  return()
endif()

find_program(VOSH_CLANGXX19 clang++-19)
set(VOSH_LIBFUZZER VOSH_LIBFUZZER-NOTFOUND)
if(VOSH_CLANGXX19)
  execute_process(COMMAND ${VOSH_CLANGXX19} -print-file-name=libclang_rt.fuzzer-x86_64.a
                  OUTPUT_VARIABLE VOSH_LIBFUZZER OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT VOSH_CLANGXX19 OR NOT EXISTS "${VOSH_LIBFUZZER}")
  message(STATUS "clang++-19 with libFuzzer (package libclang-rt-19-dev) not found: "
                 "the fuzz and sanitizer tests are skipped")
  return()
endif()

include(ExternalProject)
set(VOSH_SANITIZER_DIR ${CMAKE_BINARY_DIR}/sanitizer)
ExternalProject_Add(sanitizer
  SOURCE_DIR ${VOSH_ROOT}/tests/fuzz
  BINARY_DIR ${VOSH_SANITIZER_DIR}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VOSH_CLANGXX19}
  BUILD_ALWAYS 1
  INSTALL_COMMAND "")

# The seed corpus, written by the stream builder into the build tree.
set(VOSH_FUZZ_CORPUS ${VOSH_SANITIZER_DIR}/corpus)
add_custom_command(
  OUTPUT ${VOSH_SANITIZER_DIR}/corpus.stamp
  COMMAND python3 ${VOSH_ROOT}/tests/fuzz/make_corpus.py ${VOSH_FUZZ_CORPUS}
  COMMAND ${CMAKE_COMMAND} -E touch ${VOSH_SANITIZER_DIR}/corpus.stamp
  DEPENDS ${VOSH_ROOT}/tests/fuzz/make_corpus.py ${VOSH_ROOT}/tools/vstream.py
  COMMENT "fuzz seed corpus")
add_custom_target(fuzz_corpus ALL DEPENDS ${VOSH_SANITIZER_DIR}/corpus.stamp)

# Mutated inputs of the smoke run per profile (fixed seed): about a minute each on a free core.
set(VOSH_FUZZ_SMOKE_RUNS 40000)
file(GLOB VOSH_FUZZ_REGRESSIONS CONFIGURE_DEPENDS ${VOSH_ROOT}/tests/fuzz/regressions/*.vs)
foreach(P large small)
  add_test(NAME fuzz.smoke.${P}
           COMMAND python3 ${VOSH_ROOT}/tests/fuzz/run_fuzz.py smoke ${VOSH_SANITIZER_DIR}/fuzz_${P}
                   ${VOSH_FUZZ_CORPUS} ${VOSH_ROOT}/tests/fuzz/vosh.dict ${VOSH_FUZZ_SMOKE_RUNS}
                   ${VOSH_SANITIZER_DIR}/smoke_${P})
  set_tests_properties(fuzz.smoke.${P} PROPERTIES TIMEOUT 600)
  if(VOSH_FUZZ_REGRESSIONS)
    add_test(NAME fuzz.regressions.${P}
             COMMAND python3 ${VOSH_ROOT}/tests/fuzz/run_fuzz.py replay ${VOSH_SANITIZER_DIR}/fuzz_${P}
                     ${VOSH_ROOT}/tests/fuzz/regressions)
  endif()
endforeach()

# The end-to-end scripts about streams, run with the sanitizer renderers beside the x86-64 programs
# (the scripts about the images themselves, the services probe, the Windows twin and the numeric
# digests have nothing to run through a hosted build).
file(STRINGS ${VOSH_ROOT}/tests/e2e/CMakeLists.txt vosh_e2e_lines REGEX "^vosh_e2e_test\\(")
set(vosh_e2e_not_sanitized test_image test_services test_vstream test_math_digest test_windows test_tools)
foreach(line ${vosh_e2e_lines})
  string(REGEX REPLACE "^vosh_e2e_test\\(([A-Za-z0-9_]+)\\).*" "\\1" script "${line}")
  if(script IN_LIST vosh_e2e_not_sanitized)
    continue()
  endif()
  add_test(NAME e2e_sanitizer.${script} COMMAND python3 ${VOSH_ROOT}/tests/e2e/${script}.py)
  set_tests_properties(e2e_sanitizer.${script} PROPERTIES ENVIRONMENT
    "VOSH_BUILD=${CMAKE_BINARY_DIR};VOSH_AARCH64=0;VOSH_WINDOWS=0;VOSH_EXTRA_PROGRAM=${VOSH_SANITIZER_DIR}/render_asan_large;VOSH_EXTRA_PROGRAM_SMALL=${VOSH_SANITIZER_DIR}/render_asan_small")
endforeach()
