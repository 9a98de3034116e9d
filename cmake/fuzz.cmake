# Sanitizer builds of the task with clang (tests/fuzz, an external project in build/sanitizer): the
# libFuzzer targets fuzz_{large,small} and the hosted renderers render_asan_{large,small}, built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Tests: a smoke fuzz run per profile over the seed
# corpus, the replay of the regression inputs, and the end-to-end scripts with the sanitizer
# renderers as one more program of each profile. Left out when clang++-19 or its libFuzzer is missing.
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
  vosh_missing_tool("clang++-19 with libFuzzer (clang-19, libclang-rt-19-dev)" "the fuzz and sanitizer tests")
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

# Mutated inputs of the smoke run per profile (fixed seed): under a minute each on a free core.
set(VOSH_FUZZ_SMOKE_RUNS 32000)
file(GLOB VOSH_FUZZ_REGRESSIONS CONFIGURE_DEPENDS ${VOSH_ROOT}/tests/fuzz/regressions/*.vs)
foreach(P large small)
  add_test(NAME fuzz.smoke.${P}
           COMMAND python3 ${VOSH_ROOT}/tests/fuzz/run_fuzz.py smoke ${VOSH_SANITIZER_DIR}/fuzz_${P}
                   ${VOSH_FUZZ_CORPUS} ${VOSH_ROOT}/tests/fuzz/vosh.dict ${VOSH_FUZZ_SMOKE_RUNS}
                   ${VOSH_SANITIZER_DIR}/smoke_${P})
  set_tests_properties(fuzz.smoke.${P} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
  # The seeds and the inputs the smoke run found, through the program and the reference renderer.
  add_test(NAME fuzz.reference.${P}
           COMMAND python3 ${VOSH_ROOT}/tests/fuzz/run_fuzz.py compare ${CMAKE_BINARY_DIR}/bin/render_${P}
                   ${VOSH_SANITIZER_DIR}/render_reference_${P} ${VOSH_FUZZ_CORPUS} ${VOSH_SANITIZER_DIR}/smoke_${P}/new
                   ${VOSH_ROOT}/tests/fuzz/regressions)
  set_tests_properties(fuzz.reference.${P} PROPERTIES TIMEOUT 600 DEPENDS fuzz.smoke.${P} PROCESSORS 4
                       SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
  if(VOSH_FUZZ_REGRESSIONS)
    add_test(NAME fuzz.regressions.${P}
             COMMAND python3 ${VOSH_ROOT}/tests/fuzz/run_fuzz.py replay ${VOSH_SANITIZER_DIR}/fuzz_${P}
                     ${VOSH_ROOT}/tests/fuzz/regressions)
    set_tests_properties(fuzz.regressions.${P} PROPERTIES SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
  endif()
endforeach()

# The byte-identity corpus through the reference renderer too: the plain paths give the saved bytes.
add_test(NAME bench.check_identical_reference
         COMMAND python3 ${VOSH_ROOT}/bench/check_identical.py --build ${CMAKE_BINARY_DIR} --no-aarch64 --jobs 4)
set_tests_properties(bench.check_identical_reference PROPERTIES PROCESSORS 4 SKIP_RETURN_CODE ${VOSH_SKIP_STATUS}
  ENVIRONMENT "VOSH_EXTRA_PROGRAM=${VOSH_SANITIZER_DIR}/render_reference_large;VOSH_EXTRA_PROGRAM_SMALL=${VOSH_SANITIZER_DIR}/render_reference_small")

# The end-to-end scripts about streams, run with the sanitizer renderers beside the x86-64 programs.
include(${VOSH_ROOT}/tests/e2e/scripts.cmake)
foreach(script ${VOSH_E2E_SCRIPTS})
  if(script IN_LIST VOSH_E2E_NOT_SANITIZED)
    continue()
  endif()
  add_test(NAME e2e_sanitizer.${script} COMMAND python3 ${VOSH_ROOT}/tests/e2e/${script}.py)
  set_tests_properties(e2e_sanitizer.${script} PROPERTIES ENVIRONMENT
    "VOSH_BUILD=${CMAKE_BINARY_DIR};VOSH_AARCH64=0;VOSH_WINDOWS=0;VOSH_EXTRA_PROGRAM=${VOSH_SANITIZER_DIR}/render_asan_large;VOSH_EXTRA_PROGRAM_SMALL=${VOSH_SANITIZER_DIR}/render_asan_small"
    SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
  # The same scripts with the reference renderer (plain per-pixel paths) beside the programs: every
  # stream must give the fast paths' bytes.
  add_test(NAME e2e_reference.${script} COMMAND python3 ${VOSH_ROOT}/tests/e2e/${script}.py)
  set_tests_properties(e2e_reference.${script} PROPERTIES ENVIRONMENT
    "VOSH_BUILD=${CMAKE_BINARY_DIR};VOSH_AARCH64=0;VOSH_WINDOWS=0;VOSH_EXTRA_PROGRAM=${VOSH_SANITIZER_DIR}/render_reference_large;VOSH_EXTRA_PROGRAM_SMALL=${VOSH_SANITIZER_DIR}/render_reference_small"
    SKIP_RETURN_CODE ${VOSH_SKIP_STATUS})
endforeach()
