# The program is built in three layers, each a library of its own, linked in the one allowed
# direction: the application on the engine, the host on both (ARCHITECTURE.md).
#
# Inside a layer, headers are included from the layer's Source folder ("Tools/CCFBApi.h").
# Another layer's headers are included by their path from the repository's root
# ("Engine/Source/Tools/CCFBApi.h"), so that an include never has to guess between Tools/ or
# Rendering/ of two layers. That path is found through a folder in the build tree that links to
# the one layer alone: a target sees the roots of the layers it links and of no other, and an
# include that goes the wrong way does not build. tests/layers checks the naming.

# Sets out to an include root holding only <folder> (a link to ${root}/<folder>).
function(glimmerbox_layer_root out root folder)
    set(layerRoot ${CMAKE_BINARY_DIR}/layers/${folder})
    set(link ${layerRoot}/${folder})
    set(target ${root}/${folder})
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
        if(NOT current STREQUAL target)
            file(REMOVE ${link})
        endif()
    endif()
    if(NOT IS_SYMLINK ${link})
        file(MAKE_DIRECTORY ${layerRoot})
        file(CREATE_LINK ${target} ${link} SYMBOLIC)
    endif()
    set(${out} ${layerRoot} PARENT_SCOPE)
endfunction()
