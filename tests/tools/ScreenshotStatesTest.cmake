# Each state of the screenshot tool starts from the same program state: a state shot alone, in one
# language, is the picture of that state in a run of several states and all languages (the tool's
# --compare-with allows text edges a few shades apart, from glyphs cached by earlier states).
#   cmake -DTOOL=<orvalis-screenshots> -DOUT=<folder> -P ScreenshotStatesTest.cmake
# States that once carried something over: the password a Portuguese state stored, the favourites'
# default names numbered over the run, the loading percentage, a hover look left on the tool bar.
set(states batch-configuration preferences favorites-kc480-shown main-0-home-loading main-0-home main-0-home-hover
           time-program-editor-step main-6-monitoring)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} --out ${OUT}/run ${states} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the run of several states failed (${result})")
endif()
set(different "")
foreach(language 1 3)
    if(language EQUAL 1)
        set(code en)
    else()
        set(code fr)
    endif()
    foreach(state ${states})
        set(alone ${OUT}/alone-${state}-${code})
        execute_process(COMMAND ${TOOL} --out ${alone} --language ${language} --compare-with ${OUT}/run ${state}
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            list(APPEND different ${state}-${code})
        endif()
    endforeach()
endforeach()
if(different)
    message(FATAL_ERROR "drawn differently alone than in the run: ${different}")
endif()
