# velorin_library_headers(<target> [SEES <targets>...])
#
# Gives a library of src/<folder> an include root of its own in the build
# tree, <build>/include/<target>, holding a link to each header the library
# lists, under its folder's name: code includes "<folder>/Header.h" as it
# always did, but finds only the headers of the libraries it links. The root
# is PUBLIC, so a library sees its own headers and those of what it links
# (PUBLIC links pass them on to dependants, PRIVATE ones do not); an include
# of a library that is not linked fails to build.
#
# SEES names libraries of the same folder that <target> links: their headers
# are linked into this root too, since a header reached through the root
# includes its neighbours by bare name ("Header.h"), which the compiler looks
# up beside the link, not beside the source file.
function(velorin_library_headers target)
    cmake_parse_arguments(ARG "" "" "SEES" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    # Afresh at each configure, so a header taken off a list is gone too.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    set(headers)
    foreach(library IN ITEMS ${target} ${ARG_SEES})
        get_target_property(sources ${library} SOURCES)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.h$")
                list(APPEND headers ${source})
            endif()
        endforeach()
    endforeach()
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
