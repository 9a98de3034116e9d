# Programs of one target architecture: per profile the freestanding Linux image and the hosted task
# library for unit tests.

set(VOSH_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
if(VOSH_INNER)
  set(VOSH_IMAGETOOL ${VOSH_IMAGETOOL_PATH})
endif()
if(CMAKE_OBJDUMP)
  set(VOSH_OBJDUMP ${CMAKE_OBJDUMP})
else()
  set(VOSH_OBJDUMP objdump)
endif()

function(vosh_profile_define out profile)
  string(TOUPPER ${profile} up)
  set(${out} VOSH_PROFILE_${up} PARENT_SCOPE)
endfunction()

# One Linux image, linked from the given object libraries and finished by the image tool.
function(vosh_linux_image name profile memory_bytes)
  add_executable(${name}_elf ${ARGN})
  set_target_properties(${name}_elf PROPERTIES OUTPUT_NAME ${name}.elf RUNTIME_OUTPUT_DIRECTORY ${VOSH_BIN_DIR}
                        LINKER_LANGUAGE CXX)
  target_link_options(${name}_elf PRIVATE ${VOSH_IMAGE_LINK_FLAGS})
  target_link_libraries(${name}_elf PRIVATE gcc)
  set_property(TARGET ${name}_elf APPEND PROPERTY LINK_DEPENDS ${VOSH_ROOT}/tools/image.ld)
  add_custom_command(
    OUTPUT ${VOSH_BIN_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E env bash ${VOSH_ROOT}/tools/check_no_fma.sh ${VOSH_OBJDUMP} $<TARGET_FILE:${name}_elf>
    COMMAND ${VOSH_IMAGETOOL} image $<TARGET_FILE:${name}_elf> ${VOSH_BIN_DIR}/${name} ${memory_bytes}
    COMMAND chmod +x ${VOSH_BIN_DIR}/${name}
    DEPENDS ${name}_elf ${VOSH_ROOT}/tools/check_no_fma.sh
    COMMENT "image ${name}")
  if(VOSH_IMAGE_EXCLUDE)
    add_custom_target(${name} DEPENDS ${VOSH_BIN_DIR}/${name})
    set_target_properties(${name}_elf PROPERTIES EXCLUDE_FROM_ALL TRUE)
  else()
    add_custom_target(${name} ALL DEPENDS ${VOSH_BIN_DIR}/${name})
  endif()
  if(NOT VOSH_INNER)
    add_dependencies(${name} imagetool)
  endif()
endfunction()

macro(vosh_build_target_programs)
  add_library(runtime_linux OBJECT runtime/linux/rt_services.cpp runtime/${VOSH_ARCH}/start.S)
  target_include_directories(runtime_linux PRIVATE ${VOSH_ROOT})
  target_compile_options(runtime_linux PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}>)

  add_library(support_builtins OBJECT support/mem_builtins.cpp)
  target_compile_options(support_builtins PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}
                         -fno-tree-loop-distribute-patterns)

  foreach(P ${VOSH_PROFILES})
    vosh_profile_define(def ${P})
    if(P STREQUAL large)
      set(mem 220697944)
    else()
      set(mem 18977992)
    endif()
    add_library(task_${P} OBJECT ${VOSH_TASK_SOURCES})
    target_include_directories(task_${P} PRIVATE ${VOSH_ROOT})
    target_compile_definitions(task_${P} PRIVATE ${def})
    target_compile_options(task_${P} PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS})

    vosh_linux_image(render_${P} ${P} ${mem} $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:task_${P}>
                     $<TARGET_OBJECTS:support_builtins>)

    # The same task sources with services over memory buffers, for unit tests.
    add_library(task_hosted_${P} STATIC ${VOSH_TASK_SOURCES} tests/hosted/hosted_runtime.cpp)
    target_include_directories(task_hosted_${P} PUBLIC ${VOSH_ROOT})
    target_compile_definitions(task_hosted_${P} PUBLIC ${def})
    target_compile_options(task_hosted_${P} PUBLIC ${VOSH_COMMON_FLAGS})
    if(VOSH_INNER)
      target_link_options(task_hosted_${P} PUBLIC -static)
    endif()
  endforeach()
