# Include roots that enforce the floors of cmake/floors.txt: a library's root in the build tree
# holds links to its own folder and the folders below it, and nothing else, so an include of a
# higher folder does not compile. The tests, benchmarks and fuzz targets stand beside the house
# and see all of it.

set(VORPA_FLOORS_FILE ${PROJECT_SOURCE_DIR}/cmake/floors.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORPA_FLOORS_FILE})
file(STRINGS ${VORPA_FLOORS_FILE} vorpa_floor_lines REGEX "^[^#]")
set(VORPA_FLOOR_FOLDERS)
foreach(line IN LISTS vorpa_floor_lines)
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words folder)
    list(APPEND VORPA_FLOOR_FOLDERS ${folder})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    set(VORPA_FLOOR_SEES_${key} ${folder} ${words})
endforeach()

# Makes `root` hold a link named after each folder (relative to the source tree) to it.
function(vorpa_make_include_root root)
    file(REMOVE_RECURSE ${root})
    foreach(folder IN LISTS ARGN)
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
endfunction()

# Gives `target`, built from the sources of `folder`, the include root of that floor.
# Anything else given, or a folder the floors file does not list, stops the configuration: a
# mangled call must not hand a library some other floor's root.
function(vorpa_floor target folder)
    if(ARGN)
        message(FATAL_ERROR "vorpa_floor(${target} ${folder} ${ARGN}): takes a target and one "
                            "folder of cmake/floors.txt, got more")
    endif()
    if(NOT folder IN_LIST VORPA_FLOOR_FOLDERS)
        message(FATAL_ERROR "vorpa_floor(${target} ${folder}): ${folder} is not a folder of "
                            "cmake/floors.txt")
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    set(root ${PROJECT_BINARY_DIR}/floors/${key})
    # The roof's folder holds the others' folders: link those, not the whole of app/.
    set(folders ${VORPA_FLOOR_SEES_${key}})
    if(folder STREQUAL "app")
        list(REMOVE_ITEM folders app)
    endif()
    vorpa_make_include_root(${root} ${folders})
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# The view from beside the house: every folder of the source tree.
set(vorpa_top_folders tests bench)
foreach(folder IN LISTS VORPA_FLOOR_FOLDERS)
    string(REGEX REPLACE "/.*" "" top ${folder})
    list(APPEND vorpa_top_folders ${top})
endforeach()
list(REMOVE_DUPLICATES vorpa_top_folders)
set(VORPA_BESIDE_ROOT ${PROJECT_BINARY_DIR}/floors/beside)
vorpa_make_include_root(${VORPA_BESIDE_ROOT} ${vorpa_top_folders})
function(vorpa_beside target)
    target_include_directories(${target} PRIVATE ${VORPA_BESIDE_ROOT})
endfunction()
