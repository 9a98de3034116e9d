# What the build makes and tests: a missing tool leaves its test family out, with a warning, or with
# VOSH_REQUIRE_ALL_TOOLS (tools/setup turns it on, so CI has every family) stops the configuration.
# The programs the build must make are listed in <build>/programs.json, which tools/runner.py reads:
# a listed program that is missing fails the tests instead of being left out.

# The exit status of a test script that ran nothing (every case skipped): ctest reports it as skipped.
set(VOSH_SKIP_STATUS 77)

option(VOSH_REQUIRE_ALL_TOOLS "a missing tool of any test family is a configuration error" OFF)

# Reports that `what` is missing, so that `family` cannot be built or tested.
function(vosh_missing_tool what family)
  if(VOSH_REQUIRE_ALL_TOOLS)
    message(FATAL_ERROR "${what} not found: ${family} cannot be built or tested (VOSH_REQUIRE_ALL_TOOLS is on)")
  endif()
  message(WARNING "${what} not found: ${family} left out of this build")
endfunction()

# One program the tests run: `role` renderer (every stream goes through it), services_probe,
# windows_probe or windows_arm64 (checked, not run); `via` how it runs: native, qemu or wine.
function(vosh_expect_program name role arch profile via path)
  set_property(GLOBAL APPEND PROPERTY VOSH_EXPECTED_PROGRAMS
    "{\"name\": \"${name}\", \"role\": \"${role}\", \"arch\": \"${arch}\", \"profile\": \"${profile}\", \"via\": \"${via}\", \"path\": \"${path}\"}")
endfunction()

function(vosh_write_program_list)
  get_property(programs GLOBAL PROPERTY VOSH_EXPECTED_PROGRAMS)
  string(JOIN ",\n  " entries ${programs})
  if(VOSH_REQUIRE_ALL_TOOLS)
    set(strict true)
  else()
    set(strict false)
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/programs.json
       CONTENT "{\"require_all_tools\": ${strict},\n \"programs\": [\n  ${entries}\n ]}\n")
endfunction()
