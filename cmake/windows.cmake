# The Windows program: the task module in the small profile, linked from the same task objects as
# render_small with the module edge and cut out by the image tool (in this build for its own
# architecture), and the console host that embeds it. In the top build: render_win.exe, the Arm64
# PE (clang-19, lld-link-19, the AArch64 module of the inner build), and render_win_x64.exe, its
# x86-64 twin (mingw-w64) that the tests run under wine, with a test twin around a probe module.

set(VOSH_MODULE_MEMORY 18978064)
set(VOSH_MODULE_LINK_FLAGS -nostdlib -static -no-pie -Wl,--emit-relocs -Wl,--no-dynamic-linker
    -Wl,-z,noexecstack -Wl,--build-id=none -Wl,-z,norelro -Wl,-T,${VOSH_ROOT}/host_windows/module/module.ld)

# A task module from the given objects: DIR/task_module.bin and DIR/task_module.h.
function(vosh_task_module name dir)
  add_executable(${name}_elf ${VOSH_ROOT}/host_windows/module/${VOSH_ARCH}/module_edge.S ${ARGN})
  set_target_properties(${name}_elf PROPERTIES OUTPUT_NAME task_module.elf RUNTIME_OUTPUT_DIRECTORY ${dir}
                        LINKER_LANGUAGE CXX)
  target_link_options(${name}_elf PRIVATE ${VOSH_MODULE_LINK_FLAGS})
  target_link_libraries(${name}_elf PRIVATE gcc)
  set_property(TARGET ${name}_elf APPEND PROPERTY LINK_DEPENDS ${VOSH_ROOT}/host_windows/module/module.ld)
  add_custom_command(
    OUTPUT ${dir}/task_module.bin ${dir}/task_module.h
    COMMAND ${CMAKE_COMMAND} -E env bash ${VOSH_ROOT}/tools/check_no_fma.sh ${VOSH_OBJDUMP} $<TARGET_FILE:${name}_elf>
    COMMAND ${VOSH_IMAGETOOL} module $<TARGET_FILE:${name}_elf> ${dir}/task_module.bin ${dir}/task_module.h
            ${VOSH_MODULE_MEMORY}
    DEPENDS ${name}_elf ${VOSH_ROOT}/tools/check_no_fma.sh
    COMMENT "task module ${name}")
  if(VOSH_MODULE_EXCLUDE)
    add_custom_target(${name} DEPENDS ${dir}/task_module.bin ${dir}/task_module.h)
    set_target_properties(${name}_elf PROPERTIES EXCLUDE_FROM_ALL TRUE)
  else()
    add_custom_target(${name} ALL DEPENDS ${dir}/task_module.bin ${dir}/task_module.h)
  endif()
  if(NOT VOSH_INNER)
    add_dependencies(${name} imagetool)
  endif()
endfunction()

set(VOSH_MODULE_DIR ${CMAKE_BINARY_DIR}/host_windows/${VOSH_ARCH})
vosh_task_module(task_module ${VOSH_MODULE_DIR} $<TARGET_OBJECTS:task_small> $<TARGET_OBJECTS:support_builtins>)

# Guard modules: each holds one piece the module build must refuse, as the guard images do; a test
# builds it and expects the refusal.
set(VOSH_MODULE_EXCLUDE ON)
foreach(g ${VOSH_GUARDS})
  vosh_guard_parse(${g} gname gmessage)
  vosh_guard_task(guard_module_${gname}_task ${gname})
  vosh_task_module(guard_module_${gname} ${CMAKE_BINARY_DIR}/host_windows/guard_${gname}
                   $<TARGET_OBJECTS:guard_module_${gname}_task> $<TARGET_OBJECTS:support_builtins>)
  vosh_guard_tests(guard.module_${gname} guard_module_${gname} ${gname} "${gmessage}")
endforeach()
set(VOSH_MODULE_EXCLUDE OFF)

if(VOSH_INNER)
  return()
endif()

