# Builds each probe target of TARGETS in BUILD_DIR and fails unless every
# build fails for the reason of the same place in REASONS: "missing", the
# header of the same place in HEADERS is not found, or else the text of the
# #error the build must stop on. The probes build in one run of the build
# tool, side by side and past every failure (two runs in one tree at once
# would trip over each other); the tool prints each failed compile whole,
# after a line that names its object, and that part of the output is the
# probe's.
list(LENGTH TARGETS count)
math(EXPR last "${count} - 1")

# A probe that built once is up to date for the build tool, and a compiler
# cache would hand its object back after the hole is closed (it does not see
# a header that now comes first on the path): build each afresh, past the
# cache.
foreach(target IN LISTS TARGETS)
    file(GLOB_RECURSE objects ${PROBE_DIR}/CMakeFiles/${target}.dir/*.o)
    if(objects)
        file(REMOVE ${objects})
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env CCACHE_DISABLE=1 ${CMAKE_COMMAND} --build ${BUILD_DIR}
    --target ${TARGETS} -- -k 0 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "every probe built, though each one's include crosses a layer")
endif()

# The output of each failed compile, by probe.
set(marker "FAILED: ")
string(LENGTH "${marker}" marker_length)
set(rest "${output}")
string(FIND "${rest}" "${marker}" start)
while(start GREATER_EQUAL 0)
    math(EXPR after "${start} + ${marker_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(FIND "${rest}" "${marker}" next)
    string(SUBSTRING "${rest}" 0 ${next} part)
    if(part MATCHES "CMakeFiles/(layer_probe_[0-9]+)\\.dir/")
        set(failure_${CMAKE_MATCH_1} "${part}")
    endif()
    set(start ${next})
endwhile()

foreach(i RANGE ${last})
    list(GET TARGETS ${i} target)
    list(GET HEADERS ${i} header)
    list(GET REASONS ${i} reason)
    if(NOT DEFINED failure_${target})
        message(FATAL_ERROR "${target} built, though its include of ${header} crosses a layer")
    endif()
    set(part "${failure_${target}}")
    if(reason STREQUAL "missing")
        # GCC's and clang's words for a header not found.
        string(FIND "${part}" "${header}: No such file or directory" gcc_says)
        string(FIND "${part}" "'${header}' file not found" clang_says)
        if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
            message(FATAL_ERROR "${target} failed, but not for want of ${header}:\n${part}")
        endif()
        message(STATUS "${target}: ${header} not found, as it should be")
    else()
        string(FIND "${part}" "${reason}" stopped)
        if(stopped EQUAL -1)
            message(FATAL_ERROR "${target} failed, but not on \"${reason}\" for ${header}:\n${part}")
        endif()
        message(STATUS "${target}: ${header} stopped the build, as it should")
    endif()
endforeach()
