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
# up beside the link, not beside the source file. The root's folder is also a
# PRIVATE include directory, so the library's own sources find those headers
# by bare name wherever in the folder they lie: a folder's widget-free
# library keeps its files in the folder's core/, where no widgets header lies
# beside them, and its widgets include them as neighbours all the same.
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
    target_include_directories(${target} PUBLIC ${root} PRIVATE ${root}/${folder})
endfunction()

# velorin_keep_widgets_out(<directories>...)
#
# The libraries defined in <directories> that do not link Qt6::Widgets,
# directly or through what they link, may not include a QtWidgets header
# either: Qt's include root is on every Qt target's path, so
# <QtWidgets/QWidget> would be found there. Each such library gets, first on
# its own path, a directory whose QtWidgets/qtwidgetsglobal.h stops the build;
# every QtWidgets header that declares a widget includes that one.
function(velorin_keep_widgets_out)
    foreach(directory IN LISTS ARGN)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type STREQUAL "STATIC_LIBRARY")
                continue()
            endif()
            _velorin_links_widgets(${target} links)
            if(NOT links)
                target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-widgets)
            endif()
        endforeach()
    endforeach()
endfunction()

# Sets <result> to TRUE when <target> links Qt6::Widgets, itself or through
# the Velorin libraries it links.
function(_velorin_links_widgets target result)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(found FALSE)
    foreach(link IN LISTS links)
        if(link STREQUAL "Qt6::Widgets" OR link STREQUAL "Qt::Widgets")
            set(found TRUE)
        elseif(link MATCHES "^velorin_" AND TARGET ${link})
            _velorin_links_widgets(${link} below)
            if(below)
                set(found TRUE)
            endif()
        endif()
        if(found)
            break()
        endif()
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()