endmacro()

# The services probe: the real Linux runtime with a test program in place of the task.
macro(vosh_build_test_images)
  add_library(services_probe_task OBJECT tests/runtime/services_probe.cpp)
  target_include_directories(services_probe_task PRIVATE ${VOSH_ROOT})
  target_compile_definitions(services_probe_task PRIVATE VOSH_PROFILE_SMALL)
  target_compile_options(services_probe_task PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS})
  vosh_linux_image(services_probe small 65536 $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:services_probe_task>
                   $<TARGET_OBJECTS:support_builtins>)
endmacro()

# Guards: each holds one piece the build must refuse (name:expected message, "_" for spaces); a test
# builds it and expects the refusal. Shared by the guard images here and the guard modules.
set(VOSH_GUARDS writable:writable_data pointer_table:writable_data absolute:position-relative
    fused:fused_multiply-add)

# Splits one VOSH_GUARDS entry into its name and the message the refusal prints.
function(vosh_guard_parse g name_var message_var)
  string(REPLACE ":" ";" parts ${g})
  list(GET parts 0 gname)
  list(GET parts 1 gmessage)
  string(REPLACE "_" " " gmessage ${gmessage})
  set(${name_var} ${gname} PARENT_SCOPE)
  set(${message_var} ${gmessage} PARENT_SCOPE)
endfunction()

# The object library `target` holding guard `gname`'s faulty piece (plus a harmless task beside an
# assembly piece).
function(vosh_guard_task target gname)
  file(GLOB gsrc ${VOSH_ROOT}/tests/runtime/guards/${gname}.*)
  set(gextra)
  if(gsrc MATCHES "\\.S$")
    set(gextra ${VOSH_ROOT}/tests/runtime/guards/guarded_task.cpp)
  endif()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${gsrc} ${gextra})
  target_include_directories(${target} PRIVATE ${VOSH_ROOT})
  target_compile_definitions(${target} PRIVATE VOSH_PROFILE_SMALL)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS}>)
  if(gname STREQUAL fused AND VOSH_ARCH STREQUAL x86_64)
    target_compile_options(${target} PRIVATE -mfma)  # as a careless -march would
  endif()
endfunction()

# Tests that build `build_target` in each architecture's tree and expect `message` in the output.
function(vosh_guard_tests test_name build_target message)
  if(VOSH_INNER)
    return()
  endif()
  add_test(NAME ${test_name}.x86_64 COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${build_target})
  set_tests_properties(${test_name}.x86_64 PROPERTIES PASS_REGULAR_EXPRESSION "${message}" RESOURCE_LOCK build_x86_64)
  if(VOSH_AARCH64)
    add_test(NAME ${test_name}.aarch64 COMMAND ${CMAKE_COMMAND} --build ${VOSH_AARCH64_DIR} --target ${build_target})
    set_tests_properties(${test_name}.aarch64 PROPERTIES PASS_REGULAR_EXPRESSION "${message}"
                         RESOURCE_LOCK build_aarch64)
  endif()
endfunction()

macro(vosh_build_guard_images)
  set(VOSH_IMAGE_EXCLUDE ON)
  foreach(g ${VOSH_GUARDS})
    vosh_guard_parse(${g} gname gmessage)
    vosh_guard_task(guard_${gname}_task ${gname})
    vosh_linux_image(guard_${gname} small 65536 $<TARGET_OBJECTS:runtime_linux> $<TARGET_OBJECTS:guard_${gname}_task>
                     $<TARGET_OBJECTS:support_builtins>)
    vosh_guard_tests(guard.${gname} guard_${gname} "${gmessage}")
  endforeach()
  set(VOSH_IMAGE_EXCLUDE OFF)
endmacro()
