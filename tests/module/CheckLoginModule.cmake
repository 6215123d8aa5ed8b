# The login page module against the program that loads it (cmake -DPROGRAM=... -DMODULE=... -P):
# - every symbol the module leaves undefined once its own libraries are loaded (ldd -r) is one
#   the program exports, so loading it never fails on a missing symbol;
# - the module defines nothing the program defines too: no second copy of the engine's or the
#   host's code and globals (gEngine, CCFBApi's token, the main window), whose copy would be
#   silently used instead of the program's;
# - the program itself does not link the web engine: only the module does.
foreach(variable PROGRAM MODULE)
    if(NOT EXISTS "${${variable}}")
        message(FATAL_ERROR "no ${variable} at '${${variable}}'")
    endif()
endforeach()

# Names of the dynamic symbols nm lists for file, with the given nm type letters.
function(dynamic_symbols out file types)
    execute_process(COMMAND nm -D --defined-only ${file} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "nm failed on ${file}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    set(names)
    foreach(line ${lines})
        if(line MATCHES "^[0-9a-f]* ([${types}]) (.+)$")
            list(APPEND names ${CMAKE_MATCH_2})
        endif()
    endforeach()
    # The linker's own markers of where a file's data ends.
    list(REMOVE_ITEM names __bss_start _edata _end)
    set(${out} ${names} PARENT_SCOPE)
endfunction()

dynamic_symbols(exported ${PROGRAM} "A-Za-z")
list(LENGTH exported exportedCount)
if(exportedCount LESS 100)
    message(FATAL_ERROR "${PROGRAM} exports ${exportedCount} symbols: is it built with ENABLE_EXPORTS?")
endif()

execute_process(COMMAND ldd -r ${MODULE} OUTPUT_VARIABLE ldd ERROR_VARIABLE lddErrors)
string(APPEND ldd "\n${lddErrors}")
if(ldd MATCHES "not found")
    message(FATAL_ERROR "a library of the module is missing:\n${ldd}")
endif()
string(REGEX MATCHALL "undefined symbol: [^\t\n ]+" undefined "${ldd}")
# Splits symbols into those the program exports and the rest.
function(split_by_exported symbols out_exported out_other)
    set(found)
    set(other)
    foreach(symbol ${symbols})
        list(FIND exported ${symbol} at)
        if(at LESS 0)
            list(APPEND other ${symbol})
        else()
            list(APPEND found ${symbol})
        endif()
    endforeach()
    set(${out_exported} "${found}" PARENT_SCOPE)
    set(${out_other} "${other}" PARENT_SCOPE)
endfunction()

string(REPLACE "undefined symbol: " "" undefined "${undefined}")
split_by_exported("${undefined}" resolved missing)
if(missing)
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "the module uses symbols ${PROGRAM} does not export (c++filt reads them):\n  ${missing}")
endif()

# Strong definitions only: inline functions, templates and vtables (W, V, u) are emitted by every
# file that uses them and resolve to the program's first.
dynamic_symbols(defined ${MODULE} "TDBR")
split_by_exported("${defined}" twice own)
if(twice)
    string(REPLACE ";" "\n  " twice "${twice}")
    message(FATAL_ERROR "the module defines symbols of the program again:\n  ${twice}")
endif()
list(FIND defined glimmerbox_open_login_page at)
if(at LESS 0)
    message(FATAL_ERROR "the module has no entry glimmerbox_open_login_page")
endif()

execute_process(COMMAND objdump -p ${PROGRAM} OUTPUT_VARIABLE headers)
string(REGEX MATCHALL "NEEDED[ \t]+libQt6WebEngine[^\n]*" engine "${headers}")
if(engine)
    message(FATAL_ERROR "the program links the web engine itself:\n${engine}")
endif()
list(LENGTH undefined undefinedCount)
message(STATUS "${undefinedCount} symbols of the module resolve against the program; none defined twice")