# The probe module for the host tests (x86-64 only: the twin is what runs here).
add_library(probe_module_task OBJECT host_windows/test/probe_task.cpp)
target_include_directories(probe_module_task PRIVATE ${VOSH_ROOT})
target_compile_definitions(probe_module_task PRIVATE VOSH_PROFILE_SMALL)
target_compile_options(probe_module_task PRIVATE ${VOSH_COMMON_FLAGS} ${VOSH_FREESTANDING_FLAGS})
set(VOSH_PROBE_MODULE_DIR ${CMAKE_BINARY_DIR}/host_windows/probe)
vosh_task_module(probe_module ${VOSH_PROBE_MODULE_DIR} $<TARGET_OBJECTS:probe_module_task>
                 $<TARGET_OBJECTS:support_builtins>)

find_program(VOSH_CLANG_WIN clang++-19)
find_program(VOSH_LLD_LINK lld-link-19)
find_program(VOSH_DLLTOOL llvm-dlltool-19)
find_program(VOSH_READOBJ llvm-readobj-19)
find_program(VOSH_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_package(Python3 COMPONENTS Interpreter)

set(VOSH_HOST_SOURCES ${VOSH_ROOT}/host_windows/host.cpp ${VOSH_ROOT}/host_windows/host_context.h
    ${VOSH_ROOT}/runtime/crc32c.h ${VOSH_ROOT}/runtime/io_checks.h ${VOSH_ROOT}/support/profile.h)
set(VOSH_HOST_CXX_FLAGS -std=c++17 -O2 -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-stack-protector
    -ffp-contract=off -fno-math-errno -Wall -Wextra -DVOSH_PROFILE_SMALL -I${VOSH_ROOT})
set(VOSH_PE_CHECK ${VOSH_ROOT}/host_windows/check_pe.py)
# The twins are test programs: they stay beside the modules until the shared runner starts wine
# through host_windows/wine.py.
set(VOSH_TWIN_DIR ${CMAKE_BINARY_DIR}/host_windows)

# One Windows program: compiles the host against a module directory and links the PE, which the
# check reads before it gets its final name. arch: arm64 or x86_64.
function(vosh_windows_program target exe arch module_dir out_dir)
  set(obj ${CMAKE_BINARY_DIR}/host_windows/${exe}.obj)
  file(MAKE_DIRECTORY ${obj})
  set(flags ${VOSH_HOST_CXX_FLAGS} -I${module_dir})
  set(module_files ${module_dir}/task_module.bin ${module_dir}/task_module.h)
  if(arch STREQUAL arm64)
    set(cc ${VOSH_CLANG_WIN} --target=aarch64-pc-windows-msvc)
    list(APPEND flags -mno-stack-arg-probe)
    set(call_src ${VOSH_ROOT}/host_windows/arm64/host_call.S)
  else()
    set(cc ${VOSH_MINGW_CXX})
    list(APPEND flags -mcmodel=small -mno-red-zone -mno-stack-arg-probe -fno-asynchronous-unwind-tables -fno-unwind-tables
         -fno-tree-loop-distribute-patterns)
    set(call_src ${VOSH_ROOT}/host_windows/x86_64/host_call.S)
  endif()
  set(objects ${obj}/host.o ${obj}/host_call.o ${obj}/module_blob.o)
  add_custom_command(
    OUTPUT ${objects}
    COMMAND ${cc} ${flags} -c ${VOSH_ROOT}/host_windows/host.cpp -o ${obj}/host.o
    COMMAND ${cc} ${flags} -c ${call_src} -o ${obj}/host_call.o
    COMMAND ${cc} ${flags} -c ${VOSH_ROOT}/host_windows/module_blob.S -o ${obj}/module_blob.o
    DEPENDS ${VOSH_HOST_SOURCES} ${call_src} ${VOSH_ROOT}/host_windows/module_blob.S ${module_files}
    COMMENT "host objects for ${exe}"
    VERBATIM)
  set(out ${out_dir}/${exe})
  if(arch STREQUAL arm64)
    add_custom_command(
      OUTPUT ${out} ${out}.map
      COMMAND ${VOSH_DLLTOOL} -m arm64 -d ${VOSH_ROOT}/host_windows/kernel32.def -l ${obj}/kernel32.lib
      COMMAND ${VOSH_LLD_LINK} /machine:arm64 /subsystem:console /entry:host_start /nodefaultlib
              /stack:0x200000,0x200000 /brepro /map:${out}.map /out:${out}.unchecked ${objects} ${obj}/kernel32.lib
      COMMAND ${Python3_EXECUTABLE} ${VOSH_PE_CHECK} --readobj ${VOSH_READOBJ} --machine arm64 --map ${out}.map
              --module ${module_dir}/task_module.bin ${out}.unchecked
      COMMAND ${CMAKE_COMMAND} -E rename ${out}.unchecked ${out}
      DEPENDS ${objects} ${VOSH_ROOT}/host_windows/kernel32.def ${VOSH_PE_CHECK} ${module_dir}/task_module.bin
      COMMENT "Windows program ${exe}"
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT ${out} ${out}.map
      COMMAND ${cc} -nostdlib -s -o ${out}.unchecked ${objects} -lkernel32 -Wl,-e,host_start
              -Wl,--subsystem,console -Xlinker --stack -Xlinker 0x200000,0x200000 -Wl,-Map=${out}.map
              -Wl,--no-insert-timestamp
      COMMAND ${Python3_EXECUTABLE} ${VOSH_PE_CHECK} --readobj ${VOSH_READOBJ} --machine amd64 --map ${out}.map
              --module ${module_dir}/task_module.bin ${out}.unchecked
      COMMAND ${CMAKE_COMMAND} -E rename ${out}.unchecked ${out}
      DEPENDS ${objects} ${VOSH_PE_CHECK} ${module_dir}/task_module.bin
      COMMENT "Windows program ${exe}"
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

if(NOT VOSH_READOBJ OR NOT Python3_FOUND)
  vosh_missing_tool("llvm-readobj-19 (llvm-19) or python3" "the Windows programs")
  return()
endif()

if(VOSH_MINGW_CXX)
  vosh_windows_program(render_win_x64 render_win_x64.exe x86_64 ${VOSH_MODULE_DIR} ${VOSH_TWIN_DIR})
  add_dependencies(render_win_x64 task_module)
  vosh_windows_program(render_win_probe_x64 render_win_probe_x64.exe x86_64 ${VOSH_PROBE_MODULE_DIR}
                       ${VOSH_TWIN_DIR})
  add_dependencies(render_win_probe_x64 probe_module)
  # host_windows/wine.py runs them with these two.
  if(EXISTS /usr/lib/wine/wine64 AND EXISTS /usr/lib/wine/wineserver)
    vosh_expect_program(win-x64-small renderer x86_64 small wine ${VOSH_TWIN_DIR}/render_win_x64.exe)
    vosh_expect_program(win-probe windows_probe x86_64 small wine ${VOSH_TWIN_DIR}/render_win_probe_x64.exe)
  else()
    vosh_missing_tool("wine64 (/usr/lib/wine/wine64 and wineserver)" "the runs of the Windows twin")
  endif()
else()
  vosh_missing_tool("x86_64-w64-mingw32-g++ (g++-mingw-w64-x86-64-posix)" "the Windows x86-64 twin")
endif()

if(NOT VOSH_AARCH64)
  message(STATUS "render_win skipped: it embeds the AArch64 module of the cross build (VOSH_AARCH64 is off)")
elseif(VOSH_CLANG_WIN AND VOSH_LLD_LINK AND VOSH_DLLTOOL)
  vosh_windows_program(render_win render_win.exe arm64 ${VOSH_AARCH64_DIR}/host_windows/aarch64 ${VOSH_BIN_DIR})
  add_dependencies(render_win aarch64)
  vosh_expect_program(win-arm64 windows_arm64 aarch64 small none ${VOSH_BIN_DIR}/render_win.exe)
else()
  vosh_missing_tool("clang++-19, lld-link-19 or llvm-dlltool-19 (clang-19, lld-19, llvm-19)" "render_win.exe")
endif()
