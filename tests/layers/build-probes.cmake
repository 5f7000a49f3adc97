# Builds each probe target of TARGETS in BUILD_DIR and fails unless every
# build fails for the reason of the same place in REASONS: "missing", the
# header of the same place in HEADERS is not found, or else the text of the
# #error the build must stop on. One build at a time: two builds in one tree
# at once would trip over each other.
list(LENGTH TARGETS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    list(GET TARGETS ${i} target)
    list(GET HEADERS ${i} header)
    list(GET REASONS ${i} reason)
    # A probe that built once is up to date for the build tool, and a
    # compiler cache would hand its object back after the hole is closed
    # (it does not see a header that now comes first on the path): build
    # each afresh, past the cache.
    file(GLOB_RECURSE objects ${PROBE_DIR}/CMakeFiles/${target}.dir/*.o)
    if(objects)
        file(REMOVE ${objects})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env CCACHE_DISABLE=1 ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${target} built, though its include of ${header} crosses a layer")
    endif()
    if(reason STREQUAL "missing")
        # GCC's and clang's words for a header not found.
        string(FIND "${output}" "${header}: No such file or directory" gcc_says)
        string(FIND "${output}" "'${header}' file not found" clang_says)
        if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
            message(FATAL_ERROR "${target} failed, but not for want of ${header}:\n${output}")
        endif()
        message(STATUS "${target}: ${header} not found, as it should be")
    else()
        string(FIND "${output}" "${reason}" stopped)
        if(stopped EQUAL -1)
            message(FATAL_ERROR "${target} failed, but not on \"${reason}\" for ${header}:\n${output}")
        endif()
        message(STATUS "${target}: ${header} stopped the build, as it should")
    endif()
endforeach()
